// The match camera on one seat of a bare match controller: camera heights, glide
// durations, the view switch with its guard and controls, walls, the die's
// camera values and scale, the facing components and the idle drift. Glides are
// advanced by the seat controller's own frame handling.
#include <gtest/gtest.h>

#include "MatchFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/Widgets.h"
#include "seats/camera/FacingComponents.h"
#include "seats/camera/MatchCamera.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

// Button colours the view switch is checked against: green while the toggle asks for 2D, yellow
// while it asks for 3D.
constexpr Color kGreen{0.0f, 1.0f, 0.0f, 180.0f / 255.0f};
constexpr Color kYellow{1.0f, 1.0f, 124.0f / 255.0f, 180.0f / 255.0f};

// The tolerance is finer than one 8-bit colour step (1/255 is about 0.0039), so colours a single
// step apart already fail.
void ExpectColor(const Color& a, const Color& b) {
  EXPECT_NEAR(a.r, b.r, 1e-3f);
  EXPECT_NEAR(a.g, b.g, 1e-3f);
  EXPECT_NEAR(a.b, b.b, 1e-3f);
  EXPECT_NEAR(a.a, b.a, 1e-3f);
}

// One human seat on a controller whose match counts as started, with the toggle, button and die
// that the camera works on. Tests change the seat, controller or camera directly, call the camera,
// and then let frames run to finish what it began.
class CameraRig : public ::testing::Test {
 protected:
  Runtime rt;
  // Declared after the runtime because it holds on to it; members are built in this order and
  // destroyed in reverse.
  HeadlessLoop loop{rt, 1.0 / 60.0};
  LudoGameMode* gm = nullptr;
  PlayerScript* seat = nullptr;
  MatchCamera* mc = nullptr;
  Camera* cam = nullptr;
  Toggle* toggle = nullptr;
  Button* button = nullptr;
  Image* buttonImage = nullptr;
  ScriptedDice* die = nullptr;

  void SetUp() override {
    // The portrait size is set before the camera is installed, since heights, the side view and
    // the orthographic size all depend on it.
    Screen::SetSize(1080, 2340);
    // A controller that runs no set-up of its own: the test gives it one seat.
    gm = rt.CreateObject("LudoGameMode")->AddComponentWith<LudoGameMode>([](LudoGameMode& m) {
      MatchTurnState started;
      started.bHasGameStarted = true;
      m.RestoreTurnState(started);
      m.bOnline = false;
    });
    GameObject* t = rt.CreateObject("Toggle_2dView");
    toggle = t->AddComponent<Toggle>();
    GameObject* b = rt.CreateObject("Button_2dView");
    button = b->AddComponent<Button>();
    buttonImage = b->AddComponent<Image>();
    gm->toggle_2dView = t;
    gm->button_2dView_Image = b;
    die = rt.CreateObject("Dice")->AddComponent<ScriptedDice>();
    gm->diceBehaviour = die;
    GameObject* s = rt.CreateObject("Player0");
    seat = s->AddComponent<PlayerScript>();
    s->AddComponent<PlayerSounds>();
    seat->_ludoGameMode = gm;
    seat->SetPlayerIndex(0);
    seat->bHasGameStarted = true;
    gm->PlayersIndex.push_back(s);
    gm->_PlayerScript = seat;
    mc = InstallMatchCamera(*gm);
    cam = mc->CameraComponent();
    loop.RunFrames(1);
  }
  // The screen size is static and outlives the fixture, so a portrait size left by one test would
  // leak into the next.
  void TearDown() override { Screen::SetSize(540, 960); }

