// Throw rules (touch, release, computed throws), the face table, sizes, the waiting spin,
// the replay's choice of start values, and the turn to a stored number at the centre.
#include <gtest/gtest.h>

#include "DiceTestBoard.h"
#include "dice/DiceThrowRules.h"
#include "dice/DiceTypes.h"
#include "platform/core/Random.h"

using namespace ludo;
using namespace ludo::dicetest;

// Ties the two face tables together: applying a number's resting rotation to its face direction
// must give straight up, and opposite faces must point in exactly opposite directions. FaceUp must
// then read the same number back from the rotation. Numbers outside 1 to 6 are checked separately
// through the die itself.
TEST(DiceFaces, TableBringsEachFaceUpAndOppositesArePairs) {
  // Index 0 is a filler, so that the face number can be used as the index directly.
  const int opposites[7] = {0, 6, 4, 5, 2, 3, 1};  // 1-6, 2-4, 3-5
  for (int n = 1; n <= 6; ++n) {
    Vector3 dir, opposite;
    Quaternion rest;
    ASSERT_TRUE(dice::FaceDirection(n, dir));
    ASSERT_TRUE(dice::RestingRotation(n, rest));
    ASSERT_TRUE(dice::FaceDirection(opposites[n], opposite));
    EXPECT_TRUE(math::Approximately(rest * dir, math::kUp)) << n;
    EXPECT_TRUE(math::Approximately(dir, -opposite)) << n;
    EXPECT_EQ(dice::FaceUp(rest), n);
  }
  DiceTestBoard b;
  // A valid number goes first, so the die already holds a computed result when the out-of-range
  // numbers arrive. Their fallback is a matching pair: 90 degrees about z turns the direction (1,
  // 0, 0) to straight up.
  b.die->GetEndRotation(3);
  for (int bad : {0, 7, -1}) {
    b.die->GetEndRotation(bad);
    EXPECT_TRUE(math::Approximately(b.die->DiceValueDirection, Vector3(1, 0, 0)));
    EXPECT_FLOAT_EQ(math::Angle(b.die->DiceValueEndRotation, math::AngleAxis(90, {0, 0, 1})), 0);
  }
}

TEST(DiceThrowRules, TwoDAimIsKeptWithinFiftyDegreesOfTheDiagonal) {
  const Vector3 R(75, 90, 70);
  const Vector3 diag = dice::SeatDiagonal({30, 180, 0});
  // The diagonal is flattened to the floor plane because the aim is measured as a signed angle
  // about the up axis.
  Vector3 F(diag.x, 0, diag.z);
  struct Case {
    float degrees;    // aim relative to the diagonal (about up)
    float expected;   // resulting signed angle
    float lengthFactor;
  };
  // Aims of 20 and -45 degrees pass unchanged. 80 and -120 lie beyond the limit, so they come back
  // as 50 and -50 with the length cut from 60 to about 51.96. The torque follows the shortened
  // length: 51.96 * 20 is about 1039 instead of 1200.
  const Case cases[] = {{20, 20, 1}, {-45, -45, 1}, {80, 50, 0.866f}, {-120, -50, 0.866f}};
  for (const Case& c : cases) {
    Vector3 o = math::AngleAxis(c.degrees, math::kUp) * math::Normalize(F) * 60.0f;
    // A camera straight above the aimed point, looking down from 200 units.
    Vector3 camera = R + o + Vector3(0, 200, 0);
    dice::JuggleFrame f = dice::Juggle2D(camera, math::kDown, math::kDown, 200.0f, R, diag,
                                         Vector2(3, 4));
    EXPECT_NEAR(math::SignedAngle(F, f.Non3DThrDirection, math::kUp), c.expected, 0.01f);
    EXPECT_NEAR(math::Length(f.Non3DThrDirection), 60.0f * c.lengthFactor, 0.05f);
    // The die is held 25 units from the seat point whatever the drag length; the aim only decides
    // the direction.
    EXPECT_TRUE(math::Approximately(f.target, R + math::Normalize(f.Non3DThrDirection) * 25.0f));
    EXPECT_NEAR(math::Length(f.TorqueOnDice), math::Length(f.Non3DThrDirection) * 20.0f, 0.1f);
  }
}

