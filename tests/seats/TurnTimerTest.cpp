// The turn timer: the random legal piece (with the block rule) on a real match,
// the countdown's label and expiry on simulated time, and both phases expiring
// offline in a real match (real die, real timer, human seat waiting).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "MatchFixture.h"
#include "Scenario.h"
#include "SimRunner.h"
#include "seats/TurnTimer.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

struct Placed {
  int seat, piece, at;
};
struct RandomCase {
  const char* name;
  std::vector<Placed> placed;
  int dice;
  std::set<int> candidates;  // empty: -1
};

const RandomCase kRandomCases[] = {
    {"end-line 63 with a 3 fits exactly", {{0, 0, 63}}, 3, {0}},
    {"end-line 63 with a 4 overshoots", {{0, 0, 63}}, 4, {}},
    {"home pieces only on a six", {}, 6, {0, 1, 2, 3}},
    {"nothing movable: none", {}, 5, {}},
    {"never onto a block, an own block included", {{0, 0, 5}, {0, 1, 8}, {0, 2, 8}, {0, 3, 20}}, 3, {1, 2, 3}},
    {"never onto another seat's block", {{0, 0, 5}, {0, 1, 30}, {1, 0, 8}, {1, 1, 8}}, 3, {1}},
    {"a move into the end line lands on no track square", {{0, 0, 50}, {1, 0, 1}, {1, 1, 1}}, 5, {0}},
};

