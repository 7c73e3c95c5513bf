// The match camera's answers to the fast clock (docs/runtime.md).
#include "seats/camera/MatchCamera.h"

namespace ludo {

// Update hands the screen size to the match and attaches seats created since: work only
// while one of them is not done yet.
FrameNeed MatchCamera::frameNeed() const {
  if (!match) return FrameNeed::None;
  if (match->screenSize != ScreenSize()) return FrameNeed::Every;
  for (GameObject* o : match->PlayersIndex) {
    const auto* seat = o ? o->GetComponent<PlayerScript>() : nullptr;
    if (seat && !seat->cameraRig) return FrameNeed::Every;
  }
  return FrameNeed::None;
}

// FreeCameraMovementOnTouch (MatchCamera_Orbit.cpp) without a touch: the speeds ease only
// while they differ from the zero delta and the free camera has started, and the camera
// moves only while they are above 1e-5.
bool MatchCamera::FreeCameraMovementIdle(const PlayerScript& seat) const {
  if (!CameraOf(seat)) return true;
  if (seat.TouchValue != 0.0f) return false;
  const Vector2 speed = seat.InputTouchRotationValues;
  if (speed == Vector2{0.0f}) return true;
  return !seat.bStartFreeCam && math::Length(Vector3{speed, 0.0f}) <= 0.00001f;
}

}  // namespace ludo
