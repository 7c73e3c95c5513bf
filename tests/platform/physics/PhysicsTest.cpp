// The physics world against real Bullet, stepped through the runtime's fixed steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Headless.h"

using namespace ludo;

namespace {

// Records the contacts its object receives.
class ContactRecorder : public Component {
 public:
  int begins = 0, ends = 0;
  Contact last;
  GameObject* lastEnded = nullptr;
  void OnContactBegin(const Contact& c) override {
    ++begins;
    last = c;
  }
  void OnContactEnd(GameObject* other) override {
    ++ends;
    lastEnded = other;
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  Runtime rt;
  HeadlessLoop loop{rt};
  PhysicsWorld& world = PhysicsWorld::Of(rt);

  GameObject* Box(const std::string& name, const Vector3& pos, const Vector3& size,
                  const char* layer = "Default", const Quaternion& rot = math::Identity()) {
    GameObject* o = rt.CreateObject(name);
    o->SetLayer(layer);
    o->transform()->SetPositionAndRotation(pos, rot);
    o->AddComponentWith<BoxCollider>([&](BoxCollider& c) { c.size = size; });
    return o;
  }
  GameObject* Floor() { return Box("Floor", {0, -1, 0}, {200, 2, 200}, "BoardFloor"); }
  // A die as the game builds it: a small model scaled 400 (5 units across in the world).
  Rigidbody* Die(const Vector3& pos, const Quaternion& rot = math::Identity()) {
    GameObject* o = Box("Die", pos, Vector3(5.0f / 400.0f), "Dice", rot);
    o->transform()->SetLocalScale(Vector3(400.0f));
    return o->AddComponent<Rigidbody>();
  }
};

TEST_F(PhysicsTest, DieDroppedOnFloorComesToRestOnAFace) {
  Floor();
  Rigidbody* die = Die({0, 90, 0}, math::Euler(30, 20, 45));
  die->SetAngularVelocity({3, 1, 2});
  loop.RunGameSeconds(5.0);
  EXPECT_LT(glm::length(die->velocity()), 0.5f);
  EXPECT_LT(glm::length(die->angularVelocity()), 0.5f);
  // Resting on a face of the scaled box: its centre half a die (2.5 units) above the floor.
  EXPECT_NEAR(die->transform()->position().y, 2.5f, 0.1f);
  Quaternion q = die->transform()->rotation();
  float bestUp = std::max({std::abs((q * math::kUp).y), std::abs((q * math::kRight).y),
                           std::abs((q * math::kForward).y)});
  EXPECT_GT(bestUp, 0.99f);
}

TEST_F(PhysicsTest, ContactBeginsOnceWithNormalsAwayFromTheOtherAndEndsWhenColliderOff) {
  GameObject* floor = Floor();
  auto* floorRec = floor->AddComponent<ContactRecorder>();
  Rigidbody* die = Die({0, 20, 0});
  auto* dieRec = die->gameObject()->AddComponent<ContactRecorder>();
  loop.RunGameSeconds(3.0);

  ASSERT_EQ(dieRec->begins, 1);
  ASSERT_EQ(floorRec->begins, 1);
  EXPECT_EQ(dieRec->ends, 0);
  EXPECT_EQ(dieRec->last.other, floor);
  EXPECT_EQ(floorRec->last.other, die->gameObject());
  ASSERT_FALSE(dieRec->last.points.empty());
  for (const ContactPoint& p : dieRec->last.points) {
    EXPECT_GT(p.normal.y, 0.99f);             // away from the floor, towards the die
    EXPECT_NEAR(p.point.y, 0.0f, std::abs(p.separation) / 2 + 0.05f);  // between the surfaces
  }
  EXPECT_LT(floorRec->last.points.front().normal.y, -0.99f);
  EXPECT_LT(dieRec->last.relativeVelocity.y, -30.0f);  // it was falling onto the floor
  EXPECT_FLOAT_EQ(floorRec->last.relativeVelocity.y, -dieRec->last.relativeVelocity.y);

  // Switched off between steps: the contact ends and the die falls through.
  floor->GetComponent<BoxCollider>()->SetEnabled(false);
  loop.RunGameSeconds(0.1);
  EXPECT_EQ(dieRec->ends, 1);
  EXPECT_EQ(dieRec->lastEnded, floor);
  EXPECT_EQ(floorRec->ends, 1);
  EXPECT_FALSE(world.Raycast({0, 50, 0}, math::kDown, 100, Layers::Mask({"BoardFloor"})));
  loop.RunGameSeconds(0.5);
  EXPECT_LT(die->transform()->position().y, 0.0f);

  // Switched on again: the die, now below, is caught from underneath by the floor's box.
  floor->GetComponent<BoxCollider>()->SetEnabled(true);
  die->SetPose({0, 10, 0}, math::Identity());
  die->SetVelocity({0, 0, 0});
  loop.RunGameSeconds(2.0);
  EXPECT_NEAR(die->transform()->position().y, 2.5f, 0.1f);
  EXPECT_EQ(dieRec->begins, 2);
}

TEST_F(PhysicsTest, DestroyingTheOtherObjectEndsTheContact) {
  GameObject* floor = Floor();
  Rigidbody* die = Die({0, 3, 0});
  auto* dieRec = die->gameObject()->AddComponent<ContactRecorder>();
  loop.RunGameSeconds(1.0);
  ASSERT_EQ(dieRec->begins, 1);
  rt.Destroy(floor);
  loop.RunFrames(1);
  EXPECT_EQ(dieRec->ends, 1);
  loop.RunGameSeconds(0.5);
  EXPECT_EQ(dieRec->ends, 1) << "no second end for a pair already ended";
}

TEST_F(PhysicsTest, KinematicDynamicSwitchKeepsThePose) {
  Floor();
  Rigidbody* die = Die({0, 60, 0}, math::Euler(10, 0, 0));
  loop.RunGameSeconds(0.5);
  Vector3 p = die->transform()->position();
  Quaternion q = die->transform()->rotation();
  ASSERT_LT(p.y, 55.0f);

  die->SetKinematic(true);
  EXPECT_EQ(die->transform()->position(), p);
  EXPECT_EQ(die->velocity(), Vector3(0.0f));
  die->AddForce({0, 1000, 0}, ForceMode::VelocityChange);  // no effect on a kinematic body
  loop.RunGameSeconds(0.5);
  EXPECT_EQ(die->transform()->position(), p);
  EXPECT_EQ(die->transform()->rotation(), q);

  // A kinematic body follows its transform, and queries see it there.
  die->transform()->SetPosition({20, 40, 0});
  auto hit = world.Raycast({20, 80, 0}, math::kDown, 100, Layers::Mask({"Dice"}));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 42.5f, 0.05f);
  EXPECT_EQ(hit->rigidbody, die);
  auto cast = world.BoxCast({20, 80, 0}, {1, 1, 1}, math::kDown, math::Identity(), 100,
                            Layers::Mask({"Dice"}));
  ASSERT_TRUE(cast);
  EXPECT_NEAR(cast->distance, 36.5f, 0.3f);  // the die is tilted 10 degrees
  EXPECT_EQ(cast->gameObject, die->gameObject());

