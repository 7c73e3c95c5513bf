/*
 * Runs the life of game objects and components: registration, callbacks, the frame loop,
 * destruction and scene replacement. A new component waits in pendingCreate_ while a build is
 * open, gets OnCreate and OnEnable from Deliver, then Start from Tick's pass over pendingStart_,
 * and only then passes Ready for the per-frame hooks. Destroy just flags and queues; FlushDestroys
 * later runs the callbacks and frees the memory. The frame loops walk cached hook lists, which
 * Register and Unregister mark stale. PassIdleFrame is a reduced Tick that relies on the ambient_
 * list left by NextFrameIdle.
 */
#include "platform/scene/Runtime.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace ludo {
namespace {
Runtime* gCurrent = nullptr;

// Asked right before each hook call, since an earlier callback in the same loop may have disabled
// or destroyed this component.
bool Ready(const Component* c) {
  return c && c->started() && c->enabled() && c->gameObject()->activeInHierarchy() &&
         !c->gameObject()->destroyed();
}

}  // namespace

Runtime* Runtime::Current() { return gCurrent; }

Runtime::Runtime() : previous_(gCurrent) { gCurrent = this; }

Runtime::~Runtime() {
  // Roots are collected first because OnDestroy may create objects, which would grow objects_
  // while it is being walked.
  std::vector<GameObject*> roots;
  for (auto& o : objects_) {
    if (!o->transform()->parent()) roots.push_back(o.get());
  }
  for (auto* r : roots) DestroyNow(r);
  FlushDestroys();
  objects_.clear();
  systems_.clear();
  if (gCurrent == this) gCurrent = previous_;
}

// ---------------------------------------------------------------- frame loop

void Runtime::Tick(double realDelta) {
  // Current() must return this runtime inside callbacks even when another was constructed later;
  // the old value goes back at the end.
  Runtime* outer = gCurrent;
  gCurrent = this;
  clock_.BeginFrame(realDelta);
  for (auto& s : systems_) s->FrameBegin(*this);

  // Start: components added or enabled before this frame.
  if (!pendingStart_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    std::vector<Component*> keep;
    for (auto* c : batch) {
      if (c->destroyed_) continue;
      if (c->created_ && c->isActiveAndEnabled()) {
        c->started_ = true;
        c->Start();
      } else {
        // Inactive components wait for a later frame. They go back in front of those registered by
        // the Start calls above, which keeps registration order.
        keep.push_back(c);
      }
    }
    pendingStart_.insert(pendingStart_.begin(), keep.begin(), keep.end());
  }

  // A hook whose base version ran once is known not to be overridden: it is not called again.
  // (Components added during a loop are not started yet, so the lists from its start do.)
  while (clock_.ConsumeFixedStep()) {
    clock_.SetInFixedStep(true);
    RefreshHookLists();
    for (Component* c : hookLists_[kFixedList]) {
      if ((c->hooks_ & Component::kFixedUpdateHook) && Ready(c)) c->FixedUpdate();
    }
    for (auto& s : systems_) s->FixedStep(*this, clock_.fixedDeltaTime());
    clock_.SetInFixedStep(false);
  }

  RefreshHookLists();
  for (Component* c : hookLists_[kUpdateList]) {
    if ((c->hooks_ & Component::kUpdateHook) && Ready(c)) c->Update();
  }
  routines_.ResumeDue();
  for (auto& s : systems_) s->AfterUpdate(*this);
  RefreshHookLists();
  for (Component* c : hookLists_[kLateList]) {
    if ((c->hooks_ & Component::kLateUpdateHook) && Ready(c)) c->LateUpdate();
  }
  for (auto& s : systems_) s->Render(*this);

  FlushDestroys();
  if (!pendingScene_.empty()) {
    std::string name;
    // Emptied before the load, so a LoadScene call from the builder or onSceneLoaded is kept for
    // the next frame.
    name.swap(pendingScene_);
    DoLoadScene(name);
  }
  CompactComponents();
  gCurrent = outer ? outer : this;
}

// ---------------------------------------------------------------- the fast clock

