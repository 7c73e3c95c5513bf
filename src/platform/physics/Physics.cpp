// The physics world on Bullet 3: bodies, box colliders, queries and contacts.
//
// Sections:
//   1. conversions and records     (what the world keeps per collider and body)
//   2. world set-up and teardown
//   3. membership                  (colliders and bodies joining and leaving; who owns a collider)
//   4. synchronisation             (transforms and collider fields into Bullet)
//   5. the step                    (forces, drag, Bullet step, pose write-back)
//   6. contacts                    (begin/end per pair of objects, delivered after the step)
//   7. queries                     (ray cast, box cast, overlap box)
//   8. Collider and Rigidbody members
//
// Rules held here:
// - A collider belongs to the nearest enabled Rigidbody on its object or a parent; it is then a
//   child box of that body's compound shape. Otherwise it is a static Bullet object that follows
//   its transform.
// - Bullet never sees a scale: collider boxes are built with the world scale baked in and are
//   rebuilt when the scale, size or centre changes.
// - Layers and triggers are read from the components at query time; the world keeps no copy.
#include "platform/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace ludo {

// ---------------------------------------------------------------- 1. conversions and records

namespace {

btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
btTransform Pose(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// One square is 10 units, so Earth's 9.81 m/s² at a square of about a metre reads 98.1 here.
const Vector3 kDefaultGravity{0.0f, -98.1f, 0.0f};
constexpr float kMinMass = 1e-4f;
constexpr float kMinHalfExtent = 1e-3f;  // Bullet boxes need a positive size
constexpr float kPoseEpsilon = 1e-6f;
// Boxes (static colliders and bodies) one world holds: the broadphase allocates them up
// front, and a match has about 25.
constexpr unsigned kMaxWorldObjects = 2048;

// Bullet tags for btCollisionObject::getUserIndex().
enum ObjectKind : int { kStaticCollider = 1, kBody = 2 };

bool SamePose(const Vector3& a, const Vector3& b) {
  return std::abs(a.x - b.x) <= kPoseEpsilon && std::abs(a.y - b.y) <= kPoseEpsilon &&
         std::abs(a.z - b.z) <= kPoseEpsilon;
}
bool SamePose(const Quaternion& a, const Quaternion& b) {
  return std::abs(a.w - b.w) <= kPoseEpsilon && std::abs(a.x - b.x) <= kPoseEpsilon &&
         std::abs(a.y - b.y) <= kPoseEpsilon && std::abs(a.z - b.z) <= kPoseEpsilon;
}

// Friction and bounciness of two touching colliders combine by their average.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

}  // namespace

struct BodyRec;

struct ColliderRec {
  Collider* collider = nullptr;
  // What the box was last measured from: the transform chain's pose stamp, the collider's
  // size and centre, and the pose serial of the body it is relative to (stamp 0: never).
  uint64_t stamp = 0;
  uint64_t bodySerial = 0;
  Vector3 size{0.0f}, center{0.0f};
  BodyRec* body = nullptr;                     // owner, when part of a body
  std::unique_ptr<btCollisionObject> object;   // when static
  std::unique_ptr<btBoxShape> shape;
  Vector3 halfExtents{-1.0f};                  // of the current shape
  Vector3 boxPosition{0.0f};                   // world (static) or body-local (in a body)
  Quaternion boxRotation{1, 0, 0, 0};
  bool trigger = false;
  float friction = -1.0f, bounciness = -1.0f;
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> shape;
  btDefaultMotionState motion;
  std::vector<ColliderRec*> children;  // index = compound child index
  bool shapeDirty = true;
  Vector3 position{0.0f};              // pose last read from or written to the transform
  Quaternion rotation{1, 0, 0, 0};
  uint64_t stamp = 0;                  // the transform's pose stamp when it was read
  uint64_t poseSerial = 1;             // grows whenever position or rotation change
  float mass = -1.0f;                  // mass the body was last given
  bool useGravity = true;
  // Continuous forces of this step, as velocity change per second (linear; angular
  // acceleration) and as torque (angular, turned into acceleration at the step).
  Vector3 linearAcceleration{0.0f}, angularAcceleration{0.0f}, torque{0.0f};
  Vector3 velocityBeforeStep{0.0f};
  // A kinematic body whose last step found it where the step before left it: its velocity is
  // already what a step at rest computes.
  bool settled = false;
};

namespace {

Rigidbody* NearestEnabledBody(const Collider* c) {
  for (const Transform* t = c->transform(); t; t = t->parent()) {
    for (auto* rb : t->gameObject()->GetComponents<Rigidbody>()) {
      if (rb->isActiveAndEnabled()) return rb;
    }
  }
  return nullptr;
}

GameObject* OwnerOf(const btCollisionObject* o) {
  if (!o) return nullptr;
  if (o->getUserIndex() == kStaticCollider)
    return static_cast<ColliderRec*>(o->getUserPointer())->collider->gameObject();
  if (o->getUserIndex() == kBody) return static_cast<BodyRec*>(o->getUserPointer())->rb->gameObject();
  return nullptr;
}

// The collider behind a Bullet object (and child index for a body's compound).
ColliderRec* ColliderOf(const btCollisionObject* o, int childIndex) {
  if (!o) return nullptr;
  if (o->getUserIndex() == kStaticCollider) return static_cast<ColliderRec*>(o->getUserPointer());
  if (o->getUserIndex() == kBody) {
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
      return b->children[childIndex];
    return b->children.empty() ? nullptr : b->children.front();
  }
  return nullptr;
}

// Broad test before any shape is touched: could this Bullet object hold a collider the query
// accepts? (The exact collider of a body is checked on the hit.)
bool MayAccept(const btBroadphaseProxy* proxy, LayerMask mask, QueryTriggers triggers);

bool Accepts(const ColliderRec* rec, LayerMask mask, QueryTriggers triggers) {
  if (!rec || !rec->collider) return false;
  const Collider* c = rec->collider;
  if (c->isTrigger && triggers == QueryTriggers::Ignore) return false;
  return (mask & Layers::MaskOf(c->gameObject()->layer())) != 0;
}

bool MayAccept(const btBroadphaseProxy* proxy, LayerMask mask, QueryTriggers triggers) {
  const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (!o) return false;
  if (o->getUserIndex() == kStaticCollider)
    return Accepts(static_cast<const ColliderRec*>(o->getUserPointer()), mask, triggers);
  if (o->getUserIndex() == kBody) {
    for (const ColliderRec* c : static_cast<const BodyRec*>(o->getUserPointer())->children)
      if (Accepts(c, mask, triggers)) return true;
  }
  return false;
}

// A Bullet world that caps each body's angular velocity just before the rotation is integrated.
class LudoDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void integrateTransforms(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->getUserIndex() != kBody || body->isStaticOrKinematicObject()) continue;
      float cap = static_cast<BodyRec*>(body->getUserPointer())->rb->maxAngularVelocity;
      btVector3 w = body->getAngularVelocity();
      if (cap >= 0.0f && w.length2() > btScalar(cap) * cap)
        body->setAngularVelocity(w * (btScalar(cap) / w.length()));
    }
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
  }
};

