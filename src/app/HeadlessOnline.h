#pragma once
// One online client with no window: title -> main menu -> an online search (a
// public match of --seats, a new private room, or a room by its code) -> the
// match scene, placed and ready; then it reports every seat as this client sees
// it and stays --linger seconds. Frames follow real time (the servers and the
// other clients run in real time).
#include <ostream>

#include "app/AppOptions.h"

namespace ludo::app {

int RunHeadlessOnline(const AppOptions& options, std::ostream& out);

}  // namespace ludo::app
