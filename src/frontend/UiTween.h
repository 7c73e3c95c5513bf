#pragma once
// Moves a widget's anchored position with an easing curve, in game time.
// The runtime's Tweens move transforms; widgets are placed by their RectTransform's
// anchoredPosition, so panel slides go through this component instead. A new move
// on the same widget replaces the running one.
#include "platform/routines/Tween.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class AnchoredMove : public Component {
 public:
  // Starts (or replaces) a move of `rect`'s anchored y to `toY`.
  static AnchoredMove* MoveY(RectTransform* rect, float toY, float duration, Ease ease);

  bool moving() const { return moving_; }
  void Update() override;

 private:
  Vector2 from_{0.0f}, to_{0.0f};
  float duration_ = 0, elapsed_ = 0;
  Ease ease_ = Ease::Linear;
  bool moving_ = false;
};

}  // namespace ludo