TEST(DiceThrowRules, JuggleTurnAndTorqueFollowTheFinger) {
  struct Case {
    Vector2 delta;
    float turn, torqueFactor;
    Vector2 last;
  };
  // The drags are about 0.71, 1.5, 50 and 100 long, which covers no turn, a 15 degree turn and the
  // 20 degree turn for long drags. The remembered delta is limited per component to 9 .. 50 with
  // the sign kept in the comparison, so {-60, 80} becomes {9, 50} and not {-50, 50}.
  const Case cases[] = {{{0.5f, 0.5f}, 0, 20, {9, 9}},
                        {{1.2f, 0.9f}, 15, 20, {9, 9}},
                        {{30, 40}, 20, 50, {30, 40}},
                        {{-60, 80}, 20, 50, {9, 50}}};
  for (const Case& c : cases) {
    dice::JuggleFrame f = dice::Juggle3D(Vector3(0, 100, 0), Vector3(0, 0, 1), c.delta);
    EXPECT_TRUE(math::Approximately(f.target, Vector3(0, 100, 25)));
    EXPECT_NEAR(math::Angle(f.turn, math::Identity()), c.turn, 0.01f);
    // The spin axis is perpendicular to both the drag and the view direction. For {30, 40} it is
    // (40, -30, 0), and the factor 50 makes the torque (2000, -1500, 0).
    Vector3 axis = math::Cross(Vector3(c.delta.x, c.delta.y, 0), Vector3(0, 0, 1));
    EXPECT_TRUE(math::Approximately(f.TorqueOnDice, axis * c.torqueFactor, 1e-3f));
    EXPECT_EQ(f.lastTouchDelta, c.last);
  }
}

TEST(DiceThrowRules, TwoDReleaseIsFlatAlongTheSeatForwardAndDipsOtherwise) {
  const Vector3 seatForward = math::Euler(30, 180, 0) * math::kForward;  // horizontal 0.866
  // The downward dip is random, so the bounds are tried over twenty seeds. A drag along the seat's
  // forward must stay flat for each of them, while a diagonal one may dip by up to 0.3.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Random::Global().Seed(seed);
    dice::ThrowValues along = dice::ThrowOnRelease2D(Vector3(0, 0, -100), seatForward);
    EXPECT_FLOAT_EQ(along.direction.y, 0.0f);
    dice::ThrowValues side = dice::ThrowOnRelease2D(Vector3(-70, 0, -70), seatForward);
    EXPECT_LE(side.direction.y, 0.0f);
    EXPECT_GE(side.direction.y, -0.3f);
  }
  // The expected strengths fit length / 45 held within 1.5 .. 3: 90 gives 2.0, 45 would give 1.0
  // and is raised to 1.5, and 500 is cut to 3.0.
  const std::pair<float, float> strengths[] = {{10, 1.5f}, {45, 1.5f}, {90, 2.0f}, {500, 3.0f}};
  for (auto [length, strength] : strengths)
    EXPECT_NEAR(dice::ThrowOnRelease2D(Vector3(length, 0, 0), seatForward).strength, strength,
                1e-5f);
}

