// Set-up from the selection record, the match-wide lists, the pause, the turn
// rotation and the weighted dice draw.
#include <gtest/gtest.h>

#include "MatchFixture.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

// One row feeds humans and selector into the harness; seats and ai are what the set-up must
// produce from them. {1, 0, 2} says one human is still given a computer opponent, and {3, 3, 4}
// says three humans get a fourth, computer seat.
struct SetupCase {
  int humans, selector;
  int seats;
  std::vector<bool> ai;
};

class Setup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(Setup, SeatsFromTheSelectionRecord) {
  const auto& c = GetParam();
  MatchHarness h({.humans = c.humans, .aiSelector = c.selector});
  h.StartMatch();
  ASSERT_EQ(h.gm->TotalPlayers, c.seats);
  ASSERT_EQ(h.gm->PlayersIndex.size(), static_cast<size_t>(c.seats));
  for (int s = 0; s < c.seats; ++s) {
    EXPECT_EQ(h.Seat(s)->PlayerIndex(), s);
    EXPECT_EQ(h.Seat(s)->bIsAI, c.ai[static_cast<size_t>(s)]) << "seat " << s;
    EXPECT_EQ(Layers::LayerToName(h.Seat(s)->gameObject()->layer()), LudoSpawnPointData::Default().playerLayer[s]);
    // All pieces start at -1, the position of a piece that is not on the board, and carry the
    // layer of their own seat.
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(h.Piece(s, k)->GlobalPosition, -1);
      EXPECT_EQ(h.Piece(s, k)->gameObject()->layer(), h.Seat(s)->gameObject()->layer());
    }
  }
  // The match-wide lists are flat with four entries a seat, so three seats must give 12 positions
  // and 12 states. A wrong length here would shift the piece indices of later seats.
  EXPECT_EQ(h.gm->ludoPiecesGlobalPositions, std::vector<int>(4 * c.seats, -1));
  EXPECT_EQ(h.gm->ludoPiecesStateArray, std::vector<int>(4 * c.seats, 0));
  EXPECT_EQ(h.gm->playingPlayerInfos.size(), static_cast<size_t>(c.seats));
  EXPECT_EQ(h.gm->DiceSumTotalOffline.size(), static_cast<size_t>(c.seats));
  EXPECT_EQ(h.gm->playersSixChances.size(), static_cast<size_t>(c.seats));
  // The brain must exist exactly when some seat is a computer, so the four-human row requires it
  // to be null.
  EXPECT_EQ(h.gm->aiBrain != nullptr, std::count(c.ai.begin(), c.ai.end(), true) > 0);
}

INSTANTIATE_TEST_SUITE_P(Offline, Setup,
                         ::testing::Values(SetupCase{1, 0, 2, {false, true}},
                                           SetupCase{3, 3, 4, {false, false, false, true}},
                                           SetupCase{2, 1, 3, {false, false, true}},
                                           SetupCase{4, 0, 4, {false, false, false, false}}));

TEST(MatchLists, CutPositionAppendsPastTheEndAndRecordsOnline) {
  MatchHarness h({.humans = 4});
  h.StartMatch();
  h.gm->bOnline = true;
  // Four seats fill indices 0 to 15, so 20 is past the end: the value is appended at 16 and the
  // list grows by one, not up to 21. The online record is keyed by the index that was asked for,
  // hence at(20).
  h.gm->SetLudoPieceCutPosition(20, 7, true);
  ASSERT_EQ(h.gm->ludoPiecesGlobalPositions.size(), 17u);
  EXPECT_EQ(h.gm->ludoPiecesGlobalPositions[16], 7);
  EXPECT_EQ(h.gm->LudoPieceGlobalPositionUpdated.at(20), 7);
  h.gm->bOnline = false;
}

TEST(Settings, OfflinePausesOnlineDoesNot) {
  MatchHarness h({.humans = 2, .timeScale = 1.0f});
  h.StartMatch();
  // Offline, opening the settings freezes the clock at 0 and closing brings it back to 1 with a
  // new turn pending. Online, the same call must leave the scale at 1.
  h.gm->SettingOpen();
  EXPECT_EQ(Time::timeScale(), 0.0f);
  h.gm->SettingClose();
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(h.gm->bNewTurn);
  h.gm->bOnline = true;
  h.gm->SettingOpen();
  EXPECT_EQ(Time::timeScale(), 1.0f);
  h.gm->bOnline = false;
}

