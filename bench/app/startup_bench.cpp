// Start-up to the first frame of the main menu at 540 x 960: the systems, the art
// registration, the persistent objects (the player record read from its SQLite
// store), the menu scene built and one frame run (drawn and presented with a window).
//   build-front/bench/app/bench_app                      headless only
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-front/bench/app/bench_app   both
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/GameApp.h"
#include "platform/core/Log.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Preferences.h"

namespace {

void StartToMenu(benchmark::State& state, bool headless) {
  auto folder = std::filesystem::temp_directory_path() / ("pawnix-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  ludo::DataFolder::Set(folder);
  ludo::Log::SetEchoLevel(ludo::LogLevel::Error);
  for (auto _ : state) {
    ludo::Preferences::Reset();
    ludo::app::GameAppConfig config;
    config.headless = headless;
    config.vsync = false;
    config.sound = false;
    ludo::app::GameApp app(config);
    if (!headless && app.headless()) {
      state.SkipWithError("no display");
      break;
    }
    app.Boot("MainMenu");
    app.Frame();
    if (!app.headless()) app.host().Present();
    benchmark::DoNotOptimize(app.runtime().objectCount());
  }
  std::filesystem::remove_all(folder);
}

void BM_StartupToMainMenuHeadless(benchmark::State& s) { StartToMenu(s, true); }
void BM_StartupToMainMenuWindow(benchmark::State& s) { StartToMenu(s, false); }

BENCHMARK(BM_StartupToMainMenuHeadless)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupToMainMenuWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
