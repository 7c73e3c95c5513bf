#pragma once
// A widget that stays over a point of the 3D scene: each frame its RectTransform is
// put where the main camera shows `target`'s position plus `offset` (world units).
// It hides itself while the target is gone or hidden, or the point is behind the
// camera. Its object must be a direct child of a canvas (anchored bottom-left)
// and draws nothing itself: its children are the label.
// `text`, when set, fills `label` every frame (a price that can change).
#include <functional>
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace ludo {

class Text;

class WorldLabel : public Component {
 public:
  Ref<GameObject> target;
  Vector3 offset{0.0f};
  Text* label = nullptr;
  std::function<std::string()> text;
  // Shown while this returns true (unset: always, with the target).
  std::function<bool()> shownWhen;

  void Start() override { LateUpdate(); }
  void LateUpdate() override;

 private:
  void Show(bool on);
  bool shown_ = true;
};

}  // namespace ludo