  die->SetKinematic(false);
  EXPECT_EQ(die->velocity(), Vector3(0.0f));
  EXPECT_EQ(die->transform()->position(), Vector3(20, 40, 0));
  loop.RunGameSeconds(0.2);
  EXPECT_LT(die->transform()->position().y, 40.0f);
  EXPECT_LT(die->velocity().y, 0.0f);
}

TEST_F(PhysicsTest, TimeScaleSetsTheNumberOfSteps) {
  struct Case {
    float scale;
    int64_t steps;  // per real second
  } cases[] = {{0.0f, 0}, {1.0f, 50}, {2.0f, 100}};
  Rigidbody* die = Die({0, 500, 0});
  for (const Case& c : cases) {
    rt.clock().SetTimeScale(c.scale);
    int64_t before = world.stepCount();
    Vector3 p = die->transform()->position();
    loop.RunFrames(60);  // one real second
    EXPECT_NEAR(static_cast<double>(world.stepCount() - before), static_cast<double>(c.steps), 1)
        << "time scale " << c.scale;
    if (c.scale == 0.0f) {
      EXPECT_EQ(die->transform()->position(), p);
    } else {
      EXPECT_LT(die->transform()->position().y, p.y);
    }
  }
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float expected;  // x velocity after one step, for 10 units on a body of mass 2
  } cases[] = {{ForceMode::Force, 10.0f / 2 * 0.02f},
               {ForceMode::Acceleration, 10.0f * 0.02f},
               {ForceMode::Impulse, 10.0f / 2},
               {ForceMode::VelocityChange, 10.0f}};
  float x = 0;
  for (const Case& c : cases) {
    Rigidbody* body = Die({x += 20, 100, 0});
    body->mass = 2;
    body->useGravity = false;
    loop.RunFrames(1);  // settle the body in the world
    body->AddForce({10, 0, 0}, c.mode);
    int64_t steps = world.stepCount();
    while (world.stepCount() == steps) loop.RunFrames(1);
    EXPECT_NEAR(body->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
    EXPECT_NEAR(body->velocity().y, 0.0f, 1e-5f);
    rt.Destroy(body->gameObject());
  }
}

TEST_F(PhysicsTest, SpinIsCappedAtMaximumAngularVelocity) {
  Rigidbody* die = Die({0, 100, 0});
  die->useGravity = false;
  die->angularDrag = 0;
  loop.RunFrames(1);
  die->AddTorque({1e7f, 0, 1e7f}, ForceMode::VelocityChange);
  loop.RunFrames(3);
  EXPECT_NEAR(glm::length(die->angularVelocity()), die->maxAngularVelocity, 1e-3f);
  Vector3 axis = math::Normalize(die->angularVelocity());
  EXPECT_NEAR(axis.x, std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(axis.z, std::sqrt(0.5f), 1e-3f);
}

// ---------------------------------------------------------------- queries

class QueryTest : public PhysicsTest {
 protected:
  GameObject* red = nullptr;
  GameObject* blue = nullptr;
  GameObject* green = nullptr;
  void SetUp() override {
    red = Box("red", {0, 0, 0}, {2, 4, 2}, "red");
    blue = Box("blue", {30, 0, 0}, {2, 4, 2}, "blue");
    // 40 long along x before its quarter turn: it spans z 10..50 at x -1..1.
    green = Box("green", {0, 0, 30}, {40, 2, 2}, "green", math::Euler(0, 90, 0));
    GameObject* trigger = Box("trigger", {0, 0, -60}, {2, 2, 2}, "red");
    trigger->GetComponent<BoxCollider>()->isTrigger = true;
  }
  static std::string NameOf(const std::optional<RaycastHit>& h) {
    return h ? h->gameObject->name : "";
  }
};

TEST_F(QueryTest, RaycastRespectsMasksRotationAndTriggers) {
  const LayerMask redM = Layers::Mask({"red"}), blueM = Layers::Mask({"blue"});
  const LayerMask greenM = Layers::Mask({"green"});
  struct Case {
    Vector3 origin;
    LayerMask mask;
    QueryTriggers triggers;
    std::string expected;
    float distance;
  } cases[] = {
      {{0, 50, 0}, redM, QueryTriggers::Ignore, "red", 48},
      {{0, 50, 0}, blueM, QueryTriggers::Ignore, "", 0},
      {{0, 50, 0}, kAllLayers, QueryTriggers::Ignore, "red", 48},
      {{0, 50, 20}, greenM, QueryTriggers::Ignore, "green", 49},  // inside the turned box
      {{15, 50, 30}, greenM, QueryTriggers::Ignore, "", 0},       // where it would lie unturned
      {{0, 50, -60}, redM, QueryTriggers::Ignore, "", 0},
      {{0, 50, -60}, redM, QueryTriggers::Collide, "trigger", 49},
  };
  for (const Case& c : cases) {
    auto hit = world.Raycast(c.origin, math::kDown, 100, c.mask, c.triggers);
    EXPECT_EQ(NameOf(hit), c.expected) << "from " << c.origin.x << "," << c.origin.z;
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, c.distance, 0.05f);
    EXPECT_NEAR(hit->point.y, c.origin.y - c.distance, 0.05f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(hit->collider, hit->gameObject->GetComponent<BoxCollider>());
    EXPECT_EQ(hit->rigidbody, nullptr);
  }
  EXPECT_FALSE(world.Raycast({0, 50, 0}, math::kDown, 40, redM)) << "beyond max distance";
}

TEST_F(QueryTest, BoxCastRespectsMasksAndOrientation) {
  const LayerMask redBlue = Layers::Mask({"red", "blue"});
  const Quaternion turned = math::Euler(0, 90, 0);
  struct Case {
    Vector3 center, half, dir;
    Quaternion rot;
    LayerMask mask;
    std::string expected;
    float distance;
  } cases[] = {
      {{-30, 0, 0}, {1, 1, 1}, math::kRight, math::Identity(), Layers::Mask({"blue"}), "blue", 58},
      {{-30, 0, 0}, {1, 1, 1}, math::kRight, math::Identity(), redBlue, "red", 28},
      {{0.5f, 0, 0}, {1, 1, 1}, math::kRight, math::Identity(), redBlue, "red", 0},  // starts inside
      // A box long along z reaches the red piece from z = -15; turned a quarter it misses.
      {{0, 50, -15}, {1, 1, 20}, math::kDown, math::Identity(), redBlue, "red", 47},
      {{0, 50, -15}, {1, 1, 20}, math::kDown, turned, redBlue, "", 0},
      {{0, 50, 30}, {1, 1, 1}, math::kDown, math::Identity(), Layers::Mask({"green"}), "green", 48},
      {{15, 50, 30}, {1, 1, 1}, math::kDown, math::Identity(), Layers::Mask({"green"}), "", 0},
  };
  for (const Case& c : cases) {
    auto hit = world.BoxCast(c.center, c.half, c.dir, c.rot, 100, c.mask);
    EXPECT_EQ(NameOf(hit), c.expected) << c.center.x << "," << c.center.y << "," << c.center.z;
    if (hit) {
      EXPECT_NEAR(hit->distance, c.distance, 0.1f);
      EXPECT_LT(glm::dot(hit->normal, c.dir), -0.99f) << "the hit face looks back along the cast";
    }
  }
}

TEST_F(QueryTest, OverlapBoxFindsEveryTouchingColliderOnTheMask) {
  const LayerMask seats = Layers::Mask({"red", "blue", "green", "yellow"});
  const Quaternion turned = math::Euler(0, 90, 0);
  struct Case {
    Vector3 center, half;
    Quaternion rot;
    LayerMask mask;
    std::vector<std::string> expected;  // sorted
  } cases[] = {
      {{0, 0, 0}, {5, 2, 5}, math::Identity(), seats, {"red"}},
      {{0, 0, 0}, {5, 2, 5}, math::Identity(), Layers::Mask({"blue"}), {}},
      {{15, 0, 0}, {16, 2, 2}, math::Identity(), seats, {"blue", "red"}},
      {{15, 0, 0}, {16, 2, 2}, turned, seats, {}},
      {{0, 0, 10}, {1, 1, 1}, math::Identity(), seats, {"green"}},  // touches its end face
      {{0, 0, -60}, {2, 2, 2}, math::Identity(), seats, {}},        // a trigger, ignored
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (Collider* col : world.OverlapBox(c.center, c.half, c.rot, c.mask))
      names.push_back(col->gameObject()->name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.expected) << c.center.x << "," << c.center.z;
  }
}

TEST_F(QueryTest, CollidersFollowLayerTransformScaleAndEnabledAtQueryTime) {
  const LayerMask blueM = Layers::Mask({"blue"});
  red->SetLayer("blue");
  EXPECT_EQ(world.OverlapBox({0, 0, 0}, {5, 2, 5}, math::Identity(), blueM).size(), 1u);

  // Moved and scaled through a parent: the box is 2 × 3 = 6 wide around x = 100.
  GameObject* parent = rt.CreateObject("parent");
  red->transform()->SetParent(parent->transform(), false);
  red->transform()->SetLocalPosition({0, 0, 0});
  parent->transform()->SetPosition({100, 0, 0});
  parent->transform()->SetLocalScale(Vector3(3.0f));
  auto hit = world.Raycast({90, 0, 0}, math::kRight, 50, blueM);
  ASSERT_EQ(NameOf(hit), "red");
  EXPECT_NEAR(hit->point.x, 97.0f, 0.05f);

  parent->SetActive(false);
  EXPECT_FALSE(world.Raycast({90, 0, 0}, math::kRight, 50, blueM));
  parent->SetActive(true);
  EXPECT_TRUE(world.Raycast({90, 0, 0}, math::kRight, 50, blueM));
}

TEST_F(PhysicsTest, ColliderOnAChildMovesWithTheBody) {
  Floor();
  Rigidbody* body = Die({0, 50, 0});
  rt.Destroy(body->gameObject()->GetComponent<BoxCollider>());
  GameObject* foot = rt.CreateObject("foot", body->transform());
  foot->transform()->SetLocalPosition(Vector3(0, -10, 0) / 400.0f);  // 10 units below, in world
  foot->AddComponentWith<BoxCollider>([](BoxCollider& c) { c.size = Vector3(4.0f / 400.0f); });
  loop.RunGameSeconds(3.0);
  EXPECT_EQ(foot->GetComponent<BoxCollider>()->attachedRigidbody(), body);
  EXPECT_NEAR(body->transform()->position().y, 12.0f, 0.1f);  // foot's bottom on the floor
}

// A static box is measured again only when something it depends on changed: its own
// transform, one of its parents, its size or centre. Each change after the last sync shows.
TEST_F(PhysicsTest, StaticBoxesFollowEveryChangeAfterTheyWereMeasured) {
  GameObject* grand = rt.CreateObject("grand");
  GameObject* parent = rt.CreateObject("parent", grand->transform());
  GameObject* box = Box("box", {0, 0, 0}, {2, 2, 2});
  box->transform()->SetParent(parent->transform(), false);
  BoxCollider* c = box->GetComponent<BoxCollider>();
  auto hitX = [&](float x) { return world.Raycast({x, 50, 0}, math::kDown, 100).has_value(); };
  loop.RunFrames(2);
  EXPECT_TRUE(hitX(0));
  grand->transform()->SetPosition({40, 0, 0});  // two levels up
  loop.RunFrames(1);
  EXPECT_FALSE(hitX(0));
  EXPECT_TRUE(hitX(40));
  parent->transform()->SetLocalScale(Vector3(4.0f));  // 8 wide now
  EXPECT_TRUE(hitX(43.5f));
  c->size = Vector3(4.0f);  // 16 wide
  EXPECT_TRUE(hitX(47.5f));
  c->center = Vector3(2.0f, 0, 0);  // shifted by 2 x 4
  EXPECT_TRUE(hitX(55.5f));
  EXPECT_FALSE(hitX(31.0f));
  box->transform()->SetParent(nullptr, true);  // keeps its world box
  EXPECT_TRUE(hitX(55.5f));
  box->transform()->SetLocalPosition({-100, 0, 0});
  EXPECT_FALSE(hitX(55.5f));
  EXPECT_TRUE(hitX(-100.0f + 8.0f));
}

// When every body rests the step is left out, and the world stays as it was. A contact that
// ends while the body sleeps (its floor moved away from under it) is still delivered at the
// next step; a floor switched off wakes the body, which falls.
TEST_F(PhysicsTest, QuietStepsAreLeftOutAndContactsStillEnd) {
  GameObject* floor = Floor();
  Rigidbody* box = Box("box", {0, 2, 0}, {4, 4, 4})->AddComponent<Rigidbody>();
  auto* rec = box->gameObject()->AddComponent<ContactRecorder>();
  loop.RunGameSeconds(6.0);
  ASSERT_TRUE(box->IsSleeping());
  EXPECT_EQ(rec->begins, 1);
  const int64_t quiet = world.quietStepCount();
  const Vector3 rest = box->transform()->position();
  const Quaternion turn = box->transform()->rotation();
  loop.RunGameSeconds(2.0);
  EXPECT_EQ(world.quietStepCount() - quiet, 100);
  EXPECT_EQ(box->transform()->position(), rest);
  EXPECT_EQ(box->transform()->rotation(), turn);
  EXPECT_FALSE(world.Awake());
  auto nextStep = [&] {
    const int64_t steps = world.stepCount();
    while (world.stepCount() == steps) loop.RunFrames(1);
  };
  floor->transform()->SetPosition({0, -500, 0});
  EXPECT_TRUE(world.Awake());
  nextStep();
  EXPECT_EQ(rec->ends, 1);
  EXPECT_EQ(rec->lastEnded, floor);
  floor->transform()->SetPosition({0, -1, 0});  // back under the sleeping box
  nextStep();
  nextStep();
  EXPECT_EQ(rec->begins, 1) << "a sleeping body does not meet a floor that came back";
  floor->GetComponent<BoxCollider>()->SetEnabled(false);
  loop.RunGameSeconds(0.5);
  EXPECT_LT(box->transform()->position().y, rest.y - 5.0f);  // woken, it falls
}

// A world of kinematic and static objects only skips Bullet's step but keeps what it computes
// for a kinematic body: its velocity from its motion since the last step, bit for bit the same
// as in a world that a dynamic body keeps stepping in full.
TEST_F(PhysicsTest, KinematicBodiesGetTheSameVelocitiesWithoutAFullStep) {
  struct Mover : Component {
    Rigidbody* rb = nullptr;
    int steps = 0;
    void FixedUpdate() override {
      if (++steps > 30) return;  // then it stands
      rb->SetPose(transform()->position() + Vector3{0.5f, 0.1f, 0},
                  transform()->rotation() * math::AngleAxis(4.0f, math::Normalize(Vector3{1, 2, 3})));
    }
  };
  auto run = [](bool withDynamic, std::vector<Vector3>& seen) {
    Runtime r;
    HeadlessLoop l(r, 0.02);
    PhysicsWorld& w = PhysicsWorld::Of(r);
    GameObject* o = r.CreateObject("k");
    o->AddComponentWith<BoxCollider>([](BoxCollider& c) { c.size = Vector3(2.0f); });
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    o->AddComponent<Mover>()->rb = rb;
    if (withDynamic) {  // far away and falling: every step is a full Bullet step
      GameObject* d = r.CreateObject("d");
      d->transform()->SetPosition({5000, 0, 0});
      d->AddComponent<BoxCollider>();
      d->AddComponent<Rigidbody>()->useGravity = false;
      d->GetComponent<Rigidbody>()->SetVelocity({0, 0, 1});
    }
    for (int i = 0; i < 40; ++i) {
      l.RunFrames(1);
      seen.push_back(rb->velocity());
      seen.push_back(rb->angularVelocity());
    }
    EXPECT_EQ(w.Awake(), withDynamic);
  };
  std::vector<Vector3> alone, beside;
  run(false, alone);
  run(true, beside);
  ASSERT_EQ(alone.size(), beside.size());
  for (size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(alone[i], beside[i]) << i;
  EXPECT_NEAR(alone[20].x, 25.0f, 0.01f);  // 0.5 units per 0.02 s step
  EXPECT_NEAR(glm::length(alone.back()), 0.0f, 1e-4f);  // standing again
}

}  // namespace
