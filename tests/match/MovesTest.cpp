// Stored numbers, legal moves, blocks, cuts, shared squares, end-line fits,
// finishing and game end, through real seats, pieces and physics overlap tests.
#include <gtest/gtest.h>

#include "MatchFixture.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

// Plays one awaited throw of `n` for the seat on turn; a human choice goes to
// `pieceId` (or the first movable piece). Runs until the next decision.
void Play(MatchHarness& h, int n, int pieceId = -1) {
  // Stored moves may still be running from the last throw, so the match is first brought to rest.
  // The next check then stops the test if a piece choice or the game end came up instead of a
  // throw.
  ASSERT_TRUE(h.RunUntilDecision());
  ASSERT_NE(h.AwaitingThrow(), nullptr);
  h.Throw(n);
  if (PlayerScript* s = h.AwaitingChoice()) {
    // The piece is chosen for diceMoves, not for n, because stored numbers are spent oldest first:
    // after a 6 and then a 2, the choice is about the 6.
    int id = pieceId >= 0 ? pieceId : FirstMovablePiece(*s, s->diceMoves);
    s->MoveLudoPieceManuallyOffline(s->Piece(id));
  }
  ASSERT_TRUE(h.RunUntilDecision());
}

std::vector<int> SidePanelSprites(MatchHarness& h) {
  std::vector<int> out;
  // Sprites count from 0, so sprite 5 reads as the number 6.
  for (GameObject* e : h.gm->NumDiceSidePannelVisibleList) out.push_back(e->GetComponent<UiImage>()->sprite + 1);
  return out;
}

TEST(StoredNumbers, SixSixThreeMovesInOrderAndSpendsThePanel) {
  MatchHarness h({.humans = 2});
  h.StartMatch();
  h.Place(0, 0, 20);
  std::vector<int> landings;
  // Only the End state is recorded, which gives one entry per finished move instead of one per
  // square passed.
  h.Piece(0, 0)->OnPieceMove.push_back([&](EPieceMoveState ms, const Vector3&) {
    if (ms == EPieceMoveState::End) landings.push_back(h.Piece(0, 0)->GlobalPosition);
  });
  Play(h, 6);  // stored, seat 0 throws again
  EXPECT_EQ(h.gm->playerTurn, 0);
  Play(h, 6);
  EXPECT_EQ(h.gm->diceNumList, (std::vector<int>{6, 6}));
  EXPECT_EQ(SidePanelSprites(h), (std::vector<int>{6, 6}));
  ASSERT_TRUE(h.RunUntilDecision());
  h.Throw(3);
  EXPECT_EQ(SidePanelSprites(h), (std::vector<int>{6, 6, 3}));
  // The 3 closes the run of throws, and the match starts spending from the front of the list, so
  // the current number is the first 6 and not the 3 just thrown.
  EXPECT_TRUE(h.gm->bPlayTurnContinously);
  EXPECT_EQ(h.gm->currentDiceNum, 6);
  // Seat 0 has three pieces at home: each six is a human choice; always the track piece.
  for (int move = 0; move < 3; ++move) {
    ASSERT_TRUE(h.RunUntilDecision());
    // The two sixes could also open a closed piece, so they ask. The 3 can move just the track
    // piece and is played without a choice, hence the condition.
    if (PlayerScript* s = h.AwaitingChoice()) s->MoveLudoPieceManuallyOffline(s->Piece(0));
    if (move == 0) {
      h.loop.RunFrames(1);
      // One frame into the first move the panel still shows all three numbers; a number is not
      // taken off as soon as its piece is chosen.
      EXPECT_EQ(SidePanelSprites(h).size(), 3u);
    }
  }
  ASSERT_TRUE(h.RunUntilDecision());
  // From 20 the numbers add up in throw order: 20 + 6 = 26, 26 + 6 = 32, 32 + 3 = 35.
  EXPECT_EQ(landings, (std::vector<int>{26, 32, 35}));
  EXPECT_TRUE(h.gm->diceNumList.empty());
  EXPECT_TRUE(SidePanelSprites(h).empty());
  EXPECT_EQ(h.gm->playerTurn, 1);
}

