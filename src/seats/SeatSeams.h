#pragma once
// What the seat controller needs of folders that come after it: the match
// camera (glides, views, free orbit; src/seats/camera) and the throw modes
// (juggling and throw computation; src/dice). Each is optional: without
// one, the seat keeps its camera where it is and cannot juggle or swipe-throw
// (the stationary die's tap still works).
#include "platform/core/Math.h"

namespace ludo {

class PlayerScript;

class SeatCameraRig {
 public:
  virtual ~SeatCameraRig() = default;
  virtual void SetCamValue(PlayerScript& seat, int index) = 0;
  virtual void DiceSaveCameraHalfFOV(PlayerScript& seat) = 0;
  virtual void SetCamaeraToViews(PlayerScript& seat, bool bLerp, bool bTop) = 0;
  virtual void LerpCameraFromTo(PlayerScript& seat) = 0;  // one frame of a glide
  virtual void FreeCameraMovementOnTouch(PlayerScript& seat) = 0;
  virtual bool CameraStillTurning(const PlayerScript& seat) const = 0;  // InputTouchRotationValues != 0
  // Whether FreeCameraMovementOnTouch would change nothing now (the fast clock asks; a rig
  // that cannot tell says no).
  virtual bool FreeCameraMovementIdle(const PlayerScript&) const { return false; }
  // The camera ray through a screen point (pixels); false without a camera.
  virtual bool ScreenPointToRay(const PlayerScript& seat, const Vector2& point, Vector3& origin,
                                Vector3& direction) const = 0;
  virtual Vector2 ScreenSize() const = 0;
};

class SeatThrowControl {
 public:
  virtual ~SeatThrowControl() = default;
  virtual void JuggleDiceUnderFinger(PlayerScript& seat) = 0;
  // Direction and strength of a swipe throw, from the touch fields of the seat.
  virtual void ComputeThrow(PlayerScript& seat, Vector3& direction, float& strength) = 0;
  virtual void TCmdThrowDice(PlayerScript& seat, const Vector3& direction, float strength) = 0;
  // Rockets: the hit object carries a rocket of this seat; starts aiming it.
  virtual bool TryAimRocket(PlayerScript& seat, GameObject* hit) = 0;
};

}  // namespace ludo
