#pragma once
#include <ostream>

#include "platform/scene/Runtime.h"

namespace ludo::app {

// Registers "DemoStart" and "DemoEnd": routines under time scales, a real-time
// wait, a tween and a scene switch with a surviving object, narrated to `out`.
void RegisterDemoScenes(Runtime& runtime, std::ostream& out);
// Runs the demo headless to its end; returns 0 when every step happened.
int RunDemo(std::ostream& out);

}  // namespace ludo::app
