/*
 * Keeps each die number's face and resting turn in one table, so placing the die on a number and
 * reading the number off agree.
 */
#include "dice/DiceTypes.h"

#include "platform/core/Random.h"

namespace ludo::dice {

namespace {
struct Face {
  Vector3 direction;
  Vector3 axis;
  float degrees;
};
// Indexed by number minus 1. Each turn carries its direction to up: for 3, (1,0,0) turned 90
// degrees about z gives (0,1,0).
const Face kFaces[6] = {
    {{0, 0, 1}, {1, 0, 0}, -90.0f},   // 1
    {{0, -1, 0}, {0, 0, 1}, 180.0f},  // 2
    {{1, 0, 0}, {0, 0, 1}, 90.0f},    // 3
    {{0, 1, 0}, {0, 0, 1}, 0.0f},     // 4
    {{-1, 0, 0}, {0, 0, 1}, -90.0f},  // 5
    {{0, 0, -1}, {1, 0, 0}, 90.0f},   // 6
};
}  // namespace

bool FaceDirection(int dnum, Vector3& direction) {
  if (dnum < 1 || dnum > 6) return false;
  direction = kFaces[dnum - 1].direction;
  return true;
}

bool RestingRotation(int dnum, Quaternion& rotation) {
  if (dnum < 1 || dnum > 6) return false;
  const Face& f = kFaces[dnum - 1];
  rotation = f.degrees == 0.0f ? math::Identity() : math::AngleAxis(f.degrees, f.axis);
  return true;
}

int FaceUp(const Quaternion& rotation) {
  int best = 1;
  // Below -1, the lowest dot of unit vectors, so face 1 is accepted first; a tie keeps the lower
  // number.
  float bestDot = -2.0f;
  for (int n = 1; n <= 6; ++n) {
    float d = math::Dot(rotation * kFaces[n - 1].direction, math::kUp);
    if (d > bestDot) {
      bestDot = d;
      best = n;
    }
  }
  return best;
}

Quaternion RandomPlus45Minus45Rotation() {
  Random& rng = Random::Global();
  float x = rng.Value() > 0.5f ? 45.0f : -45.0f;
  float y = rng.Value() > 0.5f ? 45.0f : -45.0f;
  float z = rng.Value() > 0.5f ? 45.0f : -45.0f;
  return math::Euler(x, y, z);
}

}  // namespace ludo::dice
