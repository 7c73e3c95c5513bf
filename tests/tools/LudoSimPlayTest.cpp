// ludo-sim scenarios played in-process: what a human seat's touches reach on the
// match world, read back from the events.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "Scenario.h"
#include "SimRunner.h"

using namespace ludo;
using Json = nlohmann::json;

namespace {

std::vector<Json> Play(const std::string& scenario) {
  std::ostringstream out;
  sim::RunScenario(sim::ParseScenario(scenario), out);
  std::vector<Json> ev;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) ev.push_back(Json::parse(line));
  return ev;
}

int Count(const std::vector<Json>& ev, const Json& match) {
  int n = 0;
  for (const auto& e : ev) {
    bool all = true;
    for (auto& [k, v] : match.items()) all = all && e.contains(k) && e[k] == v;
    n += all;
  }
  return n;
}

// A scripted tap picks a piece wherever it stands: the far end of the board from
// the human's seat in the 3D view (the tap's box cast reaches as far as the camera
// height the match camera computes), and the near end, in both views.
TEST(LudoSimPlay, ScriptedTapsReachNearAndFarPieces) {
  struct Case {
    const char* view;
    int piece;  // piece 0 stands on 27 (far from seat 0), piece 1 on 5 (near)
  };
  for (Case c : {Case{"3d", 0}, Case{"3d", 1}, Case{"2d", 0}, Case{"2d", 1}}) {
    Json s = Json::parse(R"({"humans":1,"ais":1,"seed":4,"human":"timer","dice":[3],"stop":{"turns":1},
                             "positions":[[27,5,-1,-1],[-1,-1,-1,-1]]})");
    s["view"] = c.view;
    s["taps"] = {c.piece};
    auto ev = Play(s.dump());
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(Count(ev, {{"ev", "choose"}, {"seat", 0}}), 1);
    EXPECT_EQ(Count(ev, {{"ev", "timeout"}, {"phase", "Select_Piece_Expired"}}), 0);
    const int from = c.piece == 0 ? 27 : 5;
    EXPECT_EQ(Count(ev, {{"ev", "move"}, {"seat", 0}, {"piece", c.piece}, {"from", from}, {"to", from + 3}}), 1);
  }
}

}  // namespace
