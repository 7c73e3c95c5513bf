// The free orbit: one frame of camera movement under the finger, in the 3D view.
// The finger's movement sets eased (yaw, pitch) speeds whose limits grow with the
// drag (`touchDistanceTraveled`); lifting the finger eases them back to zero over
// about a second (yaw 1 s, pitch 1.35 s), so the camera keeps gliding a little.
// Yaw turns the camera about the vertical through the pivot; pitch turns it
// towards or away from straight down, within `RotationClampOnPitch` (2.3 to 70
// degrees from vertical): outside that range it moves at a quarter of the rate,
// and only back towards the range. The orbit radius runs from `CamHeight` above
// the pivot to `CameraRotationOrbitDistance` at 70 degrees; beyond 50 degrees the
// field of view widens from 60 to 80 at 70 degrees.
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/routines/Time.h"
#include "seats/camera/MatchCamera.h"

namespace ludo {

namespace {

constexpr float kDegreesPerSpeed = 0.017453292f;  // speed x rate x this = degrees per frame
constexpr float kPitchFadeFactor = 1.35f;
constexpr float kWideFovFromAngle = 50.0f;
constexpr float kWideFov = 80.0f;
constexpr float kLookUpHeight = 100.0f;
constexpr float kMaxYawJumpOnLook = 30.0f;

float DeltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

// One eased speed: the clock restarts when the finger lifts (once) and when the
// wanted direction reverses; the speed moves towards the wanted value by
// clock / fade, reaching it after `fade` seconds.
void EaseSpeed(float& speed, float wanted, float& clock, bool& resetFlag, bool touching, float fade, float dt) {
  if (!touching && resetFlag) {
    resetFlag = false;
    clock = 0.0f;
  } else if (touching) {
    resetFlag = true;
    if (wanted * speed < 0.0f) clock = 0.0f;
  }
  clock += dt;
  speed = math::LerpUnclamped(speed, wanted, math::Clamp01(fade > 0.0f ? clock / fade : 1.0f));
}

}  // namespace

void MatchCamera::FreeCameraMovementOnTouch(PlayerScript& seat) {
  LudoGameMode* gm = seat._ludoGameMode;
  Camera* c = CameraOf(seat);
  if (!c) return;
  Transform* ct = c->transform();
  const float dt = Time::deltaTime();
  const float H = static_cast<float>(Screen::height());
  const bool touching = seat.TouchValue != 0.0f;
  const float T = seat.touchDistanceTraveled;
  const Vector2 delta = touching ? seat.thisTouchDelta : Vector2{0.0f};
  const float lo = seat.RotationClampOnPitch.x, hi = seat.RotationClampOnPitch.y;
  Vector2& speed = seat.InputTouchRotationValues;
  const float camHeight = CameraCenteralHight(seat);

  // 1.
  if (touching) {
    if (gm) gm->bDynamic2D = false;
    if (!seat.bStartFreeCam) seat.bStartFreeCam = true;
  }
  // 2. Speeds.
  if (speed != delta && seat.bStartFreeCam) {
    float yawLimit, pitchLimit;
    if (T < 0.2f * H) {
      yawLimit = math::Lerp(0.0f, 5.0f, 2.0f * T / H);
      pitchLimit = math::Lerp(0.0f, 2.5f, 2.0f * T / H);
    } else {
      yawLimit = math::Lerp(5.0f, 30.0f, 4.0f * T / H);
      pitchLimit = math::Lerp(2.5f, 30.0f, 4.0f * T / H);
    }
    float wantedYaw = math::Clamp(delta.x, -yawLimit, yawLimit);
    if (touching && seat.touchPosition.y < 0.5f * H) wantedYaw = -wantedYaw;  // lower half turns the other way
    float wantedPitch = math::Clamp(delta.y, -pitchLimit, pitchLimit);

    EaseSpeed(speed.x, wantedYaw, seat.InputTouchYawRotationTime, seat.bResetCamYawTime, touching,
              seat.CamRotationFadeInOutTime, dt);
    if (seat.freeCameraPitchRotationAngle <= 8.0f && delta.y > 0.0f) speed.y = std::fabs(speed.y);
    EaseSpeed(speed.y, wantedPitch, seat.InputTouchPitchRotationTime, seat.bResetCamPitchTime, touching,
              seat.CamRotationFadeInOutTime * kPitchFadeFactor, dt);
  }

  // 3. Movement.
  if (math::Length(Vector3{speed, 0.0f}) <= 0.00001f) return;
  const Vector3 pivot = seat.cameraRotateAroundPosition;
  const Vector3 up = math::kUp;
  Vector3 position = ct->position();
  Vector3 D{position.x - pivot.x, position.y, position.z - pivot.z};
  seat.DistanceVectorForCameraRotation = D;
  Vector3 Y{0.0f};
  if (speed.x != 0.0f) {
    Y = RotateVectorOnAxisByAngle(D, up, speed.x * -kDegreesPerSpeed * seat.cameraFreeRotationRate) - D;
  }
  Vector3 P{0.0f};
  if (speed.y != 0.0f) {
    auto resetPitch = [&] {
      speed.y = 0.0f;
      seat.InputTouchPitchRotationTime = 0.0f;
    };
    const Vector3 axis = math::Normalize(math::Cross(up, position));
    const Vector3 E = D + Y;
    const float alpha = math::Angle(up, E);
    const float f = math::Clamp01(1.0f - math::Clamp(alpha / hi, 0.0f, 1.0f));
    const float step = speed.y * kDegreesPerSpeed * seat.cameraFreeRotationRate;
    const bool outside = alpha > hi || alpha < lo;
    Vector3 E2;
    if (outside) {
      E2 = RotateVectorOnAxisByAngle(E, axis, step * seat.freeCameraClampPitchFactor);
      if (seat.freeCameraOutOfBoundDistance <= 0.0f) seat.freeCameraOutOfBoundDistance = math::Length(E);
    } else {
      E2 = RotateVectorOnAxisByAngle(E, axis, step);
      seat.freeCameraOutOfBoundDistance = 0.0f;
    }
    seat.freeCameraPitchRotationAngle = math::Angle(up, E2);
    const float radius = math::Lerp(seat.CameraRotationOrbitDistance, camHeight, f);
    E2 = math::Normalize(E2) * radius;
    if (!outside) {
      P = E2 - E;
      if (alpha == lo) resetPitch();
    } else if (alpha > hi) {
      // Above the range: only a move back towards it, at the remembered radius.
      if (speed.y < 0.0f) {
        P = math::Normalize(E2) * seat.freeCameraOutOfBoundDistance - E;
      } else {
        resetPitch();
      }
    } else {
      // Below the range (nearly straight down): only a move back out.
      if (speed.y > 0.0f) {
        P = math::Normalize(E2) * radius - E;
      } else {
        resetPitch();
      }
    }
  }

  // 4. The pitch may not carry the camera further out of the range.
  const float a0 = math::Angle(up, position);
  float a1 = math::Angle(up, position + P);
  if ((a1 > hi && a0 < a1) || (a1 <= hi && a0 > a1 && a1 < lo)) {
    P = Vector3{0.0f};
    a1 = a0;
  }
  // 5.
  ct->SetPosition(position + Y + P);
  // 6. and 7.
  const bool turning = math::Length(Vector3{speed, 0.0f}) > 0.001f;
  if (a1 > kWideFovFromAngle) {
    float t = math::Clamp01((hi - a1) / (hi - kWideFovFromAngle));
    c->fieldOfView = math::Lerp(kWideFov, kFieldOfView, t);
    if (turning) ct->LookAt(Vector3{pivot.x, math::Lerp(kLookUpHeight, pivot.y, t), pivot.z});
  } else if (turning) {
    Quaternion before = ct->rotation();
    ct->LookAt(pivot);
    float yawChange = DeltaAngle(math::EulerAngles(before).y, math::EulerAngles(ct->rotation()).y);
    if (std::fabs(yawChange) > kMaxYawJumpOnLook) {
      // Passing over the pivot would spin the view: back off a little instead.
      ct->SetRotation(before);
      ct->SetPosition(RotateVectorOnAxisByAngle(ct->position(), ct->right(), -2.0f));
      ct->LookAt(pivot);
    }
  }
}

}  // namespace ludo
