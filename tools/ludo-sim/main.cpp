// ludo-sim: plays one match headless from a JSON scenario and writes what happened
// as JSON lines: offline in this process, or online ("online": true) with a client
// process per seat. Usage: ludo-sim [--frame-delta S] [--no-fast-clock] [--ludo PATH]
// [--work-dir DIR] FILE  (FILE "-": stdin)
// Exit status: 0 played (offline: stopped as asked, or the match ended; online: the
// match ended and every client agreed with the server), 1 the time limit ended the
// run before its stop (online also: a client failed or a board differed), 2 malformed
// input or unreadable file (one line on stderr, nothing on stdout).
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include <filesystem>

#include "OnlineRunner.h"
#include "Scenario.h"
#include "SimRunner.h"

int main(int argc, char** argv) {
  CLI::App app{"Plays a seeded offline Ludo match headless and reports its events"};
  std::string input;
  double frameDelta = 0.1;
  bool noFastClock = false;
  app.add_flag("--no-fast-clock", noFastClock, "run every frame in full (the events are the same)");
  app.add_option("scenario", input, "scenario JSON file, or - for standard input")->required();
  ludo::sim::OnlineOptions online;
  app.add_option("--ludo", online.ludoPath, "online: the ludo executable (default: the one beside ludo-sim)");
  app.add_option("--work-dir", online.workDir, "online: keep the clients' data folders (stderr, events) here");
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
  if (scenario.online) {
    if (online.ludoPath.empty()) {
      std::error_code ec;
      online.ludoPath = (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "ludo").string();
    }
    if (access(online.ludoPath.c_str(), X_OK) != 0) {
      std::cerr << "ludo-sim: no ludo executable at " << online.ludoPath << " (--ludo)\n";
      return 2;
    }
    ludo::sim::OnlineResult r = ludo::sim::RunOnlineScenario(scenario, std::cout, online);
    return r.gameEnded && r.agree && !r.clientFailed ? 0 : 1;
  }
  if (noFastClock) scenario.fastClock = false;
  ludo::sim::RunOptions options;
  options.frameDelta = frameDelta;
  ludo::sim::RunResult r = ludo::sim::RunScenario(scenario, std::cout, options);
  return r.timeLimitReached ? 1 : 0;
}
