/*
 * Turns the widget tree into touches and draw commands. Collect flattens the active objects under
 * the root canvases into elements_, back to front; HitTest walks that list from the end and
 * BuildDrawList from the start, so what is drawn on top is also touched first. Both depend on a
 * fresh Collect. Between frames pressed_, open_ and focused_ remember the widget under the finger,
 * the expanded dropdown and the field being edited. FrameBegin handles a press, then slider
 * dragging, then the release, then typed text, and later steps rely on the state the earlier ones
 * leave.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/input/TouchInput.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"

namespace ludo {
namespace {

Color Mul(Color a, Color b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

const Color kPanel{0.97f, 0.97f, 0.99f, 1};
const Color kAccent{0.18f, 0.52f, 0.93f, 1};
const Color kTrack{0.80f, 0.83f, 0.88f, 1};
const Color kInk{0.12f, 0.13f, 0.16f, 1};
const Color kHint{0.55f, 0.57f, 0.62f, 1};

// A rectangle with zero or negative size, for example from a local scale of 0, never takes a
// touch.
bool Contains(const Rect& r, Vector2 p) { return r.width > 0 && r.height > 0 && r.Contains(p); }

}  // namespace

UiSystem::UiSystem(std::unique_ptr<UiRenderer> renderer) : renderer_(std::move(renderer)) {}
UiSystem::~UiSystem() = default;

UiSystem* UiSystem::Of(Runtime& runtime) { return runtime.GetSystem<UiSystem>(); }

void UiSystem::CollectFrom(GameObject* o) {
  // An inactive object cuts off its whole subtree. A parent is added before its children and
  // earlier siblings before later ones, so children cover their parent. An object without a
  // RectTransform adds no element, but its children are still visited.
  if (!o->activeInHierarchy()) return;
  if (auto* r = o->GetComponent<RectTransform>()) elements_.push_back({o, r->screenRect()});
  for (Transform* child : o->transform()->children()) CollectFrom(child->gameObject());
}

void UiSystem::Collect() {
  elements_.clear();
  std::vector<Canvas*> order;
  // A canvas whose object has a parent is left out here; adding it as well would list its subtree
  // twice when the walk from the root reaches it.
  for (Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && !c->gameObject()->transform()->parent()) order.push_back(c);
  // The sort is stable, so canvases with equal sortingOrder keep the order in which they were
  // added.
  std::stable_sort(order.begin(), order.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (Canvas* c : order) CollectFrom(c->gameObject());
  // Nested canvases are drawn with their parent canvas, in hierarchy order.
}

std::vector<Rect> UiSystem::DropdownItems(const Dropdown& d) const {
  std::vector<Rect> items;
  auto* rt = d.rectTransform();
  if (!rt) return items;
  Rect r = rt->screenRect();
  float n = static_cast<float>(d.options.size());
  // Below the box when the list fits there, else above it.
  bool below = r.y - n * r.height >= 0.0f || r.yMax() + n * r.height > Screen::height();
  // Option 0 is the top row either way. With a box at y 500, height 60 and 4 options, the rows
  // start at 440, 380, 320 and 260. At y 100 they would reach -140, so on a tall screen they go
  // above: row 0 at 160 + 3 * 60 = 340, row 3 at 160.
  for (size_t i = 0; i < d.options.size(); ++i) {
    float k = static_cast<float>(i + 1);
    float y = below ? r.y - k * r.height : r.yMax() + (n - k) * r.height;
    items.push_back(Rect{r.x, y, r.width, r.height});
  }
  return items;
}

// Returns the interactable widget at p, or null. dropdownItem is the row index when p lies on the
// open list, and -1 otherwise, including on the dropdown's own box.
Selectable* UiSystem::HitTest(Vector2 p, int* dropdownItem) {
  *dropdownItem = -1;
  // The open list comes before elements_ because it is drawn over everything else, whatever the
  // sorting order of its canvas.
  if (Dropdown* d = open_.Get(); d && d->expanded()) {
    auto items = DropdownItems(*d);
    for (size_t i = 0; i < items.size(); ++i) {
      if (Contains(items[i], p)) {
        *dropdownItem = static_cast<int>(i);
        return d;
      }
    }
  }
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    if (!Contains(it->rect, p)) continue;
    GameObject* o = it->object;
    auto* g = o->GetComponent<Graphic>();
    auto* s = o->GetComponent<Selectable>();
    // Objects that are neither a widget nor an active raycast target let the touch through, as a
    // Text does by default.
    if (!s && !(g && g->raycastTarget && g->isActiveAndEnabled())) continue;
    // The topmost target decides: its own widget or the one it lies inside.
    if (!s) s = o->GetComponentInParent<Selectable>();
    // A non-interactable widget ends the search with null instead of passing the touch to what
    // lies behind it.
    return s && s->IsInteractable() ? s : nullptr;
  }
  return nullptr;
}

Selectable* UiSystem::WidgetAt(Vector2 p) {
  // Collecting here lets callers ask at any time, not just during a frame with a touch.
  Collect();
  int item;
  return HitTest(p, &item);
}

void UiSystem::FrameBegin(Runtime& runtime) {
  TouchInput* input = TouchInput::Of(runtime);
  if (!input) return;
  // A list can also be closed from outside, by Hide or by disabling the dropdown, so open_ is
  // brought in line before any touch is judged against it.
  if (Dropdown* d = open_.Get(); !d || !d->expanded() || !d->IsInteractable()) {
    if (d) d->Hide();
    open_.Reset();
  }
  // The tree is walked just on frames with touch activity; the hit tests below and in Release run
  // on those frames only.
  if (input->pressedThisFrame() || input->touching() || input->releasedThisFrame()) Collect();
  Vector2 p = input->position();

  if (input->pressedThisFrame()) {
    int item = -1;
    Selectable* hit = HitTest(p, &item);
    // Read before open_ may be reset below, since the last branch still needs to know it.
    bool dropdownWasOpen = static_cast<bool>(open_);
    if (dropdownWasOpen && hit != open_.Get()) {
      open_->Hide();
      open_.Reset();
      input->ClaimTouchForUI();  // the tap that closes a list does nothing else
      hit = nullptr;
    }
    // A press anywhere but on the focused field ends its edit, and so does the tap that closes a
    // list, because hit is null by then. Pressing the same field again keeps the focus.
    if (InputField* f = focused_.Get(); f && hit != f) {
      f->DeactivateInputField();
      focused_.Reset();
    }
    if (hit) {
      pressed_ = hit;
      // The row is kept with the widget so that Release can require the same row at both ends of
      // the tap.
      pressedItem_ = item;
      hit->pressed_ = true;
      input->ClaimTouchForUI();
    } else if (!dropdownWasOpen) {
      pressed_.Reset();
    }
  }

  if (Selectable* s = pressed_.Get()) {
    // A widget disabled during the press loses it, so the later release does not click.
    if (!s->IsInteractable()) {
      s->pressed_ = false;
      // The slider keeps following the finger outside its rectangle, because pressed_ and not a
      // new hit test selects it. The release frame counts too, so the final position is applied.
      // With x 100, width 400 and the touch at 200, t is 0.25; a range of 0 to 10 gives 2.5, which
      // wholeNumbers rounds to 3.
      pressed_.Reset();
    } else if (auto* slider = dynamic_cast<Slider*>(s); slider && (input->touching() || input->releasedThisFrame())) {
      Rect r = slider->rectTransform()->screenRect();
      float t = r.width > 0 ? math::Clamp01((p.x - r.x) / r.width) : 0.0f;
      slider->SetValue(math::LerpUnclamped(slider->minValue, slider->maxValue, t));
    }
  }

  // Release comes before Type, so a field focused by this release already receives the text of the
  // same frame.
  if (input->releasedThisFrame()) Release(p);
  Type(*input);
}

void UiSystem::Release(Vector2 p) {
  // The press state is copied and cleared before any handler runs, so handlers see the widget as
  // no longer pressed.
  Selectable* s = pressed_.Get();
  int startItem = pressedItem_;
  pressed_.Reset();
  pressedItem_ = -1;
  if (!s) return;
  s->pressed_ = false;
  int item = -1;
  Selectable* over = HitTest(p, &item);
  // A tap counts only when it ends on the widget and the row where it began; sliding from row 1 to
  // row 2 chooses nothing.
  if (over != s || item != startItem || !s->IsInteractable()) return;

  if (auto* b = dynamic_cast<Button*>(s)) {
    b->onClick.Invoke();
  } else if (auto* t = dynamic_cast<Toggle*>(s)) {
    t->SetIsOn(!t->isOn());
  } else if (auto* d = dynamic_cast<Dropdown*>(s)) {
    if (item >= 0) {
      // The list closes before SetValue, so onValueChanged handlers find the dropdown collapsed.
      d->Hide();
      open_.Reset();
      d->SetValue(item);
    } else if (d->expanded()) {
      d->Hide();
      open_.Reset();
    } else {
      d->Show();
      // Show does nothing when there are no options, so open_ is set only if the list really
      // expanded.
      if (d->expanded()) open_ = d;
    }
  } else if (auto* f = dynamic_cast<InputField*>(s)) {
    f->ActivateInputField();
    if (f->isFocused()) focused_ = f;
  }
}

void UiSystem::Type(TouchInput& input) {
  InputField* f = focused_.Get();
  if (!f) return;
  // Covers a field that was disabled or deactivated by other code while focused_ still pointed to
  // it.
  if (!f->IsInteractable() || !f->isFocused()) {
    f->DeactivateInputField();
    focused_.Reset();
    return;
  }
  std::string next = f->text();
  next += input.textThisFrame();
  // Backspace acts after this frame's text, so "ab" plus a typed "c" and Backspace gives "ab". The
  // loop steps back over UTF-8 continuation bytes: "é" is C3 A9, so both bytes go and no broken
  // character remains.
  if (input.GetKeyDown(Key::Backspace) && !next.empty()) {
    size_t cut = next.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(next[cut]) & 0xC0) == 0x80) --cut;
    next.erase(cut);
  }
  // Runs on each frame with focus; SetText applies the character limit and stays silent when
  // nothing changed.
  f->SetText(next);
  // Return is handled after SetText, so onEndEdit receives the text typed in this frame.
  if (input.GetKeyDown(Key::Return)) {
    f->DeactivateInputField();
    focused_.Reset();
  }
}

// --- drawing

void UiSystem::Render(Runtime& runtime) {
  if (!renderer_) return;
  double now = runtime.clock().realTime();
  // The lower bound keeps the time step above zero even if the clock has not advanced.
  float dt = static_cast<float>(std::max(1e-4, now - lastRenderTime_));
  // Stored before the list is built, because the caret in Draw blinks by this time. Without a
  // renderer it stays 0, so a focused field's caret is always shown in a list built on request.
  lastRenderTime_ = now;
  renderer_->Draw(BuildDrawList(), Screen::width(), Screen::height(), dt);
}

std::vector<UiDrawCommand> UiSystem::BuildDrawList() {
  Collect();
  std::vector<UiDrawCommand> out;
  out.reserve(elements_.size() * 2);
  for (const Element& e : elements_) Draw(e, out);
  // Last, so that the list covers all elements, matching the priority it has in HitTest.
  if (Dropdown* d = open_.Get(); d && d->expanded()) DrawDropdownList(*d, out);
  return out;
}

void UiSystem::Draw(const Element& e, std::vector<UiDrawCommand>& out) {
  GameObject* o = e.object;
  const Rect& r = e.rect;
  auto* rt = o->GetComponent<RectTransform>();
  float px = rt->pixelScale();
  auto* sel = o->GetComponent<Selectable>();
  // The tint is taken before sel is cleared, so the image of a disabled widget still gets
  // disabledColor while its widget-specific parts are left out.
  Color tint = sel ? sel->tint() : Color{1, 1, 1, 1};
  if (sel && !sel->isActiveAndEnabled()) sel = nullptr;

  if (auto* img = o->GetComponent<Image>(); img && img->isActiveAndEnabled()) {
    UiDrawCommand c;
    c.rect = r;
    c.color = Mul(img->color, tint);
    if (img->sprite && img->sprite->texture) {
      const Texture& t = *img->sprite->texture;
      const Rect& s = img->sprite->rect;
      c.kind = UiDrawCommand::Picture;
      c.texture = &t;
      // Converts the sprite's texel rectangle to 0..1: x 32 and width 32 in a texture 128 wide
      // give 0.25 and 0.25.
      c.uv = Rect{s.x / t.width(), s.y / t.height(), s.width / t.width(), s.height / t.height()};
      if (img->preserveAspect && s.height > 0 && r.height > 0) {
        float want = s.width / s.height, have = r.width / r.height;
        // Shrinks the longer side and centres the picture. A square sprite in a 200 by 100 box
        // becomes 100 wide, moved right by 50.
        if (have > want) {
          c.rect.width = r.height * want;
          c.rect.x = r.x + (r.width - c.rect.width) * 0.5f;
        } else {
          c.rect.height = r.width / want;
          c.rect.y = r.y + (r.height - c.rect.height) * 0.5f;
        }
      }
    } else {
      c.kind = UiDrawCommand::Box;
      c.rounding = img->cornerRadius * px;
    }
    out.push_back(std::move(c));
  } else if (sel) {
    // Widgets without an image of their own get the default look.
    UiDrawCommand c;
    c.rect = r;
    c.rounding = std::min(r.height * 0.25f, 18.0f * px);
    if (dynamic_cast<Button*>(sel)) {
      c.color = Mul(kAccent, tint);
      out.push_back(c);
    } else if (dynamic_cast<Dropdown*>(sel) || dynamic_cast<InputField*>(sel)) {
      c.color = Mul(kTrack, tint);
      out.push_back(c);
      // The smaller panel over the track-coloured box leaves a border 3 canvas units wide.
      c.rect = Rect{r.x + 3 * px, r.y + 3 * px, r.width - 6 * px, r.height - 6 * px};
      c.color = Mul(kPanel, tint);
      out.push_back(c);
    }
  }

  // From here sel may be null; dynamic_cast then yields null and the whole chain is skipped.
  if (auto* toggle = dynamic_cast<Toggle*>(sel)) {
    float s = r.height * 0.8f;
    UiDrawCommand box;
    box.rect = Rect{r.x + r.height * 0.1f, r.y + r.height * 0.1f, s, s};
    box.rounding = s * 0.2f;
    box.color = Mul(toggle->isOn() ? kAccent : kTrack, tint);
    out.push_back(box);
    if (toggle->isOn()) {
      UiDrawCommand check;
      check.kind = UiDrawCommand::Stroke;
      Rect b = box.rect;
      check.rounding = std::max(2.0f, b.width * 0.13f);
      check.color = Color{1, 1, 1, 1};
      // The y axis points up, so the middle point at 0.22 is the low corner of the tick.
      check.a = {b.x + b.width * 0.2f, b.y + b.height * 0.55f};
      check.b = {b.x + b.width * 0.42f, b.y + b.height * 0.22f};
      check.c = {b.x + b.width * 0.82f, b.y + b.height * 0.8f};
      out.push_back(check);
    }
  } else if (auto* slider = dynamic_cast<Slider*>(sel)) {
    float h = std::max(4.0f, r.height * 0.22f);
    float cy = r.y + r.height * 0.5f;
    float t = slider->normalizedValue();
    UiDrawCommand track;
    track.rect = Rect{r.x, cy - h * 0.5f, r.width, h};
    track.rounding = h * 0.5f;
    track.color = Mul(kTrack, tint);
    out.push_back(track);
    // The same command is reused for the filled part, drawn over the full track from its left end.
    track.rect.width = r.width * t;
    track.color = Mul(kAccent, tint);
    out.push_back(track);
    UiDrawCommand knob;
    knob.kind = UiDrawCommand::Disc;
    knob.a = {r.x + r.width * t, cy};
    knob.b = {r.height * 0.42f, 0};
    knob.color = Mul(Color{1, 1, 1, 1}, tint);
    out.push_back(knob);
    // A smaller accent disc over the white one leaves a ring: height 50 gives radii 21 and 15.
    knob.b.x = r.height * 0.3f;
    knob.color = Mul(kAccent, tint);
    out.push_back(knob);
  } else if (auto* dd = dynamic_cast<Dropdown*>(sel)) {
    UiDrawCommand label;
    label.kind = UiDrawCommand::Label;
    // The width stops one box height short of the right edge, which keeps the square there free
    // for the arrow.
    label.rect = Rect{r.x + 16 * px, r.y, r.width - r.height - 16 * px, r.height};
    label.alignment = TextAnchor::MiddleLeft;
    label.wrap = false;
    label.runs = {TextRun{dd->captionText(), dd->fontSize * px, kInk, false}};
    out.push_back(label);
    UiDrawCommand arrow;
    arrow.kind = UiDrawCommand::Triangle;
    float cx = r.xMax() - r.height * 0.5f, cy = r.y + r.height * 0.5f, s = r.height * 0.16f;
    arrow.a = {cx - s, cy + s * 0.6f};
    arrow.b = {cx + s, cy + s * 0.6f};
    arrow.c = {cx, cy - s * 0.8f};
    arrow.color = Mul(kInk, tint);
    out.push_back(arrow);
  } else if (auto* field = dynamic_cast<InputField*>(sel)) {
    UiDrawCommand label;
    label.kind = UiDrawCommand::Label;
    label.rect = Rect{r.x + 16 * px, r.y, r.width - 32 * px, r.height};
    label.alignment = TextAnchor::MiddleLeft;
    label.wrap = false;
    bool empty = field->text().empty();
    std::string shown = empty ? field->placeholder : field->text();
    // The caret is on for the first half of each second. It goes into a local copy and never into
    // the field's text.
    if (field->isFocused() && std::fmod(lastRenderTime_, 1.0) < 0.5) shown += "|";
    label.runs = {TextRun{shown, field->fontSize * px, empty ? kHint : kInk, false}};
    out.push_back(label);
  }

  // Added after the widget's parts, so a Text on the same object lies over them.
  if (auto* text = o->GetComponent<Text>(); text && text->isActiveAndEnabled() &&
                                            !text->text.empty()) {
    UiDrawCommand c;
    c.kind = UiDrawCommand::Label;
    c.rect = r;
    c.runs = text->runs();
    // Run sizes arrive in canvas units and the renderer expects pixels.
    for (auto& run : c.runs) run.size *= px;
    c.alignment = text->alignment;
    c.wrap = text->wrap;
    out.push_back(std::move(c));
  }
}

void UiSystem::DrawDropdownList(const Dropdown& d, std::vector<UiDrawCommand>& out) {
  // Uses the same rectangles as HitTest, so the rows drawn are the rows that take the touch.
  auto items = DropdownItems(d);
  float px = d.rectTransform()->pixelScale();
  for (size_t i = 0; i < items.size(); ++i) {
    UiDrawCommand bg;
    bg.rect = items[i];
    bg.color = static_cast<int>(i) == d.value() ? Color{0.86f, 0.91f, 0.99f, 1} : kPanel;
    out.push_back(bg);
    UiDrawCommand label;
    label.kind = UiDrawCommand::Label;
    label.rect = Rect{items[i].x + 16 * px, items[i].y, items[i].width - 16 * px, items[i].height};
    label.alignment = TextAnchor::MiddleLeft;
    label.wrap = false;
    label.runs = {TextRun{d.options[i], d.fontSize * px, kInk, false}};
    out.push_back(label);
  }
}

}  // namespace ludo
