#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {
namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetSize(540, 960); }
  Camera* MakeCamera(Vector3 pos, Vector3 euler) {
    auto* o = runtime.CreateObject("Main Camera");
    o->tag = "MainCamera";
    o->transform()->SetPosition(pos);
    o->transform()->SetEulerAngles(euler);
    return o->AddComponent<Camera>();
  }
  Runtime runtime;
};

TEST_F(CameraTest, PerspectiveRayThroughTheCentreIsTheForward) {
  Camera* cam = MakeCamera({0, 167, 140}, {36, 180, 0});
  Ray r = cam->ScreenPointToRay(Vector2(270, 480));
  ExpectNear(r.direction, cam->transform()->forward());
  // The origin is on the near plane.
  ExpectNear(r.origin, cam->transform()->position() + cam->transform()->forward() * cam->nearClipPlane);
  EXPECT_EQ(Camera::main(), cam);
}

TEST_F(CameraTest, OrthographicRayThroughACornerIsOffsetByTheViewSize) {
  // Straight down, as the top view.
  Camera* cam = MakeCamera({1.7f, 200, -4}, {90, 0, 0});
  cam->orthographic = true;
  cam->orthographicSize = 90;
  float halfWidth = 90.0f * 540.0f / 960.0f;
  struct Case { Vector2 screen; float right, up; };
  for (Case c : {Case{{0, 0}, -1, -1}, Case{{540, 960}, 1, 1}, Case{{540, 0}, 1, -1}}) {
    Ray r = cam->ScreenPointToRay(c.screen);
    ExpectNear(r.direction, Vector3(0, -1, 0));
    Vector3 expected = cam->transform()->position() + cam->transform()->right() * (c.right * halfWidth) +
                       cam->transform()->up() * (c.up * 90.0f) + Vector3(0, -cam->nearClipPlane, 0);
    ExpectNear(r.origin, expected);
  }
}

TEST_F(CameraTest, WorldToScreenAndBackAlongTheRay) {
  Camera* cam = MakeCamera({0, 167, 140}, {36, 180, 0});
  for (bool ortho : {false, true}) {
    cam->orthographic = ortho;
    cam->orthographicSize = 90;
    for (Vector3 world : {Vector3(0, 0, 0), Vector3(40, 5, -30), Vector3(-60, 0, 55)}) {
      Vector3 s = cam->WorldToScreenPoint(world);
      EXPECT_GT(s.z, 0.0f);
      Ray r = cam->ScreenPointToRay(s);
      // The world point lies on the ray through its own screen point.
      Vector3 toPoint = world - r.origin;
      ExpectNear(math::Normalize(toPoint), r.direction, 1e-3f);
      ExpectNear(cam->ScreenToWorldPoint(s), world, 1e-2f);
    }
  }
}

TEST_F(CameraTest, LeftHandedPictureIsNotMirrored) {
  // Looking along +z from behind the origin: +x is to the right, +y up on screen.
  Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
  Vector3 right = cam->WorldToScreenPoint({1, 0, 0});
  Vector3 up = cam->WorldToScreenPoint({0, 1, 0});
  EXPECT_GT(right.x, 270.0f);
  EXPECT_NEAR(right.y, 480.0f, 1e-3f);
  EXPECT_GT(up.y, 480.0f);
  EXPECT_NEAR(right.z, 10.0f, 1e-4f);
  // A field of view of 60: a point at the top edge is tan(30) * depth above the axis.
  Vector3 top = cam->WorldToScreenPoint({0, std::tan(30.0f * math::kDeg2Rad) * 10.0f, 0});
  EXPECT_NEAR(top.y, 960.0f, 1e-2f);
}

}  // namespace
}  // namespace ludo
