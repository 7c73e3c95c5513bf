#pragma once
// The global position: one integer for a piece's place on the board.
//   -1            at home
//   -2            the seat left before finishing all its pieces
//   1 ... 52      the shared track, a closed loop (52 is followed by 1)
//   60+10s+k      square k (1..5) of seat s's end line
//   66+10s        finished; 66+10s+r carries the seat's finishing rank r (1..3)
//   -(finished)   the seat finished and then left
// Values above 60 split by value mod 10: 1-5 end line, 6 finished, 7-9 ranked.
#include "board/BoardData.h"

namespace ludo::board {

inline constexpr int kHome = -1;
inline constexpr int kSeatLeft = -2;
inline constexpr int kTrackLength = 52;
inline constexpr int kSegmentLength = 13;
inline constexpr int kEndLineLength = 5;

inline bool IsTrack(int g) { return g >= 1 && g <= kTrackLength; }
inline bool IsEndLineOrFinished(int g) { return g > 60; }
// End-line square 1..5 (0 when not an end-line value).
inline int EndLineSquare(int g) { return g > 60 && g % 10 >= 1 && g % 10 <= 5 ? g % 10 : 0; }
inline bool IsFinished(int g) { return g > 60 && g % 10 >= 6; }
// The rank carried by a finished value (0 when it carries none).
inline int RankOf(int g) { return g > 60 && g % 10 >= 7 ? g % 10 - 6 : 0; }
// The value 60 + 10 x seat: the base the end-line entry step adds one to.
inline int EndLineBase(int seat) { return 60 + 10 * seat; }
inline int FinishedValue(int seat) { return 66 + 10 * seat; }
// The seat an end-line or finished value belongs to (-1 otherwise).
inline int SeatOfEndLineValue(int g) {
  int s = (g - 60) / 10;
  return g > 60 && s >= 0 && s < kSeatCount ? s : -1;
}

// Whether the restore placement can put a piece of `seat` on `g`: home, seat left,
// the track, the seat's own end line, its own finished value (ranked or not), or
// the negative finished value of a seat that finished and left.
bool IsPlaceable(int seat, int g);

// The four start squares and the square eight steps past each.
bool IsSafeSquare(int g);

// Segment position on the track: g mod 13, with 13 for a remainder of 0.
inline int SegmentOf(int g) {
  int r = g % kSegmentLength;
  return r == 0 ? kSegmentLength : r;
}

// The main-track square where a move of `steps` from track square `g` ends for
// a seat whose last track square is `endValue`, or 0 when the move enters the
// end line (it then lands on no track square). Steps of one, 52 followed by 1.
int TrackLanding(int g, int steps, int endValue);

}  // namespace ludo::board
