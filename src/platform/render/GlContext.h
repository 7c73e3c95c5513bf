#pragma once
// Internal to the render folder: the SDL window and GL context shared by the
// window and everything that holds GL objects, so the context outlives them all.
#include <memory>

struct SDL_Window;

namespace ludo {

struct GlContext {
  SDL_Window* window = nullptr;
  void* context = nullptr;
  ~GlContext();
};

class RenderDevice;
std::unique_ptr<RenderDevice> CreateGlRenderDevice(std::shared_ptr<GlContext> context);

}  // namespace ludo