// One touching pair of objects (a created before b) with its points seen from a. Pairs are
// ordered by the objects' creation, so contact callbacks come in the same order in every run
// (an order by address would follow the heap).
struct TouchingPair {
  GameObject* a = nullptr;
  GameObject* b = nullptr;
  bool operator<(const TouchingPair& o) const {
    return a != o.a ? a->serial() < o.a->serial() : b->serial() < o.b->serial();
  }
  bool operator==(const TouchingPair& o) const { return a == o.a && b == o.b; }
};

}  // namespace

void ApplyMass(BodyRec& b);

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  // Sweep and prune: a step in which no box moved leaves it exactly as it was (a dynamic
  // tree re-balances itself every step), so a quiet step can be left out, and the order of
  // query results does not depend on how many steps ran. 32-bit edges over +-1e5 units.
  bt32BitAxisSweep3 broadphase{btVector3(-1e5f, -1e5f, -1e5f), btVector3(1e5f, 1e5f, 1e5f),
                               kMaxWorldObjects + 1};
  bool Full() const { return broadphase.getNumHandles() >= kMaxWorldObjects; }
  btSequentialImpulseConstraintSolver solver;
  LudoDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<std::unique_ptr<BodyRec>> bodies;
  bool ownersDirty = true;             // a collider or body joined or left
  // Contacts may have begun or ended outside a step (objects joined or left the world, boxes
  // moved or were rebuilt): the next step runs, so that it delivers them.
  bool contactsDirty = true;
  int64_t quietSteps = 0;
  const Runtime* runtime = nullptr;
  uint64_t syncedPoses = 0;  // the runtime's pose counter at the end of the last sync
  std::vector<TouchingPair> touching;  // pairs touching after the last step, sorted
  // Shapes replaced during a sync, kept until Bullet no longer refers to them.
  std::vector<std::unique_ptr<btCollisionShape>> retired;

  void AddStatic(ColliderRec& c);
  void RemoveStatic(ColliderRec& c);
  void Detach(ColliderRec& c);
  void ResolveOwners();
  void SyncCollider(ColliderRec& c, bool posesSame);
  void SyncStaticMaterial(ColliderRec& c);
  void SyncBodyPose(BodyRec& b);
  void SyncBodySettings(BodyRec& b);
  void SetKinematic(BodyRec& b);
  void RebuildBodyShape(BodyRec& b);
  void AddBodyToWorld(BodyRec& b);
  void RemoveBodyFromWorld(BodyRec& b);
  void WakeDynamicBodies();
  void Sync();
  bool Quiet();
  bool KinematicOnly() const;
};

// ---------------------------------------------------------------- 2. world set-up and teardown

PhysicsWorld::PhysicsWorld() : impl_(new Impl) {
  impl_->world.setGravity(ToBt(kDefaultGravity));
  impl_->world.setForceUpdateAllAabbs(false);  // static colliders update their box when they move
  gCalculateCombinedFrictionCallback = &AverageFriction;
  gCalculateCombinedRestitutionCallback = &AverageRestitution;
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& c : impl_->colliders) {
    impl_->RemoveStatic(*c);
    if (c->collider) c->collider->handle_ = nullptr;
  }
  for (auto& b : impl_->bodies) {
    impl_->RemoveBodyFromWorld(*b);
    if (b->rb) b->rb->handle_ = nullptr;
  }
  delete impl_;
}

PhysicsWorld& PhysicsWorld::Of(Runtime& runtime) {
  if (auto* w = runtime.GetSystem<PhysicsWorld>()) return *w;
  PhysicsWorld* w = runtime.AddSystem<PhysicsWorld>();
  w->impl_->runtime = &runtime;
  return *w;
}

Vector3 PhysicsWorld::gravity() const { return FromBt(impl_->world.getGravity()); }
void PhysicsWorld::SetGravity(const Vector3& g) {
  impl_->world.setGravity(ToBt(g));  // bodies with useGravity off keep their zero gravity
  impl_->WakeDynamicBodies();
}

// ---------------------------------------------------------------- 3. membership

void PhysicsWorld::Impl::AddStatic(ColliderRec& c) {
  if (Full()) {
    Log::Error("physics: more than ", kMaxWorldObjects, " boxes; '", c.collider->gameObject()->name,
               "' stays out of the world");
    return;
  }
  c.object = std::make_unique<btCollisionObject>();
  c.object->setUserIndex(kStaticCollider);
  c.object->setUserPointer(&c);
  c.halfExtents = Vector3(-1.0f);  // forces a shape and pose on the next sync
  c.stamp = 0;
  c.friction = c.bounciness = -1.0f;
  SyncCollider(c, false);
  world.addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter,
                           btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  // Static boxes are not re-measured by every step: SyncCollider updates a box that moved.
  c.object->forceActivationState(ISLAND_SLEEPING);
  contactsDirty = true;
}

void PhysicsWorld::Impl::RemoveStatic(ColliderRec& c) {
  if (!c.object) return;
  world.removeCollisionObject(c.object.get());
  c.object.reset();
  contactsDirty = true;
}

void PhysicsWorld::Impl::Detach(ColliderRec& c) {
  if (BodyRec* b = c.body) {
    std::erase(b->children, &c);
    c.body = nullptr;
    RebuildBodyShape(*b);  // the compound must not keep the leaving box
  }
  RemoveStatic(c);
}

void PhysicsWorld::Impl::ResolveOwners() {
  if (!ownersDirty) return;
  ownersDirty = false;
  for (auto& c : colliders) {
    Rigidbody* rb = NearestEnabledBody(c->collider);
    BodyRec* owner = rb ? static_cast<BodyRec*>(rb->handle_) : nullptr;
    bool placed = owner ? c->body == owner : (c->object != nullptr && !c->body);
    if (!owner && !c->body && !c->object && Full()) continue;  // no room: stays out
    if (placed) continue;
    Detach(*c);
    if (owner) {
      c->body = owner;
      owner->children.push_back(c.get());
      owner->shapeDirty = true;
    } else {
      AddStatic(*c);
    }
  }
  WakeDynamicBodies();  // a body resting on a collider that left must fall
}

