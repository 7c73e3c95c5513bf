/*
 * Ties a component to its object's active state, to the routine scheduler and to the per-frame
 * hooks. OnEnable and OnDisable are kept in pairs by callbacksOn_, which GameObject also updates
 * when an object is shown or hidden. Routine calls are passed on to the runtime's scheduler with
 * this component as owner.
 */
#include "platform/scene/Component.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

Component::~Component() {
  if (gameObject_) gameObject_->runtime().routines().StopAll(this);
}

Transform* Component::transform() const { return gameObject_->transform(); }
Runtime& Component::runtime() const { return gameObject_->runtime(); }

void Component::FixedUpdate() { NotOverridden(kFixedUpdateHook); }
void Component::Update() { NotOverridden(kUpdateHook); }
void Component::LateUpdate() { NotOverridden(kLateUpdateHook); }
// Clears one bit of hooks_: 7 becomes 5 once the base Update has run. When the base versions of
// all three have run it is 0, and frameNeed() reports None.
void Component::NotOverridden(uint8_t hook) {
  hooks_ &= static_cast<uint8_t>(~hook);
  if (gameObject_) gameObject_->runtime().hookListsStale_ = true;  // no need to call it again
}

FrameNeed Component::frameNeed() const { return hooks_ != 0 ? FrameNeed::Every : FrameNeed::None; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // On an inactive object only the flag changes; OnEnable follows when the object is activated.
  // Disabling a component does not stop its routines, whereas deactivating its object does.
  if (!created_ || destroyed_ || !gameObject_->activeInHierarchy()) return;
  if (enabled && !callbacksOn_) {
    callbacksOn_ = true;
    OnEnable();
  } else if (!enabled && callbacksOn_) {
    callbacksOn_ = false;
    OnDisable();
  }
}

RoutineId Component::StartRoutine(Routine routine, std::string_view name) {
  // 0 tells the caller that nothing was started.
  if (destroyed_ || !gameObject_->activeInHierarchy()) return 0;  // as a hidden object can't run one
  return runtime().routines().Start(this, std::move(routine), name);
}
void Component::StopRoutine(RoutineId id) { runtime().routines().Stop(id); }
void Component::StopRoutine(std::string_view name) { runtime().routines().Stop(this, name); }
void Component::StopAllRoutines() { runtime().routines().StopAll(this); }
bool Component::IsRoutineRunning(RoutineId id) const { return runtime().routines().IsRunning(id); }
bool Component::IsRoutineRunning(std::string_view name) const {
  return runtime().routines().IsRunning(this, name);
}

}  // namespace ludo
