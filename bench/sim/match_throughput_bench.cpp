// Whole offline matches as ludo-sim plays them (its scene: the real match, seats, die,
// computer opponent, timer, touch feed and camera), written to a discarded stream.
//   BM_StationaryMatches/fast_clock:{0,1}  four all-computer seats, stationary die, one match
//                                          for each of the seeds 1..8: "matches_per_s"
//   BM_ThrownMatches/view3d:{0,1}/fast_clock:{0,1}
//                                          four all-computer seats, thrown die:
//                                          "sim_s_per_wall_s" (game seconds per wall second)
// Run on one core: taskset -c 2 build/bench/sim/bench_match_throughput
#include <benchmark/benchmark.h>

#include <chrono>
#include <ostream>
#include <streambuf>

#include "Scenario.h"
#include "SimRunner.h"

using namespace ludo;

namespace {

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

sim::Scenario FourComputers(unsigned seed, bool stationary, bool view3d, bool fast) {
  sim::Scenario s;
  s.seed = seed;
  s.ais = 4;
  s.stationaryDie = stationary;
  s.view3d = view3d;
  s.fastClock = fast;
  return s;
}

void Play(benchmark::State& state, bool stationary, bool view3d, bool fast) {
  NullBuffer buffer;
  std::ostream out(&buffer);
  double wall = 0, simulated = 0;
  long long matches = 0, frames = 0, steps = 0;
  unsigned seed = 1;
  for (auto _ : state) {
    sim::Scenario s = FourComputers(seed, stationary, view3d, fast);
    seed = seed % 8 + 1;
    auto start = std::chrono::steady_clock::now();
    sim::RunResult r = sim::RunScenario(s, out);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r.gameEnded) state.SkipWithError("a match did not end");
    simulated += r.simSeconds;
    frames += r.frames;
    steps += r.physicsSteps;
    ++matches;
  }
  state.counters["matches_per_s"] = static_cast<double>(matches) / wall;
  state.counters["sim_s_per_wall_s"] = simulated / wall;
  state.counters["frames_per_match"] = static_cast<double>(frames) / static_cast<double>(matches);
  state.counters["world_steps_per_match"] = static_cast<double>(steps) / static_cast<double>(matches);
}

void BM_StationaryMatches(benchmark::State& state) { Play(state, true, false, state.range(0) != 0); }
BENCHMARK(BM_StationaryMatches)->ArgName("fast_clock")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_ThrownMatches(benchmark::State& state) {
  Play(state, false, state.range(0) != 0, state.range(1) != 0);
}
BENCHMARK(BM_ThrownMatches)
    ->ArgNames({"view3d", "fast_clock"})
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