void PhysicsWorld::Impl::AddBodyToWorld(BodyRec& b) {
  btRigidBody& body = *b.body;
  b.settled = false;
  if (b.rb->isKinematic()) {
    body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT));
    body.setActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
  }
  ApplyMass(b);
  if (Full()) {
    Log::Error("physics: more than ", kMaxWorldObjects, " boxes; the body of '",
               b.rb->gameObject()->name, "' stays out of the world");
    return;
  }
  world.addRigidBody(&body);
  contactsDirty = true;
  // addRigidBody sets the world gravity; a body with gravity off keeps none.
  b.useGravity = b.rb->useGravity;
  if (!b.useGravity) {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyRec& b) {
  if (b.body && b.body->isInWorld()) world.removeRigidBody(b.body.get());
  contactsDirty = true;
}

void ApplyMass(BodyRec& b) {
  btRigidBody& body = *b.body;
  b.mass = b.rb->mass;
  if (b.rb->isKinematic()) {
    body.setMassProps(0, btVector3(0, 0, 0));
  } else {
    btScalar m = std::max(b.rb->mass, kMinMass);
    btVector3 inertia(0, 0, 0);
    if (b.shape->getNumChildShapes() > 0) {
      b.shape->calculateLocalInertia(m, inertia);
    } else {
      inertia = btVector3(m, m, m);  // a body without colliders still turns
    }
    body.setMassProps(m, inertia);
  }
  body.updateInertiaTensor();
}

void PhysicsWorld::Impl::WakeDynamicBodies() {
  for (auto& b : bodies) {
    if (b->body && !b->rb->isKinematic() && b->body->isInWorld()) b->body->activate(true);
  }
}

// ---------------------------------------------------------------- 4. synchronisation

void PhysicsWorld::Impl::SyncCollider(ColliderRec& c, bool posesSame) {
  Collider& col = *c.collider;
  Transform* t = col.transform();
  // Nothing the box is measured from changed: only the material fields can differ.
  const uint64_t stamp = posesSame && c.stamp != 0 ? c.stamp : t->poseStamp();
  const uint64_t bodySerial = c.body ? c.body->poseSerial : 0;
  if (c.stamp != 0 && c.stamp == stamp && c.bodySerial == bodySerial && c.size == col.size &&
      c.center == col.center) {
    if (!c.body) SyncStaticMaterial(c);
    return;
  }
  c.stamp = stamp;
  c.bodySerial = bodySerial;
  c.size = col.size;
  c.center = col.center;
  if (!c.body && !c.object) return;  // left out of a full world
  Vector3 scale = glm::abs(t->lossyScale());
  Vector3 half = glm::max(glm::abs(col.size * scale) * 0.5f, Vector3(kMinHalfExtent));
  Quaternion rot = t->rotation();
  Vector3 center = t->position() + rot * (col.center * t->lossyScale());

  Vector3 boxPos = center;
  Quaternion boxRot = rot;
  if (c.body) {
    Quaternion inv = glm::inverse(c.body->rotation);
    boxPos = inv * (center - c.body->position);
    boxRot = glm::normalize(inv * rot);
  }
  bool shapeChanged = !SamePose(half, c.halfExtents);
  bool moved = !SamePose(boxPos, c.boxPosition) || !SamePose(boxRot, c.boxRotation);
  if (shapeChanged) {
    if (c.shape) retired.push_back(std::move(c.shape));
    c.shape = std::make_unique<btBoxShape>(ToBt(half));
    c.halfExtents = half;
  }
  c.boxPosition = boxPos;
  c.boxRotation = boxRot;

  if (c.body) {
    if (shapeChanged || moved) c.body->shapeDirty = true;
    return;
  }
  btCollisionObject& o = *c.object;
  if (shapeChanged) {
    o.setCollisionShape(c.shape.get());
    if (o.getBroadphaseHandle()) {
      world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(o.getBroadphaseHandle(),
                                                                            &dispatcher);
      contactsDirty = true;
    }
  }
  if (shapeChanged || moved) {
    o.setWorldTransform(Pose(boxPos, boxRot));
    if (o.getBroadphaseHandle()) {
      world.updateSingleAabb(&o);
      contactsDirty = true;  // pairs may have begun or ended
    }
  }
  SyncStaticMaterial(c);
}