// The third six voids the two stored ones: the list is emptied, no extra throw is owed, and the
// piece on 20 stays there while the turn passes to seat 1.
TEST(StoredNumbers, ThreeSixesEndTheTurnWithNothingMoved) {
  MatchHarness h({.humans = 2});
  h.StartMatch();
  h.Place(0, 0, 20);
  Play(h, 6);
  Play(h, 6);
  ASSERT_TRUE(h.RunUntilDecision());
  h.Throw(6);
  EXPECT_FALSE(h.gm->b3SixEnd) << "cleared again by the turn end";
  EXPECT_TRUE(h.gm->diceNumList.empty());
  EXPECT_FALSE(h.gm->bRepeatPlayerTurn);
  EXPECT_EQ(h.Seat(0)->lastOutcome, EMoveOutcome::EndTurn);
  ASSERT_TRUE(h.RunUntilDecision());
  EXPECT_EQ(h.gm->playerTurn, 1);
  EXPECT_EQ(h.Piece(0, 0)->GlobalPosition, 20);
  // Three pieces are still at home, so none of the sixes opened one.
  EXPECT_EQ(h.Seat(0)->piecesOnHold, 3);
}

TEST(Cuts, SixThatCutsOwesTwoMoreThrowsAndCutsWholeBlocks) {
  MatchHarness h({.humans = 2});
  h.StartMatch();
  h.Place(1, 0, 20);
  h.Place(1, 1, 20);  // a block of seat 1
  h.Place(0, 0, 14);
  // Two pieces on one square make a single entry, not one per piece.
  ASSERT_EQ(h.gm->TemporaryProtectedGlobalPositions, std::vector<int>{20});
  Play(h, 6);  // stored; its bonus is the throw that follows
  ASSERT_TRUE(h.RunUntilDecision());
  h.Throw(2);  // spending starts with the six
  // The six has a track piece and three closed pieces to choose from, so the match waits. That
  // pause lets the test make the move itself.
  ASSERT_NE(h.AwaitingChoice(), nullptr);
  // A tap could not choose this move (it lands on seat 1's block); the piece's own
  // move does not repeat the block test, so the landing cuts the whole block.
  h.Piece(0, 0)->MovePiece(6);
  h.RunUntilIdle(h.Piece(0, 0));
  EXPECT_EQ(h.gm->repeatTurn, 2) << "one throw per cut piece";
  EXPECT_EQ(h.gm->diceNumList, std::vector<int>{2}) << "the cut keeps the stored number";
  // Each cut piece must be fully reset: closed, off the board at -1, no longer protected, and back
  // on its own spawn point.
  for (int k : {0, 1}) {
    EXPECT_EQ(h.Piece(1, k)->pieceState, EPieceState::Closed);
    EXPECT_EQ(h.Piece(1, k)->GlobalPosition, -1);
    EXPECT_FALSE(h.Piece(1, k)->bTemporaryProtected);
    EXPECT_TRUE(math::Approximately(h.Piece(1, k)->transform()->position(),
                                    LudoSpawnPointData::Default().ludoPiecesSpawnPoints[1][k]));
  }
  // Entry 4 is seat 1's piece 0. The match keeps its own copy of positions, which has to agree
  // with the piece.
  EXPECT_EQ(h.gm->ludoPiecesGlobalPositions[4], -1);
  EXPECT_EQ(h.Seat(1)->piecesOnHold, 4);
  EXPECT_TRUE(h.gm->TemporaryProtectedGlobalPositions.empty()) << "a cut block leaves no registry entry";
  EXPECT_TRUE(h.gm->TemporaryProtectedPositionsEffectList.empty());
  for (int i = 0; i < 2; ++i) {
    // The first Play also lets the stored 2 run before it throws. Seat 0 keeps the turn after the
    // first bonus throw and loses it after the second.
    Play(h, 1);
    EXPECT_EQ(h.gm->playerTurn, i == 0 ? 0 : 1) << "bonus throw " << i;
  }
  // The sum is 14 + 6 = 20 for the cut, 22 after the stored 2, then 23 and 24 from the two bonus
  // ones.
  EXPECT_EQ(h.Piece(0, 0)->GlobalPosition, 24) << "the stored 2 was spent before the bonus numbers";
}

