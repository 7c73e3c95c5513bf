#pragma once
// Tweens: move or scale a transform over a duration with an easing curve.
//   Tweens::Of(runtime).Scale(obj->transform(), {1,1,1}, 0.3f).SetEase(Ease::InOutQuad);
// Tweens run in game time (under the time scale) unless told to ignore it, stop
// when their object is destroyed, and call their completion callback once.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Object.h"
#include "platform/scene/Runtime.h"

namespace ludo {

enum class Ease { Linear, InOutQuad, InOutBounce, InOutElastic, OutBounce, OutQuad, InQuad, Punch };

// Eased progress for t in [0, 1]. Punch returns to 0 at t = 1 after a damped
// overshoot (peak 1 early on); the others run 0 -> 1.
float Evaluate(Ease ease, float t);

using TweenId = uint64_t;

class Tweens : public RuntimeSystem {
 public:
  enum class Property { Position, LocalPosition, LocalScale };

  class Builder {
   public:
    Builder(Tweens& owner, TweenId id) : owner_(owner), id_(id) {}
    Builder& SetEase(Ease e);
    Builder& SetDelay(float seconds);
    Builder& SetIgnoreTimeScale(bool ignore = true);
    Builder& OnComplete(std::function<void()> cb);
    TweenId id() const { return id_; }

   private:
    Tweens& owner_;
    TweenId id_;
  };

  static Tweens& Of(Runtime& runtime);

  Builder Move(Transform* t, const Vector3& to, float duration);       // world position
  Builder MoveLocal(Transform* t, const Vector3& to, float duration);  // local position
  Builder Scale(Transform* t, const Vector3& to, float duration);      // local scale
  // Punch: shakes the property by `amount` and returns it where it began.
  Builder PunchScale(Transform* t, const Vector3& amount, float duration);

  void Cancel(TweenId id);            // no completion callback
  void CancelAll(Transform* t);       // every tween of this transform
  bool IsTweening(Transform* t) const;
  size_t activeCount() const { return tweens_.size(); }

  void AfterUpdate(Runtime& runtime) override;
  bool WantsFrame(Runtime&) const override { return !tweens_.empty(); }  // every tween moves per frame

 private:
  struct Item {
    TweenId id;
    Ref<GameObject> target;
    Property property;
    Vector3 from{0.0f}, to{0.0f};
    bool punch = false;
    bool begun = false;
    float duration = 0, elapsed = 0, delay = 0;
    Ease ease = Ease::Linear;
    bool ignoreTimeScale = false;
    std::function<void()> onComplete;
  };
  Builder Add(Transform* t, Property p, const Vector3& to, float duration, bool punch);
  Item* FindItem(TweenId id);
  static Vector3 Read(Transform* t, Property p);
  static void Write(Transform* t, Property p, const Vector3& v);

  std::vector<Item> tweens_;
  TweenId nextId_ = 1;
};

}  // namespace ludo