// The seat sequence of `turns` passes of NextPlayerTurn with no bonus owed.
std::vector<int> Rotation(MatchHarness& h, int turns) {
  // The result opens with the seat whose turn it already is, so it holds turns + 1 entries.
  std::vector<int> seats{h.gm->playerTurn};
  for (int i = 0; i < turns; ++i) {
    // NextPlayerTurn also draws the next number, and a six adds a bonus throw. Without clearing
    // the bonus before each pass, a random six would keep the seat and break the expected
    // sequence.
    EditTurn(*h.gm, [](MatchTurnState& s) { s.bRepeatPlayerTurn = false, s.repeatTurn = 0; });
    h.gm->NextPlayerTurn();
    seats.push_back(h.gm->playerTurn);
  }
  return seats;
}

TEST(Rotation, FollowsTheTrackAndSkipsRemovedAndFinishedSeats) {
  {
    MatchHarness h({.humans = 4});
    h.StartMatch();
    // The order is 0, 2, 1, 3 and not the seat numbers in sequence. Each call here ends on seat 0,
    // which is why the next expectation can start from 0 again.
    EXPECT_EQ(Rotation(h, 4), (std::vector<int>{0, 2, 1, 3, 0}));
    h.gm->PlayersIndex[2] = nullptr;  // a removed seat
    h.gm->playingPlayerInfos[2].Abandoned = true;
    EXPECT_EQ(Rotation(h, 3), (std::vector<int>{0, 1, 3, 0}));
    h.gm->playingPlayerInfos[3].Finished = true;
    EXPECT_EQ(Rotation(h, 2), (std::vector<int>{0, 1, 0}));
  }
  {
    MatchHarness h({.humans = 3});
    h.StartMatch();
    EXPECT_EQ(Rotation(h, 3), (std::vector<int>{0, 2, 1, 0}));
  }
  {
    MatchHarness h({.humans = 2});
    h.StartMatch();
    EXPECT_EQ(Rotation(h, 2), (std::vector<int>{0, 1, 0}));
    h.gm->playingPlayerInfos[1].Finished = true;
    // With seat 1 finished, seat 0 alone is still playing, so this pass ends the match.
    h.gm->NextPlayerTurn();
    EXPECT_TRUE(h.gm->bGameEnded) << "one seat left playing ends the match";
  }
}

TEST(Rotation, BonusThrowKeepsTheSeat) {
  MatchHarness h({.humans = 4});
  h.StartMatch();
  // Two bonus throws are owed and the pass uses one, which leaves 1. If the number drawn in that
  // pass is a six it earns another, so 2 is right as well.
  EditTurn(*h.gm, [](MatchTurnState& s) { s.bRepeatPlayerTurn = true, s.repeatTurn = 2; });
  h.gm->NextPlayerTurn();
  EXPECT_EQ(h.gm->playerTurn, 0);
  EXPECT_EQ(h.gm->repeatTurn, 1 + (h.Die()->diceNum == 6 ? 1 : 0));
}

// Draws for seat `t` with both chances at 0 and the given totals.
std::vector<int> Draws(MatchHarness& h, std::vector<int> totals, int t, int count) {
  std::vector<int> out;
  EditTurn(*h.gm, [t](MatchTurnState& s) { s.playerTurn = t; });
  for (int i = 0; i < count; ++i) {
    // Each draw adds to the running total and moves the chances, so all three lists are put back
    // before each one. Otherwise 200 draws would drift away from the gap the case is about.
    EditTurn(*h.gm, [&](MatchTurnState& s) {
      s.DiceSumTotalOffline = totals;
      s.playersSixChances.assign(totals.size(), 0);
      s.playersOneChances.assign(totals.size(), 0);
    });
    h.gm->UpdatePlayerTurnAndDiceNum();
    out.push_back(h.Die()->diceNum);
  }
  return out;
}

