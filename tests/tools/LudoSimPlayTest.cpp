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

const Json* First(const std::vector<Json>& ev, const char* name) {
  for (const auto& e : ev) {
    if (e["ev"] == name) return &e;
  }
  return nullptr;
}

// Raw touches reach the touch handling: a tap where a glowing piece shows on the
// screen picks it; a tap on an empty corner picks nothing, and the countdown moves.
TEST(LudoSimPlay, RawTouchesPickWhereTheyLand) {
  const std::string base = R"({"humans":1,"ais":1,"seed":4,"human":"timer","dice":[3],"stop":{"turns":1},
                                "positions":[[27,5,-1,-1],[-1,-1,-1,-1]]})";
  auto first = Play(base);
  const Json* choose = First(first, "choose");
  ASSERT_NE(choose, nullptr);
  const double t = (*choose)["t"];
  ASSERT_EQ((*choose)["pieces"], Json::parse("[0,1]"));
  ASSERT_EQ((*choose)["points"].size(), 2u);
  struct Case {
    Json point;
    int piece;  // the piece picked, -1: none
  };
  for (const Case& c : {Case{(*choose)["points"][0], 0}, Case{(*choose)["points"][1], 1}, Case{Json::parse("[5,5]"), -1}}) {
    Json s = Json::parse(base);
    s["touches"] = {{{"t", t + 0.1}, {"press", c.point}}, {{"t", t + 0.3}, {"release", true}}};
    auto ev = Play(s.dump());
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(Count(ev, {{"ev", "timeout"}, {"phase", "Select_Piece_Expired"}}), c.piece < 0 ? 1 : 0);
    const Json* move = First(ev, "move");
    ASSERT_NE(move, nullptr);
    if (c.piece >= 0) {
      EXPECT_EQ((*move)["piece"], c.piece);
      EXPECT_LT((*move)["t"].get<double>(), t + 2.0);  // moved at once, not by the countdown
    }
  }
}

// Every value the restore placement takes: a seat that left (-2) is out of the
// match (never on turn, its pieces gone at -2, no rank); finished pieces, ranked
// ones too, stay finished, and the seat finishes with its last piece.
TEST(LudoSimPlay, PositionsTakeLeftSeatsAndRankedFinishedPieces) {
  auto ev = Play(R"({"humans":0,"ais":3,"seed":5,"stationary_die":true,
                     "positions":[[67,66,66,63],[-2,-2,-2,-2],[-1,-1,-1,-1]]})");
  ASSERT_FALSE(ev.empty());
  const Json& summary = ev.back();
  const Json* end = First(ev, "game_end");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(Count(ev, {{"ev", "turn"}, {"seat", 1}}), 0);
  EXPECT_EQ((*end)["ranks"][1], 0);
  for (int k = 4; k < 8; ++k) EXPECT_EQ(summary["positions"][static_cast<size_t>(k)], -2) << k;
  // Seat 0 had three pieces finished: one finish event, then its rank.
  EXPECT_EQ(Count(ev, {{"ev", "finish"}, {"seat", 0}}), 1);
  EXPECT_EQ(Count(ev, {{"ev", "rank"}, {"seat", 0}, {"rank", 1}}), 1);
  EXPECT_EQ((*end)["ranks"], Json::parse("[1,0,0]"));
}

}  // namespace

// A seat told to leave at a turn plays that turn out, then leaves: no later turn is its,
// its pieces end at -2, and the others play the match to its end.
TEST(LudoSimPlay, LeavingSeatPlaysNoMoreTurns) {
  auto ev = Play(R"({"humans":0,"ais":4,"seed":3,"leave":[{"seat":2,"turn":5}]})");
  ASSERT_EQ(Count(ev, {{"ev", "leave"}, {"seat", 2}, {"accepted", true}}), 1);
  int turns = 0, seat2Later = 0;
  for (const auto& e : ev) {
    if (e["ev"] != "turn") continue;
    ++turns;
    if (turns > 5 && e["seat"] == 2) ++seat2Later;
  }
  EXPECT_EQ(seat2Later, 0);
  const Json* summary = First(ev, "summary");
  ASSERT_NE(summary, nullptr);
  for (int k = 8; k < 12; ++k) EXPECT_EQ((*summary)["positions"][k], -2);
  EXPECT_EQ(Count(ev, {{"ev", "game_end"}}), 1);
}