  // Runs frames until the seat's glide has ended; returns the simulated seconds.
  double RunGlide() {
    // Time is read from the simulated clock, so the result is a multiple of the frame step and
    // does not depend on the machine. A glide that never ends fails the expectation after 5
    // simulated seconds, but the caller still goes on.
    double start = rt.clock().time();
    EXPECT_TRUE(loop.RunUntil([&] { return !seat->bLerpCameraFromTo; }, 5.0));
    return rt.clock().time() - start;
  }
  // Allows a thousandth of a unit in place and a twentieth of a degree in turn, enough for
  // rounding but not for a glide that stops short.
  void ExpectPose(const Vector3& p, const Quaternion& q) {
    EXPECT_LT(math::Distance(cam->transform()->position(), p), 1e-3f);
    EXPECT_LT(math::Angle(cam->transform()->rotation(), q), 0.05f);
  }
  // Reads the seat's height at the time of the call, so a test that resets CamHeight also moves
  // the place expected here.
  Vector3 TopPos() const { return MatchCamera::TopViewPosition(seat->CamHeight); }
  Quaternion TopRot() const { return MatchCamera::TopViewRotation(LudoSpawnPointData::Default()); }
  // The 3D view of seat 0 framed for the screen (1080 x 2340 here).
  Vector3 SidePos() const { return mc->SideView(0).position; }
  Quaternion SideRot() const { return mc->SideView(0).rotation; }
};

// ---------------------------------------------------------------- heights

TEST_F(CameraRig, CameraHeightFromScreen) {
  // The landscape rows share one height even where the field of view differs. The portrait heights
  // equal the orthographic size divided by the tangent of half the field of view: for 1080 x 2340
  // at 60 degrees, 238.33 / tan(30) = 412.81, and at 45 degrees, 238.33 / tan(22.5) = 575.39.
  struct Case { int w, h; float fov, expected; };
  const Case cases[] = {
      {1920, 1080, 60, 207.846f}, {2340, 1080, 45, 207.846f}, {800, 800, 60, 207.846f},  // landscape: any size
      {1080, 2340, 60, 412.81f},  {540, 960, 60, 338.71f},    {1080, 2340, 45, 575.39f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " fov " << c.fov);
    Screen::SetSize(c.w, c.h);
    cam->fieldOfView = c.fov;
    // A height once computed is kept, so it is zeroed here; otherwise each row would get back the
    // height of the row before.
    seat->CamHeight = 0.0f;
    EXPECT_NEAR(mc->CameraCenteralHight(*seat), c.expected, 0.01f);
    // A square screen counts as landscape, which is why 800 x 800 shares the landscape height.
    EXPECT_EQ(seat->bWidth, c.w >= c.h);
    EXPECT_EQ(seat->screenWidth, c.w);
  }
  Screen::SetSize(1080, 2340);
  EXPECT_NEAR(mc->CameraCenteralHight(*seat), 575.39f, 0.01f) << "kept once computed";
}

