#pragma once
// The desktop window (SDL2) with its OpenGL 3.3 core context.
//
// Portrait by default, resizable; `landscape` swaps a portrait size. The screen
// size the game reads (Screen) is the drawable size in pixels, updated on every
// event pump. Mouse and finger events become TouchInput events (left button =
// primary touch; the first finger down is the primary touch; SDL's mouse events
// made from fingers are ignored so a finger counts once).
#include <functional>
#include <memory>
#include <string>

#include "platform/render/RenderSystem.h"

namespace ludo {

class TouchInput;

struct WindowConfig {
  int width = 540;
  int height = 960;
  bool landscape = false;
  bool vsync = true;
  // Ask for 4x multisample buffers (falls back to none when the display has none).
  // Multisampling is drawn only at the High quality level; the app asks for the
  // buffers when the stored level at start-up is High.
  bool multisample = true;
  std::string title = "Pawnix";
};

class Window {
 public:
  // Null (and `error` filled) when no display or no OpenGL 3.3 context is available.
  static std::unique_ptr<Window> Open(const WindowConfig& config, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Reads pending events into `input` (may be null). False once closing was asked.
  bool PumpEvents(TouchInput* input);
  // Called with true when the window is minimised (the desktop's "app in the
  // background") and with false when it is restored.
  std::function<void(bool paused)> onPauseChanged;
  void SwapBuffers();
  int drawableWidth() const;
  int drawableHeight() const;
  // The OpenGL 3.3 device drawing into this window. It keeps the context alive.
  std::unique_ptr<RenderDevice> CreateRenderDevice();

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ludo