TEST(DiceThrowRules, ThreeDReleaseBelowTheCentreAimsOutOnTheDiesSide) {
  const Vector2 screen(540, 960);
  const Vector3 die(80, 150, 60);
  // The aim point is rebuilt by hand: take the horizontal direction from (1.1, -5) to the die, go
  // 55 units along it from the origin, and use height 40. For this die that is about (42.5, 40,
  // 35.0), on the die's own side of the board.
  Vector3 n = math::Normalize(Vector3(die.x - 1.1f, 0, die.z + 5));
  Vector3 P(55 * n.x, 40, 55 * n.z);
  // Passing false makes the touch count instead of a random point. x = 270 is the middle of the
  // 540 wide screen, so this release lies straight below the centre and the aim point is not
  // swung.
  dice::ThrowValues below = dice::Non2DDiceThrow(false, Vector2(270, 300), screen, die);
  EXPECT_TRUE(math::Approximately(below.direction, math::Normalize(P - die)));
  EXPECT_FLOAT_EQ(below.strength, 3.0f);
  // A release to the right of the centre swings the aim point about the downward axis.
  dice::ThrowValues right = dice::Non2DDiceThrow(false, Vector2(540, 480), screen, die);
  // A quarter turn about the downward axis moves the aim point to about (-35.0, 40, 42.5); its
  // height does not change.
  Vector3 swung = math::AngleAxis(90, math::kDown) * P;
  EXPECT_TRUE(math::Approximately(right.direction, math::Normalize(swung - die)));
  // Release heights are clamped to 0.2 .. 0.8 of the screen.
  EXPECT_TRUE(math::Approximately(dice::Non2DDiceThrow(false, Vector2(270, 0), screen, die).direction,
                                  below.direction));
}

TEST(DiceThrowRules, ComputedTwoDThrowStaysInItsRanges) {
  const Vector3 R(75, 90, 70);
  const Vector3 fwd = dice::SeatDiagonal({30, 180, 0});
  const Vector3 right = math::Cross(math::kUp, fwd);
  // The throw is drawn from the global random generator, so its ranges are checked over fifty
  // fixed seeds, which keeps a failure repeatable.
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    Random::Global().Seed(seed);
    dice::ComputedThrow t = dice::ComputeThrowWithoutTouch(true, R, fwd, right, R + fwd * 25.0f);
    EXPECT_NEAR(math::Distance(t.JugglePosition, R), 25.0f, 1e-3f);
    // Offsets of up to 30 and 16 degrees about two axes combine to at most sqrt(30 * 30 + 16 * 16)
    // = 34 degrees away from the diagonal.
    EXPECT_LE(math::Angle(fwd, t.JugglePosition - R), glm::length(Vector2(30, 16)) + 0.01f);
    EXPECT_GE(t.strength, 5.0f);
    EXPECT_LE(t.strength, 20.0f);
    EXPECT_TRUE(math::Approximately(t.thrDirection, math::Normalize(t.JugglePosition - R)));
    float torque = math::Length(t.TorqueOnDice);
    // The torque grows with how far the juggle position has moved from the start point passed in,
    // R + fwd * 25. Dividing by this lever leaves the random factor, expected in 20 .. 50.
    float lever = math::Length(math::Cross(fwd, t.JugglePosition - (R + fwd * 25.0f)));
    // When the juggle position hardly differs from the start point the lever is near zero and the
    // ratio would be meaningless, so such a draw is skipped.
    if (lever > 1e-3f) {
      EXPECT_GE(torque / lever, 20.0f - 1e-3f);
      EXPECT_LE(torque / lever, 50.0f + 1e-3f);
    }
  }
}

TEST(DiceBehaviourSetup, WaitingSizeFollowsModeViewAndTurn) {
  struct Case {
    bool stationery, view2D, online, localTurn;
    float scale;
  };
  // Stationary mode decides first, with 1200 in 2D and 1000 in 3D. Otherwise the size is 1000,
  // except for a 3D view on the local player's turn, which gets 400. That is the same condition
  // under which PlaceForTurn uses the computed 3D point.
  const Case cases[] = {{true, true, false, true, 1200},  {true, false, false, true, 1000},
                        {false, true, false, true, 1000}, {false, false, false, true, 400},
                        {false, false, true, false, 1000}, {false, false, true, true, 400}};
  DiceTestBoard b;
  // One die goes through the cases in turn, so a size that was multiplied onto the previous one
  // instead of set outright would show up.
  for (const Case& c : cases) {
    b.match.stationery = c.stationery;
    b.match.view2D = c.view2D;
    b.match.online = c.online;
    b.match.localTurn = c.localTurn;
    b.die->RpcResetDiceSize();
    EXPECT_FLOAT_EQ(b.die->transform()->localScale().x, c.scale);
  }
}

