// The fast clock in ludo-sim: the same seeded matches with and without it give the same
// event lines, times included (the summary aside: it counts the world's steps), while the
// fast run passes over frames.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Scenario.h"
#include "SimRunner.h"

using namespace ludo;

namespace {

struct Played {
  std::vector<std::string> events;  // every line but the summary
  sim::RunResult result;
};

Played Play(const std::string& text, bool fast) {
  sim::Scenario s = sim::ParseScenario(text);
  s.fastClock = fast;
  std::ostringstream out;
  Played p;
  p.result = sim::RunScenario(s, out);
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) {
    if (nlohmann::json::parse(line)["ev"] != "summary") p.events.push_back(line);
  }
  return p;
}

}  // namespace

TEST(LudoSimFastClock, SameEventsWithAndWithoutIt) {
  std::vector<std::string> scenarios;
  for (int seed : {1, 2, 3, 4, 5}) scenarios.push_back(R"({"humans":0,"ais":4,"seed":)" + std::to_string(seed) + "}");
  scenarios.push_back(R"({"humans":1,"ais":1,"seed":7,"human":"timer","max_sim_seconds":30000})");
  // The human tapping keeps every frame while it is on turn; the thrown die flies in full frames.
  scenarios.push_back(R"({"humans":1,"ais":2,"seed":8,"human":"tap"})");
  scenarios.push_back(R"({"humans":0,"ais":3,"seed":9,"stationary_die":false,"view":"3d"})");
  for (const std::string& text : scenarios) {
    SCOPED_TRACE(text);
    Played every = Play(text, false), fast = Play(text, true);
    ASSERT_TRUE(every.result.gameEnded);
    ASSERT_GT(every.events.size(), 100u);
    ASSERT_EQ(fast.events.size(), every.events.size());
    for (size_t i = 0; i < every.events.size(); ++i) ASSERT_EQ(fast.events[i], every.events[i]) << "line " << i;
    EXPECT_EQ(fast.result.frames, every.result.frames);
    EXPECT_EQ(fast.result.simSeconds, every.result.simSeconds);
    // Frames passed over run no step of the world for ludo-sim's step counter.
    EXPECT_LT(fast.result.physicsSteps, every.result.physicsSteps * 9 / 10);
  }
}
