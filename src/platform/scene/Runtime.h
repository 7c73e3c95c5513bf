#pragma once
// The runtime: every live object, the frame loop, scenes, routines and the
// systems (physics, input, rendering, audio, assets) plugged into it.
//
// One frame (Tick):
//   1. the clock advances (scaled delta capped at 1/3 s of game time)
//   2. systems: FrameBegin (input, asset delivery)
//   3. Start for components added or first enabled before this frame
//   4. fixed steps due: FixedUpdate on every component, then systems: FixedStep
//      (the physics world steps and delivers contacts)
//   5. Update, 6. routines resume, 7. systems: AfterUpdate (tweens),
//   8. LateUpdate, 9. systems: Render,
//   10. end of frame: deferred destroys, then a requested scene load
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/routines/Routine.h"
#include "platform/routines/Time.h"
#include "platform/scene/GameObject.h"

namespace ludo {

class Runtime;

// A facility plugged into the frame loop. Owned by the runtime.
class RuntimeSystem {
 public:
  virtual ~RuntimeSystem() = default;
  virtual void FrameBegin(Runtime&) {}
  virtual void FixedStep(Runtime&, float /*dt*/) {}
  virtual void AfterUpdate(Runtime&) {}
  virtual void Render(Runtime&) {}
  virtual void ObjectDestroyed(GameObject&) {}
  virtual void SceneUnloaded(Runtime&) {}
  // The fast clock (docs/runtime.md): whether a frame now would find work for this system
  // (input queued, a tween running, a body awake). A system that does not answer is taken
  // to have work in every frame, which keeps the fast clock from passing over any frame.
  virtual bool WantsFrame(Runtime&) const { return true; }
  // Whether FixedStep also runs in the frames the fast clock passes over, after the ambient
  // components' FixedUpdate (a system that ambient work may give something to do).
  virtual bool StepsInPassedFrames() const { return false; }
};

// A template: a named builder that fills a fresh object with components and children.
struct Template {
  std::string name;
  std::function<void(GameObject&)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

using SceneBuilder = std::function<void(Runtime&)>;

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime game code talks to (the most recently constructed live one).
  static Runtime* Current();

  Clock& clock() { return clock_; }
  RoutineScheduler& routines() { return routines_; }

  // --- frame loop
  void Tick(double realDelta);
  int64_t frameCount() const { return clock_.frameCount(); }

  // --- the fast clock (docs/runtime.md; HeadlessLoop drives it)
  // Whether a frame that came now would be idle: no component waits for its Start, no destroy
  // or scene load is queued, no system wants the frame, every component that gets per-frame
  // callbacks answers FrameNeed::None or Ambient, and no routine waits for the next frame or a
  // condition. When idle, gives the earliest ends of the routines' game-time and real-time
  // waits (+infinity for none): the frame in which one is reached must run in full.
  bool NextFrameIdle(double& gameDeadline, double& realDeadline) const;
  // Passes over one idle frame: the clock advances exactly as in Tick; in each fixed step the
  // ambient components run FixedUpdate and the systems that step in passed frames FixedStep;
  // then the ambient components run Update, the routines waiting for an AmbientFrame resume,
  // and the ambient components run LateUpdate, all in the usual order. Nothing else runs. Only valid right after NextFrameIdle said idle (or after another
  // passed-over frame whose clock reached no deadline).
  void PassIdleFrame(double realDelta);
  bool HasQueuedDestroys() const { return !destroyQueue_.empty() || !destroyComponentQueue_.empty(); }

  // --- systems
  template <typename T, typename... Args>
  T* AddSystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = s.get();
    systems_.push_back(std::move(s));
    return raw;
  }
  template <typename T>
  T* GetSystem() const {
    for (auto& s : systems_) {
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    }
    return nullptr;
  }

  // --- objects
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  GameObject* Instantiate(const Template& t, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
  GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
  // Destroyed at the end of the frame (children too).
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  void DontDestroyOnLoad(GameObject* object);
  // Every object of that name, active or not; the first one created wins.
  GameObject* Find(std::string_view name) const;
  // The first object whose path from the root matches "Root/Child/Grandchild".
  GameObject* FindPath(std::string_view path) const;
  std::vector<GameObject*> FindWithTag(std::string_view tag) const;
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& o : objects_) {
      if (o->destroyed_ || (!includeInactive && !o->activeInHierarchy_)) continue;
      if (auto* c = o->GetComponent<T>()) return c;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& o : objects_) {
      if (o->destroyed_ || (!includeInactive && !o->activeInHierarchy_)) continue;
      for (auto* c : o->GetComponents<T>()) out.push_back(c);
    }
    return out;
  }
  size_t objectCount() const { return objects_.size(); }
  // Grows whenever a component is added to the runtime or leaves it (so a cache of
  // FindObjectsOfType results knows when to look again).
  uint64_t componentSerial() const { return componentSerial_; }
  // Grows with every change of any transform of the runtime (Transform::poseStamp).
  uint64_t poseCounter() const { return poseCounter_; }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // --- scenes
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Replaces the current scene at the end of this frame. Unknown names are
  // logged and change nothing.
  void LoadScene(std::string_view name);
  // Replaces the current scene now (start-up and tests; not from inside callbacks).
  void LoadSceneImmediate(std::string_view name);
  const std::string& activeSceneName() const { return activeScene_; }
  // Called after a scene has been built (its objects are created and enabled).
  std::function<void(const std::string&)> onSceneLoaded;

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  void Register(Component* c);
  void Unregister(Component* c);
  void QueueCreate(Component* c);
  void Deliver(Component* c);  // OnCreate then OnEnable
  void BeginBuild() { ++building_; }
  void EndBuild();
  void DestroyNow(GameObject* object);
  void ShutDown(Component* c);  // OnDisable, OnDestroy, routines stopped, unregistered
  void DestroyComponentNow(Component* c);
  void FlushDestroys();
  void ReclaimObjects();
  void DoLoadScene(const std::string& name);
  void CompactComponents();

  Clock clock_;
  RoutineScheduler routines_{clock_};
  std::vector<std::unique_ptr<RuntimeSystem>> systems_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // update order; null slots compacted at frame end
  std::vector<Component*> pendingStart_;
  std::vector<Component*> pendingCreate_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> destroyComponentQueue_;
  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::string activeScene_;
  std::string pendingScene_;
  int building_ = 0;
  size_t nullSlots_ = 0;
  uint64_t componentSerial_ = 0;
  uint64_t poseCounter_ = 0;  // the transforms' change counter (Transform::poseStamp)
  uint64_t objectSerial_ = 0;  // GameObject::serial of the last object created
  bool toReclaim_ = false;  // DestroyNow marked objects for ReclaimObjects  // the transforms' change counter (Transform::poseStamp)
  mutable std::vector<Component*> ambient_;  // found by the last NextFrameIdle, in update order
  // The components whose FixedUpdate, Update or LateUpdate may be overridden (and those with
  // any of them), in update order; rebuilt when components came or went or a hook was found
  // not to be overridden. The loops of a frame walk these instead of every component.
  enum HookList { kFixedList, kUpdateList, kLateList, kAnyList, kHookLists };
  void RefreshHookLists() const;
  mutable std::vector<Component*> hookLists_[kHookLists];
  mutable bool hookListsStale_ = true;
  Runtime* previous_ = nullptr;
};

}  // namespace ludo