TEST(SharedSquares, SafeSquareShrinksBothAndCutsNothing) {
  MatchHarness h({.humans = 4});
  h.StartMatch();
  h.Place(2, 0, 15);  // seat 2's start square
  h.Place(0, 0, 12);
  auto* mover = h.Piece(0, 0);
  // A copy of the mesh at normal size, taken before the pieces meet, serves as the reference for
  // both the shrunk and the restored shape.
  std::vector<Vector3> before = mover->gameObject()->GetComponent<MeshData>()->vertices;
  mover->MovePiece(3);
  h.RunUntilIdle(mover);
  EXPECT_EQ(mover->pieceState, EPieceState::Safe);
  EXPECT_EQ(h.Piece(2, 0)->pieceState, EPieceState::Safe);
  EXPECT_TRUE(mover->bOverlapScaled && h.Piece(2, 0)->bOverlapScaled);
  Vector3 v = mover->gameObject()->GetComponent<MeshData>()->vertices[0];
  // The mover's vertices are shifted first and divided second. A vertex at (5.5, 0, 1.5) becomes
  // (3.5, 0, 3.5) and then (2, 0, 2).
  EXPECT_TRUE(math::Approximately(v, (before[0] + Vector3{-2, 0, 2}) / 1.75f));
  mover->MovePiece(1);  // leaving: both return to normal size
  h.RunUntilIdle(mover);
  EXPECT_FALSE(mover->bOverlapScaled || h.Piece(2, 0)->bOverlapScaled);
  EXPECT_TRUE(math::Approximately(mover->gameObject()->GetComponent<MeshData>()->vertices[0], before[0]));
}

// Follows one block on square 20 through its life. The pieces are moved directly, without throws,
// so each landing can be checked on its own.
TEST(Blocks, FormJoinLeaveAndDissolve) {
  MatchHarness h({.humans = 4});
  h.StartMatch();
  h.Place(0, 0, 20);
  h.Place(0, 1, 17);
  h.Place(0, 2, 19);
  auto move = [&](int k, int n) {
    h.Piece(0, k)->MovePiece(n);
    h.RunUntilIdle(h.Piece(0, k));
  };
  // 17 + 3 = 20 puts piece 1 beside piece 0 and forms the block.
  move(1, 3);
  EXPECT_EQ(h.gm->TemporaryProtectedGlobalPositions, std::vector<int>{20});
  EditTurn(*h.gm, [](MatchTurnState& s) { s.playerTurn = 0; });  // badges show the stacks of the seat on turn
  h.gm->OverlapPiecesNumberDisplay();
  ASSERT_EQ(h.gm->OverlapPiecesNumberDisplayInstancesInUse.size(), 1u);
  // The badge sprite also counts from 0, so sprite 1 belongs to a stack of two.
  EXPECT_EQ(h.gm->OverlapPiecesNumberDisplayInstancesInUse[0]->GetComponent<UiImage>()->sprite, 1);
  EXPECT_EQ(h.gm->TemporaryProtectedPositionsEffectList.size(), 1u);
  move(2, 1);  // a third piece joins
  EXPECT_TRUE(h.Piece(0, 2)->bTemporaryProtected);
  // Piece 2 goes on to 21. Pieces 0 and 1 still share 20, so the entry must survive while the
  // leaver loses its own protection flag.
  move(2, 1);  // and leaves: the block stays
  EXPECT_FALSE(h.Piece(0, 2)->bTemporaryProtected);
  EXPECT_EQ(h.gm->TemporaryProtectedGlobalPositions, std::vector<int>{20});
  move(0, 2);  // one of the last two leaves: the block and its marker go
  EXPECT_TRUE(h.gm->TemporaryProtectedGlobalPositions.empty());
  EXPECT_TRUE(h.gm->TemporaryProtectedPositionsEffectList.empty());
  // The piece left alone on 20 did not move, yet its flag has to be cleared as well, or a single
  // piece would keep counting as protected.
  EXPECT_FALSE(h.Piece(0, 1)->bTemporaryProtected);
  // No block on a safe square.
  h.Place(2, 0, 15);
  h.Place(2, 1, 15);
  EXPECT_TRUE(h.gm->TemporaryProtectedGlobalPositions.empty());
}

TEST(Blocks, RemovingTheSecondBlockKeepsTheFirstMarker) {
  MatchHarness h({.humans = 4});
  h.StartMatch();
  h.Place(0, 0, 20), h.Place(0, 1, 20);
  h.Place(1, 0, 33), h.Place(1, 1, 33);
  // Positions, owners and markers are parallel lists: entry 0 is seat 0's block on 20 and entry 1
  // is seat 1's block on 33.
  GameObject* first = h.gm->TemporaryProtectedPositionsEffectList.at(0);
  h.Piece(1, 0)->MovePiece(1);
  h.RunUntilIdle(h.Piece(1, 0));
  EXPECT_EQ(h.gm->TemporaryProtectedGlobalPositions, std::vector<int>{20});
  EXPECT_EQ(h.gm->TemporaryProtectedCorrespondingPlayerIndex, std::vector<int>{0});
  ASSERT_EQ(h.gm->TemporaryProtectedPositionsEffectList.size(), 1u);
  // Comparing the marker object matters, because a size of 1 would also hold if the wrong marker
  // had been removed.
  EXPECT_EQ(h.gm->TemporaryProtectedPositionsEffectList[0], first);
}

