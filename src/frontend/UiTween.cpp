/*
 * Slides a widget through a component on its own object: MoveY records start, target and duration,
 * and Update interpolates between them until the time is used up.
 */
#include "frontend/UiTween.h"

#include <algorithm>

#include "platform/routines/Time.h"
#include "platform/scene/GameObject.h"

namespace ludo {

AnchoredMove* AnchoredMove::MoveY(RectTransform* rect, float toY, float duration, Ease ease) {
  if (!rect) return nullptr;
  auto* m = rect->gameObject()->GetComponent<AnchoredMove>();
  if (!m) m = rect->gameObject()->AddComponent<AnchoredMove>();
  m->from_ = rect->anchoredPosition;
  m->to_ = Vector2{rect->anchoredPosition.x, toY};
  m->duration_ = std::max(duration, 0.0f);
  m->elapsed_ = 0;
  m->ease_ = ease;
  m->moving_ = true;
  // A zero or negative duration jumps to the target at once, so Update never divides by zero.
  if (m->duration_ <= 0) {
    rect->anchoredPosition = m->to_;
    m->moving_ = false;
  }
  return m;
}

void AnchoredMove::Update() {
  if (!moving_) return;
  auto* rect = gameObject()->GetComponent<RectTransform>();
  if (!rect) {
    moving_ = false;
    return;
  }
  elapsed_ += Time::deltaTime();
  float t = std::min(elapsed_ / duration_, 1.0f);
  float k = Evaluate(ease_, t);
  rect->anchoredPosition = from_ + (to_ - from_) * k;
  if (t >= 1.0f) {
    // Lands exactly on the target, whatever rounding or the curve left.
    rect->anchoredPosition = to_;
    moving_ = false;
  }
}

}  // namespace ludo
