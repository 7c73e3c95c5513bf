// The match camera in a headless offline match (MatchHarness): the introductory
// sweep up to the first turn, and the free orbit driven by touches through the
// seat controller's own frame handling.
#include <gtest/gtest.h>

#include <cmath>

#include "MatchFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "seats/camera/MatchCamera.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

constexpr float kDegreesPerSpeed = 0.17453292f;  // orbit degrees per frame per unit of speed

class CameraMatch : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetSize(540, 960); }
  void TearDown() override { Screen::SetSize(540, 960); }
};

// ---------------------------------------------------------------- sweep

TEST_F(CameraMatch, SweepEndsInTheViewTheFirstTurnUses) {
  for (bool endsIn2D : {false, true}) {
    SCOPED_TRACE(endsIn2D ? "ends in 2D" : "ends in 3D");
    MatchHarness h({.humans = 2, .frameDelta = 1.0 / 60.0, .timeScale = 1.0f});
    h.gm->bStationeryDice = false;  // a human's 3D die waits in front of the camera
    h.gm->CameraShakeDistanceUP = h.gm->CameraShakeDistanceRight = 0.0f;  // exact places
    MatchCamera* mc = InstallMatchCamera(*h.gm, nullptr, {.sweepEndsIn2D = endsIn2D});
    Camera* cam = mc->CameraComponent();
    Transform* ct = cam->transform();
    bool swept = false, circled = false, turnSeen = false, glidingAtTurn = true;
    Vector3 dieAtTurn{0.0f};
    ASSERT_TRUE(h.loop.RunUntil(
        [&] {
          if (h.gm->bInitialCameraAnimationPlaying) {
            swept = true;
            if (ct->position().z > 30.0f) circled = true;  // from seat 3's side round past seat 0's
          }
          if (!turnSeen && h.gm->TurnTimerState == ETurnTimerState::Dice_Throw) {
            turnSeen = true;
            // (In the 2D view every turn start glides to the top view on purpose.)
            glidingAtTurn = h.gm->bIsSwitching2D3D || (!endsIn2D && h.Seat(0)->bLerpCameraFromTo);
            dieAtTurn = h.Die()->transform()->position();
          }
          return h.AwaitingThrow() != nullptr;
        },
        30.0));
    PlayerScript* seat = h.Seat(0);
    EXPECT_TRUE(swept);
    EXPECT_TRUE(circled);
    EXPECT_FALSE(glidingAtTurn) << "the first turn starts after the sweep's last glide";
    EXPECT_FALSE(h.gm->bInitialCameraAnimationPlaying);
    EXPECT_TRUE(h.gm->bPlayCameraShake);
    EXPECT_FALSE(h.gm->initialCameraSetUp);
    EXPECT_EQ(h.gm->bIs2D, endsIn2D);
    EXPECT_EQ(cam->orthographic, endsIn2D);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
    const auto& data = LudoSpawnPointData::Default();
    Vector3 place = endsIn2D ? MatchCamera::TopViewPosition(seat->CamHeight) : mc->SideView(0).position;
    Quaternion turn = endsIn2D ? MatchCamera::TopViewRotation(data) : mc->SideView(0).rotation;
    EXPECT_LT(math::Distance(ct->position(), place), 1e-3f);
    EXPECT_LT(math::Angle(ct->rotation(), turn), 0.05f);
    if (!endsIn2D) {
      EXPECT_LT(math::Distance(dieAtTurn, place + 25.0f * (turn * math::kForward)), 1e-3f)
          << "the die waits 25 units in front of the side view";
    }
  }
}

// ---------------------------------------------------------------- orbit

// A match in the 3D view with seat 0 (a human, stationary die) on turn; the
// drift is off so the camera moves by the orbit alone.
struct OrbitMatch {
  MatchHarness h{{.humans = 2, .frameDelta = 1.0 / 60.0, .timeScale = 1.0f}};
  MatchCamera* mc = nullptr;
  PlayerScript* seat = nullptr;
  Camera* cam = nullptr;
  Transform* ct = nullptr;
  Vector2 touch{0.0f};

