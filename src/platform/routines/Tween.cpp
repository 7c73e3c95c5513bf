/*
 * Steps a list of running tweens in AfterUpdate and writes the eased values straight into the
 * target transforms. Move, MoveLocal, Scale and PunchScale go through Add, which appends an Item
 * and hands back a Builder that adjusts it by id. AfterUpdate then picks each tween's time step,
 * uses up its delay, reads the start value, and lets Evaluate shape the progress. Finished tweens
 * leave the list before their completion callbacks run, so those callbacks may start or cancel
 * tweens freely.
 */
#include "platform/routines/Tween.h"

#include <algorithm>
#include <cmath>

namespace ludo {
namespace {
// Four parabolas joined end to end, touching 1 at each joint, with low points of 0.75, 0.9375 and
// 0.984375 between the bounces. At t = 1 the last piece has t - 2.625 / 2.75 = 0.04545, which
// squared and scaled gives 0.015625, so the curve ends at 1.
float OutBounce(float t) {
  const float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

float Evaluate(Ease ease, float t) {
  t = math::Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
      // Both halves reuse OutBounce, the first mirrored, so the curve is symmetric about 0.5: t =
      // 0.25 gives (1 - 0.765625) / 2 = 0.117 and t = 0.75 gives 0.883.
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case Ease::InOutElastic: {
      // The formula below misses the end points by about 0.0001, so they are returned exactly;
      // otherwise a finished tween would stop just short of its target.
      if (t == 0 || t == 1) return t;
      const float c5 = (2 * math::kPi) / 4.5f;
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
    }
    case Ease::Punch: {
      if (t >= 1) return 0;
      // damped oscillation: rises to ~1 quickly, swings back and settles at 0
      return std::sin(t * math::kPi * 4.5f) * std::pow(1 - t, 2.0f) * 1.25f;
    }
  }
  return t;
}

Tweens& Tweens::Of(Runtime& runtime) {
  if (auto* t = runtime.GetSystem<Tweens>()) return *t;
  return *runtime.AddSystem<Tweens>();
}

Tweens::Builder& Tweens::Builder::SetEase(Ease e) {
  if (auto* i = owner_.FindItem(id_)) i->ease = e;
  return *this;
}
Tweens::Builder& Tweens::Builder::SetDelay(float s) {
  if (auto* i = owner_.FindItem(id_)) i->delay = s;
  return *this;
}
Tweens::Builder& Tweens::Builder::SetIgnoreTimeScale(bool ignore) {
  if (auto* i = owner_.FindItem(id_)) i->ignoreTimeScale = ignore;
  return *this;
}
Tweens::Builder& Tweens::Builder::OnComplete(std::function<void()> cb) {
  if (auto* i = owner_.FindItem(id_)) i->onComplete = std::move(cb);
  return *this;
}

// Looks the item up by id each time because tweens_ moves its items when it grows or erases. Null
// means the tween has ended or was cancelled, and the Builder setters then do nothing.
Tweens::Item* Tweens::FindItem(TweenId id) {
  for (auto& i : tweens_) {
    if (i.id == id) return &i;
  }
  return nullptr;
}

Vector3 Tweens::Read(Transform* t, Property p) {
  switch (p) {
    case Property::Position: return t->position();
    case Property::LocalPosition: return t->localPosition();
    case Property::LocalScale: return t->localScale();
  }
  return {};
}

void Tweens::Write(Transform* t, Property p, const Vector3& v) {
  switch (p) {
    case Property::Position: t->SetPosition(v); break;
    case Property::LocalPosition: t->SetLocalPosition(v); break;
    case Property::LocalScale: t->SetLocalScale(v); break;
  }
}

Tweens::Builder Tweens::Add(Transform* t, Property p, const Vector3& to, float duration, bool punch) {
  Item i;
  i.id = nextId_++;
  i.target = Ref<GameObject>(t ? t->gameObject() : nullptr);
  i.property = p;
  i.to = to;
  // Clamping at 0 keeps negative durations free for AfterUpdate, which uses -1 to mark items for
  // removal.
  i.duration = std::max(0.0f, duration);
  i.punch = punch;
  if (punch) i.ease = Ease::Punch;
  tweens_.push_back(std::move(i));
  return Builder(*this, tweens_.back().id);
}

Tweens::Builder Tweens::Move(Transform* t, const Vector3& to, float d) {
  return Add(t, Property::Position, to, d, false);
}
Tweens::Builder Tweens::MoveLocal(Transform* t, const Vector3& to, float d) {
  return Add(t, Property::LocalPosition, to, d, false);
}
Tweens::Builder Tweens::Scale(Transform* t, const Vector3& to, float d) {
  return Add(t, Property::LocalScale, to, d, false);
}
Tweens::Builder Tweens::PunchScale(Transform* t, const Vector3& amount, float d) {
  return Add(t, Property::LocalScale, amount, d, true);
}

void Tweens::Cancel(TweenId id) {
  std::erase_if(tweens_, [id](const Item& i) { return i.id == id; });
}

// Matches on the game object, so tweens of its position and scale go together. A null transform
// matches the tweens whose target now resolves to null.
void Tweens::CancelAll(Transform* t) {
  GameObject* g = t ? t->gameObject() : nullptr;
  std::erase_if(tweens_, [g](const Item& i) { return i.target.Get() == g; });
}

bool Tweens::IsTweening(Transform* t) const {
  GameObject* g = t ? t->gameObject() : nullptr;
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [g](const Item& i) { return i.target.Get() == g; });
}

void Tweens::AfterUpdate(Runtime& runtime) {
  std::vector<std::function<void()>> done;
  float scaled = runtime.clock().deltaTime();
  float real = runtime.clock().unscaledDeltaTime();
  for (auto& i : tweens_) {
    GameObject* g = i.target.Get();
    if (!g) {
      i.duration = -1;  // target gone: drop silently
      continue;
    }
    float dt = i.ignoreTimeScale ? real : scaled;
    if (i.delay > 0) {
      i.delay -= dt;
      if (i.delay > 0) continue;
      // The time left over after the delay counts towards the tween: a delay of 0.1 with a step of
      // 0.25 starts it with 0.15 already elapsed.
      dt = -i.delay;
      i.delay = 0;
    }
    Transform* t = g->transform();
    if (!i.begun) {
      // Read on the first running frame rather than in Add, so a delayed tween starts from
      // wherever the transform is by then.
      i.from = Read(t, i.property);
      i.begun = true;
    }
    i.elapsed += dt;
    // A zero duration would divide by zero; it counts as complete instead, and the end value is
    // written in this same frame.
    float p = i.duration <= 0 ? 1.0f : math::Clamp01(i.elapsed / i.duration);
    float e = Evaluate(i.ease, p);
    // For a punch, `to` is an offset from the start value, not a destination.
    Vector3 v = i.punch ? i.from + i.to * e : i.from + (i.to - i.from) * e;
    Write(t, i.property, v);
    if (p >= 1.0f) {
      if (i.onComplete) done.push_back(std::move(i.onComplete));
      i.duration = -1;
    }
  }
  std::erase_if(tweens_, [](const Item& i) { return i.duration < 0; });
  // Run only after the loop and the erase, since a callback that adds or cancels tweens changes
  // tweens_ and would invalidate the iteration.
  for (auto& cb : done) cb();
}

}  // namespace ludo
