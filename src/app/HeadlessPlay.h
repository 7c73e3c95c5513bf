#pragma once
// The game without a display: the same scenes driven by synthetic taps on widgets
// found by name, reporting each step.
#include <ostream>

#include "app/AppOptions.h"

namespace ludo::app {

int RunHeadlessPlay(const AppOptions& options, std::ostream& out);

}  // namespace ludo::app