bool Runtime::NextFrameIdle(double& gameDeadline, double& realDeadline) const {
  if (HasQueuedDestroys() || !pendingScene_.empty() || !pendingCreate_.empty()) return false;
  for (const Component* c : pendingStart_) {
    if (!c->destroyed_ && c->created_ && c->isActiveAndEnabled()) return false;  // Start is due
  }
  if (!routines_.IdleUntil(gameDeadline, realDeadline)) return false;
  for (const auto& s : systems_) {
    if (s->WantsFrame(const_cast<Runtime&>(*this))) return false;
  }
  // Filling stops at the first component that needs every frame, so the list is complete only when
  // the answer is true.
  ambient_.clear();
  RefreshHookLists();
  for (Component* c : hookLists_[kAnyList]) {
    if (c->hooks_ == 0 || !Ready(c)) continue;
    switch (c->frameNeed()) {
      case FrameNeed::None: break;
      case FrameNeed::Ambient: ambient_.push_back(c); break;
      case FrameNeed::Every: return false;
    }
  }
  return true;
}

// No flush runs here. A Destroy or LoadScene called by an ambient component stays queued and makes
// the next NextFrameIdle answer false, so that a full Tick carries it out.
void Runtime::PassIdleFrame(double realDelta) {
  Runtime* outer = gCurrent;
  gCurrent = this;
  clock_.BeginFrame(realDelta);
  while (clock_.ConsumeFixedStep()) {
    clock_.SetInFixedStep(true);
    for (Component* c : ambient_) {
      if ((c->hooks_ & Component::kFixedUpdateHook) && Ready(c)) c->FixedUpdate();
    }
    for (auto& s : systems_) {
      if (s->StepsInPassedFrames()) s->FixedStep(*this, clock_.fixedDeltaTime());
    }
    clock_.SetInFixedStep(false);
  }
  for (Component* c : ambient_) {
    if ((c->hooks_ & Component::kUpdateHook) && Ready(c)) c->Update();
  }
  routines_.ResumeAmbient();
  for (Component* c : ambient_) {
    if ((c->hooks_ & Component::kLateUpdateHook) && Ready(c)) c->LateUpdate();
  }
  gCurrent = outer ? outer : this;
}

// Callbacks that add components only set the flag, so the list a loop is walking does not change
// under it.
void Runtime::RefreshHookLists() const {
  if (!hookListsStale_) return;
  hookListsStale_ = false;
  for (auto& list : hookLists_) list.clear();
  for (Component* c : components_) {
    if (!c || c->hooks_ == 0) continue;
    if (c->hooks_ & Component::kFixedUpdateHook) hookLists_[kFixedList].push_back(c);
    if (c->hooks_ & Component::kUpdateHook) hookLists_[kUpdateList].push_back(c);
    if (c->hooks_ & Component::kLateUpdateHook) hookLists_[kLateList].push_back(c);
    hookLists_[kAnyList].push_back(c);
  }
}

// ---------------------------------------------------------------- components

void Runtime::Register(Component* c) {
  ++componentSerial_;
  hookListsStale_ = true;
  // The index lets Unregister clear the entry without a search; CompactComponents must renumber it
  // when entries move.
  c->slot_ = static_cast<int>(components_.size());
  components_.push_back(c);
  pendingStart_.push_back(c);
  if (building_ > 0) {
    pendingCreate_.push_back(c);
  } else {
    Deliver(c);
  }
}

void Runtime::Deliver(Component* c) {
  if (c->destroyed_ || c->created_) return;
  c->created_ = true;
  c->OnCreate();
  // Tested again because OnCreate may have destroyed or disabled the component. callbacksOn_
  // records that OnEnable ran, so ShutDown knows whether OnDisable is owed.
  if (!c->destroyed_ && c->isActiveAndEnabled() && !c->callbacksOn_) {
    c->callbacksOn_ = true;
    c->OnEnable();
  }
}

void Runtime::EndBuild() {
  // Builds nest, and only the outermost end delivers: a template instantiated inside a scene
  // builder gets its OnCreate once the whole scene stands.
  if (--building_ > 0) return;
  while (!pendingCreate_.empty()) {
    std::vector<Component*> batch;
    // Swapped out because OnCreate may instantiate more. building_ is 0 by now, so such a nested
    // build delivers its own components before it returns and leaves this batch alone.
    batch.swap(pendingCreate_);
    for (auto* c : batch) Deliver(c);
  }
}

