// Whole offline matches, seeded: every throw uses the number the match drew,
// human choices go to the first movable piece, the computer seat's choices to
// the same chooser. The invariants are checked at every decision point.
#include <gtest/gtest.h>

#include <map>

#include "MatchFixture.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

// Compares the match-wide lists and the seat counters with what the pieces themselves say, then
// checks who shares a square. A failed ASSERT returns from this helper alone, so a caller that
// must stop has to ask HasFatalFailure afterwards.
void CheckInvariants(MatchHarness& h) {
  LudoGameMode& gm = *h.gm;
  std::map<int, std::vector<LudoPieceBehaviour*>> onSquare;
  for (int s = 0; s < gm.TotalPlayers; ++s) {
    PlayerScript* seat = h.Seat(s);
    ASSERT_NE(seat, nullptr);
    int held = 0, field = 0, endLine = 0, finished = 0;
    for (int k = 0; k < 4; ++k) {
      LudoPieceBehaviour* p = seat->Piece(k);
      ASSERT_NE(p, nullptr);
      size_t idx = static_cast<size_t>(p->PieceIndex());
      ASSERT_EQ(gm.ludoPiecesGlobalPositions[idx], p->GlobalPosition) << "piece " << idx;
      ASSERT_EQ(gm.ludoPiecesStateArray[idx], static_cast<int>(p->pieceState)) << "piece " << idx;
      switch (p->pieceState) {
        case EPieceState::Closed: ++held; break;
        case EPieceState::Open: case EPieceState::Safe: ++field; break;
        case EPieceState::EndLine: ++endLine; break;
        case EPieceState::Finished: ++finished; break;
        default: FAIL() << "unexpected state";
      }
      // Positions off the track are not gathered, so held pieces, which share -1, do not count as
      // standing on one square.
      if (board::IsTrack(p->GlobalPosition)) onSquare[p->GlobalPosition].push_back(p);
    }
    ASSERT_EQ(seat->piecesOnHold + seat->piecesOnField + seat->piecesOnEndLine + seat->piecesFinished, 4);
    ASSERT_EQ(seat->piecesOnHold, held) << "seat " << s;
    ASSERT_EQ(seat->piecesOnField, field) << "seat " << s;
    ASSERT_EQ(seat->piecesOnEndLine, endLine) << "seat " << s;
    ASSERT_EQ(seat->piecesFinished, finished) << "seat " << s;
  }
  for (auto& [square, pieces] : onSquare) {
    // Pieces of different seats may share a safe square. On any other square a mix means that a
    // capture was missed.
    if (board::IsSafeSquare(square)) continue;
    for (auto* p : pieces) ASSERT_EQ(p->playerIndex, pieces.front()->playerIndex) << "square " << square;
  }
  // The three lists are parallel, one entry per block, so their sizes must agree before one index
  // is used for all of them.
  ASSERT_EQ(gm.TemporaryProtectedGlobalPositions.size(), gm.TemporaryProtectedCorrespondingPlayerIndex.size());
  ASSERT_EQ(gm.TemporaryProtectedGlobalPositions.size(), gm.TemporaryProtectedPositionsEffectList.size());
  for (size_t b = 0; b < gm.TemporaryProtectedGlobalPositions.size(); ++b) {
    int square = gm.TemporaryProtectedGlobalPositions[b];
    int owner = gm.TemporaryProtectedCorrespondingPlayerIndex[b];
    int open = 0;
    // Only the owner's pieces in the Open state hold a block. If the square is empty the lookup
    // yields an empty list, open stays 0 and the check below fails.
    for (auto* p : onSquare[square]) open += p->playerIndex == owner && p->pieceState == EPieceState::Open;
    ASSERT_GE(open, 2) << "block " << b << " on " << square;
  }
}

struct WholeMatchCase {
  int humans, aiSelector;
  uint32_t seed;
};

class WholeMatch : public ::testing::TestWithParam<WholeMatchCase> {};

TEST_P(WholeMatch, ReachesGameEndKeepingTheInvariants) {
  const auto& c = GetParam();
  MatchHarness h({.humans = c.humans, .aiSelector = c.aiSelector, .seed = c.seed, .timeScale = 20.0f});
  h.StartMatch();
  const int kMaxThrows = 3000;
  int throws = 0, lastSeat = -1, turns = 0;
  while (!h.gm->bGameEnded && throws < kMaxThrows) {
    ASSERT_TRUE(h.RunUntilDecision(600.0)) << "the match stalled after " << throws << " throws";
    if (h.gm->bGameEnded) break;
    CheckInvariants(h);
    if (HasFatalFailure()) return;
    if (PlayerScript* s = h.AwaitingChoice()) {
      // The choice belongs to a throw already counted, so the loop goes on without another throw
      // and waits for the next decision.
      s->MoveLudoPieceManuallyOffline(s->Piece(FirstMovablePiece(*s, s->diceMoves)));
      continue;
    }
    // Counts changes of seat, not throws: a bonus throw keeps the seat and adds nothing. Starting
    // lastSeat at -1 makes the first throw count as a turn.
    if (h.gm->playerTurn != lastSeat) ++turns, lastSeat = h.gm->playerTurn;
    h.Throw();
    ++throws;
  }
  h.loop.RunGameSeconds(1.0);
  ASSERT_TRUE(h.gm->bGameEnded) << "no end within " << kMaxThrows << " throws";
  CheckInvariants(h);
  EXPECT_GT(turns, 10);
  int ranked = 0;
  for (const auto& info : h.gm->playingPlayerInfos) ranked += info.Rank > 0;
  // The seat left over at the end gets no rank, so four seats give three ranked ones, and nobody
  // remains playing.
  EXPECT_EQ(ranked, h.gm->TotalPlayers - 1);
  EXPECT_EQ(h.gm->finishedPlayers, h.gm->TotalPlayers - 1);
  EXPECT_EQ(h.gm->RemainingPlayingPlayer(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeded, WholeMatch,
                         ::testing::Values(WholeMatchCase{2, 0, 11}, WholeMatchCase{1, 1, 12},
                                           WholeMatchCase{4, 0, 13}, WholeMatchCase{2, 2, 14}));

}  // namespace
