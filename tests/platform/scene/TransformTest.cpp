/*
 * Checks transform arithmetic: parenting with and without keeping the world pose, refusing cycles,
 * and turning, looking and orbiting. The expected values rest on a yaw of 90 degrees taking +Z to
 * +X and +X to -Z.
 */
#include <gtest/gtest.h>

#include "platform/scene/Runtime.h"

using namespace ludo;

TEST(Transform, ParentingKeepsOrMovesWorldPose) {
  Runtime rt;
  Transform* parent = rt.CreateObject("P")->transform();
  parent->SetPosition({10, 0, 0});
  parent->SetRotation(math::Euler(0, 90, 0));
  parent->SetLocalScale({2, 2, 2});

  Transform* a = rt.CreateObject("A")->transform();
  a->SetPosition({10, 0, 5});
  a->SetParent(parent, true);  // stays put in the world
  EXPECT_TRUE(math::Approximately(a->position(), {10, 0, 5}));
  // The world offset from the parent is (0, 0, 5); undoing the yaw gives (-5, 0, 0), and dividing
  // by the scale of 2 gives -2.5.
  EXPECT_TRUE(math::Approximately(a->localPosition(), {-2.5f, 0, 0}));
  EXPECT_TRUE(math::Approximately(a->lossyScale(), {1, 1, 1}));

  Transform* b = rt.CreateObject("B")->transform();
  b->SetLocalPosition({0, 0, 1});
  b->SetParent(parent, false);  // keeps local values, moves with the parent
  // Local (0, 0, 1) doubles to 2 and turns onto +X, so x is 10 + 2 = 12.
  EXPECT_TRUE(math::Approximately(b->position(), {12, 0, 0}));
  EXPECT_TRUE(math::Approximately(b->forward(), {1, 0, 0}));

  parent->SetPosition({0, 0, 0});
  EXPECT_TRUE(math::Approximately(b->position(), {2, 0, 0}));
  EXPECT_TRUE(math::Approximately(parent->InverseTransformPoint(b->position()), {0, 0, 1}));

  b->SetParent(nullptr, true);
  EXPECT_TRUE(math::Approximately(b->position(), {2, 0, 0}));
  EXPECT_EQ(parent->childCount(), 1);
  // The object a is still a child of parent at this point.
  parent->SetParent(a);  // a cycle is refused
  EXPECT_EQ(parent->parent(), nullptr);
}

TEST(Transform, RotateAndLook) {
  Runtime rt;
  Transform* t = rt.CreateObject("T")->transform();
  t->Rotate({0, 90, 0});
  EXPECT_TRUE(math::Approximately(t->forward(), {1, 0, 0}));
  t->SetPosition({0, 10, 0});
  // The view goes straight down, parallel to the Y axis, so +Z is passed as the up direction.
  t->LookAt({0, 0, 0}, {0, 0, 1});
  EXPECT_TRUE(math::Approximately(t->forward(), {0, -1, 0}));
  t->SetPosition({5, 0, 0});
  t->SetRotation(math::Identity());
  t->RotateAround({0, 0, 0}, {0, 1, 0}, 90);
  EXPECT_TRUE(math::Approximately(t->position(), {0, 0, -5}));
}
