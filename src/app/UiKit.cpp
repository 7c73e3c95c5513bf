/*
 * Makes the menus' widgets as scene objects: each builder creates a named object, gives it a
 * RectTransform and adds the image, text or button it needs. The larger builders are stacked on
 * the smaller ones, so a text button is a node holding a panel and a label. Builders return the
 * component a caller is likely to adjust further, and the runtime owns the objects. Menu canvases
 * also carry a component that refits their scaling every frame.
 */
#include "app/UiKit.h"

#include "frontend/Settings.h"
#include "frontend/SpriteLibrary.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"

namespace ludo::app::ui {
namespace {

// Matches the width or the height so the reference rectangle fits the screen.
class FitReferenceResolution : public Component {
 public:
  void OnEnable() override { Fit(); }
  // Refitting each frame makes a window resize or a turned phone take effect without an event.
  void Update() override { Fit(); }

 private:
  void Fit() {
    // The type is written ludo::Canvas because the builder function Canvas in this namespace hides
    // the component's name.
    auto* c = gameObject()->GetComponent<ludo::Canvas>();
    // The heights are divisors below, so a screen or reference without a height leaves the old
    // match value alone.
    if (!c || Screen::height() <= 0 || c->referenceResolution.y <= 0) return;
    float screen = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
    float reference = c->referenceResolution.x / c->referenceResolution.y;
    // 1 matches the height, 0 the width. With a 1080 x 1920 reference (0.5625), a 1080 x 2400
    // phone gives 0.45 and follows the width; a 1920 x 1080 window gives 1.78 and follows the
    // height.
    c->matchWidthOrHeight = screen > reference ? 1.0f : 0.0f;
  }
};

}  // namespace

GameObject* Canvas(Runtime& rt, const std::string& name, int sortingOrder) {
  auto* o = rt.CreateObject(name);
  o->AddComponent<RectTransform>()->Stretch();
  o->AddComponent<ludo::Canvas>()->sortingOrder = sortingOrder;
  return o;
}

GameObject* MenuCanvas(Runtime& rt, const std::string& name, int sortingOrder) {
  GameObject* o = Canvas(rt, name, sortingOrder);
  o->AddComponent<FitReferenceResolution>();
  return o;
}

Image* ModalDim(Runtime& rt, const std::string& name, Transform* parent) {
  auto* dim = Stretched(rt, name, parent)->AddComponent<Image>();
  dim->color = kModalDimColor;
  auto* blocker = dim->gameObject()->AddComponent<Button>();
  blocker->pressedColor = blocker->normalColor;  // a tap on the shade changes nothing
  return dim;
}

GameObject* Node(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
                 Vector2 size) {
  auto* o = rt.CreateObject(name, parent);
  o->AddComponent<RectTransform>()->Place(anchor, pos, size);
  return o;
}

GameObject* Stretched(Runtime& rt, const std::string& name, Transform* parent) {
  auto* o = rt.CreateObject(name, parent);
  o->AddComponent<RectTransform>()->Stretch();
  return o;
}

Image* Panel(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
             Vector2 size, Color color, float radius) {
  auto* img = Node(rt, name, parent, anchor, pos, size)->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = radius;
  return img;
}

Text* Label(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
            Vector2 size, const std::string& text, float fontSize, Color color, bool bold,
            TextAnchor align) {
  auto* t = Node(rt, name, parent, anchor, pos, size)->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->bold = bold;
  t->alignment = align;
  return t;
}

// Scales the colour channels only; alpha is kept, so a translucent colour stays as translucent.
Color Darker(Color c, float k) { return Color{c.r * k, c.g * k, c.b * k, c.a}; }

Button* TextButton(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
                   Vector2 size, const std::string& caption, Color color, std::function<void()> onClick,
                   float fontSize) {
  auto* o = Node(rt, name, parent, anchor, pos, size);
  // The object's own image is a darker lip; the face sits on it, a little higher, so
  // the button reads as pressable (children draw over their parent).
  auto* lip = o->AddComponent<Image>();
  lip->color = Darker(color, 0.72f);
  lip->cornerRadius = size.y * 0.3f;
  // The face is 8 units shorter than the lip and raised by 8, which leaves a dark strip showing
  // along the bottom edge.
  auto* face = Panel(rt, "Face", o->transform(), {0.5f, 0.5f}, {0, 8}, {size.x, size.y - 8}, color,
                     size.y * 0.3f);
  // Face and caption ignore taps, so the hit lands on the object that carries the Button.
  face->raycastTarget = false;
  auto* text = Label(rt, "Text", o->transform(), {0.5f, 0.5f}, {0, 6}, size, caption, fontSize,
                     Color{1, 1, 1, 1}, true);
  text->raycastTarget = false;
  auto* b = o->AddComponent<Button>();
  // The listener keeps this pointer, so the runtime must outlive the button. The sound manager is
  // looked up at each click, and a scene without one just clicks silently.
  Runtime* r = &rt;
  b->onClick.AddListener([r, cb = std::move(onClick)] {
    if (auto* sound = LudoSoundManager::Find(*r)) sound->MainMenuPlayButton();
    if (cb) cb();
  });
  return b;
}

Image* Picture(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
               Vector2 size, const std::string& spriteKey) {
  auto* img = Node(rt, name, parent, anchor, pos, size)->AddComponent<Image>();
  img->sprite = SpriteLibrary::Standard().Get(spriteKey);
  img->preserveAspect = true;
  // Pictures are decoration: a tap on one goes to whatever lies behind it.
  img->raycastTarget = false;
  return img;
}

Text* Title(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
            Vector2 size, const std::string& text, float fontSize, Color color) {
  // The shadow is created first so that the title draws over it. Only the front label is returned;
  // the shadow is a separate object, found by its name with "Shadow" added.
  auto* shadow = Label(rt, name + "Shadow", parent, anchor, pos + Vector2{6, -8}, size, text, fontSize,
                       Color{0.05f, 0.1f, 0.3f, 0.45f}, true);
  shadow->raycastTarget = false;
  return Label(rt, name, parent, anchor, pos, size, text, fontSize, color, true);
}

}  // namespace ludo::app::ui
