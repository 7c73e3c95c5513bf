// The seat controller: touch selection through a real box cast against the
// seat's layer, and a seat leaving with a block.
#include <gtest/gtest.h>

#include "MatchFixture.h"
#include "seats/TurnTimer.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

// A camera looking straight down: a touch at (x, z) in pixels is the board point (x, z).
class TopDownRig : public SeatCameraRig {
 public:
  void SetCamValue(PlayerScript&, int) override {}
  void DiceSaveCameraHalfFOV(PlayerScript&) override {}
  void SetCamaeraToViews(PlayerScript&, bool, bool) override {}
  void LerpCameraFromTo(PlayerScript&) override {}
  void FreeCameraMovementOnTouch(PlayerScript&) override {}
  bool CameraStillTurning(const PlayerScript&) const override { return false; }
  bool ScreenPointToRay(const PlayerScript&, const Vector2& p, Vector3& origin, Vector3& dir) const override {
    origin = Vector3{p.x, 120.0f, p.y};
    dir = Vector3{0, -1, 0};
    return true;
  }
  Vector2 ScreenSize() const override { return Vector2{1080, 2340}; }
};

void Tap(MatchHarness& h, PlayerScript* seat, Vector2 at) {
  seat->playerInputs.OnTouch = 1.0f;
  seat->playerInputs.TouchPosition = at;
  h.loop.RunFrames(2);
  seat->playerInputs.OnTouch = 0.0f;
  h.loop.RunFrames(1);
}

// A two-seat match whose seat 0 is touched through the top-down camera.
struct TouchMatch {
  TouchMatch() {
    h.StartMatch();
    seat = h.Seat(0);
    seat->cameraRig = &rig;
    seat->CamHeight = 100.0f;
  }
  // Seat 0's throw comes to rest showing `n`.
  void ThrowForSeat0(int n) {
    ASSERT_TRUE(h.RunUntilDecision());
    h.gm->bNewTurn = false;
    h.Throw(n);
  }
  static Vector2 At(LudoPieceBehaviour* p) { return Vector2{p->transform()->position().x, p->transform()->position().z}; }
  MatchHarness h{{.humans = 2, .timeScale = 1.0f}};
  TopDownRig rig;
  PlayerScript* seat = nullptr;
};

TEST(SeatTouch, TapChoosesOnlyOwnMovablePieces) {
  TouchMatch m;
  MatchHarness& h = m.h;
  PlayerScript* seat = m.seat;
  h.Place(0, 0, 20);
  h.Place(0, 1, 30);
  h.Place(1, 0, 44);
  m.ThrowForSeat0(3);
  ASSERT_EQ(h.AwaitingChoice(), seat);
  auto at = TouchMatch::At;

  Tap(h, seat, at(h.Piece(1, 0)));  // another seat's piece is not on the cast's layer
  Tap(h, seat, Vector2{400, 400});  // nothing there
  EXPECT_TRUE(seat->bPlayerCanSelectPieceForAction);
  Tap(h, seat, at(h.Piece(0, 1)));
  EXPECT_FALSE(seat->bPlayerCanSelectPieceForAction);
  h.RunUntilIdle(h.Piece(0, 1));
  EXPECT_EQ(h.Piece(0, 1)->GlobalPosition, 33);
  EXPECT_EQ(h.Piece(0, 0)->GlobalPosition, 20);
}

// A tap on a piece that cannot use the number is refused: the choice stays open and
// its countdown runs on, so the automatic move still comes (a player who walks away
// does not stall the match).
TEST(SeatTouch, TapOnAPieceThatCannotMoveKeepsTheCountdown) {
  TouchMatch m;
  MatchHarness& h = m.h;
  PlayerScript* seat = m.seat;
  h.gm->turnTimer = h.gm->gameObject()->AddComponent<TurnTimer>();
  h.Place(0, 0, 20);
  h.Place(0, 1, 30);
  h.Place(0, 2, 64);  // end-line square 4: a three does not fit
  m.ThrowForSeat0(3);
  ASSERT_EQ(h.AwaitingChoice(), seat);
  ASSERT_TRUE(h.gm->bTurnTimerActive);
  const int refusedBefore = h.gm->RefusedCommands();
  Tap(h, seat, TouchMatch::At(h.Piece(0, 2)));
  EXPECT_EQ(h.gm->RefusedCommands(), refusedBefore + 1);
  EXPECT_TRUE(seat->bPlayerCanSelectPieceForAction);
  EXPECT_TRUE(h.gm->bTurnTimerActive) << "the countdown runs on";
  h.loop.RunGameSeconds(11.0);
  EXPECT_NE(h.gm->phase, TurnPhase::AwaitingChoice) << "the automatic move came";
  int moved = (h.Piece(0, 0)->GlobalPosition == 23) + (h.Piece(0, 1)->GlobalPosition == 33);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(h.Piece(0, 2)->GlobalPosition, 64);
}

TEST(SeatLeaving, RemovesPiecesAndItsBlock) {
  MatchHarness h({.humans = 4});
  h.StartMatch();
  h.Place(3, 0, 20);
  h.Place(3, 1, 20);
  h.Place(3, 2, 15);
  h.Place(2, 0, 15);  // shares the safe square with seat 3: both shrunk
  ASSERT_TRUE(h.Piece(2, 0)->bOverlapScaled);
  ASSERT_EQ(h.gm->TemporaryProtectedGlobalPositions, std::vector<int>{20});
  h.Seat(3)->RemoveLudoPieces();
  h.loop.RunFrames(2);
  EXPECT_TRUE(h.gm->TemporaryProtectedGlobalPositions.empty());
  EXPECT_TRUE(h.gm->TemporaryProtectedPositionsEffectList.empty());
  EXPECT_FALSE(h.Piece(2, 0)->bOverlapScaled) << "the remaining seat's piece returns to normal size";
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(h.gm->ludoPiecesGlobalPositions[12 + k], -2);
    EXPECT_EQ(h.gm->ludoPiecesStateArray[12 + k], static_cast<int>(EPieceState::Disconnected));
  }
}

}  // namespace