// The waiting die turns 3 degrees per physics step about one fixed axis in its own frame,
// and stops when thrown.
TEST(DiceBehaviourSetup, WaitingSpinTurnsThreeDegreesPerStepUntilThrown) {
  DiceTestBoard b;
  b.PlaceForTurn(0, 2);
  b.loop.RunFrames(1);
  Quaternion before = b.die->transform()->rotation();
  // The spin advances per physics step, not per frame, and a frame need not contain a step. The
  // test therefore runs until the step count changes and expects 3 degrees for every step done,
  // for example 6 degrees for two.
  int64_t steps = PhysicsWorld::Of(b.runtime).stepCount();
  b.loop.RunFrames(1);
  while (PhysicsWorld::Of(b.runtime).stepCount() == steps) b.loop.RunFrames(1);
  int64_t done = PhysicsWorld::Of(b.runtime).stepCount() - steps;
  Quaternion after = b.die->transform()->rotation();
  EXPECT_NEAR(math::Angle(before, after), 3.0f * static_cast<float>(done), 1e-2f);
  // Putting the inverse on the left expresses the turn in the die's own frame, where the axis is
  // fixed. The other order would give the axis in world space.
  Quaternion local = math::Inverse(before) * after;
  float deg;
  Vector3 axis;
  math::ToAngleAxis(local, deg, axis);
  EXPECT_TRUE(math::Approximately(math::Normalize(axis), b.die->AutomaticRotaionBeforeThrow_axis,
                                  1e-2f));
  b.die->DiceThrowingInfo(EDiceThrowType::Two_D, b.die->transform()->position(),
                          b.die->transform()->rotation(), Vector3(0, 0, -1), 2, Vector3(0),
                          b.match.PlayerOnTurnRight());
  EXPECT_FALSE(b.die->bAutomaticRotaionBeforeThrow);
}

