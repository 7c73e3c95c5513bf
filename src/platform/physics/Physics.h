#pragma once
// Rigid-body physics on Bullet, behind our own types. Game code includes only
// this header; Bullet stays inside src/platform/physics/*.cpp.
//
// The world is a runtime system: it steps once per fixed step (0.02 s of game
// time, so time scale 0 stops it and time scale 2 doubles the steps per real
// second), after every component's FixedUpdate, then delivers contact callbacks
// (Component::OnContactBegin / OnContactEnd) on the main thread.
//
// Colliders follow their object's layer (GameObject::layer()); queries take a
// LayerMask (Layers::Mask({"red", "Dice"})) and whether triggers count.
// Units: one board square is 10 units; gravity is documented in PhysicsWorld.
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Runtime.h"

namespace ludo {

class Collider;
class Rigidbody;

enum class ForceMode {
  Force,           // mass-scaled, over the step:     dv = F / m * dt
  Acceleration,    // mass-independent, over the step: dv = a * dt
  Impulse,         // mass-scaled, at once:           dv = J / m
  VelocityChange,  // mass-independent, at once:      dv = v
};

enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Rigidbody* rigidbody = nullptr;  // null for static colliders
};

// A box collider. Size and centre are in the object's local units (scaled by its
// transform). An object without a Rigidbody (on itself or a parent) is static:
// it is moved by its transform, which the world reads before each step and query.
// Disabling the component (or hiding the object) removes it from the world.
class Collider : public Component {
 public:
  Vector3 size{1.0f};
  Vector3 center{0.0f};
  bool isTrigger = false;
  float friction = 0.6f;
  float bounciness = 0.0f;

  // Apply changed size/centre/trigger now (otherwise applied at the next step).
  void Refresh();
  Rigidbody* attachedRigidbody() const;
  // World-space box of the collider: centre, half extents and orientation.
  Vector3 worldCenter() const;
  Vector3 worldHalfExtents() const;
  Quaternion worldRotation() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  void* handle_ = nullptr;  // owned by the world
};
using BoxCollider = Collider;

// A rigid body for the object's colliders: those on the object itself and on children that
// have no enabled Rigidbody of their own. Contacts name the body's object.
class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  float maxAngularVelocity = 7.0f;  // radians per second
  bool useGravity = true;

  bool isKinematic() const { return kinematic_; }
  // Switching keeps the pose; a body made dynamic starts at rest.
  void SetKinematic(bool kinematic);

  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  Vector3 angularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(const Vector3& w);
  void AddForce(const Vector3& f, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& t, ForceMode mode = ForceMode::Force);
  // Moves the body now (dynamic or kinematic) and clears nothing else.
  void SetPose(const Vector3& position, const Quaternion& rotation);
  bool IsSleeping() const;
  void WakeUp();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  void* handle_ = nullptr;
  bool kinematic_ = false;
  Vector3 pendingVelocity_{0.0f}, pendingAngular_{0.0f};
};

class PhysicsWorld : public RuntimeSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The world of the running runtime (added on first use).
  static PhysicsWorld& Of(Runtime& runtime);

  // (0, -98.1, 0) by default: Earth's pull for a world where one square (10 units) stands for
  // about a metre, so a die dropped from the throw height (about 90 units) lands in under
  // 1.4 s, and the die's own extra 98 units/s² pull doubles it during a throw.
  Vector3 gravity() const;
  void SetGravity(const Vector3& g);

  // Copies every changed transform into the physics scene (done automatically
  // before each step and each query).
  void SyncTransforms();

  std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                    float maxDistance, LayerMask mask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::Ignore);
  // Sweeps a box of `halfExtents`, turned by `orientation`, from `center` along
  // `direction` up to `maxDistance`; the first collider hit. A box already
  // touching a collider at the start hits it at distance 0.
  std::optional<RaycastHit> BoxCast(const Vector3& center, const Vector3& halfExtents,
                                    const Vector3& direction, const Quaternion& orientation,
                                    float maxDistance, LayerMask mask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::Ignore);
  // Every collider touching or inside the box.
  std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                    const Quaternion& orientation, LayerMask mask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::Ignore);

  // Fixed steps handled, and how many of them were left out because a step would have
  // changed nothing (every body at rest: see docs/physics.md).
  int64_t stepCount() const { return steps_; }
  int64_t quietStepCount() const;
  // Whether the next step would change anything (a body awake or moved, a contact to deliver).
  bool Awake() const;
  bool WantsFrame(Runtime&) const override { return Awake(); }
  // The world steps in the frames the fast clock passes over too, after the ambient work that
  // may turn a kinematic body (the die's waiting spin): its velocity stays exact.
  bool StepsInPassedFrames() const override { return true; }

  void FixedStep(Runtime& runtime, float dt) override;
  void ObjectDestroyed(GameObject& object) override;

  struct Impl;

 private:
  friend class Collider;
  friend class Rigidbody;
  void DeliverContacts();
  Impl* impl_;
  int64_t steps_ = 0;
};

// Shorthands on the running runtime's world.
namespace Physics {
inline PhysicsWorld& World() { return PhysicsWorld::Of(*Runtime::Current()); }
inline std::optional<RaycastHit> Raycast(const Vector3& o, const Vector3& d, float maxDistance,
                                         LayerMask mask = kAllLayers,
                                         QueryTriggers t = QueryTriggers::Ignore) {
  return World().Raycast(o, d, maxDistance, mask, t);
}
inline std::vector<Collider*> OverlapBox(const Vector3& c, const Vector3& half,
                                         const Quaternion& q, LayerMask mask = kAllLayers,
                                         QueryTriggers t = QueryTriggers::Ignore) {
  return World().OverlapBox(c, half, q, mask, t);
}
inline std::optional<RaycastHit> BoxCast(const Vector3& c, const Vector3& half,
                                         const Vector3& dir, const Quaternion& q, float maxDistance,
                                         LayerMask mask = kAllLayers,
                                         QueryTriggers t = QueryTriggers::Ignore) {
  return World().BoxCast(c, half, dir, q, maxDistance, mask, t);
}
inline void SyncTransforms() { World().SyncTransforms(); }
}  // namespace Physics

}  // namespace ludo