void PhysicsWorld::Impl::SyncStaticMaterial(ColliderRec& c) {
  if (!c.object) return;
  const Collider& col = *c.collider;
  btCollisionObject& o = *c.object;
  if (col.isTrigger != c.trigger || !o.getBroadphaseHandle()) {
    c.trigger = col.isTrigger;
    contactsDirty = true;  // a trigger reports no contacts
    int flags = o.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT;
    o.setCollisionFlags(c.trigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                  : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  if (col.friction != c.friction || col.bounciness != c.bounciness) {
    c.friction = col.friction;
    c.bounciness = col.bounciness;
    o.setFriction(c.friction);
    o.setRestitution(c.bounciness);
  }
}

void PhysicsWorld::Impl::RebuildBodyShape(BodyRec& b) {
  b.shapeDirty = false;
  auto shape = std::make_unique<btCompoundShape>();
  bool allTriggers = !b.children.empty();
  for (ColliderRec* c : b.children) {
    shape->addChildShape(Pose(c->boxPosition, c->boxRotation), c->shape.get());
    allTriggers = allTriggers && c->collider->isTrigger;
  }
  btRigidBody& body = *b.body;
  body.setCollisionShape(shape.get());
  retired.push_back(std::move(b.shape));
  b.shape = std::move(shape);
  // A body answers contacts as its colliders do; material values come from its first collider.
  int flags = body.getCollisionFlags();
  body.setCollisionFlags(allTriggers ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                     : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
  for (ColliderRec* c : b.children) c->trigger = c->collider->isTrigger;
  if (!b.children.empty()) {
    body.setFriction(b.children.front()->collider->friction);
    body.setRestitution(b.children.front()->collider->bounciness);
  }
  if (b.body->isInWorld()) {
    ApplyMass(b);
    world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
        body.getBroadphaseHandle(), &dispatcher);
    world.updateSingleAabb(&body);
    contactsDirty = true;
  }
  // Continuous collision: a die thrown hard must not pass through the board in one step.
  float smallest = 0.0f;
  for (ColliderRec* c : b.children) {
    float m = std::min({c->halfExtents.x, c->halfExtents.y, c->halfExtents.z});
    smallest = smallest == 0.0f ? m : std::min(smallest, m);
  }
  body.setCcdMotionThreshold(smallest * 0.5f);
  body.setCcdSweptSphereRadius(smallest * 0.8f);
}


// Reads the body's transform; a pose other than the one last seen is a teleport.
void PhysicsWorld::Impl::SyncBodyPose(BodyRec& b) {
  Transform* t = b.rb->transform();
  const uint64_t stamp = t->poseStamp();
  if (stamp == b.stamp) return;  // the transform chain did not change since it was read
  b.stamp = stamp;
  Vector3 p = t->position();
  Quaternion q = t->rotation();
  if (SamePose(p, b.position) && SamePose(q, b.rotation)) return;
  b.position = p;
  b.rotation = q;
  ++b.poseSerial;
  btRigidBody& body = *b.body;
  btTransform pose = Pose(p, q);
  body.setWorldTransform(pose);
  b.motion.setWorldTransform(pose);  // a kinematic body's velocity comes from its motion
  if (!b.rb->isKinematic()) {
    body.setInterpolationWorldTransform(pose);
    body.activate(true);
  }
  if (body.isInWorld()) world.updateSingleAabb(&body);
}

void PhysicsWorld::Impl::SyncBodySettings(BodyRec& b) {
  btRigidBody& body = *b.body;
  for (ColliderRec* c : b.children) {
    const Collider& col = *c->collider;
    if (col.isTrigger != c->trigger || col.friction != c->friction ||
        col.bounciness != c->bounciness) {
      c->friction = col.friction;
      c->bounciness = col.bounciness;
      b.shapeDirty = true;
    }
  }
  if (b.shapeDirty) RebuildBodyShape(b);
  if (b.mass != b.rb->mass) ApplyMass(b);
  if (b.useGravity != b.rb->useGravity) {
    b.useGravity = b.rb->useGravity;
    if (b.useGravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(world.getGravity());
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
    body.activate(true);
  }
}

void PhysicsWorld::Impl::Sync() {
  ResolveOwners();
  // No transform of the runtime changed since the last sync: no pose needs reading.
  const bool posesSame = runtime && runtime->poseCounter() == syncedPoses;
  // Bodies first: the colliders inside a body are measured from its pose.
  if (!posesSame) {
    for (auto& b : bodies) SyncBodyPose(*b);
  }
  for (auto& c : colliders) SyncCollider(*c, posesSame);
  for (auto& b : bodies) SyncBodySettings(*b);
  retired.clear();
  if (runtime) syncedPoses = runtime->poseCounter();
}

void PhysicsWorld::Impl::SetKinematic(BodyRec& b) {
  SyncBodyPose(b);
  RemoveBodyFromWorld(b);
  btRigidBody& body = *b.body;
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.clearForces();
  b.linearAcceleration = b.angularAcceleration = b.torque = Vector3(0.0f);
  body.setInterpolationWorldTransform(body.getWorldTransform());
  AddBodyToWorld(b);
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

// Whether a Bullet step now would leave everything as it is (so it is left out): every dynamic
// body sleeps at zero velocity; every kinematic body is settled and has not moved since the last
// step; no object joined or left and no box moved or was rebuilt since the last step (the step
// would begin or end contacts); and no kinematic body shares a manifold with a dynamic one (a
// step would wake it). Static objects sleep, so no step refreshes their manifolds; the sweep and
// prune broadphase does nothing for boxes that did not move.
bool PhysicsWorld::Impl::Quiet() {
  if (contactsDirty) return false;
  bool anyKinematic = false, anyDynamic = false;
  for (auto& b : bodies) {
    const btRigidBody& body = *b->body;
    if (!body.isInWorld()) continue;
    if (b->rb->isKinematic()) {
      anyKinematic = true;
      if (!b->settled) return false;
      btTransform now;
      b->motion.getWorldTransform(now);
      if (!(now == body.getInterpolationWorldTransform())) return false;
    } else {
      anyDynamic = true;
      if (body.isActive() || !body.getLinearVelocity().isZero() ||
          !body.getAngularVelocity().isZero())
        return false;
    }
  }
  if (anyKinematic && anyDynamic) {
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      bool k0 = m->getBody0()->isKinematicObject(), k1 = m->getBody1()->isKinematicObject();
      bool d0 = !m->getBody0()->isStaticOrKinematicObject();
      bool d1 = !m->getBody1()->isStaticOrKinematicObject();
      if ((k0 && d1) || (k1 && d0)) return false;
    }
  }
  return true;
}

// A world of static and kinematic bodies only, with no manifold and no contact: kinematic
// bodies touch neither static objects nor each other, so a Bullet step would only compute the
// kinematic bodies' velocities from their motion (saveKinematicState); every other part of it
// (broadphase, narrowphase, islands, solver, integration) finds nothing to do.
bool PhysicsWorld::Impl::KinematicOnly() const {
  for (const auto& b : bodies) {
    if (b->body->isInWorld() && !b->rb->isKinematic()) return false;
  }
  return touching.empty() && dispatcher.getNumManifolds() == 0;
}

bool PhysicsWorld::Awake() const {
  const Impl& w = *impl_;
  if (w.ownersDirty) return true;
  if (w.KinematicOnly()) return false;  // steps that only follow the kinematic bodies
  // Changes made since the last sync (the next step reads them first).
  for (const auto& b : w.bodies) {
    if (b->rb->transform()->poseStamp() != b->stamp) return true;
    if (b->linearAcceleration != Vector3(0.0f) || b->angularAcceleration != Vector3(0.0f) ||
        b->torque != Vector3(0.0f) || b->useGravity != b->rb->useGravity)
      return true;
    for (const ColliderRec* c : b->children) {
      const Collider& col = *c->collider;
      if (col.isTrigger != c->trigger || col.friction != c->friction ||
          col.bounciness != c->bounciness)
        return true;  // the body's shape is rebuilt at the next sync
    }
  }
  for (const auto& c : w.colliders) {
    const Collider& col = *c->collider;
    if (col.transform()->poseStamp() != c->stamp || col.size != c->size ||
        col.center != c->center || col.isTrigger != c->trigger)
      return true;
  }
  return !impl_->Quiet();
}
int64_t PhysicsWorld::quietStepCount() const { return impl_->quietSteps; }

// ---------------------------------------------------------------- 5. the step

void PhysicsWorld::FixedStep(Runtime&, float dt) {
  Impl& w = *impl_;
  w.Sync();
  if (w.KinematicOnly()) {
    // All that a Bullet step does here is to give each kinematic body the velocity of its
    // motion since the last step.
    ++steps_;
    for (auto& b : w.bodies) {
      b->linearAcceleration = b->angularAcceleration = b->torque = Vector3(0.0f);
      if (!b->body->isInWorld()) continue;
      // A body that stood still for a whole step already has the velocity of standing still.
      btTransform now;
      b->motion.getWorldTransform(now);
      const bool still = now == b->body->getInterpolationWorldTransform();
      if (still && b->settled) continue;
      b->settled = still;
      b->body->saveKinematicState(dt);
      b->velocityBeforeStep = FromBt(b->body->getLinearVelocity());
    }
    return;
  }
  for (auto& b : w.bodies) {
    btRigidBody& body = *b->body;
    Rigidbody& rb = *b->rb;
    if (rb.isKinematic()) {
      b->linearAcceleration = b->angularAcceleration = b->torque = Vector3(0.0f);
      continue;
    }
    bool pushed = b->linearAcceleration != Vector3(0.0f) ||
                  b->angularAcceleration != Vector3(0.0f) || b->torque != Vector3(0.0f);
    if (pushed) body.activate(true);
    if (!body.isActive()) {
      b->velocityBeforeStep = Vector3(0.0f);
      continue;
    }
    body.updateInertiaTensor();
    Vector3 v = FromBt(body.getLinearVelocity()) + b->linearAcceleration * dt;
    Vector3 angularAcc =
        b->angularAcceleration + FromBt(body.getInvInertiaTensorWorld() * ToBt(b->torque));
    Vector3 av = FromBt(body.getAngularVelocity()) + angularAcc * dt;
    // Drag: the velocity loses drag × dt of itself per step (never reversing).
    v *= std::max(0.0f, 1.0f - rb.drag * dt);
    av *= std::max(0.0f, 1.0f - rb.angularDrag * dt);
    if (rb.maxAngularVelocity >= 0.0f && glm::length(av) > rb.maxAngularVelocity)
      av *= rb.maxAngularVelocity / glm::length(av);
    body.setLinearVelocity(ToBt(v));
    body.setAngularVelocity(ToBt(av));
    b->linearAcceleration = b->angularAcceleration = b->torque = Vector3(0.0f);
    b->velocityBeforeStep = v;
  }

  ++steps_;
  if (w.Quiet()) {
    ++w.quietSteps;  // a step now would change nothing (see Impl::Quiet)
    return;
  }
  for (auto& b : w.bodies) {
    if (!b->rb->isKinematic()) continue;
    btTransform now;
    b->motion.getWorldTransform(now);
    b->settled = now == b->body->getInterpolationWorldTransform();
  }
  w.contactsDirty = false;
  w.world.stepSimulation(dt, 0, dt);

  for (auto& b : w.bodies) {
    if (b->rb->isKinematic()) {
      b->velocityBeforeStep = FromBt(b->body->getLinearVelocity());
      continue;
    }
    if (!b->body->isActive()) continue;
    const btTransform& pose = b->body->getWorldTransform();
    Transform* t = b->rb->transform();
    t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    b->position = t->position();  // what the transform holds, so the next sync sees no teleport
    b->rotation = t->rotation();
    b->stamp = t->poseStamp();
    ++b->poseSerial;
  }
  DeliverContacts();
}

// ---------------------------------------------------------------- 6. contacts

namespace {

constexpr float kTouchSlop = 0.01f;  // points this far apart still count as touching

struct ManifoldRef {
  TouchingPair pair;
  const btPersistentManifold* manifold;
  bool flipped;  // the manifold's body0 is pair.b
};

Vector3 VelocityOf(const btCollisionObject* o) {
  if (o->getUserIndex() != kBody) return Vector3(0.0f);
  return static_cast<BodyRec*>(o->getUserPointer())->velocityBeforeStep;
}

void SendBegin(GameObject* to, const Contact& contact) {
  if (!to || to->destroyed() || !to->activeInHierarchy()) return;
  for (Component* c : to->GetComponents<Component>()) {
    if (to->destroyed()) return;
    if (c->isActiveAndEnabled()) c->OnContactBegin(contact);
  }
}

void SendEnd(GameObject* to, GameObject* other) {
  if (!to || to->destroyed() || !to->activeInHierarchy()) return;
  for (Component* c : to->GetComponents<Component>()) {
    if (to->destroyed()) return;
    if (c->isActiveAndEnabled()) c->OnContactEnd(other);
  }
}

}  // namespace

void PhysicsWorld::DeliverContacts() {
  Impl& w = *impl_;
  std::vector<ManifoldRef> refs;
  int n = w.dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // Triggers take part in queries only; they report no contacts.
    if ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
        btCollisionObject::CF_NO_CONTACT_RESPONSE)
      continue;
    bool touching = false;
    for (int k = 0; k < m->getNumContacts() && !touching; ++k)
      touching = m->getContactPoint(k).getDistance() <= kTouchSlop;
    if (!touching) continue;
    GameObject* g0 = OwnerOf(o0);
    GameObject* g1 = OwnerOf(o1);
    if (!g0 || !g1 || g0 == g1) continue;
    bool flipped = g1->serial() < g0->serial();
    refs.push_back({flipped ? TouchingPair{g1, g0} : TouchingPair{g0, g1}, m, flipped});
  }
  std::sort(refs.begin(), refs.end(),
            [](const ManifoldRef& a, const ManifoldRef& b) { return a.pair < b.pair; });

  std::vector<TouchingPair> now;
  struct Begin {
    TouchingPair pair;
    Contact seenByA, seenByB;
  };
  std::vector<Begin> begins;
  for (size_t i = 0; i < refs.size();) {
    size_t j = i;
    while (j < refs.size() && refs[j].pair == refs[i].pair) ++j;
    const TouchingPair pair = refs[i].pair;
    now.push_back(pair);
    if (!std::binary_search(w.touching.begin(), w.touching.end(), pair)) {
      Begin b{pair, {}, {}};
      b.seenByA.other = pair.b;
      b.seenByB.other = pair.a;
      for (size_t k = i; k < j; ++k) {
        const btPersistentManifold* m = refs[k].manifold;
        // Bullet's normal points from body1 towards body0.
        const btCollisionObject* objA = refs[k].flipped ? m->getBody1() : m->getBody0();
        const btCollisionObject* objB = refs[k].flipped ? m->getBody0() : m->getBody1();
        if (k == i) {
          b.seenByA.relativeVelocity = VelocityOf(objA) - VelocityOf(objB);
          b.seenByB.relativeVelocity = -b.seenByA.relativeVelocity;
        }
        for (int p = 0; p < m->getNumContacts(); ++p) {
          const btManifoldPoint& cp = m->getContactPoint(p);
          if (cp.getDistance() > kTouchSlop) continue;
          Vector3 point = FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
          Vector3 towardsA = FromBt(cp.m_normalWorldOnB) * (refs[k].flipped ? -1.0f : 1.0f);
          b.seenByA.points.push_back({point, towardsA, cp.getDistance()});
          b.seenByB.points.push_back({point, -towardsA, cp.getDistance()});
        }
      }
      begins.push_back(std::move(b));
    }
    i = j;
  }
  std::vector<TouchingPair> ended;
  std::set_difference(w.touching.begin(), w.touching.end(), now.begin(), now.end(),
                      std::back_inserter(ended));
  w.touching = std::move(now);

  // Callbacks may destroy objects (deferred) or change colliders; the pair lists are final here.
  for (const TouchingPair& e : ended) {
    SendEnd(e.a, e.b);
    SendEnd(e.b, e.a);
  }
  for (const Begin& b : begins) {
    SendBegin(b.pair.a, b.seenByA);
    SendBegin(b.pair.b, b.seenByB);
  }
}

void PhysicsWorld::ObjectDestroyed(GameObject& object) {
  std::vector<GameObject*> survivors;
  std::erase_if(impl_->touching, [&](const TouchingPair& p) {
    if (p.a != &object && p.b != &object) return false;
    survivors.push_back(p.a == &object ? p.b : p.a);
    return true;
  });
  for (GameObject* s : survivors) SendEnd(s, &object);
}

// ---------------------------------------------------------------- 7. queries

namespace {

constexpr float kMaxQueryDistance = 1.0e6f;

RaycastHit MakeHit(const ColliderRec& rec, const Vector3& point, const Vector3& normal,
                   float distance) {
  RaycastHit h;
  h.point = point;
  h.normal = math::Normalize(normal);
  h.distance = distance;
  h.collider = rec.collider;
  h.gameObject = rec.collider->gameObject();
  h.rigidbody = rec.body ? rec.body->rb : nullptr;
  return h;
}

struct RayCallback : btCollisionWorld::RayResultCallback {
  LayerMask mask;
  QueryTriggers triggers;
  ColliderRec* hit = nullptr;
  btVector3 normal{0, 0, 0};
  RayCallback(LayerMask m, QueryTriggers t) : mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return MayAccept(proxy, mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* rec = ColliderOf(r.m_collisionObject, child);
    if (!Accepts(rec, mask, triggers)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = rec;
    normal = normalInWorld ? r.m_hitNormalLocal
                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

// An oriented box in world space.
struct Obb {
  Vector3 center;
  glm::mat3 axes;  // columns: the box's own x, y, z
  Vector3 half;
};

Obb ObbOf(const ColliderRec& rec) {
  if (!rec.body) return {rec.boxPosition, glm::mat3_cast(rec.boxRotation), rec.halfExtents};
  const BodyRec& b = *rec.body;
  return {b.position + b.rotation * rec.boxPosition,
          glm::mat3_cast(glm::normalize(b.rotation * rec.boxRotation)), rec.halfExtents};
}

// Separating-axis test of two oriented boxes; touching counts as overlapping.
bool Overlaps(const Obb& a, const Obb& b) {
  constexpr float kEps = 1e-5f;
  glm::mat3 r, absR;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axes[i], b.axes[j]);
      absR[i][j] = std::abs(r[i][j]) + kEps;
    }
  Vector3 d = b.center - a.center;
  Vector3 t(glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2]));
  const float slop = kTouchSlop;
  for (int i = 0; i < 3; ++i) {
    float rb = b.half[0] * absR[i][0] + b.half[1] * absR[i][1] + b.half[2] * absR[i][2];
    if (std::abs(t[i]) > a.half[i] + rb + slop) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = a.half[0] * absR[0][j] + a.half[1] * absR[1][j] + a.half[2] * absR[2][j];
    float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(tj) > ra + b.half[j] + slop) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = a.half[i1] * absR[i2][j] + a.half[i2] * absR[i1][j];
      float rb = b.half[j1] * absR[i][j2] + b.half[j2] * absR[i][j1];
      float tl = std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      if (tl > ra + rb + slop) return false;
    }
  }
  return true;
}

