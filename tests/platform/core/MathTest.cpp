/*
 * Checks the math library's rotation and interpolation rules numerically: which way positive yaw
 * and pitch turn, in what order the three turns combine, and what angles, look rotations and
 * clamped blends give at their edges. Expected vectors come from sines, cosines or single-axis
 * rotations and are compared within a tolerance, because float results are seldom bit-exact.
 */
#include <gtest/gtest.h>

#include "platform/core/Math.h"

using namespace ludo;
using namespace ludo::math;

static void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, EulerConventions) {
  // yaw turns forward to (sin, 0, cos) and right to (cos, 0, -sin): +90 is clockwise from above
  for (float yaw : {0.0f, 30.0f, 90.0f, 180.0f, -45.0f}) {
    float r = yaw * kDeg2Rad;
    Quaternion q = Euler(0, yaw, 0);
    ExpectNear(q * kForward, {std::sin(r), 0, std::cos(r)});
    ExpectNear(q * kRight, {std::cos(r), 0, -std::sin(r)});
  }
  ExpectNear(Euler(90, 0, 0) * kForward, {0, -1, 0});  // pitch +90 looks straight down
  // roll about forward, then pitch, then yaw
  Quaternion composed = Euler(30, 60, 10);
  // The right-hand factor acts first, so roll 10 is applied before pitch 30 and yaw 60; another
  // order gives another rotation.
  Quaternion manual = AngleAxis(60, kUp) * AngleAxis(30, kRight) * AngleAxis(10, kForward);
  EXPECT_LT(Angle(composed, manual), 1e-3f);
}

TEST(Math, EulerRoundTrip) {
  const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {80, 300, 5}, {350, 45, 270}, {0, 180, 0}};
  for (auto e : cases) {
    Quaternion q = Euler(e);
    Vector3 back = EulerAngles(q);
    // Different angle triples can describe one rotation, so the rebuilt rotation is compared with
    // the first and not the three numbers.
    EXPECT_LT(Angle(Euler(back), q), 1e-2f) << e.x << "," << e.y << "," << e.z;
    for (int i = 0; i < 3; ++i) {
      // Angles come back in [0, 360), so a turn of -10 has to be reported as 350.
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
}

TEST(Math, AnglesAndRotations) {
  EXPECT_NEAR(Angle(Vector3(1, 0, 0), Vector3(0, 1, 0)), 90.0f, 1e-4f);
  EXPECT_NEAR(Angle(Vector3(1, 0, 0), Vector3(-1, 0, 0)), 180.0f, 1e-3f);
  // A zero vector has no direction; the angle is then exactly 0, not NaN.
  EXPECT_EQ(Angle(Vector3(0.0f), Vector3(1, 0, 0)), 0.0f);
  EXPECT_NEAR(Angle(Euler(0, 0, 0), Euler(0, 90, 0)), 90.0f, 1e-3f);
  EXPECT_NEAR(SignedAngle(kForward, kRight, kUp), 90.0f, 1e-3f);

  float deg;
  Vector3 axis;
  // The axis has length 2, yet it must come back with length 1 and leave the 70 degrees unchanged.
  ToAngleAxis(AngleAxis(70, Vector3(0, 2, 0)), deg, axis);
  EXPECT_NEAR(deg, 70.0f, 1e-3f);
  ExpectNear(axis, kUp);

  // look rotation: forward goes where asked, up stays upright
  Quaternion look = LookRotation(Vector3(1, 0, 1), kUp);
  ExpectNear(look * kForward, Normalize(Vector3(1, 0, 1)));
  ExpectNear(look * kUp, kUp);
  ExpectNear(LookRotation(kDown, kUp) * kForward, kDown);  // degenerate up still works

  // Opposite vectors leave the turning axis open and equal ones need no turn; both must still land
  // on the target.
  for (auto [from, to] : {std::pair{kUp, kRight}, {kForward, Vector3(0, 0, -1)}, {kUp, kUp}}) {
    ExpectNear(FromToRotation(from, to) * from, to);
  }
}

TEST(Math, InterpolationAndClamp) {
  EXPECT_EQ(Clamp01(-1.0f), 0.0f);
  EXPECT_EQ(Clamp01(2.0f), 1.0f);
  EXPECT_EQ(Clamp(5, 0, 3), 3);
  // The weight 1.5 is clamped to 1, giving 10 and not 15.
  EXPECT_EQ(Lerp(0.0f, 10.0f, 1.5f), 10.0f);
  ExpectNear(Lerp(Vector3(0.0f), Vector3(10.0f), 0.25f), Vector3(2.5f));
  Quaternion a = Euler(0, 0, 0), b = Euler(0, 90, 0);
  EXPECT_NEAR(Angle(Slerp(a, b, 0.5f), Euler(0, 45, 0)), 0.0f, 1e-2f);
  // Vector Slerp keeps the length at 2, where a straight blend would give (1, 0, 1), about 1.41
  // long.
  ExpectNear(Slerp(kForward * 2.0f, kRight * 2.0f, 0.5f), Normalize(Vector3(1, 0, 1)) * 2.0f);
}