// One row puts a two-piece block of blockSeat on blockSquare and asks whether the piece of seat on
// from may move by dice.
struct MoveListCase {
  int blockSeat, blockSquare, seat, from, dice;
  bool movable;
};

TEST(LegalMoves, LandingOnAnotherSeatsBlockIsNotAllowed) {
  // The track has 52 squares, so seat 1 going 5 from 50 wraps to 55 - 52 = 3 and meets the block.
  // Seat 0 leaves the track after 52, so the same 5 ends on its end-line segment 3. A 2 from 17
  // stops at 19, short of the block.
  for (const MoveListCase& c : {MoveListCase{0, 20, 1, 17, 3, false}, MoveListCase{0, 20, 1, 17, 2, true},
                                MoveListCase{0, 20, 0, 17, 3, true}, MoveListCase{2, 3, 1, 50, 5, false},
                                MoveListCase{2, 3, 0, 50, 5, true}}) {
    MatchHarness h({.humans = 4});
    h.StartMatch();
    h.Place(c.blockSeat, 0, c.blockSquare);
    h.Place(c.blockSeat, 1, c.blockSquare);
    // The mover is piece 3 because pieces 0 and 1 form the block, which may belong to the same
    // seat.
    h.Place(c.seat, 3, c.from);
    h.Seat(c.seat)->PiecesNotOverlapingTemporarySafeZones(c.dice);
    const auto& M = h.Seat(c.seat)->PieceNotOverlapingTemporarySafeZones;
    EXPECT_EQ(std::find(M.begin(), M.end(), 3) != M.end(), c.movable)
        << "seat " << c.seat << " from " << c.from << " by " << c.dice;
  }
}

// Calls the two decision functions directly with plain counts, so no match is needed. Several rows
// differ in one input, which pins down what that input changes.
TEST(LegalMoves, DecisionTables) {
  struct Six { int H, F, E, M; bool ai; EMoveOutcome out; };
  for (const Six& c : {Six{4, 0, 0, 0, false, EMoveOutcome::HumanChoose}, Six{4, 0, 0, 0, true, EMoveOutcome::OpenRandomClosed},
                       Six{2, 1, 1, 1, true, EMoveOutcome::AskAi}, Six{0, 2, 0, 0, false, EMoveOutcome::EndTurn},
                       Six{0, 1, 3, 1, false, EMoveOutcome::MoveSingleM}, Six{0, 1, 3, 0, true, EMoveOutcome::EndTurn},
                       Six{1, 1, 0, 0, false, EMoveOutcome::OpenClosed}, Six{1, 1, 0, 1, true, EMoveOutcome::AskAi},
                       Six{1, 0, 3, 0, false, EMoveOutcome::OpenClosed}, Six{0, 0, 2, 0, true, EMoveOutcome::EndTurn}})
    EXPECT_EQ(DecideSix(c.H, c.F, c.E, c.M, c.ai), c.out) << c.H << c.F << c.E << c.M << c.ai;
  struct Other { int F, E, M, J; bool ai; EMoveOutcome out; };
  // The first two rows differ in the third input alone: 2 gives HumanChoose and 1 gives
  // MoveSingleM. The next two differ in the last: false gives EndTurn and true gives AskAi.
  for (const Other& c : {Other{2, 0, 2, 0, false, EMoveOutcome::HumanChoose}, Other{2, 0, 1, 0, false, EMoveOutcome::MoveSingleM},
                         Other{1, 0, 0, 0, false, EMoveOutcome::EndTurn}, Other{1, 0, 0, 0, true, EMoveOutcome::AskAi},
                         Other{0, 0, 0, 0, true, EMoveOutcome::EndTurn}, Other{1, 1, 1, 0, true, EMoveOutcome::MoveSingleM},
                         Other{0, 2, 0, 0, false, EMoveOutcome::EndTurn}, Other{0, 2, 0, 1, true, EMoveOutcome::MoveX},
                         Other{1, 1, 0, 1, true, EMoveOutcome::MoveX}, Other{1, 1, 1, 1, true, EMoveOutcome::AskAi},
                         Other{2, 1, 0, 1, false, EMoveOutcome::MoveX}, Other{0, 3, 0, 2, false, EMoveOutcome::HumanChoose}})
    EXPECT_EQ(DecideNonSix(c.F, c.E, c.M, c.J, c.ai), c.out) << c.F << c.E << c.M << c.J << c.ai;
}

