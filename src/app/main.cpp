#include <chrono>
#include <cstdlib>
#include <iostream>

#include "app/AppOptions.h"
#include "app/DemoScene.h"
#include "app/PresentationTestScene.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/storage/DataFolder.h"
#include "platform/ui/PresentationHost.h"

namespace {

// Until the match scenes exist, a window shows the presentation test scene.
int RunWindowed(const ludo::app::AppOptions& options) {
  ludo::Runtime runtime;
  runtime.clock().SetTimeScale(options.timeScale);
  ludo::PresentationConfig config;
  config.window.width = options.width;
  config.window.height = options.height;
  config.window.landscape = options.landscape;
  config.window.vsync = options.screenshot.empty();
  auto host = ludo::PresentationHost::Start(runtime, config);
  if (host->headless()) {
    if (!options.screenshot.empty()) {
      std::cerr << "ludo: --screenshot needs a display (run under xvfb-run)\n";
      return 2;
    }
    return ludo::app::RunDemo(std::cout);
  }
  ludo::app::RegisterPresentationTestScene(runtime);
  runtime.LoadSceneImmediate(ludo::app::kPresentationTestScene);

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  for (int frame = 1;; ++frame) {
    if (!host->PumpEvents() || host->input().GetKeyDown(ludo::Key::Escape)) return 0;
    // A screenshot steps fixed 1/60 s frames, so frame N always shows the same moment.
    double dt = 1.0 / 60.0;
    if (options.screenshot.empty()) {
      auto now = Clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    runtime.Tick(dt);
    if (!options.screenshot.empty() && frame == options.frames) {
      bool ok = host->SaveScreenshot(options.screenshot);
      return ok ? 0 : 1;
    }
    host->Present();
  }
}

}  // namespace

int main(int argc, char** argv) {
  ludo::app::AppOptions options;
  if (int code = ludo::app::ParseOptions(argc, argv, options); code >= 0) return code;
  ludo::Random::Global().Seed(options.seed);
  if (!options.dataDir.empty()) ludo::DataFolder::Set(options.dataDir);

  if (options.demo || (options.headless && options.screenshot.empty()))
    return ludo::app::RunDemo(std::cout);
  if (options.headless) {
    std::cerr << "ludo: --screenshot needs a window; drop --headless (use xvfb-run)\n";
    return 2;
  }
  return RunWindowed(options);
}