// The replay picks its start values from the received throw type and this device's mode.
TEST(DiceBehaviourSetup, ReplayChoosesStartValuesByTypeAndLocalMode) {
  // Where the replay's start values come from: the received numbers, the received numbers at the
  // seat's own throw point, or a fresh computed throw for a 2D or 3D view.
  enum class Start { Received, Stationery, Computed2D, Computed3D };
  struct Case {
    EDiceThrowType type;
    bool stationery, view2D;
    Start start;
  };
  // The local mode wins over the received type. A stationary device uses its seat point; otherwise
  // received values are kept if the type matches the local view, and a mismatch is replaced by a
  // throw computed for that view. A Stationery type on a non-stationary device is computed too,
  // and the unknown type 7 falls through to the received values.
  const Case cases[] = {
      {EDiceThrowType::Two_D, true, true, Start::Stationery},
      {EDiceThrowType::Two_D, false, true, Start::Received},
      {EDiceThrowType::Two_D, false, false, Start::Computed3D},
      {EDiceThrowType::Three_D, false, true, Start::Computed2D},
      {EDiceThrowType::Three_D, false, false, Start::Received},
      {EDiceThrowType::Three_D, true, false, Start::Stationery},
      {EDiceThrowType::Stationery, false, true, Start::Computed2D},
      {EDiceThrowType::Stationery, false, false, Start::Computed3D},
      {static_cast<EDiceThrowType>(7), false, false, Start::Received},
  };
  const Vector3 loc(10, 95, 20), dir(0, -0.2f, 1), torque(3, 4, 5), right(1, 0, 0);
  const Quaternion rot = math::Euler(10, 20, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    DiceTestBoard b;
    b.match.stationery = c.stationery;
    b.match.view2D = c.view2D;
    b.match.seat = 2;
    b.die->DiceThrowingInfo(c.type, loc, rot, dir, 1.7f, torque, right);
    DiceBehaviour& d = *b.die;
    EXPECT_TRUE(d.bRollDice());
    EXPECT_EQ(b.match.timerStopped, 1);
    EXPECT_TRUE(math::Approximately(d.transform()->position(), d.PlayerDiceThrowLocation));
    // Both the first-contact flag and the wall switch follow this device's view, not the type that
    // was sent.
    EXPECT_EQ(d.bNon2DFirstContactStrengthEvalute, !c.view2D);
    EXPECT_EQ(b.match.bWallsDisabled(), !c.view2D);
    const Vector3 seatPoint = b.match.playerDiceResetPoints(2) +
                              dice::SeatDiagonal(b.match.PlayerRotation(2)) * 25.0f;
    switch (c.start) {
      case Start::Received:
      // A stationary start differs from a received one only in the location; rotation, direction,
      // strength, torque and right vector are taken over as sent.
      case Start::Stationery:
        EXPECT_TRUE(math::Approximately(d.PlayerDiceThrowLocation,
                                        c.start == Start::Received ? loc : seatPoint));
        EXPECT_LT(math::Angle(d.PlayerDiceThrowRotation, rot), 0.01f);
        EXPECT_TRUE(math::Approximately(d.throwDirection, dir));
        EXPECT_FLOAT_EQ(d.strengthOnPlayerTouch, 1.7f);
        EXPECT_TRUE(math::Approximately(d.torqueOnDice, torque));
        EXPECT_TRUE(math::Approximately(d.rotDirection, right));
        break;
      case Start::Computed2D:
      case Start::Computed3D: {
        // Euler angles can come back in another form, such as 315 for -45, so the rotations are
        // compared instead of the numbers. The three bits of i choose the signs for the eight
        // possible combinations: i = 5 gives (45, -45, 45).
        Vector3 e = math::EulerAngles(d.PlayerDiceThrowRotation);
        Quaternion back = math::Euler(e);
        bool plusMinus45 = false;
        for (int i = 0; i < 8; ++i) {
          Quaternion q = math::Euler(i & 1 ? 45.f : -45.f, i & 2 ? 45.f : -45.f, i & 4 ? 45.f : -45.f);
          plusMinus45 = plusMinus45 || math::Angle(q, back) < 0.01f;
        }
        EXPECT_TRUE(plusMinus45);
        EXPECT_TRUE(math::Approximately(d.rotDirection, b.match.PlayerOnTurnRight()));
        EXPECT_NEAR(math::Length(d.throwDirection), 1.0f, 1e-4f);
        if (c.start == Start::Computed2D) {
          EXPECT_NEAR(math::Distance(d.PlayerDiceThrowLocation, b.match.playerDiceResetPoints(2)),
                      25.0f, 1e-3f);
          EXPECT_GE(d.strengthOnPlayerTouch, 5.0f);
        } else {
          EXPECT_FLOAT_EQ(d.strengthOnPlayerTouch, 3.0f);
          // Points from CalculateAi3D_DiceThrowLocation start at a height of about 163 (284.35 *
          // sin 35 degrees), while the seats' reset points lie at 90, so 100 tells the two apart.
          EXPECT_GT(d.PlayerDiceThrowLocation.y, 100.0f);  // above the board, near the AI point
        }
        break;
      }
    }
  }
}

