/*
 * Turns finger movement, or no input, into the values of a die throw. During a juggle each frame
 * yields a place, a small turn and a torque; in the 2D view it also yields an aim whose length
 * ThrowOnRelease2D later reads as strength, so the aim stays unnormalised. A computed throw draws
 * a random juggle point instead and derives its torque from the die's distance to it. Only the
 * shared random source carries over between calls, so adding or reordering draws changes later
 * results.
 */
#include "dice/DiceThrowRules.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Random.h"

namespace ludo::dice {

namespace {
Quaternion TurnAbout(float degrees, const Vector3& axis) {
  // Juggle3D passes a zero axis when the touch did not move; it has no direction to normalise, so
  // no turn is applied.
  if (math::Length(axis) < 1e-6f || degrees == 0.0f) return math::Identity();
  return math::AngleAxis(degrees, math::Normalize(axis));
}
Vector3 Horizontal(const Vector3& v) { return {v.x, 0.0f, v.z}; }

// Turn angle and torque of one juggle frame from the touch movement.
void SpinFromTouch(JuggleFrame& f, const Vector3& torqueAxis, const Vector2& delta) {
  float moved = glm::length(delta);
  // Movement of 1 or less gives no turn, 1.5 gives 15 degrees, and 2 or more gives 20.
  float angle = moved > 1.0f ? math::Clamp(moved * 10.0f, 10.0f, 20.0f) : 0.0f;
  f.turn = TurnAbout(angle, torqueAxis);
  // The axis keeps its length here, so in the 2D view a longer aim also means a stronger torque.
  f.TorqueOnDice = torqueAxis * math::Clamp(moved, 20.0f, 50.0f);
  f.lastTouchDelta = {math::Clamp(delta.x, 9.0f, 50.0f), math::Clamp(delta.y, 9.0f, 50.0f)};
}
}  // namespace

Vector3 SeatDiagonal(const Vector3& e) {
  return math::Euler(e.x, e.y + 45.0f, e.z) * math::kForward;
}

JuggleFrame Juggle2D(const Vector3& rayOrigin, const Vector3& rayDirection,
                     const Vector3& cameraForward, float camHeight, const Vector3& resetPoint,
                     const Vector3& seatDiagonal, const Vector2& thisTouchDelta) {
  JuggleFrame f;
  Vector3 dir = math::Normalize(rayDirection);
  float cosAlpha = std::cos(math::Angle(dir, cameraForward) * math::kDeg2Rad);
  if (cosAlpha < 1e-3f) cosAlpha = 1e-3f;  // a ray at right angles to the view has no board point
  // The height is measured along the view direction, so a slanted ray must run further: at 60
  // degrees off, twice camHeight.
  Vector3 point = rayOrigin + dir * (camHeight / cosAlpha);
  Vector3 o = Horizontal(point - resetPoint);
  Vector3 F = Horizontal(seatDiagonal);
  if (math::Angle(o, F) > 50.0f) {
    // A positive turn about up moves F towards Cross(up, F), so an aim on that side is held at +50
    // degrees and one on the other side at -50.
    float side = math::Angle(math::Cross(math::kUp, F), o) < 90.0f ? 50.0f : -50.0f;
    o = (math::AngleAxis(side, math::kUp) * F) * math::Length(o);
  }
  f.Non3DThrDirection = o;
  f.target = resetPoint + math::Normalize(o) * kJuggleRadius;
  SpinFromTouch(f, math::Cross(math::kUp, o), thisTouchDelta);
  return f;
}

JuggleFrame Juggle3D(const Vector3& rayOrigin, const Vector3& rayDirection,
                     const Vector2& thisTouchDelta) {
  JuggleFrame f;
  Vector3 dir = math::Normalize(rayDirection);
  f.target = rayOrigin + dir * kJuggleRadius;
  SpinFromTouch(f, math::Cross(Vector3(thisTouchDelta.x, thisTouchDelta.y, 0.0f), dir),
                thisTouchDelta);
  return f;
}

ThrowValues ThrowOnRelease2D(const Vector3& Non3DThrDirection, const Vector3& seatForward) {
  ThrowValues t;
  // An aim length of 45 or less ends as strength 1.5, 90 as 2, and 180 or more as 3.
  float c = math::Clamp(math::Clamp(math::Length(Non3DThrDirection), 45.0f, 180.0f) / 180.0f + 0.5f,
                        0.5f, 2.0f);
  t.direction = math::Normalize(Non3DThrDirection);
  bool alongForward = math::Dot(Horizontal(t.direction), Horizontal(seatForward)) > 0.85f;
  t.direction.y = alongForward ? 0.0f : Random::Global().Range(-0.3f, 0.0f);
  t.strength = 2.0f * c;
  return t;
}

ThrowValues Non2DDiceThrow(bool randomPoint, const Vector2& touch, const Vector2& screenSize,
                           const Vector3& dicePosition) {
  const float W = screenSize.x, H = screenSize.y;
  float px, py;
  if (randomPoint) {
    Random& rng = Random::Global();
    px = rng.Range(0.15f * W, 0.85f * W);
    py = rng.Range(0.15f * H, 0.8f * H);
  } else {
    px = touch.x;
    py = math::Clamp(touch.y, 0.2f * H, 0.8f * H);
  }
  // Zero is the bottom centre of the screen, the right edge at mid-height gives 90 degrees and the
  // top centre 180.
  float theta = std::atan2(px - W / 2.0f, H / 2.0f - py) * math::kRad2Deg;
  Vector3 n = math::Normalize(Vector3(dicePosition.x - 1.1f, 0.0f, dicePosition.z + 5.0f));
  Vector3 P(55.0f * n.x, 40.0f, 55.0f * n.z);
  P = math::AngleAxis(theta, math::kDown) * P;
  ThrowValues t;
  t.direction = math::Normalize(P - dicePosition);
  t.strength = 3.0f;
  return t;
}

Vector3 StationeryDiceJuggleEndPosition(const Vector3& base, const Vector3& forward,
                                        const Vector3& right, const Vector3& up) {
  Random& rng = Random::Global();
  float yaw = rng.Range(-30.0f, 30.0f);
  float pitch = rng.Range(-16.0f, 0.0f);
  return base + TurnAbout(yaw, up) * (TurnAbout(pitch, right) * (forward * kJuggleRadius));
}

ComputedThrow ComputeThrowWithoutTouch(bool view2D, const Vector3& base, const Vector3& forward,
                                       const Vector3& right, const Vector3& dicePosition) {
  ComputedThrow t;
  const Vector3 up = math::kUp;
  Vector3 J = StationeryDiceJuggleEndPosition(base, forward, right, up);
  // A juggle point 10 units away gives 2.7, and one 25 units away gives 6, which is already the
  // cap below.
  float d = math::Distance(J, dicePosition) / kJuggleRadius * 5.5f + 0.5f;
  float r = Random::Global().Range(0.25f, 0.4f);
  // At least d, at most 6 (the upper bound wins when d itself exceeds 6).
  d = std::min(std::max(d * (2.0f - r / 0.4f), d), 6.0f);
  t.TorqueOnDice = math::Cross(forward, J - dicePosition) * math::Clamp(6.4f * d, 20.0f, 50.0f);
  if (view2D) {
    Vector3 u = math::Normalize(J - base);
    float c = math::Clamp((math::Dot(forward, u) - 0.7f) * 3.33f, 0.2f, 1.0f);
    float e = std::min(1.0f - math::Dot(up, u), 1.4f - c);
    // The factor beside c is the larger of e and 1 - c. With u level and along forward, c is 0.999
    // and e is 0.401, so the product of about 4 is raised to 5.
    t.strength = math::Clamp(10.0f * c * (c + e < 1.0f ? 1.0f - c : e), 5.0f, 20.0f);
    t.thrDirection = u;
  }
  t.JugglePosition = J;
  return t;
}

}  // namespace ludo::dice