  OrbitMatch() {
    mc = InstallMatchCamera(*h.gm);
    h.StartMatch();
    h.gm->bPlayCameraShake = false;
    seat = h.Seat(0);
    cam = mc->CameraComponent();
    ct = cam->transform();
    h.loop.RunFrames(1);  // clears the new turn's touch latch
  }
  Vector3 Pivot() const { return seat->cameraRotateAroundPosition; }
  // The orbit's own measure: the camera relative to the pivot across, absolute in height.
  Vector3 OrbitVector() const {
    Vector3 p = ct->position();
    return Vector3{p.x - Pivot().x, p.y, p.z - Pivot().z};
  }
  // Puts the camera at `degrees` from vertical in the orbit's measure, on the
  // vertical plane through the origin that also holds the pivot, so that the
  // pitch axis (up x position) is square to the orbit vector.
  void PlaceOnOrbit(float degrees, float radius) {
    Vector3 h = math::Normalize(Vector3{-0.34f, 0.0f, 1.0f});
    float a = degrees * math::kDeg2Rad;
    Vector3 d = radius * (std::sin(a) * h + std::cos(a) * math::kUp);
    ct->SetPosition(d + Vector3{Pivot().x, 0.0f, Pivot().z});
    Settle();
  }
  // Puts the camera at `degrees` from vertical seen from the origin.
  void PlaceFromOrigin(float degrees, float radius) {
    float a = degrees * math::kDeg2Rad;
    ct->SetPosition(radius * Vector3{0.0f, std::cos(a), std::sin(a)});
    Settle();
  }
  void Settle() {
    ct->LookAt(Pivot());
    cam->fieldOfView = 60.0f;
    seat->InputTouchRotationValues = Vector2{0.0f};
    seat->freeCameraOutOfBoundDistance = 0.0f;
  }
  void Hold(Vector2 at) {
    touch = at;
    seat->playerInputs.OnTouch = 1.0f;
  }
  // One frame of a drag moving the finger by `step` pixels.
  void DragFrame(Vector2 step) {
    touch += step;
    seat->playerInputs.TouchPosition = touch;
    seat->playerInputs.TouchDelta = step;
    h.loop.RunFrames(1);
  }
  void Release() {
    seat->playerInputs.OnTouch = 0.0f;
    seat->playerInputs.TouchDelta = Vector2{0.0f};
  }
};

// On a portrait screen the 3D side view does not show the seat's die reset
// point, so the local player's stationary die waits in front of the camera.
TEST_F(CameraMatch, StationaryDieOfTheLocalPlayerIsOnScreenIn3D) {
  MatchHarness h({.humans = 2, .frameDelta = 1.0 / 60.0, .timeScale = 1.0f});
  h.gm->bStationeryDice = true;
  MatchCamera* mc = InstallMatchCamera(*h.gm, nullptr, {.sweepEndsIn2D = false});
  Camera* cam = mc->CameraComponent();
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.AwaitingThrow() == h.Seat(0); }, 30.0));
  ASSERT_FALSE(h.gm->bIs2D);
  Vector3 p = cam->WorldToScreenPoint(h.Die()->transform()->position());
  EXPECT_GT(p.z, 0.0f) << "in front of the camera";
  EXPECT_GT(p.x, 0.0f);
  EXPECT_LT(p.x, 540.0f);
  EXPECT_GT(p.y, 0.0f);
  EXPECT_LT(p.y, 960.0f);
}

