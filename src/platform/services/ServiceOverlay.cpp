/*
 * Builds small widget trees for overlays from runtime objects and UI components. The widget
 * builders create an object under the given parent, place or stretch its RectTransform, then add
 * and set up the visible component. They return the component rather than the object, so callers
 * go through its transform to nest further widgets. The root canvas also carries a component that
 * picks again in each update which screen axis the scaling follows.
 */
#include "platform/services/ServiceOverlay.h"

#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"

namespace ludo::overlay {
namespace {

// Recomputed in Update as well as OnEnable, so a resize or rotation while the overlay is open is
// picked up.
class FitReference : public Component {
 public:
  void OnEnable() override { Fit(); }
  void Update() override { Fit(); }

 private:
  void Fit() {
    auto* c = gameObject()->GetComponent<ludo::Canvas>();
    // A zero height would otherwise be a divisor below.
    if (!c || Screen::height() <= 0) return;
    const float screen = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
    // For a 1080 x 1920 reference the ratio is 0.5625: a 1920 x 1080 screen gives 1.78 and matches
    // height (1), a 1080 x 2400 screen gives 0.45 and matches width (0).
    c->matchWidthOrHeight = screen > c->referenceResolution.x / c->referenceResolution.y ? 1.0f : 0.0f;
  }
};

GameObject* Node(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
  GameObject* o = rt.CreateObject(name, parent);
  o->AddComponent<RectTransform>()->Place(anchor, pos, size);
  return o;
}

}  // namespace

GameObject* Canvas(Runtime& rt, const std::string& name, int sortingOrder) {
  GameObject* o = rt.CreateObject(name);
  o->AddComponent<RectTransform>()->Stretch();
  // Qualified because plain Canvas names this function here. It is added before FitReference,
  // which looks it up on the same object.
  o->AddComponent<ludo::Canvas>()->sortingOrder = sortingOrder;
  o->AddComponent<FitReference>();
  return o;
}

Image* Shade(Runtime& rt, const std::string& name, Transform* parent, Color color) {
  GameObject* o = rt.CreateObject(name, parent);
  o->AddComponent<RectTransform>()->Stretch();
  auto* image = o->AddComponent<Image>();
  image->color = color;
  auto* blocker = o->AddComponent<Button>();
  // Equal colours keep the shade from flashing when tapped; the button has no listener and is
  // there to take the tap.
  blocker->pressedColor = blocker->normalColor;
  return image;
}

Image* Panel(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size,
             Color color, float radius) {
  auto* image = Node(rt, name, parent, anchor, pos, size)->AddComponent<Image>();
  image->color = color;
  image->cornerRadius = radius;
  return image;
}

Text* Label(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size,
            const std::string& text, float fontSize, Color color, bool bold) {
  auto* label = Node(rt, name, parent, anchor, pos, size)->AddComponent<Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->bold = bold;
  return label;
}

Button* TextButton(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size,
                   const std::string& caption, Color color, std::function<void()> onClick, float fontSize) {
  GameObject* o = Node(rt, name, parent, anchor, pos, size);
  auto* face = o->AddComponent<Image>();
  face->color = color;
  // The radius follows the height: a button 110 high gets corners of 33.
  face->cornerRadius = size.y * 0.3f;
  Label(rt, "Text", o->transform(), {0.5f, 0.5f}, {0, 0}, size, caption, fontSize, Color{1, 1, 1, 1}, true);
  auto* button = o->AddComponent<Button>();
  // Calling an empty std::function throws, so a missing handler is not registered.
  if (onClick) button->onClick.AddListener(std::move(onClick));
  return button;
}

}  // namespace ludo::overlay
