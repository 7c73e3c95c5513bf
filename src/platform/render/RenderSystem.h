#pragma once
// The renderer as a runtime system, and the device interface behind it.
//
// Components register with the runtime's RenderSystem while they are enabled on
// an active object, so add the system before building scenes. Headless runs use
// the null device: nothing is drawn, every component keeps its state. The window
// (Window.h) creates the OpenGL 3.3 device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/GraphicsQuality.h"
#include "platform/render/Renderers.h"
#include "platform/scene/Runtime.h"

namespace ludo {

// What one camera sees, gathered by the system (enabled, active, in its mask).
struct SceneDrawList {
  std::vector<MeshRenderer*> meshes;
  std::vector<LineRenderer*> lines;
  std::vector<ParticleSystem*> particles;
  const Light* light = nullptr;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  // False for the null device: callers may skip work that only feeds pictures.
  virtual bool drawsPictures() const = 0;
  virtual void BeginFrame(int width, int height, Color clear) = 0;
  virtual void DrawCamera(const Camera& camera, const SceneDrawList& list) = 0;
  // The quality state to draw with, given before every frame (also to the null device).
  virtual void ApplyQuality(const QualityState& state) { quality_ = state; }
  const QualityState& quality() const { return quality_; }
  // True when the drawing surface has multisample buffers (anti-aliasing possible).
  virtual bool multisampleAvailable() const { return false; }
  // True while multisampling is switched on for drawing.
  virtual bool multisampling() const { return false; }
  // A handle for the texture's current pixels (0 when nothing is drawn).
  virtual uintptr_t TextureHandle(const Texture&) { return 0; }
  // Waits for the frame's drawing to finish and reads the picture (bottom row first).
  virtual bool ReadPixels(std::vector<uint8_t>& /*rgba*/, int& /*w*/, int& /*h*/) { return false; }
  virtual void Finish() {}
  // Seconds spent inside the graphics library since the last call (benchmarks).
  virtual double TakeDeviceSeconds() { return 0.0; }
  // Graphics-library time spent by other drawers on this device (the UI's backend).
  virtual void AddDeviceSeconds(double /*seconds*/) {}
  // Keeps the graphics context alive for other holders of GL objects (the UI).
  virtual std::shared_ptr<void> graphicsContext() { return nullptr; }

 protected:
  QualityState quality_;
};

std::unique_ptr<RenderDevice> CreateNullRenderDevice();

class RenderSystem : public RuntimeSystem {
 public:
  explicit RenderSystem(std::unique_ptr<RenderDevice> device = CreateNullRenderDevice());
  static RenderSystem* Of(Runtime& runtime);

  RenderDevice& device() { return *device_; }
  bool headless() const { return !device_->drawsPictures(); }

  void Render(Runtime& runtime) override;
  // Writes the last drawn frame as a PNG. False when nothing is drawn (headless).
  bool SaveScreenshot(const std::string& path);
  int drawnObjectsLastFrame() const { return drawn_; }
  // The graphics quality level (process-wide, GraphicsQuality.h); the device is given
  // its state at the start of every frame, headless too.
  QualityLevel qualityLevel() const { return GraphicsQuality::Level(); }
  void SetQualityLevel(QualityLevel level) { GraphicsQuality::SetLevel(level); }

  // Registration (components call these from OnEnable / OnDisable).
  void Add(MeshRenderer* r) { meshes_.push_back(r); }
  void Remove(MeshRenderer* r) { std::erase(meshes_, r); }
  void Add(LineRenderer* r) { lines_.push_back(r); }
  void Remove(LineRenderer* r) { std::erase(lines_, r); }
  void Add(ParticleSystem* r) { particles_.push_back(r); }
  void Remove(ParticleSystem* r) { std::erase(particles_, r); }
  void Add(Light* r) { lights_.push_back(r); }
  void Remove(Light* r) { std::erase(lights_, r); }

 private:
  std::unique_ptr<RenderDevice> device_;
  std::vector<MeshRenderer*> meshes_;
  std::vector<LineRenderer*> lines_;
  std::vector<ParticleSystem*> particles_;
  std::vector<Light*> lights_;
  int drawn_ = 0;
};

}  // namespace ludo
