// Cost of the physics world in a match-sized scene: one die-sized dynamic box, the board
// floor, four walls and sixteen static piece boxes.
#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"

using namespace ludo;

namespace {

struct MatchScene {
  Runtime rt;
  PhysicsWorld& world = PhysicsWorld::Of(rt);
  Rigidbody* die = nullptr;
  Vector3 piecePositions[16];

  GameObject* Box(const char* name, const Vector3& pos, const Vector3& size, const char* layer) {
    GameObject* o = rt.CreateObject(name);
    o->SetLayer(layer);
    o->transform()->SetPosition(pos);
    o->AddComponentWith<BoxCollider>([&](BoxCollider& c) { c.size = size; });
    return o;
  }

  MatchScene() {
    Box("Board", {0, -1, 0}, {150, 2, 150}, "BoardFloor");
    Box("WallN", {0, 40, 76}, {154, 80, 2}, "Walls");
    Box("WallS", {0, 40, -76}, {154, 80, 2}, "Walls");
    Box("WallE", {76, 40, 0}, {2, 80, 154}, "Walls");
    Box("WallW", {-76, 40, 0}, {2, 80, 154}, "Walls");
    const char* seats[] = {"red", "blue", "green", "yellow"};
    for (int i = 0; i < 16; ++i) {
      // Four pieces per seat, spread over the track: squares are 10 units apart.
      piecePositions[i] = Vector3(-60.0f + 10.0f * static_cast<float>(i % 8), 3.0f,
                                  i < 8 ? -30.0f : 30.0f);
      GameObject* p = Box("Piece", piecePositions[i], {3, 6, 3}, seats[i / 4]);
      p->transform()->SetLocalScale(Vector3(1.2f));
    }
    GameObject* d = Box("Die", {0, 90, 0}, Vector3(5.0f / 400.0f), "Dice");
    d->transform()->SetLocalScale(Vector3(400.0f));
    die = d->AddComponent<Rigidbody>();
    rt.Tick(0.0);
  }

  // A fresh throw: high above the board, moving and spinning, so every step does real work.
  void Throw(int n) {
    die->SetPose({static_cast<float>(n % 7) * 5.0f - 15.0f, 90, 0}, math::Euler(45, 45, -45));
    die->SetVelocity({30, -20, 25});
    die->SetAngularVelocity({5, 3, -4});
  }
};

void BM_StepTumblingDie(benchmark::State& state) {
  Log::SetEchoLevel(LogLevel::Error);
  MatchScene s;
  int n = 0, throws = 0;
  s.Throw(throws);
  for (auto _ : state) {
    if (++n == 150) {  // three seconds of flight, bounce and roll per throw
      n = 0;
      s.Throw(++throws);
    }
    s.world.FixedStep(s.rt, 0.02f);
  }
}
BENCHMARK(BM_StepTumblingDie);

void BM_StepDieAtRest(benchmark::State& state) {
  MatchScene s;
  s.die->SetKinematic(true);  // waiting for the throw at the centre
  for (auto _ : state) s.world.FixedStep(s.rt, 0.02f);
}
BENCHMARK(BM_StepDieAtRest);

void BM_OverlapBoxOnPieceLayers(benchmark::State& state) {
  MatchScene s;
  const LayerMask seats = Layers::Mask({"red", "blue", "green", "yellow"});
  int i = 0;
  for (auto _ : state) {
    auto found = s.world.OverlapBox(s.piecePositions[i++ & 15], {5, 3.6f, 5}, math::Identity(),
                                    seats);
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_OverlapBoxOnPieceLayers);

void BM_BoxCastFromTouchRay(benchmark::State& state) {
  MatchScene s;
  const LayerMask mask = Layers::Mask({"red"});
  const Vector3 camera{0, 150, -60};
  int i = 0;
  for (auto _ : state) {
    Vector3 dir = math::Normalize(s.piecePositions[(i++ & 3)] - camera);
    auto hit = s.world.BoxCast(camera, {5, 5, 5}, dir, math::LookRotation(dir), 200, mask);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_BoxCastFromTouchRay);

void BM_RaycastBelowDie(benchmark::State& state) {
  MatchScene s;
  const LayerMask notDice = ~Layers::Mask({"Dice"});
  for (auto _ : state) {
    auto hit = s.world.Raycast(s.die->transform()->position(), math::kDown, 200, notDice);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_RaycastBelowDie);

}  // namespace

BENCHMARK_MAIN();