TEST(LegalMoves, SixesWithPiecesAtHomeAndEndLineFits) {
  MatchHarness h({.humans = 1});  // seat 1 is a computer seat
  h.StartMatch();
  // All at home, a six (spent when the next number comes): the human is asked.
  Play(h, 6);
  // The six waits until a number other than six ends the throws, so it is this 2 that brings up
  // the choice for the six.
  h.Throw(2);
  EXPECT_EQ(h.Seat(0)->lastOutcome, EMoveOutcome::HumanChoose);
  EXPECT_TRUE(h.gm->PieceHeighlighterList[0]->activeSelf() && h.gm->PieceHeighlighterList[3]->activeSelf());
  h.Seat(0)->MoveLudoPieceManuallyOffline(h.Piece(0, 2));
  EXPECT_FALSE(h.gm->PieceHeighlighterList[0]->activeSelf());
  ASSERT_TRUE(h.RunUntilDecision());
  // Seat 0 opens onto square 2, and 2 + 2 = 4.
  EXPECT_EQ(h.Piece(0, 2)->GlobalPosition, 4) << "opened, then the 2 moved the only track piece";

  // The computer seat: one at home, the others finished: it opens without a choice.
  MatchHarness h2({.humans = 1});
  h2.StartMatch();
  // Seat 1's end line counts up from 70, so 76 is its finished value; piece 3 is the one left at
  // home.
  for (int k : {0, 1, 2}) h2.Place(1, k, 76);
  // Seat 0's end line counts up from 60: piece 0 stands on segment 5 with 1 step left, piece 1 on
  // segment 3 with 3 left.
  h2.Place(0, 0, 65);
  h2.Place(0, 1, 63);
  // Whatever seat 0 still had owing is dropped and the phase set to over, so MyTurnIsOver below
  // hands the turn to seat 1 instead of granting another throw.
  EditTurn(*h2.gm, [](MatchTurnState& s) {
    s.bRepeatPlayerTurn = false, s.repeatTurn = 0, s.diceNumList.clear(), s.phase = TurnPhase::TurnOver;
  });
  h2.Seat(0)->MyTurnIsOver();
  ASSERT_TRUE(h2.RunUntilDecision());
  ASSERT_EQ(h2.gm->playerTurn, 1);
  h2.Throw(6);
  ASSERT_TRUE(h2.RunUntilDecision());
  ASSERT_EQ(h2.gm->playerTurn, 1);
  h2.Throw(1);  // the six opens the one closed piece at once, then the one asks the computer
  EXPECT_EQ(h2.Seat(1)->lastOutcome, EMoveOutcome::AskAi);
  ASSERT_TRUE(h2.RunUntilDecision());
  // Seat 1 opens onto 28, and the 1 takes the piece to 29.
  EXPECT_EQ(h2.Piece(1, 3)->GlobalPosition, 29);

  // A five with one end-line piece at segment 3 and nothing on the track: the turn ends.
  EditTurn(*h2.gm, [](MatchTurnState& s) { s.bRepeatPlayerTurn = false, s.repeatTurn = 0, s.diceNumList.clear(); });
  ASSERT_TRUE(h2.RunUntilDecision());
  // Ones neither open a piece nor earn a throw here, so they pass the time until seat 0 is on
  // turn.
  while (h2.gm->playerTurn != 0) { h2.Throw(1); ASSERT_TRUE(h2.RunUntilDecision()); }
  // The two end-line pieces have 1 and 3 steps left, and the pieces at home need a six, so a 5 has
  // no move.
  h2.Throw(5);
  EXPECT_EQ(h2.Seat(0)->lastOutcome, EMoveOutcome::EndTurn);
  // An end-line piece at segment 3 cannot take a 4; with a 3 it finishes and throws again.
  auto* p = h2.Piece(0, 1);
  p->MovePiece(4);
  EXPECT_FALSE(p->IsMoving());
  ASSERT_TRUE(h2.RunUntilDecision());
  while (h2.gm->playerTurn != 0) { h2.Throw(1); ASSERT_TRUE(h2.RunUntilDecision()); }
  h2.Throw(3);
  EXPECT_EQ(h2.Seat(0)->lastOutcome, EMoveOutcome::MoveX) << "only the piece on segment 3 fits";
  h2.RunUntilIdle(p);
  EXPECT_EQ(p->pieceState, EPieceState::Finished);
  // 63 + 3 = 66, seat 0's finished value. Entry 1 is seat 0's piece 1 in the match's own list.
  EXPECT_EQ(h2.gm->ludoPiecesGlobalPositions[1], 66);
  ASSERT_TRUE(h2.RunUntilDecision());
  EXPECT_EQ(h2.gm->playerTurn, 0) << "a finished piece earns a throw";
}

