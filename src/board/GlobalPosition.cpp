/*
 * Answers which squares are protected, where a move lands and which values a seat may hold.
 */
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
    // Tested before stepping: with endValue 52, two steps from 50 land on 52, three give 0.
    if (g == endValue) return 0;  // this step turns into the end line
    g = g == kTrackLength ? 1 : g + 1;
  }
  return g;
}

bool IsPlaceable(int seat, int g) {
  if (seat < 0 || seat >= kSeatCount) return false;
  if (g == kHome || g == kSeatLeft || IsTrack(g)) return true;
  // For seat 1, -76 becomes 76, its finished value.
  const int own = g < 0 ? -g : g;
  if (SeatOfEndLineValue(own) != seat) return false;
  if (g < 0) return IsFinished(own);
  return EndLineSquare(own) != 0 || IsFinished(own);
}

}  // namespace ludo::board
