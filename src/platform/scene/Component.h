#pragma once
// Components: behaviour attached to a game object.
//
// Lifecycle, in the order the runtime calls it:
//   OnCreate    once, when the component is added (after a template or scene
//               builder has finished, so fields it set are visible)
//   OnEnable    each time it becomes enabled on an active object
//   Start       once, at the beginning of the first frame after it was added or
//               first enabled (a component added mid-frame starts next frame)
//   FixedUpdate every physics step (0.02 s of game time), before the physics world steps
//   OnContactBegin / OnContactEnd  after each physics step that began or ended a contact
//   Update      every frame, after the physics steps
//   (routines resume after Update)
//   LateUpdate  every frame, after Update and the routines
//   OnDisable   each time it stops being enabled on an active object
//   OnDestroy   once, at the end of the frame in which it or its object was destroyed
// Callbacks after Start only run while the component is enabled on an active object.
// Deactivating an object stops the routines of its components.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Object.h"

namespace ludo {

class GameObject;
class Transform;
class Runtime;

// One contact between two colliders, as seen from the receiving object.
struct ContactPoint {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};  // points away from the other object, towards this one
  float separation = 0.0f;
};
struct Contact {
  GameObject* other = nullptr;
  std::vector<ContactPoint> points;
  Vector3 relativeVelocity{0.0f};  // this body's velocity minus the other's
};

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  Runtime& runtime() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  // --- routines owned by this component
  RoutineId StartRoutine(Routine routine, std::string_view name = {});
  void StopRoutine(RoutineId id);
  void StopRoutine(std::string_view name);  // every routine started with this name
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineId id) const;
  bool IsRoutineRunning(std::string_view name) const;

  // --- lifecycle hooks
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnContactBegin(const Contact&) {}
  virtual void OnContactEnd(GameObject* /*other*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Runtime;
  friend class RoutineScheduler;
  GameObject* gameObject_ = nullptr;
  int liveRoutines_ = 0;      // routines owned and not yet ended
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool destroyed_ = false;    // Destroy was requested
  bool callbacksOn_ = false;  // OnEnable delivered without a matching OnDisable
  int slot_ = -1;             // index in the runtime's update list
};

}  // namespace ludo
