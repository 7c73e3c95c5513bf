// The introductory sweep and the idle drift.
// Sweep: from seat 3's spawn view the camera circles half-way round a pivot above
// the board centre while rising to seat 3's centre at the camera height, over
// 1.5 s, looking at the pivot and turning to the top view's rotation at the end;
// then it glides to the 3D view. The first turn waits while the sweep plays, and
// the sweep only ends once that glide has ended, so the first 3D throw finds the
// camera at the seat's side view.
// Drift: the camera wanders along its own up and right axes by eased random
// offsets of up to `CameraShakeDistanceUP` / `CameraShakeDistanceRight`, each leg
// lasting `CameraShakeInterval` seconds (longer legs for longer moves); it pauses
// while the orbit still turns a camera that looks nearly straight down.
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/routines/Time.h"
#include "seats/camera/MatchCamera.h"

namespace ludo {

namespace {

constexpr float kSweepSeconds = 1.5f;
constexpr float kSweepYaw = 180.0f;
const Vector3 kSweepPivot{0.9f, 30.0f, -5.0f};
constexpr int kSweepSeat = 3;
constexpr double kSweepEndWait = 0.5;
constexpr double kSweepGlideWaitCap = 3.0;  // a glide lasts at most 1.2 s

float EaseInOutQuad(float a) { return a < 0.5f ? 2.0f * a * a : 1.0f - (2.0f - 2.0f * a) * (2.0f - 2.0f * a) * 0.5f; }

}  // namespace

// ---------------------------------------------------------------- sweep

void MatchCamera::InitalCameraAnimation(LudoGameMode& gm) {
  match = &gm;
  StopRoutine("InitalCameraAnimation");
  StartRoutine(IInitalCameraAnimation(), "InitalCameraAnimation");
}

Routine MatchCamera::IInitalCameraAnimation() {
  LudoGameMode* gm = match;
  // 1.
  gm->bInitialCameraAnimationPlaying = true;
  auto* owner = dynamic_cast<PlayerScript*>(gm->_PlayerScript);
  if (!owner) owner = dynamic_cast<PlayerScript*>(gm->SeatAt(0));
  Camera* c = owner ? CameraOf(*owner) : nullptr;
  if (!c) {
    // Nothing to show: the match goes on in the view it has.
    gm->bInitialCameraAnimationPlaying = false;
    co_return;
  }
  Ref<PlayerScript> seat(owner);
  Ref<Camera> camera(c);
  SetCamValue(*owner, kSweepSeat);
  CameraCenteralHight(*owner);
  // 2.
  const Vector3 C = GetCameraCentarlPosition(*owner, kSweepSeat);
  const Quaternion startRot = c->transform()->rotation();
  const Quaternion endRot = TopViewRotation(gm->ludoSpawnPointData ? *gm->ludoSpawnPointData
                                                                   : LudoSpawnPointData::Default());
  Vector3 S = c->transform()->position();
  float yawDone = 0.0f;
  float angleToCentre = 180.0f;
  gm->InitialCameraAnimTimeElapsed = 0.0f;
  // 3.
  for (;;) {
    co_await NextFrame();
    if (!seat || !camera) {
      gm->bInitialCameraAnimationPlaying = false;
      co_return;
    }
    Transform* ct = camera->transform();
    gm->InitialCameraAnimTimeElapsed += Time::deltaTime();
    const float a = math::Clamp01(gm->InitialCameraAnimTimeElapsed / kSweepSeconds);
    Vector3 position = ct->position();
    if (yawDone < 179.8f) {
      float wanted = math::Lerp(0.0f, kSweepYaw, (1.0f - std::cos(a * math::kPi)) * 0.5f);
      Vector3 offset = position - kSweepPivot;
      Vector3 moved = RotateVectorOnAxisByAngle(offset, math::kUp, wanted - yawDone) - offset;
      position += moved;
      S += moved;
      yawDone = wanted;
    }
    position = math::Lerp(S, C, EaseInOutQuad(a));
    ct->SetPosition(position);
    angleToCentre = math::Angle(C, position);
    if (a > 0.99f) {
      ct->SetRotation(math::Slerp(startRot, endRot, a));
    } else {
      ct->LookAt(kSweepPivot);
    }
    // 4.
    if (a >= 1.0f && angleToCentre <= 1.0f) break;
  }
  SwitchTo3DView(*gm, !options.sweepEndsIn2D);
  co_await WaitSeconds(kSweepEndWait);
  double waited = kSweepEndWait;
  while (gm->bIsSwitching2D3D && waited < kSweepGlideWaitCap) {
    co_await NextFrame();
    waited += Time::deltaTime();
  }
  gm->bPlayCameraShake = true;
  gm->bInitialCameraAnimationPlaying = false;
}

// ---------------------------------------------------------------- drift

void MatchCamera::StartCameraShake(LudoGameMode& gm) {
  match = &gm;
  if (!IsRoutineRunning("CameraShake")) StartRoutine(CameraShake(), "CameraShake");
}

Routine MatchCamera::CameraShake() {
  struct Axis {
    float progress = 1.0f;  // eased progress of the current leg; 1: pick a new one
    float clock = 0.0f;
    float duration = 1.0f;
    float move = 0.0f;      // this leg's displacement along the axis
    float offset = 0.0f;    // the leg's target offset
    float applied = 0.0f;   // part of `move` already applied
  };
  Axis upAxis, rightAxis;
  for (;;) {
    co_await AmbientFrame();  // the drift goes on by itself (the fast clock keeps it running)
    LudoGameMode* gm = match;
    if (!gm || !gm->bPlayCameraShake) continue;
    auto* owner = dynamic_cast<PlayerScript*>(gm->_PlayerScript);
    Camera* c = owner ? CameraOf(*owner) : CameraComponent();
    if (!c) continue;
    Transform* ct = c->transform();
    // 1. Any seat's orbit may be turning this camera (offline, the computer seats' too).
    bool orbiting = false;
    for (GameObject* o : gm->PlayersIndex) {
      auto* s = o ? o->GetComponent<PlayerScript>() : nullptr;
      if (s && math::Length(Vector3{s->InputTouchRotationValues, 0.0f}) >= 0.001f) orbiting = true;
    }
    const float beta = math::Angle(ct->forward(), math::kDown);
    if (orbiting && beta <= 15.0f) {
      upAxis.progress = rightAxis.progress = 1.0f;
      continue;
    }
    const float camHeight = owner ? CameraCenteralHight(*owner) : 0.0f;
    const float dt = Time::deltaTime();
    auto step = [&](Axis& axis, float distance, float minScale, const Vector3& direction) {
      // 2.
      if (axis.progress >= 1.0f) {
        const Vector3 p = ct->position();
        float s = 1.0f;
        if (camHeight > 0.0f) {
          s = math::Clamp(std::fabs(p.y - math::Length(p) * (-0.9589243f) * (1.0f - beta)) / camHeight, minScale, 1.0f);
        }
        float target = drift_.Range(-distance, distance) * s;
        axis.move = target - axis.offset;
        axis.offset = target;
        float legs = distance > 0.0f ? std::fabs(axis.move) / distance * gm->CameraShakeInterval.y * 0.5f : 0.0f;
        axis.duration = math::Clamp(legs, gm->CameraShakeInterval.x, gm->CameraShakeInterval.y);
        axis.clock = 0.0f;
        axis.applied = 0.0f;
      }
      // 3.
      axis.clock += dt;
      float p = math::Clamp(axis.duration > 0.0f ? axis.clock / axis.duration : 1.0f, 0.0f, 1.0f);
      axis.progress = p;
      float value = math::LerpUnclamped(0.0f, axis.move, EaseInOutQuad(p));
      ct->SetPosition(ct->position() + direction * (value - axis.applied));
      axis.applied = value;
    };
    const Vector3 up = ct->up(), right = ct->right();
    step(upAxis, gm->CameraShakeDistanceUP, 0.1f, up);
    step(rightAxis, gm->CameraShakeDistanceRight, 0.05f, right);
  }
}

}  // namespace ludo
