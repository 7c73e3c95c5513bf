#pragma once
// User-interface widgets: components on objects under a Canvas.
//
// Layout. A RectTransform places its object inside its parent's rectangle (the
// nearest ancestor with a RectTransform; the canvas covers the screen):
//   anchor box   = the parent's rectangle between anchorMin and anchorMax (0..1 each)
//   size         = anchor box size + sizeDelta
//   pivot point  = the anchor box point at `pivot` + anchoredPosition
//   rectangle    = size placed so that its `pivot` sits on the pivot point
// scaled by the object's local scale about the pivot. Units are canvas units; the
// canvas turns them into pixels with its scale factor (reference resolution, match
// between width and height, as phones scale their UI). Pixels: origin bottom-left,
// y up. A hidden object (SetActive(false)) and its children are neither drawn nor
// touched.
//
// Touch. The UiSystem (UiSystem.h) hit-tests the primary touch against the widgets
// every frame before any Update: the topmost widget under a new touch that is an
// interactable Selectable (or lies inside one) takes the touch, and the touch no longer
// reaches the 3D scene (TouchInput::touchConsumedByUI()). A button clicks when the touch
// is released over the widget it began on.
//
// Widgets are found by object name (Runtime::Find), and everything they show
// (texts, values, shown/hidden) is plain state, readable headless.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"
#include "platform/ui/RichText.h"
#include "platform/scene/Component.h"

namespace ludo {

// Handlers called in the order they were added. Handlers may add or remove
// handlers; such changes take effect from the next Invoke.
template <typename... Args>
class UiEvent {
 public:
  using Handler = std::function<void(Args...)>;
  int AddListener(Handler h) {
    handlers_.emplace_back(++nextId_, std::move(h));
    return nextId_;
  }
  void RemoveListener(int id) {
    std::erase_if(handlers_, [id](const auto& p) { return p.first == id; });
  }
  void RemoveAllListeners() { handlers_.clear(); }
  int listenerCount() const { return static_cast<int>(handlers_.size()); }
  void Invoke(Args... args) {
    auto copy = handlers_;
    for (auto& [id, h] : copy) h(args...);
  }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int nextId_ = 0;
};

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 anchoredPosition{0.0f};
  Vector2 sizeDelta{100.0f, 100.0f};
  Vector2 pivot{0.5f, 0.5f};

  // Fills the parent (anchors 0..1, no size delta, no offset).
  void Stretch();
  // Anchored at one point of the parent (both anchors at `anchor`), with a size.
  void Place(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivotPoint = {0.5f, 0.5f});
  // The size in canvas units (anchor box plus sizeDelta).
  Vector2 size() const;
  // The rectangle in screen pixels.
  Rect screenRect() const;
  // Pixels per canvas unit here (canvas scale times local scales up the chain).
  float pixelScale() const;
};

// Root of a widget tree: covers the screen and scales canvas units to pixels.
class Canvas : public Component {
 public:
  Vector2 referenceResolution{1080.0f, 1920.0f};
  float matchWidthOrHeight = 0.5f;  // 0 follows the width, 1 the height
  int sortingOrder = 0;             // canvases draw in increasing order

  float scaleFactor() const;

  void OnEnable() override;
  void OnDisable() override;
};

// Something drawn: a colour, and whether it can take a touch.
class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  RectTransform* rectTransform() const;
  void OnCreate() override;  // adds a RectTransform when the object has none
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

// A label in DejaVu Sans. With richText the subset of RichText.h applies.
class Text : public Graphic {
 public:
  Text() { color = Color{0.1f, 0.1f, 0.12f, 1}; raycastTarget = false; }
  std::string text;
  float fontSize = 36.0f;  // canvas units
  bool bold = false;
  bool richText = true;
  bool wrap = true;
  TextAnchor alignment = TextAnchor::MiddleCenter;

  std::vector<TextRun> runs() const;
  std::string plainText() const;  // without the tags
};

// A sprite (or a plain coloured rectangle without one), tinted by colour and alpha.
class Image : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite;
  bool preserveAspect = false;
  float cornerRadius = 0.0f;  // canvas units; rounds a plain rectangle
};

// Base of the widgets that take touches.
class Selectable : public Component {
 public:
  bool interactable = true;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // Interactable, enabled and on an active object.
  bool IsInteractable() const;
  bool pressed() const { return pressed_; }
  // The tint its graphic takes now (normal, pressed or disabled).
  Color tint() const;
  RectTransform* rectTransform() const;
  void OnCreate() override;
  void OnDisable() override { pressed_ = false; }

 private:
  friend class UiSystem;
  bool pressed_ = false;
};

class Button : public Selectable {
 public:
  UiEvent<> onClick;
  // A click as if tapped: handlers run when the button is interactable.
  void Click() {
    if (IsInteractable()) onClick.Invoke();
  }
};

class Toggle : public Selectable {
 public:
  UiEvent<bool> onValueChanged;
  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);  // handlers run when the value changes
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

 private:
  bool isOn_ = false;
};

// A drop-down list: `options` and the chosen index `value`. A tap opens the
// list; a tap on an entry chooses it; a tap elsewhere closes it.
class Dropdown : public Selectable {
 public:
  std::vector<std::string> options;
  UiEvent<int> onValueChanged;
  float fontSize = 34.0f;

  int value() const { return value_; }
  // Clamped to the options; handlers run when the index changes.
  void SetValue(int index);
  void SetValueWithoutNotify(int index);
  std::string captionText() const;
  bool expanded() const { return expanded_; }
  void Show() { if (IsInteractable() && !options.empty()) expanded_ = true; }
  void Hide() { expanded_ = false; }
  void OnDisable() override { Hide(); Selectable::OnDisable(); }

 private:
  int value_ = 0;
  bool expanded_ = false;
};

// A one-line text entry: a tap focuses it, typed text is added, Backspace removes
// the last character, Return (or a tap elsewhere) ends the edit.
class InputField : public Selectable {
 public:
  std::string placeholder;
  int characterLimit = 0;  // characters (not bytes); 0: no limit
  float fontSize = 34.0f;
  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  void SetText(std::string_view text);  // handlers run when the text changes
  void SetTextWithoutNotify(std::string_view text);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();  // ends the edit (onEndEdit) when focused
  void OnDisable() override;

 private:
  friend class UiSystem;
  std::string Limited(std::string_view text) const;
  std::string text_;
  bool focused_ = false;
};

// A horizontal slider from minValue (left) to maxValue (right); dragging sets it.
class Slider : public Selectable {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  UiEvent<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float v);  // clamped (and rounded with wholeNumbers); handlers on change
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;

 private:
  float Constrain(float v) const;
  float value_ = 0.0f;
};

}  // namespace ludo
