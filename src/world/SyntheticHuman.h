#pragma once
// A person playing the human seats of a running match by touch, through the real
// input path: synthetic touches on TouchInput, the queue the mouse and a finger
// feed, so they reach the same code as a player's finger. Used by the app's
// headless play and end-to-end tests, and by ludo-sim.
//
// Call Drive once per frame, before the frame runs. It makes at most one touch
// event a frame and touches only points on the screen, in front of the camera
// (what is outside the view is left to the turn timer, as for a person).
//   Tap:   a tap on the die at rest (stationary die) or a swipe from the die
//          towards the board centre (a press, three moves, a release; thrown die);
//          a piece choice: a tap on the next scripted pick, else on the first
//          glowing piece, then the next ones while a tap is not taken.
//   Timer: no throws; a piece choice gets the next scripted pick only. The turn
//          timer throws and moves when its countdown ends.
// A gesture that is not taken (a camera glide swallowed it, a piece above another
// caught the tap) is made again after kRetrySeconds of game time and kRetryFrames
// frames since its last touch.
#include <deque>

#include "platform/core/Math.h"

namespace ludo {
class Camera;
class LudoGameMode;
class LudoPieceBehaviour;
class TouchInput;
}  // namespace ludo

namespace ludo::world {

class SyntheticHuman {
 public:
  enum class Mode { Tap, Timer };
  static constexpr double kRetrySeconds = 0.2;
  static constexpr int kRetryFrames = 3;

  SyntheticHuman(TouchInput& touch, Mode mode) : touch_(touch), mode_(mode) {}

  // Piece ids the human seats pick first, one per choice, in order (both modes).
  std::deque<int> scriptedPicks;

  // One frame's touch (if any) for `match` (null: none).
  void Drive(LudoGameMode* match);

  int throwGestures = 0;  // taps or swipes on the die
  int pieceTaps = 0;      // taps on a piece

  // Where a tap on a piece aims: the middle of its collider.
  static Vector3 TapPoint(const LudoPieceBehaviour& piece);
  // The match's camera: the enabled camera tagged "MainCamera" of its runtime.
  static Camera* MatchCamera(const LudoGameMode& match);
  // The screen point (pixels) of a world point a finger can reach: in front of
  // the camera and on the screen. False otherwise.
  static bool ScreenPoint(const LudoGameMode& match, const Vector3& world, Vector2& out);

 private:
  bool MayTouch(double now) const;
  void Touched(double now);

  TouchInput& touch_;
  Mode mode_;
  std::deque<Vector2> swipe_;  // moves of a swipe still to make; a release follows
  bool releasePending_ = false;
  double lastTouchTime_ = -1e9;
  long long framesSinceTouch_ = 1000;
  bool choiceOpen_ = false;  // a piece choice was awaited last frame
  bool scriptedTried_ = false;
  int pickAttempt_ = 0;
};

}  // namespace ludo::world