// The point of box `b` nearest to `p`.
Vector3 ClosestPoint(const Obb& b, const Vector3& p) {
  Vector3 d = p - b.center, out = b.center;
  for (int i = 0; i < 3; ++i)
    out += b.axes[i] * std::clamp(glm::dot(d, b.axes[i]), -b.half[i], b.half[i]);
  return out;
}

// Every accepted collider whose box touches `query`, in broadphase order.
struct OverlapCollector : btBroadphaseAabbCallback {
  Obb query;
  LayerMask mask;
  QueryTriggers triggers;
  bool firstOnly;
  std::vector<ColliderRec*> found;
  OverlapCollector(const Obb& q, LayerMask m, QueryTriggers t, bool first)
      : query(q), mask(m), triggers(t), firstOnly(first) {}
  void Test(ColliderRec* rec) {
    if (Accepts(rec, mask, triggers) && Overlaps(query, ObbOf(*rec))) found.push_back(rec);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (firstOnly && !found.empty()) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!o) return true;
    if (o->getUserIndex() == kStaticCollider) {
      Test(static_cast<ColliderRec*>(o->getUserPointer()));
    } else if (o->getUserIndex() == kBody) {
      for (ColliderRec* c : static_cast<BodyRec*>(o->getUserPointer())->children) Test(c);
    }
    return !(firstOnly && !found.empty());
  }
};