TEST(DiceDraw, CatchUpBounds) {
  MatchHarness h({.humans = 4});
  h.StartMatch();
  // Bounds are inclusive and follow from the gaps between seat t and the others. Trailing by 20
  // (20 against 40) forces a six, trailing by 13 gives 4 to 6, leading by 20 gives 1 to 3, and
  // level totals leave 1 to 6.
  struct Case { std::vector<int> totals; int t; int lo, hi; };
  for (const Case& c : {Case{{40, 20, 20, 20}, 1, 6, 6}, Case{{20, 40, 40, 40}, 1, 1, 3},
                        Case{{33, 20, 20, 20}, 1, 4, 6}, Case{{20, 20, 20, 20}, 0, 1, 6},
                        Case{{40, 20, 31, 20}, 1, 4, 6},  // a later seat lowers lo from 6 to 4
                        Case{{36, 20, 5, 20}, 1, 5, 6}}) {  // lo 6 then hi 4: crossed bounds
    std::vector<int> seen = Draws(h, c.totals, c.t, 200);
    for (int n : seen) {
      EXPECT_GE(n, c.lo);
      EXPECT_LE(n, c.hi);
    }
    // Both ends must turn up as well, so a range that is too narrow fails just as one that is too
    // wide does.
    EXPECT_NE(std::find(seen.begin(), seen.end(), c.lo), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), c.hi), seen.end());
  }
  // This relies on Draws resetting the totals before a draw and not after it: the last case began
  // at 20 for seat 1, so only the last number has been added.
  EXPECT_EQ(h.gm->DiceSumTotalOffline[1], 20 + h.Die()->diceNum) << "the draw adds to the running total";
}

TEST(DiceDraw, SixAndOneChancesGrowWhileWaiting) {
  MatchHarness h({.humans = 2});
  h.StartMatch();
  EditTurn(*h.gm, [](MatchTurnState& s) { s.playerTurn = 0; });
  // All pieces at home: +25 per non-six, so a six comes by the fifth draw.
  for (int round = 0; round < 30; ++round) {
    EditTurn(*h.gm, [](MatchTurnState& s) { s.playersSixChances[0] = 0; });
    int draws = 0;
    for (;;) {
      // Level totals keep the full range of 1 to 6 open, so the catch-up bounds cannot hide what
      // the chances do.
      EditTurn(*h.gm, [](MatchTurnState& s) { s.DiceSumTotalOffline = {0, 0}; });
      int before = h.gm->playersSixChances[0];
      h.gm->UpdatePlayerTurnAndDiceNum();
      ++draws;
      if (h.Die()->diceNum == 6) {
        EXPECT_EQ(h.gm->playersSixChances[0], 0);
        break;
      }
      EXPECT_EQ(h.gm->playersSixChances[0], before + 25);
      // From 0 the chance climbs 25, 50, 75, 100 over four misses, so a fifth miss is impossible.
      // The assertion also stops the loop from running forever if the chance stopped growing.
      ASSERT_LT(draws, 5);
    }
  }
  // With a piece on the track the six chance grows by 10.
  h.Place(0, 0, 20);
  EditTurn(*h.gm, [](MatchTurnState& s) { s.DiceSumTotalOffline = {0, 0}; });
  // A six would clear the chance and leave nothing to measure, so the draw is repeated from 0
  // until it is some other number; one miss must then give exactly 10.
  do {
    EditTurn(*h.gm, [](MatchTurnState& s) { s.playersSixChances[0] = 0; });
    h.gm->UpdatePlayerTurnAndDiceNum();
  } while (h.Die()->diceNum == 6);
  EXPECT_EQ(h.gm->playersSixChances[0], 10);
  // The one chance: +10 per draw that reaches the test and is no one; a one resets it.
  int sawOne = 0;
  for (int i = 0; i < 300; ++i) {
    EditTurn(*h.gm, [](MatchTurnState& s) { s.DiceSumTotalOffline = {0, 0}; });
    int before = h.gm->playersOneChances[0];
    int sixBefore = h.gm->playersSixChances[0];
    h.gm->UpdatePlayerTurnAndDiceNum();
    int n = h.Die()->diceNum;
    if (n == 1) {
      ++sawOne;
      EXPECT_EQ(h.gm->playersOneChances[0], 0);
    } else if (n == 6) {
      // The six is tested first, so a draw that ends in a six never reaches the one test and
      // leaves that chance as it was.
      EXPECT_EQ(h.gm->playersOneChances[0], before);
      EXPECT_EQ(h.gm->playersSixChances[0], 0);
    } else {
      EXPECT_EQ(h.gm->playersOneChances[0], before + 10);
      EXPECT_EQ(h.gm->playersSixChances[0], sixBefore + 10);
    }
  }
  EXPECT_GT(sawOne, 0);
}

}  // namespace
