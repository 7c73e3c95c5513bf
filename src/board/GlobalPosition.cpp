#include "board/GlobalPosition.h"

namespace ludo::board {

bool IsSafeSquare(int g) {
  switch (g) {
    case 2: case 10: case 15: case 23: case 28: case 36: case 41: case 49:
      return true;
    default:
      return false;
  }
}

int TrackLanding(int g, int steps, int endValue) {
  if (!IsTrack(g)) return 0;
  for (int i = 0; i < steps; ++i) {
    if (g == endValue) return 0;  // this step turns into the end line
    g = g == kTrackLength ? 1 : g + 1;
  }
  return g;
}

}  // namespace ludo::board
