// ludo-sim: plays one offline match headless from a JSON scenario and writes what
// happened as JSON lines. Usage: ludo-sim [--frame-delta S] [--no-fast-clock] FILE  (FILE "-": stdin)
// Exit status: 0 played (stopped as asked, or the match ended), 1 the time limit ended
// the run before its stop (game_end or the asked turns), 2 malformed input or
// unreadable file (one line on stderr, nothing on stdout).
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Scenario.h"
#include "SimRunner.h"

int main(int argc, char** argv) {
  CLI::App app{"Plays a seeded offline Ludo match headless and reports its events"};
  std::string input;
  double frameDelta = 0.1;
  bool noFastClock = false;
  app.add_flag("--no-fast-clock", noFastClock, "run every frame in full (the events are the same)");
  app.add_option("scenario", input, "scenario JSON file, or - for standard input")->required();
  app.add_option("--frame-delta", frameDelta, "game seconds per frame (default 0.1)")
      ->check(CLI::Range(0.005, 0.3));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "ludo-sim: " << e.what() << '\n';
    return 2;
  }
  std::string text;
  if (input == "-") {
    std::stringstream ss;
    ss << std::cin.rdbuf();
    text = ss.str();
  } else {
    std::ifstream f(input);
    if (!f) {
      std::cerr << "ludo-sim: cannot read " << input << '\n';
      return 2;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    text = ss.str();
  }
  ludo::sim::Scenario scenario;
  try {
    scenario = ludo::sim::ParseScenario(text);
  } catch (const ludo::sim::ScenarioError& e) {
    std::cerr << "ludo-sim: " << e.what() << '\n';
    return 2;
  }
  if (noFastClock) scenario.fastClock = false;
  ludo::sim::RunOptions options;
  options.frameDelta = frameDelta;
  ludo::sim::RunResult r = ludo::sim::RunScenario(scenario, std::cout, options);
  return r.timeLimitReached ? 1 : 0;
}
