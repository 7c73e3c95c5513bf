// How often the physical die lands on the drawn face by itself, before it is carried to
// the centre. Throws computed the way the turn timer and the computer seats throw
// (DiceThrowingInfo), in the 2D and the 3D view, on the test board with the real physics.
//
//   dice_landing [throws per mode, default 1000] [seed, default 1]
//
// Prints one line per mode: throws, landed on the drawn face, rate, and the spread of
// faces shown when the throws ended.
#include <cstdio>
#include <cstdlib>

#include "DiceTestBoard.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

using namespace ludo;
using namespace ludo::dicetest;

int main(int argc, char** argv) {
  int throws = argc > 1 ? std::atoi(argv[1]) : 1000;
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
  if (throws <= 0) throws = 1000;
  Log::SetEchoLevel(LogLevel::Error);
  Random::Global().Seed(seed);

  for (bool view2D : {true, false}) {
    DiceTestBoard b;
    b.match.view2D = view2D;
    int landed = 0, timedOut = 0;
    int faces[7] = {};
    for (int i = 0; i < throws; ++i) {
      int number = Random::Global().Range(1, 7);
      int seat = i % 4;
      size_t checks = b.match.checks.size();
      b.PlaceForTurn(seat, number);
      b.loop.RunFrames(2);
      b.die->DiceThrowingInfo(EDiceThrowType::Stationery, Vector3(0), math::Identity(),
                              Vector3(0), 0.0f, Vector3(0), Vector3(0));
      if (!b.RunUntilChecked(checks + 1, 30.0)) {
        ++timedOut;
        continue;
      }
      int face = b.die->faceUpAtThrowEnd;
      if (face >= 1 && face <= 6) ++faces[face];
      if (face == number) ++landed;
    }
    std::printf("%s: throws %d, landed on drawn face %d, rate %.1f%%, not arrived %d, faces",
                view2D ? "2d" : "3d", throws, landed, 100.0 * landed / throws, timedOut);
    for (int f = 1; f <= 6; ++f) std::printf(" %d:%d", f, faces[f]);
    std::printf("\n");
  }
  return 0;
}