// Distance along `dir` (unit) at which box `a`, moving without turning, first touches box `b`;
// none when it never does within `maxDistance`. Exact for boxes: the 15 separating axes bound
// the region where they overlap, so the sweep enters it at the latest entry over all axes.
std::optional<float> Sweep(const Obb& a, const Vector3& dir, float maxDistance, const Obb& b,
                           Vector3& normal) {
  Vector3 axes[15];
  int n = 0;
  for (int i = 0; i < 3; ++i) axes[n++] = a.axes[i];
  for (int j = 0; j < 3; ++j) axes[n++] = b.axes[j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) axes[n++] = glm::cross(a.axes[i], b.axes[j]);
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  Vector3 d = b.center - a.center;
  for (int k = 0; k < n; ++k) {
    float len2 = glm::dot(axes[k], axes[k]);
    if (len2 < 1e-8f) continue;  // parallel edges: covered by the face axes
    Vector3 l = axes[k] / std::sqrt(len2);
    float reach = kTouchSlop;
    for (int i = 0; i < 3; ++i)
      reach += a.half[i] * std::abs(glm::dot(a.axes[i], l)) +
               b.half[i] * std::abs(glm::dot(b.axes[i], l));
    float gap = glm::dot(d, l);
    float speed = glm::dot(dir, l);
    if (std::abs(speed) < 1e-9f) {
      if (std::abs(gap) > reach) return std::nullopt;
      continue;
    }
    float t0 = (gap - reach) / speed, t1 = (gap + reach) / speed;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      normal = speed > 0 ? -l : l;  // b's face towards the moving box
    }
    exit = std::min(exit, t1);
    if (enter > exit) return std::nullopt;
  }
  if (exit < 0.0f || enter > maxDistance) return std::nullopt;
  return std::max(enter, 0.0f);
}

