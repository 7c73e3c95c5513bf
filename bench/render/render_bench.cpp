// Frame time of the presentation test scene with a full screen of widgets at
// 540 x 960: a board-sized floor, 16 lathe pieces, the die, lines, particles.
//   BM_FrameHeadless: the same frame with the null backends (no GL at all).
//   BM_FrameGl:       a real window (Xvfb/llvmpipe under the test script), each frame
//                     finished with glFinish; counters split the frame into the time
//                     spent inside GL calls (scene and UI submission, glFinish, the
//                     buffer swap) and the CPU time outside them (simulation, UI layout
//                     and touch, draw-list building, ImGui's own geometry).
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/render/bench_render
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/PresentationTestScene.h"
#include "platform/ui/PresentationHost.h"

namespace {

void RunFrames(benchmark::State& state, bool headless) {
  ludo::Runtime runtime;
  ludo::PresentationConfig config;
  config.headless = headless;
  config.window.vsync = false;
  auto host = ludo::PresentationHost::Start(runtime, config);
  if (!headless && host->headless()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  ludo::app::RegisterPresentationTestScene(runtime, {.fullScreenWidgets = true});
  runtime.LoadSceneImmediate(ludo::app::kPresentationTestScene);
  auto& device = host->renderer().device();
  for (int i = 0; i < 30; ++i) {  // warm-up: uploads, font atlas
    host->PumpEvents();
    runtime.Tick(1.0 / 60.0);
    device.Finish();
    host->Present();
  }
  device.TakeDeviceSeconds();
  double total = 0, gl = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    host->PumpEvents();
    runtime.Tick(1.0 / 60.0);
    device.Finish();
    auto swap = std::chrono::steady_clock::now();
    host->Present();
    auto end = std::chrono::steady_clock::now();
    total += std::chrono::duration<double>(end - start).count();
    gl += device.TakeDeviceSeconds() + std::chrono::duration<double>(end - swap).count();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["total_ms"] = total / n * 1e3;
  state.counters["gl_ms"] = gl / n * 1e3;
  state.counters["cpu_outside_gl_ms"] = (total - gl) / n * 1e3;
}

void BM_FrameHeadless(benchmark::State& state) { RunFrames(state, true); }
void BM_FrameGl(benchmark::State& state) { RunFrames(state, false); }

}  // namespace

BENCHMARK(BM_FrameHeadless)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameGl)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_MAIN();