void Runtime::Unregister(Component* c) {
  ++componentSerial_;
  hookListsStale_ = true;
  if (c->slot_ >= 0 && c->slot_ < static_cast<int>(components_.size()) &&
      components_[c->slot_] == c) {
    // Nulled rather than erased, so the other components' slot_ values stay right until
    // CompactComponents.
    components_[c->slot_] = nullptr;
    ++nullSlots_;
  }
  c->slot_ = -1;
  std::erase(pendingStart_, c);
  std::erase(pendingCreate_, c);
}

void Runtime::CompactComponents() {
  if (nullSlots_ == 0) return;
  std::erase(components_, nullptr);
  // With [a, null, c], c moves from slot 2 to 1. hookLists_ holds pointers, not slots, and needs
  // no rebuild.
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = static_cast<int>(i);
  nullSlots_ = 0;
}

// ---------------------------------------------------------------- objects

GameObject* Runtime::CreateObject(std::string name, Transform* parent) {
  auto o = std::make_unique<GameObject>(this, std::move(name));
  GameObject* raw = o.get();
  objects_.push_back(std::move(o));
  if (parent) raw->transform()->SetParent(parent, false);
  return raw;
}

GameObject* Runtime::Instantiate(const Template& t, const Vector3& position,
                                 const Quaternion& rotation, Transform* parent) {
  // Holds OnCreate back until parent and pose are set. The pose comes last because it is in world
  // space and is converted through the parent.
  BeginBuild();
  GameObject* o = CreateObject(t.name);
  if (t.build) t.build(*o);
  if (parent) o->transform()->SetParent(parent, false);
  o->transform()->SetPositionAndRotation(position, rotation);
  EndBuild();
  return o;
}

GameObject* Runtime::Instantiate(const Template& t, Transform* parent) {
  BeginBuild();
  GameObject* o = CreateObject(t.name);
  if (t.build) t.build(*o);
  if (parent) o->transform()->SetParent(parent, false);
  EndBuild();
  return o;
}

void Runtime::Destroy(GameObject* object) {
  if (!object || object->destroyed_) return;
  // The flag hides the object from the Find methods at once and stops a second request.
  // Descendants are flagged only in DestroyNow.
  object->destroyed_ = true;
  destroyQueue_.push_back(object);
}

void Runtime::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  component->destroyed_ = true;
  destroyComponentQueue_.push_back(component);
}

void Runtime::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  Transform* root = object->transform()->root();
  if (root != object->transform()) {
    Log::Warning("DontDestroyOnLoad: '", object->name, "' is not a root object; keeping its root '",
                 root->gameObject()->name, "'");
  }
  root->gameObject()->persistent_ = true;
}

void Runtime::ShutDown(Component* c) {
  // Set first so that Destroy(c) called from the component's own OnDisable or OnDestroy returns
  // without queueing it.
  c->destroyed_ = true;
  if (c->callbacksOn_) {
    c->callbacksOn_ = false;
    c->OnDisable();
  }
  if (c->created_) c->OnDestroy();
  // After the callbacks, so routines they start are stopped too.
  routines_.StopAll(c);
  Unregister(c);
}

void Runtime::DestroyComponentNow(Component* c) {
  ShutDown(c);
  auto& list = c->gameObject_->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
  if (it != list.end()) list.erase(it);  // deletes the component
}

