#pragma once
// Starts what the player sees and touches: the input, the renderer and the user
// interface, with a window and OpenGL, or with null backends when headless (asked
// for, or when no display can be opened). The same objects run either way.
//
// Systems are added in this order (each frame's FrameBegin runs in it): TouchInput,
// then the RenderSystem, then the UiSystem; add them before building any scene.
#include <functional>
#include <memory>
#include <string>

#include "platform/input/TouchInput.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Window.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/UiSystem.h"

namespace ludo {

struct PresentationConfig {
  bool headless = false;
  WindowConfig window;
  // Headless: the virtual screen cameras and widgets use.
  int virtualWidth = 540;
  int virtualHeight = 960;
};

class PresentationHost {
 public:
  static std::unique_ptr<PresentationHost> Start(Runtime& runtime, const PresentationConfig& config);
  ~PresentationHost();

  bool headless() const { return window_ == nullptr; }
  // Reads window events into the input (false once the window was closed).
  bool PumpEvents();
  // Shows the frame drawn during the last Tick.
  void Present();
  // Writes the frame drawn during the last Tick as a PNG (false when headless).
  bool SaveScreenshot(const std::string& path);

  // Minimised / restored window (see Window::onPauseChanged); never called headless.
  void SetPauseListener(std::function<void(bool paused)> listener);

  TouchInput& input() { return *input_; }
  RenderSystem& renderer() { return *render_; }
  UiSystem& ui() { return *ui_; }

 private:
  PresentationHost() = default;
  std::unique_ptr<Window> window_;
  TouchInput* input_ = nullptr;
  RenderSystem* render_ = nullptr;
  UiSystem* ui_ = nullptr;
};

}  // namespace ludo
