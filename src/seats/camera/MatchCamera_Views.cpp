// Seat views, glides and the 2D/3D view switch.
// A seat's camera height for the top views comes from the screen: portrait
// (H / 2 / tan(fov / 2)) / (W / 2 / 110), landscape 120 / tan 30° = 207.85 for
// any size. A glide lasts clamp01(angle / 180) x 1.2 s when judged by rotation
// (online, or offline when the seat rotates the camera to its player and is not
// a computer seat that skips that), else clamp01(distance / 200) x 1.2 s, never
// less than 0.2 s; it eases in and out cubically and ends with the projection of
// the view shown (2D: orthographic, half height 90, raised on a portrait screen
// so the board fits across as in the perspective top view; 3D: field of view 60).
// Only one view switch glides at a time: further switches are ignored until its
// glide ends.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/routines/Time.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Widgets.h"
#include "seats/camera/MatchCamera.h"

namespace ludo {

namespace {

// SetCamValue refuses a bad index through this test; the side view functions clamp the seat
// instead.
bool ValidSeat(int index) { return index >= 0 && index < kSeatCount; }

// The game's board as the framed side view shows it: the floor (centre at the
// surface, half side) and the height of a piece standing on it.
const Vector3 kFramedBoardCentre{1.75f, 38.5f, -5.0f};
// With the centre above, the floor corners lie at x -90.25 and 93.75 and at z -97 and 87.
constexpr float kFramedBoardHalfSize = 92.0f;
constexpr float kFramedPieceHeight = 12.0f;

// Falls back to the default spawn data when there is no game mode or it carries none, so the pose
// code needs no null checks of its own.
const LudoSpawnPointData& DataOf(const LudoGameMode* gm) {
  return gm && gm->ludoSpawnPointData ? *gm->ludoSpawnPointData : LudoSpawnPointData::Default();
}

// At t = 0.25 this gives 4 x 0.0156 = 0.0625, at t = 0.75 it gives 1 - 0.125 / 2 = 0.9375. Past t
// = 1 the cubic rises above 1 (1.032 at t = 1.2), so the clamp is what lets a late frame land
// exactly on the target, and LerpCameraFromTo ends the glide on that value.
float EaseInOutCubic(float t) {
  float a = t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(2.0f - 2.0f * t, 3.0f) * 0.5f;
  return math::Clamp01(a);
}

}  // namespace

// ---------------------------------------------------------------- fixed places

Vector3 MatchCamera::TopViewPosition(float CamHeight) { return Vector3{1.7f, CamHeight, -4.0f}; }

// Takes no seat: the top view has the same rotation for all of them. The extra pitch is multiplied
// on the right so that it turns about the camera's own right axis, not the world's.
Quaternion MatchCamera::TopViewRotation(const LudoSpawnPointData& data) {
  // Seat 0's rotation pitched a further 60 degrees: straight down, yaw 180.
  return math::Euler(data.PlayerRotation[0]) * math::AngleAxis(60.0f, math::kRight);
}

// Fixed places, also used by FramedSideView when it cannot fit the board. A seat out of range is
// clamped, so -1 gives seat 0's place.
Vector3 MatchCamera::SideViewPosition(int seat) {
  static const Vector3 places[kSeatCount] = {
      {0.0f, 167.0f, 140.0f}, {0.0f, 167.0f, -148.0f}, {146.0f, 167.0f, 0.0f}, {-146.0f, 167.0f, 0.0f}};
  return places[math::Clamp(seat, 0, kSeatCount - 1)];
}

// Keeps the seat's yaw and roll and replaces its pitch with 36 degrees.
Quaternion MatchCamera::SideViewRotation(const LudoSpawnPointData& data, int seat) {
  const Vector3& r = data.PlayerRotation[static_cast<size_t>(math::Clamp(seat, 0, kSeatCount - 1))];
  return math::Euler(36.0f, r.y, r.z);
}

// Fixes the rotation first, then solves for position alone: the board's corners are turned into
// the camera's axes and a bisection finds how close the camera can come with all of them inside
// the frame. An empty screen or frame, or a board that does not fit even from the farthest depth
// tried, gives the fixed side place with the rotation already chosen.
MatchCamera::Pose MatchCamera::FramedSideView(const LudoSpawnPointData& data, int seat, int W, int H,
                                              const Rect& frame, float fieldOfView) {
  Pose pose;
  const Vector3& r = data.PlayerRotation[static_cast<size_t>(math::Clamp(seat, 0, kSeatCount - 1))];
  pose.rotation = math::Euler(W >= H ? 36.0f : kPortraitSidePitch, r.y, r.z);
  if (W <= 0 || H <= 0 || frame.width <= 0.0f || frame.height <= 0.0f) {
    pose.position = SideViewPosition(seat);
    return pose;
  }
  // These axes are perpendicular unit vectors, so dot products convert world points to camera axes
  // here and a weighted sum of the axes converts the answer back at the end.
  const Vector3 right = pose.rotation * math::kRight, up = pose.rotation * math::kUp,
                forward = pose.rotation * math::kForward;
  // The board's floor corners and the tops of pieces standing on them, in the
  // camera's axes.
  std::vector<Vector3> points;
  // Two heights times four corners make the eight corners of a box. The visible region is convex,
  // so when these eight are inside the frame everything between them is too.
  for (float dy : {0.0f, kFramedPieceHeight}) {
    for (float sx : {-1.0f, 1.0f}) {
      for (float sz : {-1.0f, 1.0f}) {
        Vector3 p = kFramedBoardCentre + Vector3{sx * kFramedBoardHalfSize, dy, sz * kFramedBoardHalfSize};
        points.push_back({math::Dot(p, right), math::Dot(p, up), math::Dot(p, forward)});
      }
    }
  }
  // A point shows inside the frame when L tx z <= x <= R tx z (and so for y),
  // with z its depth: for one camera depth the camera's right and up offsets
  // each have an interval that keeps every point inside; the nearest depth at
  // which both intervals are open is the framed place, centred in both.
  const float ty = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
  // The half width seen at depth 1 is the half height times the aspect ratio: a field of view of
  // 60 on 1920 x 1080 gives ty = 0.577 and tx = 1.026.
  const float tx = ty * static_cast<float>(W) / static_cast<float>(H);
  // Frame edges go from pixels to the range -1 to 1 across the screen: a frame from 2% to 98% of
  // the width gives L = -0.96 and R = 0.96. The vertical edges below use the same mapping, with
  // frame.y as the bottom edge.
  const float L = 2.0f * frame.x / static_cast<float>(W) - 1.0f, R = 2.0f * frame.xMax() / static_cast<float>(W) - 1.0f;
  const float B = 2.0f * frame.y / static_cast<float>(H) - 1.0f, T = 2.0f * frame.yMax() / static_cast<float>(H) - 1.0f;
  float nearest = points[0].z;
  for (const Vector3& p : points) nearest = std::min(nearest, p.z);
  struct Span {
    float lo, hi;
  };
  // For a camera at depth cz, each point demands p.x - R tx z <= camera x <= p.x - L tx z. The
  // largest lower bound and the smallest upper bound are kept, and likewise for y. Returns whether
  // both intervals are non-empty; sx and sy are overwritten either way.
  auto spans = [&](float cz, Span& sx, Span& sy) {
    sx = {-1e30f, 1e30f};
    sy = {-1e30f, 1e30f};
    for (const Vector3& p : points) {
      const float z = p.z - cz;
      sx.lo = std::max(sx.lo, p.x - R * tx * z);
      sx.hi = std::min(sx.hi, p.x - L * tx * z);
      sy.lo = std::max(sy.lo, p.y - T * ty * z);
      sy.hi = std::min(sy.hi, p.y - B * ty * z);
    }
    return sx.lo <= sx.hi && sy.lo <= sy.hi;
  };
  // Depth grows along the view direction, so smaller values are further back. The near limit stops
  // 1 unit short of the closest point, which keeps z at 1 or more for all points in the search.
  float farDepth = nearest - 5000.0f, nearDepth = nearest - 1.0f;
  Span sx{}, sy{};
  // The bisection needs a far end that fits. If even 5000 units back fails, there is no such start
  // and the fixed place is used.
  if (!spans(farDepth, sx, sy)) {
    pose.position = SideViewPosition(seat);
    return pose;
  }
  // Moving back widens both intervals, so once a depth fits, those behind it fit too. That makes
  // halving valid: farDepth is a depth known to fit throughout, and nearDepth closes in on it from
  // the other side.
  for (int i = 0; i < 60; ++i) {
    const float mid = 0.5f * (farDepth + nearDepth);
    (spans(mid, sx, sy) ? farDepth : nearDepth) = mid;
  }
  // The last depth tried may have been one that failed, which would leave its intervals in sx and
  // sy; they are worked out again for the depth chosen.
  spans(farDepth, sx, sy);
  pose.position = right * (0.5f * (sx.lo + sx.hi)) + up * (0.5f * (sy.lo + sy.hi)) + forward * farDepth;
  return pose;
}

// The frame comes from boardFrame when one is set, else it is the screen less a 2% margin: 1000 x
// 500 gives a 960 x 480 frame at (20, 10). The field of view is read from this rig's own camera,
// not from a seat's.
MatchCamera::Pose MatchCamera::SideView(int seat) const {
  const int W = Screen::width(), H = Screen::height();
  Rect frame = boardFrame ? boardFrame(W, H)
                          : Rect{0.02f * static_cast<float>(W), 0.02f * static_cast<float>(H),
                                 0.96f * static_cast<float>(W), 0.96f * static_cast<float>(H)};
  Camera* c = CameraComponent();
  return FramedSideView(DataOf(match), seat, W, H, frame, c ? c->fieldOfView : kFieldOfView);
}

// The four places lie around (1.7, -5): seats 0 and 1 differ in z by 1 either way, seats 2 and 3
// in x by 0.8. Any other index returns the zero vector, which drops CamHeight as well.
Vector3 MatchCamera::GetCameraCentarlPosition(float CamHeight, int index) {
  switch (index) {
    case 0: return {1.7f, CamHeight, -4.0f};
    case 1: return {1.7f, CamHeight, -6.0f};
    case 2: return {2.5f, CamHeight, -5.0f};
    case 3: return {0.9f, CamHeight, -5.0f};
    default: return Vector3{0.0f};
  }
}

// The size is half the visible height, so the half width seen is size x width / height. On 1080 x
// 1920, keeping kTopViewHalfWidth in view takes 1.78 times that value. The maximum stops a nearly
// square portrait screen from going below the landscape size.
float MatchCamera::OrthographicSizeFor(int width, int height) {
  if (width >= height || width <= 0) return kOrthographicSize;
  return std::max(kOrthographicSize, kTopViewHalfWidth * static_cast<float>(height) / static_cast<float>(width));
}

float MatchCamera::TopViewOrthographicSize() const {
  const int W = Screen::width(), H = Screen::height();
  float size = OrthographicSizeFor(W, H);
  if (!boardFrame || W <= 0 || H <= 0) return size;
  const Rect f = boardFrame(W, H);
  if (f.width <= 0.0f || f.height <= 0.0f) return size;
  // The board's half extent shows across half the frame's height and half its width.
  const float h = static_cast<float>(H);
  // The size spans half the screen height, so fitting the board into part of the screen scales it
  // by h over that part. With h = 1000 and a frame 800 wide and 500 high the factors are 1.25 and
  // 2, and the larger one makes both directions fit. The width also divides h, since a unit covers
  // as many pixels across as up.
  return std::max({size, kBoardHalfExtent * h / f.height, kBoardHalfExtent * h / f.width});
}

Vector3 MatchCamera::RotateVectorOnAxisByAngle(const Vector3& vector, const Vector3& axis, float angle) {
  return math::AngleAxis(angle, axis) * vector;
}

// ---------------------------------------------------------------- the seat's camera

Camera* MatchCamera::CameraComponent() const {
  return cameraObject ? cameraObject->GetComponent<Camera>() : nullptr;
}

// The seat's own camera object wins over the rig's shared one. If that object has no Camera
// component the result is null; the shared camera is not tried then.
Camera* MatchCamera::CameraOf(const PlayerScript& seat) const {
  GameObject* o = seat.cam ? seat.cam : cameraObject;
  return o ? o->GetComponent<Camera>() : nullptr;
}

// Works the height out once and keeps it in seat.CamHeight, along with bWidth and screenWidth. A
// later screen size does not change it; a CamHeight of 0 or less is what makes the next call
// measure again.
float MatchCamera::CameraCenteralHight(PlayerScript& seat) {
  if (seat.CamHeight > 0.0f) return seat.CamHeight;
  const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
  seat.bWidth = W >= H;
  seat.screenWidth = Screen::width();
  if (seat.bWidth) {
    seat.CamHeight = (W / 2.0f / 0.57735026f) / (W / 2.0f / 120.0f);
  } else {
    Camera* c = CameraOf(seat);
    float fov = c ? c->fieldOfView : kFieldOfView;
    // On 1080 x 1920 with a field of view of 60 this is 1662.8 / 4.909 = 338.7, the height from
    // which exactly 110 units show to each side of the centre.
    seat.CamHeight = (H / 2.0f / std::tan(fov * 0.5f * math::kDeg2Rad)) / (W / 2.0f / 110.0f);
  }
  return seat.CamHeight;
}

Vector3 MatchCamera::GetCameraCentarlPosition(PlayerScript& seat, int index) {
  return GetCameraCentarlPosition(CameraCenteralHight(seat), index);
}

// Puts the camera at the seat's spawn pose at once. The glide fields are left alone, so a glide
// still running takes the camera back on its next step.
void MatchCamera::SetCamValue(PlayerScript& seat, int index) {
  Camera* c = CameraOf(seat);
  if (!c || !ValidSeat(index)) return;
  const auto& data = DataOf(seat._ludoGameMode);
  c->transform()->SetPositionAndRotation(data.playerSpawnPoints[static_cast<size_t>(index)],
                                         math::Euler(data.PlayerRotation[static_cast<size_t>(index)]));
}

// Online, a seat that is not the local player's leaves the die's values as they are, so they
// describe the camera of this device's player.
void MatchCamera::DiceSaveCameraHalfFOV(PlayerScript& seat) {
  LudoGameMode* gm = seat._ludoGameMode;
  if (!gm) return;
  if (gm->bOnline && !seat.IsLocalPlayersSeat()) return;
  // Called for its side effect: it fills seat.CamHeight, which is copied to the die below.
  CameraCenteralHight(seat);
  MatchDice* die = gm->diceBehaviour;
  if (!die) return;
  Camera* c = CameraOf(seat);
  die->cameraHalfFOV = (c ? c->fieldOfView : kFieldOfView) * 0.5f;
  die->camHeight = seat.CamHeight;
}

// With bLerp this only records the glide; LerpCameraFromTo moves the camera and FinishGlide sets
// the projection. The seat's own transform and the turn sound are handled right away, whether or
// not there is a camera.
void MatchCamera::SetCamaeraToViews(PlayerScript& seat, bool bLerp, bool bTop) {
  LudoGameMode* gm = seat._ludoGameMode;
  const auto& data = DataOf(gm);
  // The free orbit stops, and the touch that made the switch does not act.
  seat.InputTouchRotationValues = Vector2{0.0f};
  if (gm) gm->bNewTurn = true;
  // The camera goes to the view, gliding or at once.
  if (Camera* c = CameraOf(seat)) {
    Transform* ct = c->transform();
    const Pose side = bTop ? Pose{} : SideView(seat._PlayerIndex);
    Vector3 toPos = bTop ? TopViewPosition(CameraCenteralHight(seat)) : side.position;
    Quaternion toRot = bTop ? TopViewRotation(data) : side.rotation;
    if (bLerp) {
      // Starting from where the camera is now, not from the view it was heading for, avoids a jump
      // when a glide is already under way.
      seat.CameraLerpFromLocation = ct->position();
      seat.CameraLerpRotataionFrom = ct->rotation();
      seat.CameraLerpToLocation = toPos;
      seat.CameraLerpRotationTo = toRot;
      bool online = gm && gm->bOnline;
      bool byRotation = online || (seat.bCameraRotateToPlayerInOfflineGame && !(seat.bIsAI && seat.bAiSkipCameraRotaion));
      // A turn of 90 degrees gives 0.5 x 1.2 = 0.6 s. By distance, 50 units give 0.3 s, and 10
      // units give 0.06 s, which is raised to the minimum below.
      float seconds = byRotation
                          ? math::Clamp01(math::Angle(seat.CameraLerpRotataionFrom, toRot) / 180.0f) * kMaxGlideSeconds
                          : math::Clamp01(math::Distance(seat.CameraLerpFromLocation, toPos) / 200.0f) * kMaxGlideSeconds;
      seat.CameraLerpInTime = std::max(seconds, kMinGlideSeconds);
      seat.CameraLerpTimeElapsed = 0.0f;
      seat.bLerpCameraFromTo = true;
    } else {
      // This branch does not lead to FinishGlide, so the camera's projection stays as it was and a
      // caller that needs another must set it.
      ct->SetPositionAndRotation(toPos, toRot);
    }
  }
  if (!gm) return;
  // Throws use the forward and right vectors of the seat on turn.
  int turn = math::Clamp(gm->playerDataIndex, 0, kSeatCount - 1);
  seat.transform()->SetPositionAndRotation(data.playerSpawnPoints[static_cast<size_t>(turn)],
                                           math::Euler(data.PlayerRotation[static_cast<size_t>(turn)]));
  // 5.
  if (PlayerSounds* s = seat.playerSounds) {
    // Online, a seat without a lobby player counts as one's own; offline, any seat not played by
    // the computer does.
    bool mine = gm->bOnline ? (!seat._LobyPlayerScript || seat.IsLocalPlayersSeat()) : !seat.bIsAI;
    gm->PlaySFXSound(mine ? s->OnMyTurnStartSoundClip : s->OnOthersTurnStartSoundClip, seat.transform()->position(),
                     Vector2{0.93f, 1.05f}, false, 1.0f, 0.1f);
  }
}

// Advances the glide by one frame. Time runs on even without a camera, so the glide still ends and
// releases the switch guard. A duration of 0 or less counts as finished on the first call.
void MatchCamera::LerpCameraFromTo(PlayerScript& seat) {
  if (!seat.bLerpCameraFromTo) return;
  seat.CameraLerpTimeElapsed += Time::deltaTime();
  float t = seat.CameraLerpInTime > 0.0f ? seat.CameraLerpTimeElapsed / seat.CameraLerpInTime : 1.0f;
  float a = EaseInOutCubic(t);
  if (Camera* c = CameraOf(seat)) {
    c->transform()->SetPositionAndRotation(math::Lerp(seat.CameraLerpFromLocation, seat.CameraLerpToLocation, a),
                                           math::Slerp(seat.CameraLerpRotataionFrom, seat.CameraLerpRotationTo, a));
  }
  if (a >= 1.0f) FinishGlide(seat);
}

// The order matters. The glide flag is cleared first because the steps at the end may start a new
// glide, which a later clear would cancel. EndSwitch comes before them because SwitchTo3DView
// returns at once while the guard is set.
void MatchCamera::FinishGlide(PlayerScript& seat) {
  LudoGameMode* gm = seat._ludoGameMode;
  // 1.
  seat.bLerpCameraFromTo = false;
  seat.CameraLerpTimeElapsed = 0.0f;
  if (!gm) return;
  // For 2D this is the moment the picture turns orthographic; for 3D, SwitchTo3DView has already
  // made it perspective before the glide.
  SetCameraOrthographicView(seat, gm->bIs2D);
  // 2.
  ApplyDieSize(*gm);
  // 3.
  EndSwitch();
  gm->initialCameraSetUp = false;
  // 4.
  if (gm->bSwitchTo3dViewOnReconnectingSceneLoad) {
    // Cleared before the call so that the end of the glide started here does not ask for another.
    gm->bSwitchTo3dViewOnReconnectingSceneLoad = false;
    SwitchTo3DView(*gm, true);
  }
  // A toggle pressed while the switch glided: its view now.
  if (pendingToggleView_) {
    bool want2D = *pendingToggleView_;
    pendingToggleView_.reset();
    // Presses that cancel out start nothing: during a glide to 3D, on and then off leaves false
    // pending, which equals bIs2D. On alone leaves true and starts a glide to 2D.
    if (want2D != gm->bIs2D && !gm->bIsSwitching2D3D) SwitchTo3DView(*gm, !want2D);
  }
}

// Scales the die for the view in gm.bIs2D, so that flag must be set first. A stationary die within
// 1 unit of its wait spot gets the centre size. A die that is neither at the centre nor stationary
// keeps its scale.
void MatchCamera::ApplyDieSize(LudoGameMode& gm) {
  MatchDice* die = gm.diceBehaviour;
  if (!die) return;
  const bool atCentre = die->bDiceAtCenterAfterThrow ||
                        (gm.bStationeryDice && math::Distance(die->transform()->position(),
                                                              LudoGameMode::kStationaryDieWaitSpot) < 1.0f);
  if (atCentre) {
    die->transform()->SetLocalScale(Vector3{gm.bIs2D ? kDieScale2DAtCenter : kDieScale3DAtCenter});
  } else if (gm.bStationeryDice) {
    die->transform()->SetLocalScale(Vector3{gm.bIs2D ? kDieScale2DStationary : kDieScale3DStationary});
  }
}

// Releases the guard and the toggle together, both after a glide and when a switch found no camera
// to move.
void MatchCamera::EndSwitch() {
  if (match) match->bIsSwitching2D3D = false;
  SetToggleInteractable(true);
}

// Writes both the orthographic size and the field of view whichever projection is chosen, and
// takes the size from the screen as it is now.
void MatchCamera::SetCameraOrthographicView(PlayerScript& seat, bool bOrtho) {
  Camera* c = CameraOf(seat);
  if (!c) return;
  c->orthographic = bOrtho;
  c->orthographicSize = TopViewOrthographicSize();
  c->fieldOfView = kFieldOfView;
}

void MatchCamera::CheckIsInPerspectiveView(PlayerScript& seat) {
  StartRoutine(CheckCameraIsInOrthographicView(Ref<PlayerScript>(&seat)), "CheckCameraIsInOrthographicView");
}

// One second after a switch to 3D, puts a camera that is still orthographic back to perspective.
// If the match has gone back to 2D in the meantime it does nothing. The Ref lets the routine
// notice a seat destroyed during the wait.
Routine MatchCamera::CheckCameraIsInOrthographicView(Ref<PlayerScript> seat) {
  co_await WaitSeconds(1.0);
  if (!seat || !match || match->bIs2D) co_return;
  if (Camera* c = CameraOf(*seat); c && c->orthographic) SetCameraOrthographicView(*seat, false);
}

bool MatchCamera::CameraStillTurning(const PlayerScript& seat) const {
  return seat.InputTouchRotationValues != Vector2{0.0f};
}

// On false, origin and direction are left untouched, so the caller must test the result before
// using them.
bool MatchCamera::ScreenPointToRay(const PlayerScript& seat, const Vector2& point, Vector3& origin,
                                   Vector3& direction) const {
  Camera* c = CameraOf(seat);
  if (!c) return false;
  Ray r = c->ScreenPointToRay(point);
  origin = r.origin;
  direction = r.direction;
  return true;
}

Vector2 MatchCamera::ScreenSize() const {
  return Vector2{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// ---------------------------------------------------------------- views of the match

PlayerScript* MatchCamera::CameraOwner(bool startIfNoCamera) {
  // Finds the seat whose camera a view switch moves. Offline that is the match's own player
  // script. Online it is seat 0 during a reconnect, otherwise the first seat the network calls
  // local; when neither is found, the match's player script serves again. The result may be null.
  LudoGameMode* gm = match;
  if (!gm) return nullptr;
  auto* local = dynamic_cast<PlayerScript*>(gm->_PlayerScript);
  if (!gm->bOnline) return local;
  PlayerScript* owner = nullptr;
  if (gm->NMSvrScript && gm->NMSvrScript->bReconnectingDisconnectedGame) {
    owner = dynamic_cast<PlayerScript*>(gm->SeatAt(0));
    if (owner && !owner->cam && startIfNoCamera) AttachSeat(*owner->gameObject());
  } else if (gm->network) {
    for (size_t i = 0; i < gm->PlayersIndex.size() && !owner; ++i) {
      auto* seat = dynamic_cast<PlayerScript*>(gm->SeatAt(static_cast<int>(i)));
      if (seat && gm->network->IsLocalPlayersSeat(*seat)) owner = seat;
    }
  }
  return owner ? owner : local;
}

// Starts a switch and leaves its end to FinishGlide. The glide runs in perspective both ways:
// towards 3D the projection changes before it, towards 2D after it. Likewise the die is resized at
// the start for 3D and at the end for 2D.
void MatchCamera::SwitchTo3DView(LudoGameMode& gm, bool bIn3D) {
  if (gm.bIsSwitching2D3D) return;
  gm.bIsSwitching2D3D = true;
  PlayerScript* owner = nullptr;
  if (bIn3D) {
    // Set before ApplyDieSize, which reads it to pick the scale.
    gm.bIs2D = false;
    ApplyDieSize(gm);
    owner = CameraOwner(true);
    if (owner) {
      SetCameraOrthographicView(*owner, false);
      CheckIsInPerspectiveView(*owner);
      SetCamaeraToViews(*owner, true, false);
    }
  } else {
    gm.bIs2D = true;
    // The toggle is locked for the glide to 2D. In the other direction it is not locked here, and
    // a press then ends up in pendingToggleView_.
    SetToggleInteractable(false);
    owner = CameraOwner(false);
    if (owner) SetCamaeraToViews(*owner, true, true);
  }
  // No camera to glide: the switch ends at once (otherwise the guard would
  // block every later switch).
  if (!owner || !owner->bLerpCameraFromTo) EndSwitch();
}

void MatchCamera::SwitchTo3DViewFrom_UISetting(Toggle* toggle) {
  LudoGameMode* gm = match;
  if (!gm) return;
  // Without a toggle the call means "the other view", so the present mode is inverted.
  bool on = toggle ? toggle->isOn() : !gm->bIs2D;
  gm->bDynamic2D = false;
  if (gm->bIsSwitching2D3D) {
    // Setting `bIs2D` now would give the running glide the other view's
    // projection at its end; the toggle's view follows that glide instead.
    pendingToggleView_ = on;
    // The button takes the requested view's colour at once, although bIs2D still holds the view
    // being glided to.
    ApplyButtonColor(on);
    return;
  }
  gm->bIs2D = on;
  set2DButtonDisplayColor();
  SwitchTo3DView(*gm, !on);
}

void MatchCamera::SwitchTo3DViewFrom_UIButton() {
  LudoGameMode* gm = match;
  if (!gm || gm->bIsSwitching2D3D) return;
  Toggle* toggle = gm->toggle_2dView ? gm->toggle_2dView->GetComponent<Toggle>() : nullptr;
  if (toggle) {
    // Set without notifying because the toggle's listener would run SwitchTo3DViewFrom_UISetting
    // as well, and the call below already does.
    toggle->SetIsOnWithoutNotify(!toggle->isOn());
    SwitchTo3DViewFrom_UISetting(toggle);
  } else {
    SwitchTo3DViewFrom_UISetting(nullptr);
  }
}

void MatchCamera::set2DButtonDisplayColor() {
  if (match) ApplyButtonColor(match->bIs2D);
}

// Takes the view as a parameter because a waiting press must show its colour before bIs2D changes.
// A colour string that does not parse gives a default Color.
void MatchCamera::ApplyButtonColor(bool is2D) {
  GameObject* button = match ? match->button_2dView_Image : nullptr;
  if (!button) return;
  Color c = ParseHtmlColor(is2D ? k2DButtonColor : k3DButtonColor).value_or(Color{});
  if (auto* image = button->GetComponent<Image>()) image->color = c;
  if (auto* image = button->GetComponent<UiImage>()) image->color = c;
}

void MatchCamera::SetToggleInteractable(bool on) {
  GameObject* t = match ? match->toggle_2dView : nullptr;
  if (auto* toggle = t ? t->GetComponent<Toggle>() : nullptr) toggle->interactable = on;
}

// Sets the mode without a glide and without changing the projection; for 2D it also restores the
// standard field of view.
void MatchCamera::Set2D(bool b2d) {
  if (!match) return;
  match->bIs2D = b2d;
  if (!b2d) return;
  if (Camera* c = CameraComponent()) c->fieldOfView = kFieldOfView;
}

// The argument is ignored: a call flips the flag, whatever state the toggle reports.
void MatchCamera::ThrowDiceIn3DToggle(bool /*bToggle*/) {
  if (match) match->bSwitchToThrowingDiceIn3DOnNextTurn = !match->bSwitchToThrowingDiceIn3DOnNextTurn;
}

// With no walls listed it returns early, leaving bWallsDisabled as it was.
void MatchCamera::SetWallCollision(LudoGameMode& gm, bool bCol) {
  if (gm.Walls.empty()) return;
  for (GameObject* wall : gm.Walls) {
    if (!wall) continue;
    for (Collider* c : wall->GetComponents<Collider>()) c->SetEnabled(bCol);
  }
  gm.bWallsDisabled = !bCol;
}

// ---------------------------------------------------------------- wiring

void MatchCamera::AttachSeat(GameObject& seatObject) {
  // Gives the seat this rig, and the shared camera if it has none; a camera the seat already holds
  // is kept.
  auto* seat = seatObject.GetComponent<PlayerScript>();
  if (!seat) return;
  seat->cameraRig = this;
  if (!seat->cam) seat->cam = cameraObject;
}

void MatchCamera::Update() {
  if (!match) return;
  match->screenSize = ScreenSize();
  // Picks up seats that did not come through the wrapped prefab builder. A set cameraRig marks a
  // seat as done, so the work happens once per seat.
  for (GameObject* o : match->PlayersIndex) {
    auto* seat = o ? o->GetComponent<PlayerScript>() : nullptr;
    if (seat && !seat->cameraRig) AttachSeat(*o);
  }
}

// Can be called again on the same match: the prefab, toggle and button hooks each remember what
// they were bound to and are not added twice. The camera is the one passed in, else the object
// named "Main Camera", else the main camera, else a new one.
void MatchCamera::Install(LudoGameMode& gm, GameObject* camera, const MatchCameraOptions& opts) {
  match = &gm;
  options = opts;
  drift_.Seed(opts.driftSeed);
  if (!camera) camera = runtime().Find("Main Camera");
  if (!camera) {
    if (Camera* m = Camera::main()) camera = m->gameObject();
  }
  if (!camera) {
    camera = runtime().CreateObject("Main Camera");
    camera->tag = "MainCamera";
  }
  if (!camera->GetComponent<Camera>()) camera->AddComponent<Camera>();
  // The field of view is reset only when the camera changes, so a repeated call with the same
  // camera keeps its present value.
  if (cameraObject != camera) {
    cameraObject = camera;
    CameraComponent()->fieldOfView = kFieldOfView;
  }
  gm.cameraDirector = this;

  if (!prefabWrapped_ && gm.playerPrefeb) {
    prefabWrapped_ = true;
    Ref<MatchCamera> self(this);
    // The old builder is copied and run first, because AttachSeat needs the PlayerScript to be on
    // the object already. Wrapping twice would attach twice, hence the flag.
    auto build = gm.playerPrefeb.build;
    gm.playerPrefeb.build = [build, self](GameObject& o) {
      build(o);
      if (self) self->AttachSeat(o);
    };
  }
  for (GameObject* o : gm.PlayersIndex) {
    if (o) AttachSeat(*o);
  }

  Ref<Camera> cam(CameraComponent());
  gm.worldToScreenPoint = [cam](const Vector3& world) {
    // If the camera has been destroyed, callers get the centre of the screen.
    if (!cam) return Vector2{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())} * 0.5f;
    Vector3 p = cam->WorldToScreenPoint(world);
    return Vector2{p.x, p.y};
  };
  gm.screenSize = ScreenSize();

  Ref<MatchCamera> self(this);
  Toggle* toggle = gm.toggle_2dView ? gm.toggle_2dView->GetComponent<Toggle>() : nullptr;
  if (toggle && toggle != boundToggle_) {
    boundToggle_ = toggle;
    // Brings the toggle in line with the match silently, so installing does not start a switch.
    toggle->SetIsOnWithoutNotify(gm.bIs2D);
    Ref<Toggle> t(toggle);
    toggle->onValueChanged.AddListener([self, t](bool) {
      if (self && t) self->SwitchTo3DViewFrom_UISetting(t.Get());
    });
  }
  GameObject* buttonObject = gm.button_2dView_Image;
  Button* button = buttonObject ? buttonObject->GetComponentInParent<Button>() : nullptr;
  if (button && buttonObject != boundButton_) {
    boundButton_ = buttonObject;
    button->onClick.AddListener([self] {
      if (self) self->SwitchTo3DViewFrom_UIButton();
    });
  }
  set2DButtonDisplayColor();
}

// Reuses a rig already on the match's object, so calling this again refreshes it and adds no
// second one.
MatchCamera* InstallMatchCamera(LudoGameMode& match, GameObject* cameraObject, MatchCameraOptions options) {
  auto* mc = match.gameObject()->GetComponent<MatchCamera>();
  if (!mc) mc = match.gameObject()->AddComponent<MatchCamera>();
  mc->Install(match, cameraObject, options);
  return mc;
}

}  // namespace ludo
