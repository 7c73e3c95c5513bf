// One headless frame with 10 000 objects, each with an updating component and a
// routine waiting one frame. Reported per item: items_per_second is per update or
// per resumed routine.
#include <benchmark/benchmark.h>

#include "platform/scene/Runtime.h"

using namespace ludo;

namespace {
constexpr int kObjects = 10'000;

class Spinner : public Component {
 public:
  float angle = 0;
  void Update() override { angle += 1.0f; }
};
class Idle : public Component {};

Routine EveryFrame(int* n) {
  for (;;) {
    ++*n;
    co_await NextFrame();
  }
}
Routine LongWait() {
  for (;;) co_await WaitSeconds(1e9);
}

void Frames(benchmark::State& state, Runtime& rt, int64_t itemsPerFrame) {
  rt.Tick(1.0 / 60);  // starts
  for (auto _ : state) rt.Tick(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * itemsPerFrame);
}
}  // namespace

static void BM_EmptyFrame(benchmark::State& state) {
  Runtime rt;
  Frames(state, rt, 1);
}
BENCHMARK(BM_EmptyFrame);

static void BM_ComponentUpdates(benchmark::State& state) {
  Runtime rt;
  for (int i = 0; i < kObjects; ++i) rt.CreateObject("o")->AddComponent<Spinner>();
  Frames(state, rt, kObjects);
}
BENCHMARK(BM_ComponentUpdates);

static void BM_RoutineResumes(benchmark::State& state) {
  Runtime rt;
  int n = 0;
  for (int i = 0; i < kObjects; ++i) {
    rt.CreateObject("o")->AddComponent<Idle>()->StartRoutine(EveryFrame(&n));
  }
  Frames(state, rt, kObjects);
}
BENCHMARK(BM_RoutineResumes);

// Routines that are waiting and not due: the cost of checking them.
static void BM_RoutinesWaiting(benchmark::State& state) {
  Runtime rt;
  for (int i = 0; i < kObjects; ++i) rt.CreateObject("o")->AddComponent<Idle>()->StartRoutine(LongWait());
  Frames(state, rt, kObjects);
}
BENCHMARK(BM_RoutinesWaiting);

// The frame: every object has one updating component and one routine.
static void BM_FullFrame(benchmark::State& state) {
  Runtime rt;
  int n = 0;
  for (int i = 0; i < kObjects; ++i) {
    rt.CreateObject("o")->AddComponent<Spinner>()->StartRoutine(EveryFrame(&n));
  }
  Frames(state, rt, kObjects);
}
BENCHMARK(BM_FullFrame);

BENCHMARK_MAIN();