TEST(GameEnd, TwoSeatMatchEndsOnceWithBothBadges) {
  MatchHarness h({.humans = 2});
  for (int s = 0; s < 2; ++s) {
    GameObject* badge = h.rt.CreateObject("FinishBadge" + std::to_string(s));
    // Badges start hidden and are handed over, with the stars, before the match starts.
    badge->SetActive(false);
    h.gm->FinishPositionUIDisplay.push_back(badge);
  }
  for (int i = 0; i < 3; ++i) h.gm->GameEnd_StarsList.push_back(h.rt.CreateObject("Star"));
  h.StartMatch();
  int ends = 0;
  h.gm->onGameEnd.push_back([&](const std::vector<PlayingPlayerInfo>&) { ++ends; });
  // Three pieces are already finished at 66 and the fourth is one step short, so a single move
  // ends the match.
  for (int k : {0, 1, 2}) h.Place(0, k, 66);
  h.Place(0, 3, 65);
  auto* last = h.Piece(0, 3);
  last->MovePiece(1);
  h.RunUntilIdle(last);
  h.loop.RunGameSeconds(1.0);
  EXPECT_TRUE(h.gm->bGameEnded);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(h.gm->playingPlayerInfos[0].Rank, 1);
  // The losing seat gets no rank, yet its badge still shows the second-place picture checked
  // below.
  EXPECT_EQ(h.gm->playingPlayerInfos[1].Rank, 0);
  // The finishing step lands on 66, and the seat's rank 1 is added to the last piece's value: 66 +
  // 1 = 67.
  EXPECT_EQ(last->GlobalPosition, 67);
  EXPECT_EQ(h.gm->ludoPiecesGlobalPositions[3], 67);
  EXPECT_EQ(h.gm->FinishPositionUIDisplay[0]->GetComponent<UiImage>()->pictureKey, "WinsIcon1");
  EXPECT_EQ(h.gm->FinishPositionUIDisplay[1]->GetComponent<UiImage>()->pictureKey, "WinsIcon2");
  EXPECT_TRUE(h.gm->GameEnd_StarsList[0]->activeSelf() && h.gm->GameEnd_StarsList[2]->activeSelf());
  EXPECT_FALSE(h.gm->GameEnd_StarsList[1]->activeSelf());
  EXPECT_EQ(h.gm->lastRewardIndex, 4);
  // Ending the match a second time must not call the listeners again.
  h.gm->GameEnd(false);
  EXPECT_EQ(ends, 1);
}

TEST(Movement, SettingsMenuFreezesAHopAndMatchEndStopsAWalk) {
  // Short frames at normal speed are needed to catch a piece in mid-hop: four frames are 4/120 of
  // a second, whereas the default options pass about 0.13 game seconds in a single frame.
  MatchHarness h({.humans = 2, .frameDelta = 1.0 / 120.0, .timeScale = 1.0f});
  h.StartMatch();
  h.Place(0, 0, 20);
  auto* p = h.Piece(0, 0);
  p->MovePiece(5);
  h.loop.RunFrames(4);
  ASSERT_TRUE(p->bMovementStart);
  h.gm->SettingOpen();
  Vector3 frozen = p->transform()->position();
  float clock = p->timeElapsed;
  h.loop.RunFrames(30);
  // Exact equality is meant here: while the menu is open the hop's clock must not advance at all,
  // even over 30 frames.
  EXPECT_EQ(p->timeElapsed, clock);
  EXPECT_TRUE(math::Approximately(p->transform()->position(), frozen));
  h.gm->SettingClose();
  h.loop.RunGameSeconds(0.4);
  h.gm->GameEnd(false);
  int at = p->GlobalPosition;
  h.loop.RunGameSeconds(2.0);
  EXPECT_EQ(p->GlobalPosition, at);
  // The full walk would end on 20 + 5 = 25. Without this check, a piece that had already arrived
  // would also pass the test for standing still.
  EXPECT_LT(at, 25);
}

}  // namespace
