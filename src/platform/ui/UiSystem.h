#pragma once
// The user interface as a runtime system: touches on widgets at the start of each
// frame (after TouchInput, so add TouchInput first), drawing after the 3D scene.
//
// Drawing goes through a UiRenderer: the Dear ImGui one with a window, none when
// headless (the widgets keep their state and take touches all the same).
#include <memory>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/scene/Object.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class RenderDevice;
class TouchInput;

// One thing to draw, in screen pixels (origin bottom-left, y up).
struct UiDrawCommand {
  enum Kind { Box, Picture, Label, Triangle, Disc, Stroke } kind = Box;
  Rect rect;
  Color color;
  float rounding = 0.0f;                // Box
  const Texture* texture = nullptr;     // Picture
  Rect uv{0, 0, 1, 1};                  // Picture: texture coordinates (v up)
  std::vector<TextRun> runs;            // Label (sizes in pixels)
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  // Triangle corners; Stroke: the path a-b-c, rounding = thickness; Disc: a centre, b.x radius
  Vector2 a{0.0f}, b{0.0f}, c{0.0f};
};

class UiRenderer {
 public:
  virtual ~UiRenderer() = default;
  virtual void Draw(const std::vector<UiDrawCommand>& commands, int width, int height,
                    float deltaSeconds) = 0;
};

// Dear ImGui with the DejaVu fonts, drawing through the OpenGL 3.3 device.
std::unique_ptr<UiRenderer> CreateImGuiUiRenderer(RenderDevice& device);

class UiSystem : public RuntimeSystem {
 public:
  explicit UiSystem(std::unique_ptr<UiRenderer> renderer = nullptr);
  ~UiSystem() override;
  static UiSystem* Of(Runtime& runtime);

  void FrameBegin(Runtime& runtime) override;
  void Render(Runtime& runtime) override;

  // The topmost interactable widget at a screen point (null when none).
  Selectable* WidgetAt(Vector2 screenPoint);
  // The commands of the last drawn frame (headless: built on request).
  std::vector<UiDrawCommand> BuildDrawList();
  InputField* focusedInput() const { return focused_.Get(); }

  void Add(Canvas* c) { canvases_.push_back(c); }
  void Remove(Canvas* c) { std::erase(canvases_, c); }

 private:
  struct Element {
    GameObject* object;
    Rect rect;
  };
  void Collect();
  void CollectFrom(GameObject* o);
  Selectable* HitTest(Vector2 p, int* dropdownItem);
  std::vector<Rect> DropdownItems(const Dropdown& d) const;
  void Release(Vector2 p);
  void Type(TouchInput& input);
  void Draw(const Element& e, std::vector<UiDrawCommand>& out);
  void DrawDropdownList(const Dropdown& d, std::vector<UiDrawCommand>& out);

  std::unique_ptr<UiRenderer> renderer_;
  std::vector<Canvas*> canvases_;
  std::vector<Element> elements_;  // draw order; the last is on top
  Ref<Selectable> pressed_;
  int pressedItem_ = -1;
  Ref<Dropdown> open_;
  Ref<InputField> focused_;
  double lastRenderTime_ = 0.0;
};

}  // namespace ludo
