/*
 * Puts the input, rendering and interface systems on a Runtime and passes frame calls on to the
 * window. Start tries the window first; whether window_ is set then selects real or null backends,
 * and the event, pause and present calls test the same pointer.
 */
#include "platform/ui/PresentationHost.h"

#include "platform/core/Log.h"
#include "platform/render/Screen.h"

namespace ludo {

std::unique_ptr<PresentationHost> PresentationHost::Start(Runtime& runtime,
                                                          const PresentationConfig& config) {
  std::unique_ptr<PresentationHost> host(new PresentationHost());
  if (!config.headless) {
    std::string error;
    host->window_ = Window::Open(config.window, &error);
    if (!host->window_) Log::Warning("presentation: ", error, "; running headless");
  }
  host->input_ = runtime.AddSystem<TouchInput>();
  if (host->window_) {
    host->render_ = runtime.AddSystem<RenderSystem>(host->window_->CreateRenderDevice());
    // The renderer is built on the device owned by the system added just above, so these two steps
    // cannot be swapped.
    host->ui_ = runtime.AddSystem<UiSystem>(CreateImGuiUiRenderer(host->render_->device()));
  } else {
    int w = config.virtualWidth, h = config.virtualHeight;
    // Only a portrait size is turned: 540 by 960 becomes 960 by 540.
    if (config.window.landscape && w < h) std::swap(w, h);
    Screen::SetSize(w, h);
    host->render_ = runtime.AddSystem<RenderSystem>();
    host->ui_ = runtime.AddSystem<UiSystem>();
  }
  return host;
}

PresentationHost::~PresentationHost() = default;

void PresentationHost::SetPauseListener(std::function<void(bool paused)> listener) {
  if (window_) window_->onPauseChanged = std::move(listener);
}

// Headless reports true, as there is no window to close.
bool PresentationHost::PumpEvents() { return window_ ? window_->PumpEvents(input_) : true; }

void PresentationHost::Present() {
  if (window_) window_->SwapBuffers();
}

bool PresentationHost::SaveScreenshot(const std::string& path) {
  return render_->SaveScreenshot(path);
}

}  // namespace ludo
