// The legal-move decision and the dice draw per call, and one headless offline
// four-seat match driven like the whole-match test (simulated seconds per wall
// second reported as the "sim_s_per_wall_s" counter).
#include <benchmark/benchmark.h>

#include <chrono>

#include "MatchFixture.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

// A mid-game board: seat 0 with three track pieces, blocks of two other seats.
struct MidGame {
  MatchHarness h{{.humans = 4}};
  MidGame() {
    h.StartMatch();
    // Seat 0 has three separate pieces while seats 1 and 2 have two each on one square (20 and
    // 35), so move decisions have both single pieces and pairs to weigh.
    h.Place(0, 0, 14), h.Place(0, 1, 30), h.Place(0, 2, 47);
    h.Place(1, 0, 20), h.Place(1, 1, 20);
    h.Place(2, 0, 35), h.Place(2, 1, 35);
  }
};

void BM_MovableTrackList(benchmark::State& state) {
  MidGame g;
  PlayerScript* seat = g.h.Seat(0);
  int n = 1;
  for (auto _ : state) {
    seat->PiecesNotOverlapingTemporarySafeZones(n);
    benchmark::DoNotOptimize(seat->PieceNotOverlapingTemporarySafeZones.data());
    // Walks the die number through 1 to 6 and back: 5 gives 6, then 6 % 6 + 1 gives 1.
    n = n % 6 + 1;
  }
}
BENCHMARK(BM_MovableTrackList);

void BM_DecisionTables(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    // Each input is a two-bit field of i, so the arguments stay in 0 to 3 and change from call to
    // call. With i = 27 (binary 00011011), H = 3, F = 2, E = 1 and M = 0.
    int H = i & 3, F = (i >> 2) & 3, E = (i >> 4) & 3, M = (i >> 6) & 3;
    benchmark::DoNotOptimize(DecideSix(H, F, E, M, i & 1));
    benchmark::DoNotOptimize(DecideNonSix(F, E, M, (i >> 8) & 3, i & 2));
    ++i;
  }
}
BENCHMARK(BM_DecisionTables);

void BM_DiceDraw(benchmark::State& state) {
  MidGame g;
  LudoGameMode* gm = g.h.gm;
  for (auto _ : state) {
    gm->UpdatePlayerTurnAndDiceNum();
    // Clears all four totals once seat 0's passes a million, so they don't keep growing however
    // many iterations run. The rest of the turn state is put back as it was copied.
    if (gm->DiceSumTotalOffline[0] > 1'000'000) {
      MatchTurnState turn = gm->TurnStateCopy();
      turn.DiceSumTotalOffline.assign(4, 0);
      gm->RestoreTurnState(turn);
    }
  }
}
BENCHMARK(BM_DiceDraw);

void BM_FourSeatMatch(benchmark::State& state) {
  double simulated = 0.0, wall = 0.0;
  uint32_t seed = 1;
  for (auto _ : state) {
    // Each iteration plays a different seed, starting again from 1 whenever the function is
    // called. The harness is built before the clock is read, so its construction is not part of
    // the wall time.
    MatchHarness h({.humans = 4, .seed = seed++, .timeScale = 20.0f});
    auto start = std::chrono::steady_clock::now();
    double t0 = h.rt.clock().time();
    h.StartMatch();
    while (!h.gm->bGameEnded && h.RunUntilDecision(600.0)) {
      // The match may end during the run that just returned, and then there is no throw or move
      // left to make.
      if (h.gm->bGameEnded) break;
      if (PlayerScript* s = h.AwaitingChoice()) {
        s->MoveLudoPieceManuallyOffline(s->Piece(FirstMovablePiece(*s, s->diceMoves)));
      } else {
        h.Throw();
      }
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    simulated += h.rt.clock().time() - t0;
  }
  // Both sums run over all iterations, so longer matches weigh more: 600 simulated seconds in 2
  // wall seconds report 300.
  state.counters["sim_s_per_wall_s"] = simulated / wall;
}
BENCHMARK(BM_FourSeatMatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
