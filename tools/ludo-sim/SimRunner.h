#pragma once
// One ludo-sim run: plays the scenario's match in a SimMatch and writes its
// events as JSON lines (see docs/sim.md for the event table).
//
// Human seats act through the match world's synthetic human (world/SyntheticHuman.h,
// the one the app's headless play uses): touches on the real input path, a tap on
// the stationary die, a swipe from the thrown die towards the board centre, taps on
// pieces (the scenario's "taps" first). The scenario's raw "touches" go to the same
// input at their times.
#include <functional>
#include <ostream>
#include <string>

#include "Scenario.h"

namespace ludo::sim {

struct RunOptions {
  double frameDelta = 0.1;  // seconds of game time per frame (time scale 1)
};

struct RunResult {
  bool gameEnded = false;
  bool stoppedByTurns = false;
  bool timeLimitReached = false;
  int turns = 0;
  double simSeconds = 0, wallSeconds = 0;
  long long frames = 0, physicsSteps = 0;
};

// Plays `scenario` and writes one JSON object per line to `out`.
RunResult RunScenario(const Scenario& scenario, std::ostream& out, const RunOptions& options = {});

}  // namespace ludo::sim
