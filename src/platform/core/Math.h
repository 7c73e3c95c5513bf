#pragma once
// Vector and rotation math on GLM, in the game's conventions:
// left-handed axes (x right, y up, z forward), angles in degrees,
// Euler angles composed roll (z) first, then pitch (x), then yaw (y), so that
// a yaw of +90 turns forward (0,0,1) to (1,0,0) (clockwise seen from above) and
// a pitch of +90 turns forward to straight down.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace ludo {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;  // stored (w, x, y, z); identity is Quaternion(1, 0, 0, 0)
using Matrix4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline const Vector3 kUp{0, 1, 0};
inline const Vector3 kDown{0, -1, 0};
inline const Vector3 kRight{1, 0, 0};
inline const Vector3 kForward{0, 0, 1};

Quaternion Identity();

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
int Clamp(int v, int lo, int hi);
float Lerp(float a, float b, float t);  // t clamped to [0, 1]
float LerpUnclamped(float a, float b, float t);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);  // t clamped
Color Lerp(const Color& a, const Color& b, float t);       // t clamped
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);

float Length(const Vector3& v);
float Distance(const Vector3& a, const Vector3& b);
Vector3 Normalize(const Vector3& v);  // zero vector stays zero
float Dot(const Vector3& a, const Vector3& b);
Vector3 Cross(const Vector3& a, const Vector3& b);
// Angle in degrees between two directions, in [0, 180]; 0 when either is zero.
float Angle(const Vector3& from, const Vector3& to);
// Signed angle in degrees from `from` to `to` about `axis`, in [-180, 180].
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
Vector3 Slerp(const Vector3& a, const Vector3& b, float t);  // directions and lengths, t clamped
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal);

// Angle in degrees between two rotations, in [0, 180].
float Angle(const Quaternion& a, const Quaternion& b);
Quaternion AngleAxis(float degrees, const Vector3& axis);
void ToAngleAxis(const Quaternion& q, float& degrees, Vector3& axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
// A zero forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3{0, 1, 0});
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);   // normalised, t clamped
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
Quaternion Inverse(const Quaternion& q);

// Euler angles in degrees (pitch x, yaw y, roll z) <-> rotation.
Quaternion Euler(float pitch, float yaw, float roll);
Quaternion Euler(const Vector3& degrees);
// Each angle in [0, 360).
Vector3 EulerAngles(const Quaternion& q);

bool Approximately(float a, float b, float eps = 1e-5f);
bool Approximately(const Vector3& a, const Vector3& b, float eps = 1e-4f);

}  // namespace math
}  // namespace ludo
