/*
 * Implements layout and the state changes of the widgets. A RectTransform computes its rectangle
 * on request by recursing through its ancestors up to a canvas or the screen, with nothing cached,
 * so a changed anchor or scale shows in the next call. The value setters share one pattern: limit
 * the input, compare it with the stored value, store it, then notify; handlers therefore read the
 * new state, and setting the same value again is silent.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiSystem.h"

namespace ludo {
namespace {

RectTransform* EnsureRect(GameObject* o) {
  // Several components on one object, such as an Image and a Button, share a single RectTransform.
  if (auto* r = o->GetComponent<RectTransform>()) return r;
  return o->AddComponent<RectTransform>();
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

// --- RectTransform

void RectTransform::Stretch() {
  anchorMin = Vector2(0.0f);
  anchorMax = Vector2(1.0f);
  sizeDelta = Vector2(0.0f);
  anchoredPosition = Vector2(0.0f);
}

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivotPoint) {
  // With equal anchors the anchor box has no area, so sizeDelta alone is the size. Anchor and
  // pivot (0.5, 1) with position (0, -20) put the top edge 20 units below the parent's top,
  // centred.
  anchorMin = anchorMax = anchor;
  anchoredPosition = position;
  sizeDelta = size;
  pivot = pivotPoint;
}

namespace {
// The parent's rectangle in pixels and its pixels per canvas unit; the screen when
// there is no parent rectangle.
void ParentFrame(const RectTransform& r, Rect& rect, float& scale) {
  GameObject* o = r.gameObject();
  // A canvas takes the screen even when it is nested. For other objects, ancestors without a
  // RectTransform are passed over, and their local scale does not count.
  if (o->GetComponent<Canvas>() == nullptr) {
    for (Transform* t = o->transform()->parent(); t; t = t->parent()) {
      if (auto* pr = t->gameObject()->GetComponent<RectTransform>()) {
        rect = pr->screenRect();
        scale = pr->pixelScale();
        return;
      }
    }
  }
  rect = Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  Canvas* c = o->GetComponentInParent<Canvas>();
  scale = c ? c->scaleFactor() : 1.0f;
}
}  // namespace

float RectTransform::pixelScale() const {
  if (gameObject()->GetComponent<Canvas>()) {
    return gameObject()->GetComponent<Canvas>()->scaleFactor();
  }
  Rect pr;
  float ps;
  ParentFrame(*this, pr, ps);
  // Only the x scale enters, so a different y scale stretches the rectangle but not font sizes or
  // borders.
  return ps * transform()->localScale().x;
}

Vector2 RectTransform::size() const {
  Rect pr;
  float ps;
  ParentFrame(*this, pr, ps);
  Vector2 box((anchorMax.x - anchorMin.x) * pr.width, (anchorMax.y - anchorMin.y) * pr.height);
  // The anchor box is in pixels and sizeDelta in canvas units, hence the division. A parent 1080
  // pixels wide at scale 2, stretched anchors and a delta of -40 give 540 - 40 = 500. The object's
  // own local scale is not included.
  return box / ps + sizeDelta;
}

Rect RectTransform::screenRect() const {
  if (gameObject()->GetComponent<Canvas>()) {
    return Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  }
  Rect pr;
  float ps;
  ParentFrame(*this, pr, ps);
  Vector2 boxMin(pr.x + anchorMin.x * pr.width, pr.y + anchorMin.y * pr.height);
  Vector2 boxMax(pr.x + anchorMax.x * pr.width, pr.y + anchorMax.y * pr.height);
  Vector2 sz = (boxMax - boxMin) + sizeDelta * ps;
  // The pivot point is fixed before the local scale is applied, so scaling grows the rectangle
  // around it. In a 540 by 960 parent at scale 0.5, default anchors, size and pivot with position
  // (20, 0) give the point (280, 480) and a 50 pixel square from (255, 455); local scale 2 makes
  // it 100 pixels from (230, 430).
  Vector2 pivotPoint = boxMin + (boxMax - boxMin) * pivot + anchoredPosition * ps;
  Vector3 ls = transform()->localScale();
  sz *= Vector2(ls.x, ls.y);
  Vector2 mn = pivotPoint - sz * pivot;
  return Rect{mn.x, mn.y, sz.x, sz.y};
}

// --- Canvas

float Canvas::scaleFactor() const {
  float w = static_cast<float>(Screen::width()) / std::max(1.0f, referenceResolution.x);
  float h = static_cast<float>(Screen::height()) / std::max(1.0f, referenceResolution.y);
  float m = math::Clamp01(matchWidthOrHeight);
  // Blending the logarithms treats doubling and halving alike: ratios 2 and 0.5 at match 0.5 give
  // 1, where a plain average would give 1.25.
  return std::exp2(math::LerpUnclamped(std::log2(w), std::log2(h), m));
}

void Canvas::OnEnable() {
  // Registration happens only here, so the UiSystem must already be in the runtime when the canvas
  // is enabled.
  if (auto* ui = UiSystem::Of(runtime())) ui->Add(this);
}
void Canvas::OnDisable() {
  if (auto* ui = UiSystem::Of(runtime())) ui->Remove(this);
}

// --- Graphic, Text

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }
void Graphic::OnCreate() { EnsureRect(gameObject()); }

std::vector<TextRun> Text::runs() const {
  if (!richText) return {TextRun{text, fontSize, color, bold}};
  return ParseRichText(text, fontSize, color, bold);
}

std::string Text::plainText() const { return richText ? StripRichText(text) : text; }

// --- Selectable

bool Selectable::IsInteractable() const { return interactable && isActiveAndEnabled(); }

Color Selectable::tint() const {
  // Disabled wins over pressed.
  if (!IsInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

RectTransform* Selectable::rectTransform() const {
  return gameObject()->GetComponent<RectTransform>();
}
void Selectable::OnCreate() { EnsureRect(gameObject()); }

// --- Toggle

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  onValueChanged.Invoke(on);
}

// --- Dropdown

void Dropdown::SetValueWithoutNotify(int index) {
  // The empty case needs its own branch, because clamp requires an upper bound not below the lower
  // one. With 3 options, 7 becomes 2 and -1 becomes 0.
  value_ = options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int index) {
  int before = value_;
  SetValueWithoutNotify(index);
  // Compared after clamping, so asking for 9 while the last entry is chosen runs no handlers.
  if (value_ != before) onValueChanged.Invoke(value_);
}

std::string Dropdown::captionText() const {
  // options is public and may have shrunk since the value was set, so the index is checked again.
  if (value_ < 0 || value_ >= static_cast<int>(options.size())) return {};
  return options[static_cast<size_t>(value_)];
}

// --- InputField

std::string InputField::Limited(std::string_view text) const {
  if (characterLimit <= 0 || Utf8Length(text) <= static_cast<size_t>(characterLimit))
    return std::string(text);
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A character is counted at its first byte and the loop stops before the first one too many,
    // so none is split: "aéb" with limit 2 keeps "aé".
    if ((c & 0xC0) != 0x80 && ++chars > static_cast<size_t>(characterLimit)) break;
    out.push_back(text[i]);
  }
  return out;
}

void InputField::SetTextWithoutNotify(std::string_view text) { text_ = Limited(text); }

void InputField::SetText(std::string_view text) {
  std::string next = Limited(text);
  // Typing into a full field yields the same limited text, and so no event.
  if (next == text_) return;
  text_ = std::move(next);
  onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
  if (IsInteractable()) focused_ = true;
}

void InputField::DeactivateInputField() {
  // One edit gives one onEndEdit. The flag is cleared before the handlers run, so a handler that
  // deactivates the field again returns here.
  if (!focused_) return;
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::OnDisable() {
  // Disabling a focused field ends its edit with the event; the base class then clears the press.
  DeactivateInputField();
  Selectable::OnDisable();
}

// --- Slider

float Slider::Constrain(float v) const {
  // minValue may be the larger one, which makes a reversed slider, while the clamp needs ordered
  // bounds.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = math::Clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValueWithoutNotify(float v) { value_ = Constrain(v); }

void Slider::SetValue(float v) {
  float next = Constrain(v);
  if (next == value_) return;
  value_ = next;
  onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero. Reversed ranges work: from 10 to 0, value 2.5 gives -7.5
  // / -10 = 0.75.
  if (maxValue == minValue) return 0.0f;
  return math::Clamp01((value_ - minValue) / (maxValue - minValue));
}

}  // namespace ludo
