/*
 * Defines the scene object that owns its transform and components, along with the templates that
 * add and look up components. Both add functions end in Attach, which stores the component and
 * registers it. The lookups go through components_ in the order of adding, use dynamic_cast so
 * that a base class or interface also matches, and skip components whose destruction was
 * requested. The child and parent searches follow the transform links from object to object.
 */
#pragma once
// A named object in a scene: a transform, components and children.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

namespace ludo {

class Runtime;

class GameObject : public Object {
 public:
  GameObject(Runtime* runtime, std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";

  Transform* transform() { return &transform_; }
  const Transform* transform() const { return &transform_; }
  Runtime& runtime() const { return *runtime_; }
  // The order of creation in its runtime (1 for the first object): a key for orders that must
  // not depend on where objects happen to live in memory.
  uint64_t serial() const { return serial_; }

  // --- show / hide
  bool activeSelf() const { return activeSelf_; }
  // A stored value, refreshed when this object or a parent is switched or re-parented, so reading
  // it costs no walk up the tree.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  int layer() const { return layer_; }
  void SetLayer(int layer);
  void SetLayer(std::string_view layerName);  // unknown names are logged and ignored
  void SetLayerRecursively(int layer);
  bool CompareTag(std::string_view t) const { return tag == t; }

  bool persistent() const { return persistent_; }  // survives scene loads
  bool destroyed() const { return destroyed_; }    // Destroy was requested

  // --- components
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // Adds a component and lets `configure` fill its fields before OnCreate runs.
  template <typename T, typename F>
  T* AddComponentWith(F&& configure) {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    // Attach sets this too, but `configure` runs before it and may already need gameObject(),
    // transform() or runtime().
    raw->gameObject_ = this;
    configure(*raw);
    Attach(std::move(c));
    return raw;
  }
  // Returns the first match in the order of adding, or null. The pointer is not owning; the object
  // keeps the component.
  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    }
    return out;
  }
  // Depth first, beginning with this object, so its own component wins over a child's and an
  // earlier child's whole subtree is searched before the next child. Unless includeInactive is
  // set, an inactive object ends the search of its branch.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* child : transform_.children()) {
      if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // Begins with this object itself, then climbs to the root. Unlike the child searches, it does
  // not look at whether the objects are active.
  template <typename T>
  T* GetComponentInParent() {
    for (Transform* t = &transform_; t; t = t->parent()) {
      if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Runtime;
  friend class Transform;
  friend class Component;
  // Appends to one shared vector through the recursion, parents before their children, instead of
  // joining a new list at each level.
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    }
    for (auto* child : transform_.children())
      child->gameObject()->CollectInChildren<T>(out, includeInactive);
  }
  void Attach(std::unique_ptr<Component> c);
  void OnParentChanged();
  void RefreshActiveInHierarchy();

  Runtime* runtime_;
  uint64_t serial_;
  // Held by value, so a Transform pointer is good for exactly as long as its object lives.
  Transform transform_;
  // Held through unique_ptr so that raw component pointers stay valid when the vector grows.
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  // activeSelf_ combined with the parent's value of this field; written by
  // RefreshActiveInHierarchy.
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  bool destroyed_ = false;
  bool reclaimed_ = false;  // callbacks done; freed at the next reclaim pass
  // Both SetLayer overloads leave it unchanged when given a layer they reject.
  int layer_ = 0;
};

}  // namespace ludo
