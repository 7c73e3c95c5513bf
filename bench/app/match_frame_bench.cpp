// Frame time of the match scene "LudoScene1" in the 3D view at 540 x 960, the app as
// it plays (one player, three computer seats, camera, timer, die, HUD), after the
// opening sweep has ended in the 3D view. The match keeps playing while measured
// (the player's turns by the turn timer).
//   BM_MatchFrameHeadless: null backends (no GL at all): the CPU cost of a frame.
//   BM_MatchFrameGl:       a real window (Xvfb/llvmpipe), each frame finished with
//                          glFinish; counters split the frame into the time inside GL
//                          calls (submission, glFinish, the swap) and the CPU time
//                          outside them.
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" build-int/bench/app/bench_match_frame
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app/GameApp.h"
#include "match/LudoGameMode.h"
#include "platform/core/Log.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/PresentationHost.h"

namespace {

void RunMatchFrames(benchmark::State& state, bool headless) {
  auto folder = std::filesystem::temp_directory_path() / ("pawnix-bench-match-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  ludo::DataFolder::Set(folder);
  ludo::Preferences::Reset();
  ludo::Log::SetEchoLevel(ludo::LogLevel::Error);
  {
    ludo::app::GameAppConfig config;
    config.headless = headless;
    config.vsync = false;
    config.sound = false;
    ludo::app::GameApp app(config);
    if (!headless && app.headless()) {
      state.SkipWithError("no display (run under xvfb-run)");
      return;
    }
    app.Boot("LudoScene1");
    auto& host = app.host();
    auto& runtime = app.runtime();
    auto frame = [&] {
      host.PumpEvents();
      runtime.Tick(1.0 / 60.0);
      if (!headless) host.renderer().device().Finish();
    };
    // The sweep (1.5 s plus the glide) and the first turns.
    for (int i = 0; i < 360; ++i) {
      frame();
      if (!headless) host.Present();
    }
    if (!ludo::LudoGameMode::instance || ludo::LudoGameMode::instance->bIs2D) {
      state.SkipWithError("the match is not in the 3D view");
      return;
    }
    if (!headless) host.renderer().device().TakeDeviceSeconds();
    double total = 0, gl = 0;
    for (auto _ : state) {
      auto start = std::chrono::steady_clock::now();
      frame();
      auto swap = std::chrono::steady_clock::now();
      if (!headless) host.Present();
      auto end = std::chrono::steady_clock::now();
      total += std::chrono::duration<double>(end - start).count();
      if (!headless) gl += host.renderer().device().TakeDeviceSeconds() + std::chrono::duration<double>(end - swap).count();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["total_ms"] = total / n * 1e3;
    state.counters["gl_ms"] = gl / n * 1e3;
    state.counters["cpu_outside_gl_ms"] = (total - gl) / n * 1e3;
  }
  std::filesystem::remove_all(folder);
}

void BM_MatchFrameHeadless(benchmark::State& s) { RunMatchFrames(s, true); }
void BM_MatchFrameGl(benchmark::State& s) { RunMatchFrames(s, false); }

}  // namespace

// A fixed 20 s of match per run, so every frame measured is of a match in play.
BENCHMARK(BM_MatchFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(1200);
BENCHMARK(BM_MatchFrameGl)->Unit(benchmark::kMillisecond)->Iterations(1200);
BENCHMARK_MAIN();
