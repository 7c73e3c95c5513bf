#pragma once
// A small real window with a runtime, a render system and a camera looking at the
// origin: the set-up of the tests that read back pictures. `window` is null when no
// display can be opened (the test then skips).
#include <memory>
#include <string>

#include "platform/render/RenderSystem.h"
#include "platform/render/Window.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo::testing {

struct WindowScene {
  std::string error;
  std::unique_ptr<Window> window;
  std::unique_ptr<Runtime> runtime;
  RenderSystem* render = nullptr;
  Camera* camera = nullptr;

  WindowScene(const Vector3& cameraAt, Color background) {
    WindowConfig config;
    config.width = 270;
    config.height = 480;
    config.vsync = false;
    window = Window::Open(config, &error);
    if (!window) return;
    runtime = std::make_unique<Runtime>();
    render = runtime->AddSystem<RenderSystem>(window->CreateRenderDevice());
    GameObject* cam = runtime->CreateObject("Main Camera");
    cam->transform()->SetPosition(cameraAt);
    cam->transform()->LookAt({0, 0, 0});
    camera = cam->AddComponent<Camera>();
    camera->backgroundColor = background;
  }
};

}  // namespace ludo::testing