void Runtime::DestroyNow(GameObject* object) {
  object->destroyed_ = true;
  // Callbacks: this object's components first, then its children's.
  std::vector<GameObject*> subtree{object};
  // The vector grows while it is walked: breadth first, so each parent stands before its children
  // and the reverse walk below meets children first.
  for (size_t i = 0; i < subtree.size(); ++i) {
    for (auto* child : subtree[i]->transform()->children()) subtree.push_back(child->gameObject());
  }
  for (auto* o : subtree) {
    o->destroyed_ = true;
    // The size is read again each time, so a component added by a callback is shut down as well.
    for (size_t i = 0; i < o->components_.size(); ++i) ShutDown(o->components_[i].get());
    for (auto& s : systems_) s->ObjectDestroyed(*o);
  }
  if (Transform* p = object->transform()->parent()) std::erase(p->children_, object->transform());
  object->transform()->parent_ = nullptr;
  object->transform()->Touch();
  // Free children before parents so no transform outlives its children.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    GameObject* o = *it;
    o->components_.clear();
    o->transform()->children_.clear();
  }
  // Only marked: the GameObject memory stays valid until ReclaimObjects, so callers can work
  // through a list of roots collected beforehand.
  for (auto* o : subtree) o->reclaimed_ = true;
  toReclaim_ = true;
  // Drops this object and any queued descendants, which FlushDestroys would otherwise destroy a
  // second time.
  std::erase_if(destroyQueue_, [](GameObject* q) { return q->reclaimed_; });
}

void Runtime::ReclaimObjects() {
  if (!toReclaim_) return;
  toReclaim_ = false;
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->reclaimed_; });
}

void Runtime::FlushDestroys() {
  // OnDestroy may destroy further objects: loop until nothing is queued.
  while (!destroyComponentQueue_.empty() || !destroyQueue_.empty()) {
    std::vector<Component*> comps;
    comps.swap(destroyComponentQueue_);
    for (auto* c : comps) {
      if (c->gameObject_ && !c->gameObject_->destroyed_) DestroyComponentNow(c);
    }
    if (!destroyQueue_.empty()) {
      GameObject* o = destroyQueue_.front();
      DestroyNow(o);  // removes o (and queued descendants) from the queue
    }
  }
  ReclaimObjects();
}

GameObject* Runtime::Find(std::string_view name) const {
  for (auto& o : objects_) {
    if (!o->destroyed_ && o->name == name) return o.get();
  }
  return nullptr;
}

GameObject* Runtime::FindPath(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& o : objects_) {
    if (o->destroyed_ || o->transform()->parent() || o->name != first) continue;
    if (slash == std::string_view::npos) return o.get();
    Transform* t = o->transform();
    std::string_view rest = path.substr(slash + 1);
    // For "Board/Red/Home" the root is Board and the loop steps to Red, then Home. If a step
    // fails, the next root of the same name is tried; among siblings of equal name only the first
    // is followed.
    while (t && !rest.empty()) {
      auto s = rest.find('/');
      t = t->Find(rest.substr(0, s));
      rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
    }
    if (t) return t->gameObject();
  }
  return nullptr;
}

std::vector<GameObject*> Runtime::FindWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_) {
    if (!o->destroyed_ && o->activeInHierarchy() && o->tag == tag) out.push_back(o.get());
  }
  return out;
}

// ---------------------------------------------------------------- scenes

void Runtime::RegisterScene(std::string name, SceneBuilder builder) {
  scenes_[std::move(name)] = std::move(builder);
}

bool Runtime::HasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

void Runtime::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log::Error("LoadScene: no scene named '", name, "'");
    return;
  }
  pendingScene_ = std::string(name);
}

void Runtime::LoadSceneImmediate(std::string_view name) {
  if (!HasScene(name)) {
    Log::Error("LoadScene: no scene named '", name, "'");
    return;
  }
  Runtime* outer = gCurrent;
  gCurrent = this;
  DoLoadScene(std::string(name));
  CompactComponents();
  gCurrent = outer ? outer : this;
}

void Runtime::DoLoadScene(const std::string& name) {
  std::vector<GameObject*> roots;
  for (auto& o : objects_) {
    if (!o->transform()->parent() && !o->persistent_) roots.push_back(o.get());
  }
  for (auto* r : roots) DestroyNow(r);
  FlushDestroys();
  for (auto& s : systems_) s->SceneUnloaded(*this);
  activeScene_ = name;
  // One build around the whole scene, so the objects it creates all exist before their first
  // OnCreate.
  BeginBuild();
  // The lookup is unchecked, relying on LoadScene and LoadSceneImmediate having refused unknown
  // names.
  scenes_.find(name)->second(*this);
  EndBuild();
  Log::Info("scene '", name, "' loaded");
  if (onSceneLoaded) onSceneLoaded(name);
}

}  // namespace ludo
