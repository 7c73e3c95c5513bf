// The match commands: a whole match driven by commands alone, the commands the
// dispatcher refuses (and that they change nothing), and the stored numbers the
// die's rest leaves.
#include <gtest/gtest.h>

#include "MatchFixture.h"
#include "QuietArbiterNetwork.h"
#include "seats/TurnTimer.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

// Everything a refused command could have touched.
struct Snapshot {
  MatchTurnState turn;
  std::vector<int> positions, states;
  std::vector<bool> flags;  // every seat's isMyTurn, bCanRollDice, bPlayerCanSelectPieceForAction
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(MatchHarness& h) {
  Snapshot s{h.gm->TurnStateCopy(), h.gm->ludoPiecesGlobalPositions, h.gm->ludoPiecesStateArray, {}};
  for (int i = 0; i < h.gm->TotalPlayers; ++i) {
    PlayerScript* seat = h.Seat(i);
    s.flags.insert(s.flags.end(), {seat->isMyTurn, seat->bCanRollDice, seat->bPlayerCanSelectPieceForAction});
  }
  return s;
}

TEST(MatchCommands, AWholeMatchThroughCommandsAlone) {
  MatchHarness h({.humans = 2, .seed = 11});
  h.StartMatch();
  int applied = 0;
  h.gm->onCommandApplied = [&](const MatchCommand&) { ++applied; };
  for (int step = 0; step < 5000 && !h.gm->bGameEnded; ++step) {
    ASSERT_TRUE(h.RunUntilDecision());
    if (h.gm->bGameEnded) break;
    if (h.gm->phase == TurnPhase::AwaitingThrow) {
      ASSERT_TRUE(h.gm->Dispatch(h.gm->Command(MatchCommandKind::ThrowDie, CommandIssuer::SeatOnTurn)));
      ASSERT_TRUE(h.gm->Dispatch(h.gm->Command(MatchCommandKind::DieAtRest, CommandIssuer::Match, h.Die()->diceNum)));
    } else {
      ASSERT_EQ(h.gm->phase, TurnPhase::AwaitingChoice);
      PlayerScript* seat = h.AwaitingChoice();
      ASSERT_NE(seat, nullptr);
      int piece = FirstMovablePiece(*seat, seat->diceMoves);
      ASSERT_TRUE(h.gm->Dispatch(h.gm->Command(MatchCommandKind::ChoosePiece, CommandIssuer::SeatOnTurn, piece)));
    }
  }
  ASSERT_TRUE(h.gm->bGameEnded);
  EXPECT_EQ(h.gm->phase, TurnPhase::GameOver);
  EXPECT_EQ(h.gm->RefusedCommands(), 0);
  EXPECT_GT(applied, 100);
  int finishedSeats = 0;
  for (const auto& info : h.gm->playingPlayerInfos) finishedSeats += info.Rank == 1;
  EXPECT_EQ(finishedSeats, 1);
  EXPECT_GT(h.gm->turnCount, 20);
}

// Each refused command is logged, counted, and leaves the match exactly as it was.
TEST(MatchCommands, RefusedCommandsChangeNothing) {
  MatchHarness h({.humans = 2});
  h.StartMatch();
  h.Place(0, 0, 20);
  h.Place(0, 3, 30);
  ASSERT_TRUE(h.RunUntilDecision());
  ASSERT_EQ(h.gm->phase, TurnPhase::AwaitingThrow);
  const int turn = h.gm->turnCount;
  const int seat = h.gm->playerDataIndex;
  auto make = [&](MatchCommandKind kind, CommandIssuer issuer, int value, int forSeat, int atTurn) {
    MatchCommand c = h.gm->Command(kind, issuer, value);
    c.seat = forSeat;
    c.turnCount = atTurn;
    return c;
  };
  struct Case {
    const char* what;
    MatchCommand command;
  };
  const Case whileAwaitingThrow[] = {
      {"wrong seat", make(MatchCommandKind::ThrowDie, CommandIssuer::SeatOnTurn, 0, 1 - seat, turn)},
      {"seat out of range", make(MatchCommandKind::ThrowDie, CommandIssuer::SeatOnTurn, 0, 7, turn)},
      {"stale turn count", make(MatchCommandKind::ThrowDie, CommandIssuer::SeatOnTurn, 0, seat, turn - 1)},
      {"out of phase: a choice before the throw", make(MatchCommandKind::ChoosePiece, CommandIssuer::SeatOnTurn, 0, seat, turn)},
      {"out of phase: a rest before the throw", make(MatchCommandKind::DieAtRest, CommandIssuer::Match, 3, seat, turn)},
      {"a seat may not report the die's rest", make(MatchCommandKind::DieAtRest, CommandIssuer::SeatOnTurn, 3, seat, turn)},
      {"the expiry of the other phase", make(MatchCommandKind::TimerExpired, CommandIssuer::Match, 4, seat, turn)},
  };
  for (const Case& c : whileAwaitingThrow) {
    Snapshot before = Take(h);
    int refused = h.gm->RefusedCommands();
    EXPECT_FALSE(h.gm->Dispatch(c.command)) << c.what;
    EXPECT_EQ(h.gm->RefusedCommands(), refused + 1) << c.what;
    EXPECT_TRUE(Take(h) == before) << c.what;
  }

  // A three with two track pieces and two at home: the human chooses.
  h.gm->ReplaceDrawnNumber(3);
  ASSERT_TRUE(h.gm->Dispatch(h.gm->Command(MatchCommandKind::ThrowDie, CommandIssuer::SeatOnTurn)));
  const Case whileRolling[] = {
      {"number out of range", make(MatchCommandKind::DieAtRest, CommandIssuer::Match, 7, seat, turn)},
      {"number zero", make(MatchCommandKind::DieAtRest, CommandIssuer::Match, 0, seat, turn)},
      {"a second throw", make(MatchCommandKind::ThrowDie, CommandIssuer::SeatOnTurn, 0, seat, turn)},
  };
  for (const Case& c : whileRolling) {
    Snapshot before = Take(h);
    EXPECT_FALSE(h.gm->Dispatch(c.command)) << c.what;
    EXPECT_TRUE(Take(h) == before) << c.what;
  }
  ASSERT_TRUE(h.gm->Dispatch(h.gm->Command(MatchCommandKind::DieAtRest, CommandIssuer::Match, 3)));
  ASSERT_NE(h.AwaitingChoice(), nullptr);
  const Case whileChoosing[] = {
      {"piece out of range", make(MatchCommandKind::ChoosePiece, CommandIssuer::SeatOnTurn, 4, seat, turn)},
      {"negative piece", make(MatchCommandKind::ChoosePiece, CommandIssuer::SeatOnTurn, -1, seat, turn)},
      {"a piece at home cannot use a three", make(MatchCommandKind::ChoosePiece, CommandIssuer::SeatOnTurn, 1, seat, turn)},
      {"the other seat chooses", make(MatchCommandKind::ChoosePiece, CommandIssuer::SeatOnTurn, 0, 1 - seat, turn)},
      {"a choice for an earlier turn", make(MatchCommandKind::ChoosePiece, CommandIssuer::SeatOnTurn, 0, seat, turn - 1)},
  };
  for (const Case& c : whileChoosing) {
    Snapshot before = Take(h);
    EXPECT_FALSE(h.gm->Dispatch(c.command)) << c.what;
    EXPECT_TRUE(Take(h) == before) << c.what;
  }
  // The right command still goes through.
  EXPECT_TRUE(h.gm->Dispatch(make(MatchCommandKind::ChoosePiece, CommandIssuer::SeatOnTurn, 0, seat, turn)));
  EXPECT_EQ(h.gm->phase, TurnPhase::PieceMoving);
  h.RunUntilIdle(h.Piece(0, 0));
  EXPECT_EQ(h.Piece(0, 0)->GlobalPosition, 23);
}

// A choice relayed from the seat's owner that this match refuses leaves the
// countdown running (it used to stop it first, and the turn waited for ever).
TEST(MatchCommands, ARefusedRelayedChoiceLeavesTheCountdownRunning) {
  MatchHarness h({.humans = 2});
  h.StartMatch();
  h.gm->turnTimer = h.gm->gameObject()->AddComponent<TurnTimer>();
  h.Place(0, 0, 20);
  h.Place(0, 3, 30);
  ASSERT_TRUE(h.RunUntilDecision());
  h.gm->ReplaceDrawnNumber(3);
  ASSERT_TRUE(h.gm->Dispatch(h.gm->Command(MatchCommandKind::ThrowDie, CommandIssuer::SeatOnTurn)));
  ASSERT_TRUE(h.gm->Dispatch(h.gm->Command(MatchCommandKind::DieAtRest, CommandIssuer::Match, 3)));
  ASSERT_NE(h.AwaitingChoice(), nullptr);
  ASSERT_TRUE(h.gm->bTurnTimerActive);
  h.gm->ReceivePieceChoice(1);  // at home: it cannot use a three
  EXPECT_EQ(h.gm->phase, TurnPhase::AwaitingChoice);
  EXPECT_TRUE(h.gm->bTurnTimerActive);
  h.gm->ReceivePieceChoice(0);
  EXPECT_EQ(h.gm->phase, TurnPhase::PieceMoving);
  EXPECT_FALSE(h.gm->bTurnTimerActive);
  h.RunUntilIdle(h.Piece(0, 0));
  EXPECT_EQ(h.Piece(0, 0)->GlobalPosition, 23);
}

// The die's rest stores every six and, once sixes are stored, every number after them.
TEST(MatchCommands, DieAtRestStoresSixesAndTheNumbersAfterThem) {
  struct Case {
    std::vector<int> before;
    int number;
    std::vector<int> after;
  };
  const Case cases[] = {{{}, 6, {6}}, {{}, 4, {}}, {{6}, 2, {6, 2}}, {{6}, 6, {6, 6}}};
  for (const Case& c : cases) {
    MatchHarness h({.humans = 2});
    h.gm->legalMoveCheckDelay = 1.0;  // look at the stored numbers before the check spends them
    h.StartMatch();
    EditTurn(*h.gm, [&](MatchTurnState& s) { s.diceNumList = c.before, s.bPlayTurnContinously = true; });
    h.gm->ReplaceDrawnNumber(c.number);
    ASSERT_TRUE(h.gm->IssueThrowDie(CommandIssuer::SeatOnTurn));
    ASSERT_TRUE(h.gm->IssueDieAtRest(c.number));
    EXPECT_EQ(h.gm->diceNumList, c.after);
    EXPECT_EQ(h.gm->bPlayTurnContinously, c.number != 6) << "a six stops the spending";
    EXPECT_EQ(h.gm->phase, TurnPhase::Deciding);
  }
}

// Online, the arbiter counts an away seat's seconds and reports the ones whose time
// ran out. A seat whose finish reached this device after its leave (its last move was
// still being replayed) is not away: it drops out of the count and is never reported.
TEST(MatchCommands, AnAwaySeatThatTurnsOutFinishedIsNotTimedOut) {
  MatchHarness h({.humans = 3});
  h.StartMatch();
  QuietArbiterNetwork net;
  h.gm->network = &net;
  h.gm->bOnline = true;
  h.nm->PlayerTurnCount = 40;  // well into the match
  h.gm->DisconnectedPlayerMaxTime = 2;
  h.gm->ConnectionIndex.assign(3, nullptr);  // the seats' player objects, none here
  h.gm->StartPlayerDisconnectCooldown(1);
  h.gm->StartPlayerDisconnectCooldown(2);
  h.gm->SeatFinishedAllPieces(1, 0);
  h.loop.RunFrames(150);  // five seconds
  EXPECT_EQ(net.timesUp, std::vector<int>{2});
  EXPECT_TRUE(!h.gm->DisconnectedPlayerCoolDownList || h.gm->DisconnectedPlayerCoolDownList->empty());
  h.gm->bOnline = false;
  h.gm->network = nullptr;
}

// A seat leaves at the end of the turn under way: its pieces take the leaving
// value, its record is abandoned, and the rotation passes over it. A seat that
// leaves on its own turn hands the turn on (a bonus throw it was owed goes with it).
TEST(MatchCommands, RemoveSeatTakesTheSeatOutAtTheTurnEnd) {
  MatchHarness h({.humans = 4});
  h.StartMatch();
  ASSERT_EQ(h.gm->playerTurn, 0);
  auto remove = [&](int seat) { return h.gm->Dispatch(h.gm->Command(MatchCommandKind::RemoveSeat, CommandIssuer::Match, seat)); };
  ASSERT_TRUE(remove(2));
  EXPECT_NE(h.gm->SeatAt(2), nullptr) << "not before the turn ends";
  h.Throw(2);  // nothing can move: the turn ends
  ASSERT_TRUE(h.RunUntilDecision());
  EXPECT_EQ(h.gm->SeatAt(2), nullptr);
  EXPECT_TRUE(h.gm->playingPlayerInfos[2].Abandoned);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(h.gm->ludoPiecesGlobalPositions[static_cast<size_t>(8 + k)], -2);
  EXPECT_EQ(h.gm->playerTurn, 1) << "0, 2, 1, 3: the rotation passes over the seat that left";
  EXPECT_FALSE(remove(2)) << "a seat no longer in the match";

  // Seat 1 leaves on its own turn, with the bonus throw of a six owed.
  ASSERT_TRUE(remove(1));
  h.Throw(6);  // stored: the turn ends and the seat would throw again
  ASSERT_TRUE(h.RunUntilDecision());
  EXPECT_EQ(h.gm->SeatAt(1), nullptr);
  EXPECT_FALSE(h.gm->bGameEnded);
  EXPECT_EQ(h.gm->playerTurn, 3) << "the turn goes on to the next seat";
  EXPECT_NE(h.AwaitingThrow(), nullptr);
  EXPECT_TRUE(h.gm->diceNumList.empty());

  ASSERT_TRUE(remove(0));
  h.Throw(2);
  ASSERT_TRUE(h.RunUntilDecision());
  EXPECT_TRUE(h.gm->bGameEnded) << "one seat left playing";
}

}  // namespace
