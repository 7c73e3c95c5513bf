#pragma once
// Throw rules: how a finger on the die, a release, or no input at all (a computer
// seat, a replayed or an automatic throw) becomes a throw direction, a strength and
// a torque. Pure functions on plain values; the seat controller keeps the fields
// (`Non3DThrDirection`, `TorqueOnDice`, `lastTouchDelta`) and calls these every frame.
// Random draws use the game's shared source.
#include "platform/core/Math.h"

namespace ludo::dice {

// Radius of the juggle circle and of the juggle point, in world units.
inline constexpr float kJuggleRadius = 25.0f;

// The seat diagonal: the forward vector of `PlayerRotation[seat]` (Euler degrees) with
// 45 degrees added to its yaw. Full vector, pitch included (length 1).
Vector3 SeatDiagonal(const Vector3& playerRotationEuler);

// One frame of juggling under the finger.
struct JuggleFrame {
  Vector3 target{0.0f};           // where the die is put
  Quaternion turn{1, 0, 0, 0};    // applied about the world axes, on top of its rotation
  Vector3 TorqueOnDice{0.0f};
  Vector3 Non3DThrDirection{0.0f};  // 2D view only (zero in the 3D view)
  Vector2 lastTouchDelta{0.0f};
};

// 2D view: `ray*` is the camera ray through the touch point, `camHeight` the camera's
// height above the board centre, `resetPoint` the seat's die reset point and
// `seatDiagonal` its diagonal. The aim is kept within 50 degrees of the diagonal.
JuggleFrame Juggle2D(const Vector3& rayOrigin, const Vector3& rayDirection,
                     const Vector3& cameraForward, float camHeight, const Vector3& resetPoint,
                     const Vector3& seatDiagonal, const Vector2& thisTouchDelta);
// 3D view: the die follows the finger 25 units along the camera ray.
JuggleFrame Juggle3D(const Vector3& rayOrigin, const Vector3& rayDirection,
                     const Vector2& thisTouchDelta);

struct ThrowValues {
  Vector3 direction{0.0f};
  float strength = 1.0f;
};

// 2D release: strength from the aim's length, flat along the seat's forward (dot of the
// horizontal parts above 0.85), otherwise dipping by a random 0..0.3.
ThrowValues ThrowOnRelease2D(const Vector3& Non3DThrDirection, const Vector3& seatForward);

// 3D throw (`Non2DDiceThrow` without its wall switch): `randomPoint` for a computer seat
// or a remote seat online, else the release point `touch` (pixels, y measured up from
// the bottom edge of a `screenSize` screen). Aims at a point 55 units out on the die's
// side of the board, swung around the board by the release point's bearing.
ThrowValues Non2DDiceThrow(bool randomPoint, const Vector2& touch, const Vector2& screenSize,
                           const Vector3& dicePosition);

// A randomised juggle end point: `base` + forward x 25 turned by -16..0 degrees about
// `right` and then by -30..30 degrees about `up`.
Vector3 StationeryDiceJuggleEndPosition(const Vector3& base, const Vector3& forward,
                                        const Vector3& right, const Vector3& up);

// A complete throw without touch (the die's CalculationOthersOnlineDiceThrowStatesValues
// fills the base and axes and the 3D direction from the match).
struct ComputedThrow {
  Vector3 JugglePosition{0.0f};
  Vector3 thrDirection{0.0f};
  float strength = 0.0f;
  Vector3 TorqueOnDice{0.0f};
};
// `base`, `forward`, `right`: in the 2D view the seat's reset point and diagonal (right =
// up x forward), in the 3D view the die's own position and axes. In the 3D view the
// direction and strength come from Non2DDiceThrow and are filled in by the caller.
ComputedThrow ComputeThrowWithoutTouch(bool view2D, const Vector3& base, const Vector3& forward,
                                       const Vector3& right, const Vector3& dicePosition);

}  // namespace ludo::dice