// A 3D throw switches the walls off; the die's first contact switches them back on.
TEST(DiceBehaviourSetup, FirstContactOfAThreeDThrowRestoresTheWalls) {
  Random::Global().Seed(3);
  DiceTestBoard b;
  b.match.view2D = false;
  b.PlaceForTurn(1, 4);
  b.die->DiceThrowingInfo(EDiceThrowType::Stationery, Vector3(0), math::Identity(), Vector3(0), 0,
                          Vector3(0), Vector3(0));
  EXPECT_TRUE(b.match.bWallsDisabled());
  int contacts = 0;
  b.die->onBaseDiceCollision = [&](const Contact&) {
    // Checked inside the callback because the walls must already be back when the first contact is
    // reported. A check after the run could not tell at which contact they returned.
    if (++contacts == 1) {
      EXPECT_FALSE(b.match.bWallsDisabled());
    }
  };
  ASSERT_TRUE(b.RunUntilChecked());
  // Without a contact the check in the callback would never run and the test would pass without
  // proving anything.
  EXPECT_GT(contacts, 0);
  EXPECT_FALSE(b.match.bWallsDisabled());
  EXPECT_FALSE(b.die->bNon2DFirstContactStrengthEvalute);
}

// At the centre, the die turns to a stored number over 0.3 s (after a 0.3 s pause when
// it is the first stored number).
TEST(DiceBehaviourSetup, TurnsToAStoredNumberAtTheCentre) {
  DiceTestBoard b;
  // Stationary mode brings the die to the centre without a flight; the turn to a stored number
  // starts from there, with 6 showing.
  b.match.stationery = true;
  b.PlaceForTurn(0, 6);
  b.die->RollDice(Vector3(0), 0, Vector3(0), Vector3(0));
  ASSERT_TRUE(b.RunUntilChecked());
  b.die->RotateDiceToDiceNumAtCenter(2, true);
  EXPECT_TRUE(b.die->bRotatingDiceAtCenterToDiceNum);
  // 0.25 s is still inside the 0.3 s pause, so the old 6 must be showing. The next 0.5 s brings
  // the total to 0.75 s, past the 0.6 s that pause and turn take together.
  b.loop.RunGameSeconds(0.25);
  EXPECT_EQ(dice::FaceUp(b.die->transform()->rotation()), 6);
  b.loop.RunGameSeconds(0.5);
  Quaternion rest;
  dice::RestingRotation(2, rest);
  EXPECT_LT(math::Angle(b.die->transform()->rotation(), rest), 0.05f);
  EXPECT_FALSE(b.die->bRotatingDiceAtCenterToDiceNum);
  // Stopping mid-turn leaves the die where it is and clears the state.
  b.die->RotateDiceToDiceNumAtCenter(5, false);
  // With false there is no pause, so three frames are enough to be part way through the turn when
  // it is stopped.
  b.loop.RunFrames(3);
  b.die->StopDiceRotationToDiceNumAtCenter();
  Quaternion stopped = b.die->transform()->rotation();
  // Runs longer than a full 0.3 s turn, so a turn that had not really stopped would move the die
  // away from the saved rotation.
  b.loop.RunGameSeconds(0.5);
  EXPECT_LT(math::Angle(b.die->transform()->rotation(), stopped), 1e-3f);
  EXPECT_FLOAT_EQ(b.die->diceCenterRotTimeElapsed, 0.0f);
}

TEST(DiceBehaviourSetup, JuggleMovesTheDieAndTurnsItAboutTheWorldAxis) {
  DiceTestBoard b;
  // The start is tilted so that turning about a world axis and about the die's own axis give
  // different results. The expected turn * start applies the turn in world space; start * turn
  // would apply it in the die's frame.
  Quaternion start = math::Euler(45, -45, 45);
  b.die->RpcSetDicePositionAndQuat(Vector3(0, 90, 0), math::Identity());
  b.die->transform()->SetRotation(start);
  Quaternion turn = math::AngleAxis(15, math::Normalize(Vector3(1, 2, 0)));
  b.die->SetLocalDicePostionAndRotation(Vector3(5, 91, -3), turn);
  EXPECT_TRUE(math::Approximately(b.die->transform()->position(), Vector3(5, 91, -3)));
  EXPECT_LT(math::Angle(b.die->transform()->rotation(), turn * start), 1e-3f);
}