class RandomPieceTable : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomPieceTable, CandidatesAreTheLegalOnes) {
  const RandomCase& c = GetParam();
  MatchHarness h({.humans = 2, .timeScale = 1.0f});
  h.StartMatch();
  for (const Placed& p : c.placed) h.Place(p.seat, p.piece, p.at);
  h.loop.RunFrames(1);
  auto* timer = h.gm->gameObject()->AddComponent<TurnTimer>();
  EditTurn(*h.gm, [](MatchTurnState& s) { s.playerTurn = 0, s.playerDataIndex = 0, s.diceNumList.clear(); });
  h.Die()->diceNum = c.dice;
  std::set<int> seen;
  for (int i = 0; i < 60; ++i) {
    int p = timer->RandomlySelectPieceToMoveAutomatically();
    if (p >= 0) seen.insert(p);
    if (c.candidates.empty()) {
      EXPECT_EQ(p, -1) << c.name;
    }
  }
  EXPECT_EQ(seen, c.candidates) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomPieceTable, ::testing::ValuesIn(kRandomCases),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

// The countdown shows 10 ... 0 once a second and expires after ten; a stop ends it.
TEST(TurnTimerCountdown, LabelBadgeAndExpiry) {
  MatchHarness h({.humans = 2, .timeScale = 1.0f});
  h.StartMatch();
  GameObject* badge = h.rt.CreateObject("TurnTimerBGImage");
  badge->AddComponent<UiImage>();
  GameObject* text = h.rt.CreateObject("TurnTimerText");
  auto* label = text->AddComponent<TurnTimerLabel>();
  h.gm->TurnTimerBGImage = badge;
  h.gm->TurnTimerText = text;
  auto* timer = h.gm->gameObject()->AddComponent<TurnTimer>();
  std::vector<ETurnTimerState> expired;
  std::string labelAtExpiry;
  bool badgeAtExpiry = true, activeAtExpiry = true;
  timer->onExpired = [&](ETurnTimerState s) {
    expired.push_back(s);
    labelAtExpiry = label->text;
    badgeAtExpiry = badge->activeSelf();
    activeAtExpiry = h.gm->bTurnTimerActive;
  };
  h.gm->turnTimer = timer;
  EditTurn(*h.gm, [](MatchTurnState& s) { s.phase = TurnPhase::AwaitingChoice, s.TurnTimerState = ETurnTimerState::Select_Piece; });
  h.gm->StartTurnTimer();
  h.loop.RunFrames(1);
  EXPECT_TRUE(h.gm->bTurnTimerActive);
  EXPECT_TRUE(badge->activeSelf());
  EXPECT_EQ(label->text, "10");
  h.loop.RunGameSeconds(3.05);
  EXPECT_EQ(label->text, "7");
  h.loop.RunGameSeconds(6.8);
  EXPECT_TRUE(expired.empty());
  EXPECT_EQ(label->text, "1");
  h.loop.RunGameSeconds(0.3);
  ASSERT_EQ(expired.size(), 1u);
  EXPECT_EQ(expired[0], ETurnTimerState::Select_Piece_Expired);
  EXPECT_EQ(labelAtExpiry, "0");
  EXPECT_FALSE(activeAtExpiry);
  EXPECT_FALSE(badgeAtExpiry);
  // The expired choice found no piece (all at home): the turn ended and the next
  // seat's throw timer runs.
  h.loop.RunGameSeconds(0.5);
  EXPECT_TRUE(h.gm->bTurnTimerActive);
  EXPECT_EQ(h.gm->TurnTimerState, ETurnTimerState::Dice_Throw);
  EXPECT_EQ(h.gm->playerTurn, 1);

  h.loop.RunGameSeconds(4.0);
  h.gm->StopTurnTimer();
  h.loop.RunGameSeconds(8.0);
  EXPECT_EQ(expired.size(), 1u);  // stopped: no expiry
  EXPECT_EQ(h.gm->TurnTimerState, ETurnTimerState::Dice_Throw);  // the state is kept
}

std::vector<nlohmann::json> Play(const std::string& json) {
  std::ostringstream out;
  sim::RunScenario(sim::ParseScenario(json), out);
  std::vector<nlohmann::json> events;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
  return events;
}

// A human seat that neither throws nor picks: the die is thrown after 10 s, and 10 s
// after the choice is offered a random candidate moves, never onto the own block.
TEST(TurnTimerExpiry, BothPhasesOfflineWithRandomLegalPiece) {
  std::set<int> moved;
  for (int seed = 1; seed <= 6; ++seed) {
    for (bool stationary : {true, false}) {
      auto ev = Play(R"({"humans":1,"ais":1,"seed":)" + std::to_string(seed) + R"(,"stationary_die":)" +
                     (stationary ? "true" : "false") +
                     R"(,"positions":[[5,8,8,20],[-1,-1,-1,-1]],"dice":[3],"stop":{"turns":1}})");
      std::vector<std::string> seq;
      double turnAt = 0, throwExpiredAt = 0, chooseAt = 0, pickExpiredAt = 0;
      for (auto& e : ev) {
        std::string name = e["ev"];
        double t = e["t"];
        if (name == "turn") turnAt = t;
        if (name == "timeout" && e["phase"] == "Dice_Throw_Expired") throwExpiredAt = t;
        if (name == "choose") {
          chooseAt = t;
          EXPECT_EQ(e["pieces"], nlohmann::json({0, 1, 2, 3}));
        }
        if (name == "timeout" && e["phase"] == "Select_Piece_Expired") pickExpiredAt = t;
        if (name == "move") {
          EXPECT_EQ(e["dice"], 3);
          EXPECT_NE(e["piece"], 0) << "moved onto its own block";
          moved.insert(e["piece"].get<int>());
        }
        if (name != "summary" && name != "block") seq.push_back(name);
      }
      ASSERT_GE(seq.size(), 6u);
      EXPECT_EQ(seq[0], "turn");
      EXPECT_EQ(seq[1], "timeout");
      EXPECT_EQ(seq[2], "rest");
      EXPECT_EQ(seq[3], "choose");
      EXPECT_EQ(seq[4], "timeout");
      EXPECT_EQ(seq[5], "move");
      EXPECT_NEAR(throwExpiredAt - turnAt, 10.0, 0.25);
      EXPECT_NEAR(pickExpiredAt - chooseAt, 10.0, 0.25);
    }
  }
  EXPECT_GE(moved.size(), 2u);  // random among the candidates, not always the same
}

// No candidate at all: the turn ends at once on the throw's expiry and rest.
TEST(TurnTimerExpiry, NoCandidateEndsTheTurn) {
  auto ev = Play(R"({"humans":1,"ais":1,"seed":3,"dice":[4, 2],"stop":{"turns":2}})");
  std::vector<std::string> seq;
  for (auto& e : ev) seq.push_back(e["ev"]);
  ASSERT_GE(seq.size(), 4u);
  EXPECT_EQ(seq[0], "turn");
  EXPECT_EQ(seq[1], "timeout");
  EXPECT_EQ(seq[2], "rest");
  EXPECT_EQ(seq[3], "turn");  // no choice, no move: the next seat
  EXPECT_EQ(ev[3]["seat"], 1);
}

}  // namespace
