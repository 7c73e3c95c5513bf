/*
 * Implements the scalar, vector, colour and rotation helpers on top of GLM without keeping any
 * state. Angles come in and go out in degrees and become radians only around the trigonometric
 * calls. Functions that divide by a length first compare it with a small threshold and return a
 * fixed fallback, which keeps NaN out of the results. Cosines and sines are clamped before acos
 * and asin for the same reason.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

namespace ludo::math {

Quaternion Identity() { return Quaternion(1, 0, 0, 0); }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
Color Lerp(const Color& a, const Color& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Equal ends would divide by zero, so they give 0. A falling range works too: InverseLerp(10, 0,
// 4) is -6 / -10 = 0.6.
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
// Lands exactly on the target once it is within reach: from 9 towards 10 with a step of 3 the
// result is 10, not 12.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float Length(const Vector3& v) { return glm::length(v); }
float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
Vector3 Normalize(const Vector3& v) {
  float len = glm::length(v);
  return len > 1e-12f ? v / len : Vector3(0.0f);
}
float Dot(const Vector3& a, const Vector3& b) { return glm::dot(a, b); }
Vector3 Cross(const Vector3& a, const Vector3& b) { return glm::cross(a, b); }

float Angle(const Vector3& from, const Vector3& to) {
  float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denom < 1e-15f) return 0.0f;
  float c = Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(c) * kRad2Deg;
}

// The cross product tells the side: from (0,0,1) to (1,0,0) it is (0,1,0), so about the up axis s
// is 1 and the result is +90.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  float a = Angle(from, to);
  float s = glm::dot(axis, glm::cross(from, to));
  return s < 0 ? -a : a;
}

// Turns the direction and blends the length separately: (1,0,0) to (0,3,0) at 0.5 gives length 2
// at 45 degrees, about (1.41, 1.41, 0).
Vector3 Slerp(const Vector3& a, const Vector3& b, float t) {
  t = Clamp01(t);
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-9f || lb < 1e-9f) return Lerp(a, b, t);
  Vector3 na = a / la, nb = b / lb;
  float angle = Angle(na, nb) * kDeg2Rad;
  float len = la + (lb - la) * t;
  // Nearly parallel directions leave no dependable cross product to turn about, so a normalised
  // straight blend is used.
  if (angle < 1e-5f) return Normalize(Lerp(na, nb, t)) * len;
  Vector3 axis = glm::cross(na, nb);
  if (glm::length(axis) < 1e-6f) {  // opposite directions: turn about any perpendicular axis
    axis = glm::cross(na, std::fabs(na.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0));
  }
  Quaternion q = glm::angleAxis(angle * t, glm::normalize(axis));
  return (q * na) * len;
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
  float n2 = glm::dot(normal, normal);
  if (n2 < 1e-15f) return v;
  // Dividing by n2 lets the normal have any length: for v (1,2,0) and normal (0,2,0) the factor is
  // 4 / 4 = 1, leaving (1,0,0).
  return v - normal * (glm::dot(v, normal) / n2);
}

float Angle(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped. The dot is the
  // cosine of half the angle, hence the factor 2 below.
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = std::min(d, 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  Vector3 n = Normalize(axis);
  // Normalize returns a length of about 1 or exactly 0, so 0.5 cleanly separates the two.
  if (glm::length(n) < 0.5f) return Identity();
  return glm::angleAxis(degrees * kDeg2Rad, n);
}

void ToAngleAxis(const Quaternion& qIn, float& degrees, Vector3& axis) {
  Quaternion q = glm::normalize(qIn);
  // The negated quaternion is the same rotation; w >= 0 keeps the angle within [0, 180].
  if (q.w < 0) q = -q;
  float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
  degrees = 2.0f * std::acos(Clamp(q.w, -1.0f, 1.0f)) * kRad2Deg;
  axis = s < 1e-6f ? Vector3(1, 0, 0) : Vector3(q.x, q.y, q.z) / s;
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
  Vector3 f = Normalize(forwardIn);
  if (glm::length(f) < 0.5f) return Identity();
  Vector3 r = glm::cross(upIn, f);
  // With the default up, looking straight up or straight down both end with r = (1,0,0).
  if (glm::length(r) < 1e-6f) {
    // forward parallel to up: choose a right vector that keeps the turn continuous
    r = glm::cross(std::fabs(f.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, -f.y), f);
    if (glm::length(r) < 1e-6f) r = Vector3(1, 0, 0);
  }
  r = glm::normalize(r);
  Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: local x, y, z in world space
  return glm::normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = Normalize(from), b = Normalize(to);
  if (glm::length(a) < 0.5f || glm::length(b) < 0.5f) return Identity();
  float d = glm::dot(a, b);
  if (d > 0.999999f) return Identity();
  // Opposite directions make both 1 + d and the cross product vanish, so this builds a half turn
  // about a perpendicular axis instead.
  if (d < -0.999999f) {
    Vector3 axis = glm::cross(Vector3(1, 0, 0), a);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(Vector3(0, 1, 0), a);
    return glm::angleAxis(kPi, glm::normalize(axis));
  }
  Vector3 axis = glm::cross(a, b);
  // (1 + cos, axis * sin) is a multiple of the half-angle quaternion, so normalising is enough and
  // no trigonometric call is needed.
  Quaternion q(1.0f + d, axis.x, axis.y, axis.z);
  return glm::normalize(q);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::normalize(glm::slerp(glm::normalize(a), glm::normalize(b), Clamp01(t)));
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Clamp01(t);
  // Flips b when needed so that the blend takes the shorter way round.
  Quaternion bb = glm::dot(a, b) < 0 ? -b : b;
  return glm::normalize(Quaternion(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t,
                                   a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float angle = Angle(from, to);
  // Also keeps the division below away from zero. A 30 degree step across a 90 degree gap gives t
  // = 1/3.
  if (angle < 1e-6f) return to;
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }

Quaternion Euler(float pitch, float yaw, float roll) {
  Quaternion qx = glm::angleAxis(pitch * kDeg2Rad, Vector3(1, 0, 0));
  Quaternion qy = glm::angleAxis(yaw * kDeg2Rad, Vector3(0, 1, 0));
  Quaternion qz = glm::angleAxis(roll * kDeg2Rad, Vector3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

Quaternion Euler(const Vector3& d) { return Euler(d.x, d.y, d.z); }

// fmod keeps the sign, so -90 becomes 270. A tiny negative value plus 360 can round to exactly
// 360, which the last test folds back to 0.
static float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vector3 EulerAngles(const Quaternion& qIn) {
  // R = Ry * Rx * Rz. Row 1 column 2 of R is -sin(pitch).
  glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // glm is column-major: m[col][row]
  float sp = -m[2][1];
  sp = Clamp(sp, -1.0f, 1.0f);
  float pitch = std::asin(sp);
  float yaw, roll;
  if (std::fabs(sp) < 0.9999f) {
    // Both arguments carry the same cos(pitch) factor, which is positive here and so cancels in
    // atan2.
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {  // gimbal lock: put everything into yaw
    roll = 0.0f;
    // With roll at 0 the first column is (cos yaw, 0, -sin yaw), which still determines yaw when
    // cos(pitch) is near 0.
    yaw = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(pitch * kRad2Deg), Wrap360(yaw * kRad2Deg), Wrap360(roll * kRad2Deg)};
}

bool Approximately(float a, float b, float eps) { return std::fabs(a - b) <= eps; }
bool Approximately(const Vector3& a, const Vector3& b, float eps) {
  return glm::length(a - b) <= eps;
}

}  // namespace ludo::math
