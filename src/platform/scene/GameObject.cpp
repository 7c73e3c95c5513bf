/*
 * Keeps an object's effective active state in step with its parents and tells its components when
 * that state flips. SetActive and OnParentChanged both lead to RefreshActiveInHierarchy, which
 * updates this object first and then walks down to its children. Attach takes ownership of a new
 * component and registers it with the runtime.
 */
#include "platform/scene/GameObject.h"

#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"

namespace ludo {

GameObject::GameObject(Runtime* runtime, std::string n)
    : name(std::move(n)), runtime_(runtime), serial_(++runtime->objectSerial_), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  runtime_->Register(raw);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

void GameObject::OnParentChanged() { RefreshActiveInHierarchy(); }

void GameObject::RefreshActiveInHierarchy() {
  Transform* p = transform_.parent();
  // Relies on the parent's stored flag being up to date, which is why the refresh runs from parent
  // to child.
  bool now = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    // Index loop: a callback may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->created_ || !c->enabled_ || c->destroyed_) continue;
      if (now && !c->callbacksOn_) {
        // Set before the call, so a callback that toggles the object or component again sees this
        // one as delivered.
        c->callbacksOn_ = true;
        c->OnEnable();
      } else if (!now && c->callbacksOn_) {
        c->callbacksOn_ = false;
        c->OnDisable();
        c->StopAllRoutines();
      }
    }
  }
  // Children follow even when this object did not change (a child may have been
  // re-parented under a differently active object).
  auto kids = transform_.children();
  // Walks a copy of the child list, as the callbacks below may re-parent objects.
  for (auto* child : kids) child->gameObject()->RefreshActiveInHierarchy();
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer >= Layers::kCount) {
    Log::Warning("SetLayer: layer ", layer, " out of range on '", name, "'");
    return;
  }
  layer_ = layer;
}

void GameObject::SetLayer(std::string_view layerName) {
  int l = Layers::NameToLayer(layerName);
  if (l < 0) {
    Log::Warning("SetLayer: unknown layer '", layerName, "' on '", name, "'");
    return;
  }
  layer_ = l;
}

void GameObject::SetLayerRecursively(int layer) {
  // A layer out of range changes nothing but is logged once per object in the subtree.
  SetLayer(layer);
  for (auto* child : transform_.children()) child->gameObject()->SetLayerRecursively(layer);
}

}  // namespace ludo