TEST(MatchCameraPlaces, OrthographicViewFitsTheBoardAcross) {
  // Landscape and square screens get a fixed 90. The portrait sizes follow 110 times height over
  // width: 110 * 960 / 540 = 195.56 and 110 * 2340 / 1080 = 238.33.
  struct Case { int w, h; float size; };
  for (const Case& c : {Case{1920, 1080, 90.0f}, Case{800, 800, 90.0f}, Case{540, 960, 195.56f},
                        Case{1080, 2340, 238.33f}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    float size = MatchCamera::OrthographicSizeFor(c.w, c.h);
    EXPECT_NEAR(size, c.size, 0.01f);
    // The orthographic size is half the visible height, so the width shown is twice the size times
    // the aspect. For 1080 x 2340 that is 2 * 238.33 * 1080 / 2340 = 220, while the square screen
    // meets the 180 limit exactly.
    EXPECT_GE(2.0f * size * static_cast<float>(c.w) / static_cast<float>(c.h), 180.0f) << "the board fits across";
  }
}

// ---------------------------------------------------------------- glides

TEST_F(CameraRig, GlideDurations) {
  // The online rows fit 150 degrees a second with a floor of 0.2 s: 90 degrees take 0.6 s, while
  // 10 degrees would take 0.07 s and are raised to 0.2 s, however far the camera is away. Offline
  // the distance counts, between 0.2 s and 1.2 s, unless the camera rotates to the player; then 90
  // degrees give 0.6 s again though the camera is only 10 units off.
  struct Case { const char* name; bool online, rotateToPlayer, aiSkips; float degrees, offset, seconds; };
  const Case cases[] = {
      {"online 90 degrees", true, false, false, 90, 0, 0.6f},
      {"online 30 degrees: minimum", true, false, false, 30, 0, 0.2f},
      {"online 10 degrees: minimum", true, false, false, 10, 150, 0.2f},
      {"online 150 degrees", true, false, false, 150, 0, 1.0f},
      {"offline 100 units", false, false, false, 90, 100, 0.6f},
      {"offline 10 units: minimum", false, false, false, 0, 10, 0.2f},
      {"offline 500 units: maximum", false, false, false, 0, 500, 1.2f},
      {"offline rotating to the player", false, true, false, 90, 10, 0.6f},
      {"offline computer seat skipping", false, true, true, 90, 10, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gm->bOnline = c.online;
    seat->bCameraRotateToPlayerInOfflineGame = c.rotateToPlayer;
    seat->bIsAI = c.aiSkips;
    seat->bAiSkipCameraRotaion = c.aiSkips;
    // The start is put off the side view by a known distance and angle. The extra turn is
    // multiplied on the right, about the camera's own up axis, so the angle left to glide is
    // exactly the row's degrees.
    cam->transform()->SetPositionAndRotation(SidePos() + Vector3{0, 0, c.offset},
                                             SideRot() * math::AngleAxis(c.degrees, math::kUp));
    // The first flag asks for a glide instead of an immediate placement, the second for the top
    // view instead of the side view.
    mc->SetCamaeraToViews(*seat, true, false);
    ASSERT_TRUE(seat->bLerpCameraFromTo);
    EXPECT_NEAR(seat->CameraLerpInTime, c.seconds, 1e-3f);
    if (!c.online) {  // offline the seat's own frames carry the glide to its end
      double took = RunGlide();
      // The glide ends on the first frame at or after its duration, so it may run over by up to
      // one frame of 1/60 s; the 1e-6 absorbs rounding in the summed clock.
      EXPECT_GE(took, c.seconds - 1e-6);
      EXPECT_LE(took, c.seconds + 1.0 / 60.0 + 1e-6);
      ExpectPose(SidePos(), SideRot());
    }
    // Online rows only check the duration and leave their glide pending; clearing the flag keeps
    // it from running into the next row.
    seat->bLerpCameraFromTo = false;
  }
}

TEST_F(CameraRig, ViewSetPlacesTheSeatOnTurnAndStopsTheOrbit) {
  MatchTurnState turn = gm->TurnStateCopy();
  // The turn belongs to entry 2 while the seat's own index is 0, so the spawn point checked below
  // shows that the placement follows the turn state and not the seat's index.
  turn.playerDataIndex = 2;
  gm->RestoreTurnState(turn);
  // Leftover orbit speeds and a cleared new-turn flag are set up first, so that the values checked
  // afterwards can only come from the view call.
  seat->InputTouchRotationValues = Vector2{3.0f, -1.0f};
  gm->bNewTurn = false;
  mc->SetCamaeraToViews(*seat, false, true);
  ExpectPose(TopPos(), TopRot());
  EXPECT_LT(math::Angle(TopRot() * math::kForward, math::kDown), 1e-3f);
  EXPECT_EQ(seat->InputTouchRotationValues, Vector2{0.0f});
  EXPECT_TRUE(gm->bNewTurn);
  const auto& data = LudoSpawnPointData::Default();
  EXPECT_LT(math::Distance(seat->transform()->position(), data.playerSpawnPoints[2]), 1e-4f);
  EXPECT_LT(math::Angle(seat->transform()->rotation(), math::Euler(data.PlayerRotation[2])), 0.05f);
}

// ---------------------------------------------------------------- view switch

TEST_F(CameraRig, ViewButtonIsGuardedAndToggleRecoloursAtOnce) {
  // Puts the camera in the finished 2D state, both place and projection, so the first click is a
  // real change to 3D.
  mc->SetCamaeraToViews(*seat, false, true);
  mc->SetCameraOrthographicView(*seat, true);
  ASSERT_TRUE(gm->bIs2D);
  ASSERT_TRUE(toggle->isOn());
  ExpectColor(buttonImage->color, kGreen);

  button->Click();  // to 3D
  EXPECT_FALSE(toggle->isOn());
  ExpectColor(buttonImage->color, kYellow);
  EXPECT_FALSE(gm->bIs2D);
  EXPECT_TRUE(gm->bIsSwitching2D3D);
  EXPECT_FALSE(cam->orthographic);
  loop.RunFrames(3);
  // The running glide holds the guard, so this click must change neither toggle, colour, view nor
  // glide target.
  button->Click();  // during the glide: nothing
  EXPECT_FALSE(toggle->isOn());
  ExpectColor(buttonImage->color, kYellow);
  EXPECT_FALSE(gm->bIs2D);
  // The target is still the side view, so the refused click did not turn the glide around.
  EXPECT_LT(math::Distance(seat->CameraLerpToLocation, SidePos()), 1e-4f);
  RunGlide();
  ExpectPose(SidePos(), SideRot());
  EXPECT_FALSE(gm->bIsSwitching2D3D);
  EXPECT_TRUE(toggle->interactable);

  // Going to 2D, the view flag flips at once but the projection stays perspective until the camera
  // arrives. The toggle is locked meanwhile, unlike during the glide to 3D.
  toggle->SetIsOn(true);  // to 2D: colour at once, view after the glide
  ExpectColor(buttonImage->color, kGreen);
  EXPECT_TRUE(gm->bIs2D);
  EXPECT_FALSE(toggle->interactable);
  EXPECT_FALSE(cam->orthographic);
  loop.RunFrames(3);
  // Three frames in, the camera must still be on its way; a jump straight to the top view would
  // fail here.
  EXPECT_GT(math::Distance(cam->transform()->position(), TopPos()), 1.0f);
  RunGlide();
  ExpectPose(TopPos(), TopRot());
  EXPECT_TRUE(cam->orthographic);
  EXPECT_FLOAT_EQ(cam->orthographicSize, MatchCamera::OrthographicSizeFor(1080, 2340));
  EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
  EXPECT_TRUE(toggle->interactable);
  EXPECT_FALSE(gm->bIsSwitching2D3D);
}

TEST_F(CameraRig, ToggleDuringARunningSwitchTakesEffectWhenItsGlideEnds) {
  mc->SetCamaeraToViews(*seat, false, true);
  button->Click();  // to 3D; the toggle stays interactable during this glide
  loop.RunFrames(3);
  // The toggle's colour answers at once while the view request waits, so button colour and bIs2D
  // disagree until the first glide is over.
  toggle->SetIsOn(true);
  ExpectColor(buttonImage->color, kGreen);
  EXPECT_FALSE(gm->bIs2D) << "the running glide keeps its view";
  // Stops on the frame where the waiting request is taken up. The second glide has started but not
  // yet moved the camera, so the pose below is exactly the end of the first.
  ASSERT_TRUE(loop.RunUntil([&] { return gm->bIs2D; }, 5.0)) << "the 3D glide ends, then the toggle's view";
  ExpectPose(SidePos(), SideRot());
  EXPECT_FALSE(cam->orthographic) << "the 3D glide ended perspective";
  EXPECT_TRUE(gm->bIsSwitching2D3D);
  EXPECT_TRUE(seat->bLerpCameraFromTo);
  RunGlide();
  ExpectPose(TopPos(), TopRot());
  EXPECT_TRUE(cam->orthographic);
}

TEST_F(CameraRig, SwitchWithoutACameraDoesNotLockTheGuard) {
  // Both ways to reach a camera are removed. With none there is no glide whose end could release
  // the guard, so a guard left set would refuse later switches; the view flag must change all the
  // same.
  seat->cam = nullptr;
  mc->cameraObject = nullptr;
  mc->SwitchTo3DView(*gm, true);
  EXPECT_FALSE(gm->bIs2D);
  EXPECT_FALSE(gm->bIsSwitching2D3D);
  mc->SwitchTo3DView(*gm, false);
  EXPECT_TRUE(gm->bIs2D);
}

// Stationary-die mode: the die keeps the size of the view shown through the switch
// and at the glide's end, at a seat's reset point and at the centre alike (a die
// waiting for a human seat waits at the centre spot, sized as there).
TEST_F(CameraRig, DieScaleFollowsTheViewSwitch) {
  // The 3D and 2D scales are 1000 and 1200 at a reset point, 700 and 900 at the centre. The last
  // row has the after-throw flag off but stands on the wait spot, so the place alone must be
  // enough for the centre sizes.
  struct Case { const char* name; bool atCentre; Vector3 at; float in3D, in2D; };
  const Case cases[] = {
      {"waiting at a reset point", false, Vector3{60, 77.5f, 55}, 1000.0f, 1200.0f},
      {"at rest at the centre", true, LudoGameMode::kStationaryDieWaitSpot, 700.0f, 900.0f},
      {"waiting at the centre", false, LudoGameMode::kStationaryDieWaitSpot, 700.0f, 900.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts from 2D, so the switch to 3D is a change each time; the scale is checked
    // before any frame has run, then again after the glide.
    gm->bIs2D = true;
    die->bDiceAtCenterAfterThrow = c.atCentre;
    die->transform()->SetPosition(c.at);
    mc->SwitchTo3DView(*gm, true);
    EXPECT_FLOAT_EQ(die->transform()->localScale().x, c.in3D);
    RunGlide();
    EXPECT_FLOAT_EQ(die->transform()->localScale().x, c.in3D) << "at the 3D glide's end";
    mc->SwitchTo3DView(*gm, false);
    RunGlide();
    EXPECT_FLOAT_EQ(die->transform()->localScale().x, c.in2D) << "at the 2D glide's end";
  }
}

TEST_F(CameraRig, PerspectiveIsCheckedASecondAfterSwitchingTo3D) {
  // Starting 5 units from the side view keeps the glide short, so its own end cannot be what
  // restores the perspective below.
  cam->transform()->SetPositionAndRotation(SidePos() + Vector3{0, 5, 0}, SideRot());
  mc->SwitchTo3DView(*gm, true);
  EXPECT_LT(RunGlide(), 0.5);  // a short glide, over well before the check
  cam->orthographic = true;     // something switched it back meanwhile
  // The check counts from the switch, not from the end of the glide, so glide time plus these 0.9
  // s has to pass one second.
  loop.RunGameSeconds(0.9);
  EXPECT_FALSE(cam->orthographic);
}

// ---------------------------------------------------------------- walls, die values

TEST_F(CameraRig, WallsSwitchTheirColliders) {
  // With an empty wall list the flag must stay as it was, or it would claim a state that no
  // collider has.
  mc->SetWallCollision(false);
  EXPECT_FALSE(gm->bWallsDisabled) << "no walls listed: nothing changes";
  std::vector<Collider*> colliders;
  for (int i = 0; i < 2; ++i) {
    GameObject* w = rt.CreateObject("Wall");
    colliders.push_back(w->AddComponent<BoxCollider>());
    gm->Walls.push_back(w);
  }
  mc->SetWallCollision(false);
  EXPECT_TRUE(gm->bWallsDisabled);
  for (Collider* c : colliders) EXPECT_FALSE(c->enabled());
  // Goes through the director interface and its form that takes the controller, so both ways of
  // switching walls are covered.
  static_cast<MatchCameraDirector*>(mc)->SetWallCollision(*gm, true);
  EXPECT_FALSE(gm->bWallsDisabled);
  for (Collider* c : colliders) EXPECT_TRUE(c->enabled());
}

TEST_F(CameraRig, DieGetsHalfTheFieldOfViewAndTheHeight) {
  struct Case { bool online; float halfFov, height; };
  // Offline the die gets half of 60 degrees and the portrait height for 1080 x 2340. In the online
  // row the seat is not the local player's, and nothing is written.
  for (const Case& c : {Case{false, 30.0f, 412.81f}, Case{true, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.online);
    gm->bOnline = c.online;  // online without a network: not the local player's seat
    // Zeroed for each row, so the zeros expected online mean untouched values and not leftovers
    // from the offline row.
    die->cameraHalfFOV = die->camHeight = 0.0f;
    mc->DiceSaveCameraHalfFOV(*seat);
    EXPECT_NEAR(die->cameraHalfFOV, c.halfFov, 1e-4f);
    EXPECT_NEAR(die->camHeight, c.height, 0.01f);
  }
}

// ---------------------------------------------------------------- facing, drift

TEST_F(CameraRig, FacingComponentsLookAtTheirTargets) {
  cam->transform()->SetPosition(Vector3{10, 120, -60});
  auto* facer = rt.CreateObject("Badge")->AddComponent<ObjectFaceCamera>();
  GameObject* target = rt.CreateObject("Target");
  target->transform()->SetPosition(Vector3{-40, 5, 30});
  auto* looker = rt.CreateObject("Arrow")->AddComponent<LookAtTarget>();
  looker->transform()->SetPosition(Vector3{5, 5, 5});
  looker->Target = target;
  loop.RunFrames(2);
  // The test never gives the badge a target; the component has to find the match camera by itself.
  EXPECT_EQ(facer->target, cam->gameObject());
  // The badge stands at the origin, so the camera's position is also the direction from badge to
  // camera.
  EXPECT_LT(math::Angle(facer->transform()->forward(), cam->transform()->position()), 0.05f);
  // The expected direction is target minus arrow: (-40, 5, 30) - (5, 5, 5) = (-45, 0, 25).
  EXPECT_LT(math::Angle(looker->transform()->forward(), Vector3{-45, 0, 25}), 0.05f);
}

TEST_F(CameraRig, IdleDriftStaysWithinItsDistances) {
  mc->SetCamaeraToViews(*seat, false, false);
  const Vector3 home = cam->transform()->position();
  // The axes are taken before the drift starts, so every offset is measured against the resting
  // pose.
  const Vector3 up = cam->transform()->up(), right = cam->transform()->right();
  mc->StartCameraShake(*gm);
  float maxUp = 0, maxRight = 0, moved = 0;
  // 600 frames of 1/60 s are ten simulated seconds of drift; the largest offset along each axis is
  // kept.
  for (int i = 0; i < 600; ++i) {
    loop.RunFrames(1);
    Vector3 d = cam->transform()->position() - home;
    maxUp = std::max(maxUp, std::fabs(math::Dot(d, up)));
    maxRight = std::max(maxRight, std::fabs(math::Dot(d, right)));
    moved = std::max(moved, math::Length(d));
  }
  // Without this, a camera that never moved would pass both limits below.
  EXPECT_GT(moved, 0.1f);
  EXPECT_LE(maxUp, gm->CameraShakeDistanceUP + 1e-3f);
  EXPECT_LE(maxRight, gm->CameraShakeDistanceRight + 1e-3f);
  EXPECT_LT(math::Angle(cam->transform()->rotation(), SideRot()), 1e-3f) << "the drift never turns the camera";
}

}  // namespace
