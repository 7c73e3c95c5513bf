/*
 * Projects the target onto the screen in LateUpdate, places the widget there, and passes the
 * combined visibility conditions to Show, which switches the children.
 */
#include "frontend/WorldLabel.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"

namespace ludo {

void WorldLabel::Show(bool on) {
  // Children are touched only on a change; shown_ starts true, so they are expected to start
  // active.
  if (on == shown_) return;
  shown_ = on;
  // The children carry what is drawn; this object keeps running to come back.
  for (Transform* child : transform()->children()) child->gameObject()->SetActive(on);
}

void WorldLabel::LateUpdate() {
  GameObject* t = target.Get();
  Camera* cam = Camera::main();
  auto* rect = gameObject()->GetComponent<RectTransform>();
  auto* canvas = gameObject()->GetComponentInParent<Canvas>();
  bool on = t && t->activeInHierarchy() && cam && rect && canvas && (!shownWhen || shownWhen());
  if (on) {
    const Vector3 p = cam->WorldToScreenPoint(t->transform()->position() + offset);
    on = p.z > 0;
    const float scale = std::max(canvas->scaleFactor(), 1e-4f);
    rect->anchorMin = rect->anchorMax = Vector2(0.0f);
    // Screen pixels become canvas units: at scale factor 2, pixel 300 gives 150.
    rect->anchoredPosition = Vector2(p.x, p.y) / scale;
  }
  if (on && label && text) label->text = text();
  Show(on);
}

}  // namespace ludo