// The nearest accepted collider that a box sweep meets.
struct SweepCollector : btBroadphaseAabbCallback {
  Obb box;
  Vector3 dir;
  float maxDistance;
  LayerMask mask;
  QueryTriggers triggers;
  ColliderRec* hit = nullptr;
  float distance = 0.0f;
  Vector3 normal{0.0f};
  SweepCollector(const Obb& b, const Vector3& d, float maxDist, LayerMask m, QueryTriggers t)
      : box(b), dir(d), maxDistance(maxDist), mask(m), triggers(t) {}
  void Test(ColliderRec* rec) {
    if (!Accepts(rec, mask, triggers)) return;
    Vector3 nrm;
    auto t = Sweep(box, dir, hit ? distance : maxDistance, ObbOf(*rec), nrm);
    if (t && (!hit || *t < distance)) {
      hit = rec;
      distance = *t;
      normal = nrm;
    }
  }
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!o) return true;
    if (o->getUserIndex() == kStaticCollider) {
      Test(static_cast<ColliderRec*>(o->getUserPointer()));
    } else if (o->getUserIndex() == kBody) {
      for (ColliderRec* c : static_cast<BodyRec*>(o->getUserPointer())->children) Test(c);
    }
    return true;
  }
};

Vector3 AabbExtent(const Obb& q) {
  return glm::abs(q.axes[0]) * q.half.x + glm::abs(q.axes[1]) * q.half.y +
         glm::abs(q.axes[2]) * q.half.z + Vector3(kTouchSlop);
}

std::vector<ColliderRec*> CollectOverlaps(btCollisionWorld& world, const Obb& q, LayerMask mask,
                                          QueryTriggers triggers, bool firstOnly) {
  OverlapCollector cb(q, mask, triggers, firstOnly);
  Vector3 extent = AabbExtent(q);
  world.getBroadphase()->aabbTest(ToBt(q.center - extent), ToBt(q.center + extent), cb);
  return std::move(cb.found);
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                                float maxDistance, LayerMask mask,
                                                QueryTriggers triggers) {
  Vector3 dir = math::Normalize(direction);
  if (dir == Vector3(0.0f) || !(maxDistance > 0.0f)) return std::nullopt;
  impl_->Sync();
  float distance = std::min(maxDistance, kMaxQueryDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
  RayCallback cb(mask, triggers);
  impl_->world.rayTest(from, to, cb);
  if (!cb.hit) return std::nullopt;
  float f = cb.m_closestHitFraction;
  return MakeHit(*cb.hit, origin + dir * (distance * f), FromBt(cb.normal), distance * f);
}

std::optional<RaycastHit> PhysicsWorld::BoxCast(const Vector3& center, const Vector3& halfExtents,
                                                const Vector3& direction,
                                                const Quaternion& orientation, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) {
  Vector3 dir = math::Normalize(direction);
  if (dir == Vector3(0.0f) || !(maxDistance >= 0.0f)) return std::nullopt;
  impl_->Sync();
  Quaternion q = glm::normalize(orientation);
  // A box that already touches something hits it at distance 0.
  Obb start{center, glm::mat3_cast(q), glm::max(glm::abs(halfExtents), Vector3(kMinHalfExtent))};
  auto touching = CollectOverlaps(impl_->world, start, mask, triggers, true);
  if (!touching.empty())
    return MakeHit(*touching.front(), ClosestPoint(ObbOf(*touching.front()), center), -dir, 0.0f);
  if (maxDistance == 0.0f) return std::nullopt;

  float distance = std::min(maxDistance, kMaxQueryDistance);
  SweepCollector cb(start, dir, distance, mask, triggers);
  Vector3 extent = AabbExtent(start), end = center + dir * distance;
  impl_->world.getBroadphase()->aabbTest(ToBt(glm::min(center, end) - extent),
                                         ToBt(glm::max(center, end) + extent), cb);
  if (!cb.hit) return std::nullopt;
  Vector3 reached = center + dir * cb.distance;
  return MakeHit(*cb.hit, ClosestPoint(ObbOf(*cb.hit), reached), cb.normal, cb.distance);
}

std::vector<Collider*> PhysicsWorld::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                                const Quaternion& orientation, LayerMask mask,
                                                QueryTriggers triggers) {
  impl_->Sync();
  Obb box{center, glm::mat3_cast(glm::normalize(orientation)),
          glm::max(glm::abs(halfExtents), Vector3(kMinHalfExtent))};
  auto found = CollectOverlaps(impl_->world, box, mask, triggers, false);
  std::vector<Collider*> out;
  out.reserve(found.size());
  for (ColliderRec* rec : found) out.push_back(rec->collider);
  return out;
}

// ---------------------------------------------------------------- 8. Collider and Rigidbody

void Collider::OnEnable() {
  if (handle_) return;
  PhysicsWorld& world = PhysicsWorld::Of(runtime());
  auto rec = std::make_unique<ColliderRec>();
  rec->collider = this;
  handle_ = rec.get();
  world.impl_->colliders.push_back(std::move(rec));
  world.impl_->ownersDirty = true;
}

void Collider::OnDisable() {
  if (!handle_) return;
  auto* rec = static_cast<ColliderRec*>(handle_);
  handle_ = nullptr;
  PhysicsWorld* world = runtime().GetSystem<PhysicsWorld>();
  if (!world) return;
  PhysicsWorld::Impl& w = *world->impl_;
  w.Detach(*rec);
  std::erase_if(w.colliders, [rec](const auto& p) { return p.get() == rec; });
  w.ownersDirty = true;
}

