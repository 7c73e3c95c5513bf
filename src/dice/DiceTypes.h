#pragma once
// Shared die vocabulary: the throw modes and the face table.
#include "platform/core/Math.h"

namespace ludo {

// How a throw was made; sent with every online throw so other devices can replay it.
enum class EDiceThrowType { Two_D = 0, Three_D = 1, Stationery = 2 };

namespace dice {

// Face table of the die model (opposite faces 1-6, 2-4, 3-5).
// FaceDirection: the number's face in the die's own axes.
// RestingRotation: the single rotation that brings that face to world up.
// Both return false for a number outside 1..6 and leave the outputs untouched.
bool FaceDirection(int dnum, Vector3& direction);
bool RestingRotation(int dnum, Quaternion& rotation);

// The number whose face points most nearly up for a die turned by `rotation`.
int FaceUp(const Quaternion& rotation);

// Three independent draws of +45 or -45 degrees (uniform value in 0..1 above 0.5 gives +45),
// used as Euler angles (x, y, z) in that order: the random start orientation of the die.
Quaternion RandomPlus45Minus45Rotation();

}  // namespace dice
}  // namespace ludo
