// The `ludo` executable: the game in a window (the title scene first), headless play
// without a display, the runtime demo, and screenshots of any scene.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/AppOptions.h"
#include "app/DemoScene.h"
#include "app/GameApp.h"
#include "app/HeadlessOnline.h"
#include "app/HeadlessPlay.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/DataFolderLock.h"

namespace {

int RunWindowed(const ludo::app::AppOptions& options) {
  ludo::app::GameAppConfig config;
  config.headless = false;
  config.width = options.width;
  config.height = options.height;
  config.landscape = options.landscape;
  config.vsync = options.screenshot.empty();
  config.timeScale = options.timeScale;
  config.mainServer = options.server;
  config.receivedLink = options.link;
  ludo::app::GameApp app(config);
  if (app.headless()) {
    if (!options.screenshot.empty()) {
      std::cerr << "ludo: --screenshot needs a display (run under xvfb-run)\n";
      return 2;
    }
    std::cerr << "ludo: no display; playing headless\n";
    return ludo::app::RunHeadlessPlay(options, std::cout);
  }
  app.Boot(options.scene);
  if (options.logOverlay) app.ShowLogOverlay();

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  for (int frame = 1;; ++frame) {
    if (!app.host().PumpEvents() || app.host().input().GetKeyDown(ludo::Key::Escape) || app.quitRequested) return 0;
    // A screenshot steps fixed 1/60 s frames, so frame N always shows the same moment.
    double dt = 1.0 / 60.0;
    if (options.screenshot.empty()) {
      auto now = Clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    app.runtime().Tick(dt);
    if (!options.screenshot.empty() && frame == options.frames) {
      bool ok = app.host().SaveScreenshot(options.screenshot);
      return ok ? 0 : 1;
    }
    app.host().Present();
  }
}

// Exit statuses besides 0 (done), 1 (headless play failed) and 2 (command line).
constexpr int kExitDataFolderInUse = 3;
constexpr int kExitFatal = 4;

int Run(int argc, char** argv) {
  ludo::app::AppOptions options;
  if (int code = ludo::app::ParseOptions(argc, argv, options); code >= 0) return code;
  ludo::Random::Global().Seed(options.seed);
  if (!options.dataDir.empty()) ludo::DataFolder::Set(options.dataDir);

  if (options.demo) return ludo::app::RunDemo(std::cout);  // keeps nothing in the data folder
  if (options.headless && !options.screenshot.empty()) {
    std::cerr << "ludo: --screenshot needs a window; drop --headless (use xvfb-run)\n";
    return 2;
  }
  // Before any store opens: two games writing one record would lose rewards.
  const std::filesystem::path folder = ludo::DataFolder::Path();
  ludo::DataFolderLock lock(folder);
  if (lock.state() == ludo::DataFolderLock::State::HeldByOther) {
    std::cerr << "ludo: another Pawnix is already running on this data folder (" << folder.string() << ")\n";
    return kExitDataFolderInUse;
  }
  if (lock.state() == ludo::DataFolderLock::State::Unavailable) {
    ludo::Log::Warning("ludo: cannot lock the data folder (", lock.file().string(), ": ", lock.error(),
                       "); another game on it would not be noticed");
  }
  if (options.online && !options.headless) {
    std::cerr << "ludo: --online plays a client with no window; add --headless (or use the menus)\n";
    return 2;
  }
  if (options.online) return ludo::app::RunHeadlessOnline(options, std::cout);
  if (options.headless) return ludo::app::RunHeadlessPlay(options, std::cout);
  return RunWindowed(options);
}

}  // namespace

// Nothing may end a start with an uncaught exception: whatever reaches here is
// reported on one line and ends the run with kExitFatal, after the data-folder
// lock and the stores have been closed by unwinding.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    ludo::Log::Error("ludo: fatal error: ", e.what());
  } catch (...) {
    ludo::Log::Error("ludo: fatal error: an unknown exception");
  }
  return kExitFatal;
}
