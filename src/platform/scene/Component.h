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
//
// The fast clock (headless runs, docs/runtime.md) passes over frames in which nothing would
// happen; each component tells it through frameNeed() whether its FixedUpdate, Update and
// LateUpdate have work in a frame that came now.
#include <cstdint>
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

// What a component's per-frame callbacks (FixedUpdate, Update, LateUpdate) would do in a
// frame that came now, if nothing else in the scene changed.
enum class FrameNeed {
  None,     // nothing: they would leave every value as it is
  Ambient,  // a presentation of its own that goes on by itself (a turning marker, a fading
            // label, the die's waiting spin): the callbacks change only the component's own
            // fields, its object's (or children's) transforms and a kinematic body of its own
            // that touches nothing (the spinning die), and read
            // only those, other ambient state and the clock. The fast clock still runs them in
            // every frame it passes over, in the usual order, so the results stay exact. An
            // ambient component stays ambient (or none) by itself: work that becomes due
            // later belongs in a routine's wait.
  Every,    // work in this frame: the fast clock passes over nothing
};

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

  // --- the fast clock
  // The default: None for a component that does not override FixedUpdate, Update or
  // LateUpdate (learnt from the first call of each), Every for one that does. A component
  // with per-frame callbacks that often have nothing to do says when they have (the seat's
  // touch handling has work only while a touch or a camera glide goes on).
  virtual FrameNeed frameNeed() const;

  // --- lifecycle hooks
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions note that they were reached (the component does not override them);
  // an override does not call them.
  virtual void FixedUpdate();
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnContactBegin(const Contact&) {}
  virtual void OnContactEnd(GameObject* /*other*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Runtime;
  friend class RoutineScheduler;
  static constexpr uint8_t kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4;
  void NotOverridden(uint8_t hook);
  GameObject* gameObject_ = nullptr;
  int liveRoutines_ = 0;      // routines owned and not yet ended
  // Per-frame hooks that may be overridden (a bit is cleared when the base version runs).
  uint8_t hooks_ = kFixedUpdateHook | kUpdateHook | kLateUpdateHook;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool destroyed_ = false;    // Destroy was requested
  bool callbacksOn_ = false;  // OnEnable delivered without a matching OnDisable
  int slot_ = -1;             // index in the runtime's update list
};

}  // namespace ludo
