// ludo-sim: 200 seeded matches (2, 3 and 4 seats; stationary, 2D- and 3D-thrown
// die; all-computer and one human waiting for the timer or tapping) each end with
// game_end within the time limit and consistent ranks. Split in four slices so that
// CTest can run them in parallel (each slice is its own CTest entry).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Scenario.h"
#include "SimRunner.h"

using namespace ludo;

namespace {

constexpr int kMatches = 200;
constexpr int kSlices = 4;
// A human waiting for the timer spends up to 20 s a turn and plays at random, so
// those matches get a longer limit than the default 7200 s.
constexpr double kLimit = 7200.0;
constexpr double kTimerHumanLimit = 30000.0;

std::string ScenarioFor(int i) {
  const int seats = 2 + i % 3;
  const int mode = (i / 3) % 3;  // stationary, 2d, 3d
  const int kind = (i / 9) % 4;  // 0, 1: all computer; 2: human "timer"; 3: human "tap"
  nlohmann::json j;
  j["seed"] = 1000 + i;
  j["humans"] = kind >= 2 ? 1 : 0;
  j["ais"] = seats - (kind >= 2 ? 1 : 0);
  j["stationary_die"] = mode == 0;
  j["view"] = mode == 2 ? "3d" : "2d";
  if (kind >= 2) j["human"] = kind == 2 ? "timer" : "tap";
  j["max_sim_seconds"] = kind == 2 ? kTimerHumanLimit : kLimit;
  return j.dump();
}

void PlayAndCheck(int i) {
  const std::string text = ScenarioFor(i);
  sim::Scenario s = sim::ParseScenario(text);
  std::ostringstream out;
  sim::RunResult r = sim::RunScenario(s, out);
  SCOPED_TRACE(text);
  std::vector<nlohmann::json> ev;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) ev.push_back(nlohmann::json::parse(line));
  ASSERT_GE(ev.size(), 3u);
  const int seats = s.humans + s.ais;
  ASSERT_TRUE(r.gameEnded);
  const auto& end = ev[ev.size() - 2];
  const auto& summary = ev.back();
  ASSERT_EQ(end["ev"], "game_end");
  ASSERT_EQ(summary["ev"], "summary");
  EXPECT_LT(end["t"].get<double>(), s.maxSimSeconds);
  // Ranks: 1 .. seats-1 once each, 0 for the last seat still playing.
  std::vector<int> ranks = end["ranks"];
  ASSERT_EQ(static_cast<int>(ranks.size()), seats);
  std::vector<int> sorted = ranks;
  std::sort(sorted.begin(), sorted.end());
  for (int k = 0; k < seats; ++k) EXPECT_EQ(sorted[static_cast<size_t>(k)], k);
  EXPECT_EQ(summary["ranks"], end["ranks"]);
  // Each rank event once per ranked seat, with the same rank, after that seat's 4 finishes.
  std::map<int, int> rankEvents, finishes;
  for (auto& e : ev) {
    if (e["ev"] == "finish") ++finishes[e["seat"].get<int>()];
    if (e["ev"] == "rank") {
      int seat = e["seat"];
      EXPECT_EQ(rankEvents.count(seat), 0u);
      rankEvents[seat] = e["rank"];
      EXPECT_EQ(finishes[seat], 4);
    }
  }
  for (int seat = 0; seat < seats; ++seat) {
    int rank = ranks[static_cast<size_t>(seat)];
    if (rank > 0) {
      EXPECT_EQ(rankEvents[seat], rank);
    } else {
      EXPECT_EQ(rankEvents.count(seat), 0u);
    }
  }
  // The ranked seats' pieces are all finished in the match list.
  std::vector<int> states = summary["states"];
  for (int seat = 0; seat < seats; ++seat) {
    if (ranks[static_cast<size_t>(seat)] == 0) continue;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(states[static_cast<size_t>(seat * 4 + k)], 4);
  }
}

class LudoSimBatch : public ::testing::TestWithParam<int> {};

TEST_P(LudoSimBatch, MatchesEndWithConsistentRanks) {
  for (int i = GetParam(); i < kMatches; i += kSlices) PlayAndCheck(i);
}

INSTANTIATE_TEST_SUITE_P(Slices, LudoSimBatch, ::testing::Range(0, kSlices));

}  // namespace