TEST_F(CameraMatch, PitchSlowsToAQuarterOutsideItsRange) {
  struct Case { float degrees, dy, factor; };
  const Case cases[] = {
      {75.0f, -12.0f, 0.25f},  // beyond 70: back towards the range at a quarter
      {45.0f, -12.0f, 1.0f},
      {45.0f, 12.0f, 1.0f},
      {2.0f, 12.0f, 0.25f},    // below 2.3: back out at a quarter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.degrees << " degrees, dy " << c.dy);
    OrbitMatch m;
    ASSERT_FALSE(m.h.gm->bIs2D);
    m.PlaceOnOrbit(c.degrees, c.degrees > 30.0f ? 230.0f : m.seat->CamHeight);
    m.Hold(Vector2{270.0f, 700.0f});
    float before = 0.0f;
    for (int i = 0; i < 120 && std::fabs(m.seat->InputTouchRotationValues.y) < 0.2f; ++i) {
      before = math::Angle(math::kUp, m.OrbitVector());
      m.DragFrame(Vector2{0.0f, c.dy});
    }
    float pitch = m.seat->InputTouchRotationValues.y;
    ASSERT_GE(std::fabs(pitch), 0.2f);
    EXPECT_EQ(pitch > 0.0f, c.dy > 0.0f);
    EXPECT_EQ(m.seat->InputTouchRotationValues.x, 0.0f);
    float turned = m.seat->freeCameraPitchRotationAngle - before;
    EXPECT_NEAR(turned, pitch * kDegreesPerSpeed * c.factor, std::fabs(pitch) * kDegreesPerSpeed * 0.02f);
    EXPECT_NEAR(math::Angle(math::kUp, m.OrbitVector()), m.seat->freeCameraPitchRotationAngle, 1e-2f);
    float a1 = math::Angle(math::kUp, m.ct->position());
    if (a1 > 50.0f) {
      EXPECT_NEAR(m.cam->fieldOfView, math::Lerp(80.0f, 60.0f, (70.0f - a1) / 20.0f), 1e-3f);
    }
  }
}

TEST_F(CameraMatch, PitchStopsAtTheTopOfItsRange) {
  OrbitMatch m;
  m.PlaceOnOrbit(60.0f, 230.0f);
  m.Hold(Vector2{270.0f, 700.0f});
  float highest = 0.0f;
  for (int i = 0; i < 240; ++i) {
    m.DragFrame(Vector2{0.0f, 14.0f});
    highest = std::max(highest, math::Angle(math::kUp, m.ct->position()));
  }
  EXPECT_LE(highest, 70.0f);
  EXPECT_GT(highest, 64.0f);
  EXPECT_GT(m.cam->fieldOfView, 74.0f) << "widened towards 80 near 70 degrees";
}

TEST_F(CameraMatch, FieldOfViewWidensBeyondFiftyDegrees) {
  struct Case { float degrees, fov; };
  for (const Case& c : {Case{45, 60}, Case{55, 65}, Case{60, 70}, Case{69, 79}, Case{75, 80}}) {
    SCOPED_TRACE(c.degrees);
    OrbitMatch m;
    m.PlaceFromOrigin(c.degrees, 230.0f);
    m.Hold(Vector2{270.0f, 700.0f});
    for (int i = 0; i < 10 && m.seat->InputTouchRotationValues.x <= 0.001f; ++i) m.DragFrame(Vector2{12.0f, 0.0f});
    ASSERT_GT(m.seat->InputTouchRotationValues.x, 0.001f);
    EXPECT_NEAR(m.cam->fieldOfView, c.fov, 1e-3f);
  }
}

TEST_F(CameraMatch, OrbitEasesOutForAboutASecondAfterRelease) {
  OrbitMatch m;
  m.Hold(Vector2{200.0f, 700.0f});
  for (int i = 0; i < 40; ++i) m.DragFrame(Vector2{10.0f, 0.0f});
  ASSERT_GT(m.seat->InputTouchRotationValues.x, 1.0f);
  m.Release();
  const double released = m.h.rt.clock().time();
  Vector3 last = m.ct->position();
  double stopped = -1.0, stillMovingAt = 0.0;
  for (int i = 0; i < 180 && stopped < 0.0; ++i) {
    m.h.loop.RunFrames(1);
    double t = m.h.rt.clock().time() - released;
    if (math::Distance(m.ct->position(), last) > 1e-4f) stillMovingAt = t;
    last = m.ct->position();
    if (m.seat->InputTouchRotationValues == Vector2{0.0f}) stopped = t;
  }
  EXPECT_GT(stillMovingAt, 0.5);
  EXPECT_GE(stopped, 0.95);
  EXPECT_LE(stopped, 1.1);
  m.h.loop.RunFrames(5);
  EXPECT_LT(math::Distance(m.ct->position(), last), 1e-4f) << "still once the speeds are zero";
}

}  // namespace