void Collider::OnDestroy() { OnDisable(); }

void Collider::Refresh() {
  if (!handle_) return;
  if (PhysicsWorld* world = runtime().GetSystem<PhysicsWorld>()) {
    world->impl_->ownersDirty = true;  // the object may have moved under another body
    world->impl_->Sync();
  }
}

Rigidbody* Collider::attachedRigidbody() const {
  if (auto* rec = static_cast<ColliderRec*>(handle_); rec && rec->body) return rec->body->rb;
  return NearestEnabledBody(this);
}

Vector3 Collider::worldCenter() const { return transform()->TransformPoint(center); }
Vector3 Collider::worldHalfExtents() const {
  return glm::abs(size * transform()->lossyScale()) * 0.5f;
}
Quaternion Collider::worldRotation() const { return transform()->rotation(); }

void Rigidbody::OnCreate() { PhysicsWorld::Of(runtime()); }

void Rigidbody::OnEnable() {
  if (handle_) return;
  PhysicsWorld& world = PhysicsWorld::Of(runtime());
  PhysicsWorld::Impl& w = *world.impl_;
  auto rec = std::make_unique<BodyRec>();
  rec->rb = this;
  rec->shape = std::make_unique<btCompoundShape>();
  rec->position = transform()->position();
  rec->rotation = transform()->rotation();
  rec->stamp = transform()->poseStamp();
  btTransform pose = Pose(rec->position, rec->rotation);
  rec->motion.setWorldTransform(pose);
  btRigidBody::btRigidBodyConstructionInfo info(0, &rec->motion, rec->shape.get());
  rec->body = std::make_unique<btRigidBody>(info);
  rec->body->setUserIndex(kBody);
  rec->body->setUserPointer(rec.get());
  w.AddBodyToWorld(*rec);
  if (!kinematic_) {
    rec->body->setLinearVelocity(ToBt(pendingVelocity_));
    rec->body->setAngularVelocity(ToBt(pendingAngular_));
  }
  handle_ = rec.get();
  w.bodies.push_back(std::move(rec));
  w.ownersDirty = true;
}

void Rigidbody::OnDisable() {
  if (!handle_) return;
  auto* rec = static_cast<BodyRec*>(handle_);
  pendingVelocity_ = velocity();
  pendingAngular_ = angularVelocity();
  handle_ = nullptr;
  PhysicsWorld* world = runtime().GetSystem<PhysicsWorld>();
  if (!world) return;
  PhysicsWorld::Impl& w = *world->impl_;
  for (ColliderRec* c : rec->children) c->body = nullptr;  // they become static at the next sync
  w.RemoveBodyFromWorld(*rec);
  std::erase_if(w.bodies, [rec](const auto& p) { return p.get() == rec; });
  w.ownersDirty = true;
}

void Rigidbody::OnDestroy() { OnDisable(); }

void Rigidbody::SetKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  pendingVelocity_ = pendingAngular_ = Vector3(0.0f);
  auto* rec = static_cast<BodyRec*>(handle_);
  PhysicsWorld* world = rec ? runtime().GetSystem<PhysicsWorld>() : nullptr;
  if (world) world->impl_->SetKinematic(*rec);
}

Vector3 Rigidbody::velocity() const {
  auto* rec = static_cast<BodyRec*>(handle_);
  return rec ? FromBt(rec->body->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
  auto* rec = static_cast<BodyRec*>(handle_);
  if (!rec) {
    pendingVelocity_ = v;
  } else if (!kinematic_) {
    rec->body->setLinearVelocity(ToBt(v));
    if (v != Vector3(0.0f)) rec->body->activate(true);
  }
}

Vector3 Rigidbody::angularVelocity() const {
  auto* rec = static_cast<BodyRec*>(handle_);
  return rec ? FromBt(rec->body->getAngularVelocity()) : pendingAngular_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  auto* rec = static_cast<BodyRec*>(handle_);
  if (!rec) {
    pendingAngular_ = w;
  } else if (!kinematic_) {
    rec->body->setAngularVelocity(ToBt(w));
    if (w != Vector3(0.0f)) rec->body->activate(true);
  }
}

void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
  auto* rec = static_cast<BodyRec*>(handle_);
  if (!rec || kinematic_) return;
  btRigidBody& body = *rec->body;
  if (rec->mass != mass) ApplyMass(*rec);  // the mass set this frame counts already
  float invMass = static_cast<float>(body.getInvMass());
  switch (mode) {
    case ForceMode::Force: rec->linearAcceleration += f * invMass; break;
    case ForceMode::Acceleration: rec->linearAcceleration += f; break;
    case ForceMode::Impulse: body.setLinearVelocity(body.getLinearVelocity() + ToBt(f * invMass)); break;
    case ForceMode::VelocityChange: body.setLinearVelocity(body.getLinearVelocity() + ToBt(f)); break;
  }
  body.activate(true);
}

void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
  auto* rec = static_cast<BodyRec*>(handle_);
  if (!rec || kinematic_) return;
  btRigidBody& body = *rec->body;
  if (rec->mass != mass) ApplyMass(*rec);
  switch (mode) {
    case ForceMode::Force: rec->torque += t; break;
    case ForceMode::Acceleration: rec->angularAcceleration += t; break;
    case ForceMode::Impulse:
      body.updateInertiaTensor();
      body.setAngularVelocity(body.getAngularVelocity() + body.getInvInertiaTensorWorld() * ToBt(t));
      break;
    case ForceMode::VelocityChange:
      body.setAngularVelocity(body.getAngularVelocity() + ToBt(t));
      break;
  }
  body.activate(true);
}

void Rigidbody::SetPose(const Vector3& position, const Quaternion& rotation) {
  transform()->SetPositionAndRotation(position, rotation);
  auto* rec = static_cast<BodyRec*>(handle_);
  PhysicsWorld* world = rec ? runtime().GetSystem<PhysicsWorld>() : nullptr;
  if (world) world->impl_->SyncBodyPose(*rec);
}

bool Rigidbody::IsSleeping() const {
  auto* rec = static_cast<BodyRec*>(handle_);
  return rec && !kinematic_ && rec->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  auto* rec = static_cast<BodyRec*>(handle_);
  if (rec && !kinematic_) rec->body->activate(true);
}

}  // namespace ludo
