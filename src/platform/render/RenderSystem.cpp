/*
 * Runs one frame: hands the quality state to the device, picks the light, then gathers for each
 * camera the registered objects it may see and passes them on as a list. Components add and remove
 * themselves in the system's lists, which hold plain pointers. With a device that draws no
 * pictures, the frame ends after the quality step.
 */
#include "platform/render/RenderSystem.h"

#include "platform/core/Log.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"

namespace ludo {
namespace {

class NullRenderDevice final : public RenderDevice {
 public:
  // Makes Render return before it gathers anything; the inherited ReadPixels returns false, so
  // screenshots fail too.
  bool drawsPictures() const override { return false; }
  void BeginFrame(int, int, Color) override {}
  void DrawCamera(const Camera&, const SceneDrawList&) override {}
};

template <typename T>
bool Visible(T* c, LayerMask mask) {
  return c->isActiveAndEnabled() && (mask & Layers::MaskOf(c->gameObject()->layer()));
}

}  // namespace

std::unique_ptr<RenderDevice> CreateNullRenderDevice() {
  return std::make_unique<NullRenderDevice>();
}

RenderSystem::RenderSystem(std::unique_ptr<RenderDevice> device) : device_(std::move(device)) {
  // Keeps device_ non-null for the system's whole life, as the other methods use it unchecked.
  if (!device_) device_ = CreateNullRenderDevice();
}

RenderSystem* RenderSystem::Of(Runtime& runtime) { return runtime.GetSystem<RenderSystem>(); }

void RenderSystem::Render(Runtime& runtime) {
  drawn_ = 0;
  device_->ApplyQuality(GraphicsQuality::Current());
  if (!device_->drawsPictures()) return;
  auto cameras = Camera::AllCameras(runtime);
  Color clear = cameras.empty() ? Color{0, 0, 0, 1} : cameras.front()->backgroundColor;
  device_->BeginFrame(Screen::width(), Screen::height(), clear);
  const Light* light = nullptr;
  // The first enabled light in order of registration wins, for all cameras.
  for (Light* l : lights_) {
    if (l->isActiveAndEnabled()) { light = l; break; }
  }
  // Reused for each camera to save allocations, so a device must not keep the reference after
  // DrawCamera.
  SceneDrawList list;
  for (Camera* cam : cameras) {
    list.meshes.clear();
    list.lines.clear();
    list.particles.clear();
    list.light = light;
    for (auto* m : meshes_)
      if (m->sharedMesh && Visible(m, cam->cullingMask)) list.meshes.push_back(m);
    for (auto* l : lines_)
      if (l->positionCount() >= 2 && Visible(l, cam->cullingMask)) list.lines.push_back(l);
    for (auto* p : particles_)
      if (p->particleCount() > 0 && Visible(p, cam->cullingMask)) list.particles.push_back(p);
    // Counts per camera: ten objects seen by two cameras add 20.
    drawn_ += static_cast<int>(list.meshes.size() + list.lines.size() + list.particles.size());
    device_->DrawCamera(*cam, list);
  }
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!device_->ReadPixels(rgba, w, h)) {
    Log::Error("screenshot: nothing is drawn (headless)");
    return false;
  }
  // The picture is opaque, whatever alpha the drawing left behind.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return WritePng(path, w, h, rgba.data());
}

}  // namespace ludo
