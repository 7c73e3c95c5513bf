#pragma once
// An online ludo-sim run: a listing server and a game server in this process on
// free loopback ports, the fault proxy in front of the game server when the
// scenario has a "link", and one `ludo --headless --online --play` process per
// seat (its own data folder, seed and name). Writes the arbiter's event lines as
// they come (the new arbiter's once the role moves), then a summary that holds
// every client's boards to the server's (see docs/sim.md).
#include <ostream>
#include <string>

#include "Scenario.h"

namespace ludo::sim {

struct OnlineOptions {
  std::string ludoPath;  // the `ludo` executable
  // The clients' data folders (their stderr, events and records) go here and stay;
  // empty: a temporary folder, removed at the end.
  std::string workDir;
};

struct OnlineResult {
  bool gameEnded = false;     // the server saw the match end
  bool agree = false;         // every client that played to the end agrees with the server, at every turn
  bool timeLimitReached = false;
  bool clientFailed = false;  // a client not killed by the scenario exited other than 0
  int turns = 0;
  double realSeconds = 0;
};

// Plays `scenario` (online) and writes one JSON object per line to `out`.
// Every child is stopped and every socket closed before it returns, also on a
// time limit, an error, SIGINT or SIGTERM.
OnlineResult RunOnlineScenario(const Scenario& scenario, std::ostream& out, const OnlineOptions& options);

}  // namespace ludo::sim
