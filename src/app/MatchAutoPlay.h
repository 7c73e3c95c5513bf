#pragma once
// Plays the local human seat of a running match the way a person would: synthetic
// touches on the board through the app's input (the same queue the mouse and a
// finger feed). Used by headless play and the end-to-end tests.
//   Tap:   a tap on the die at rest (stationary die) or a swipe from the die towards
//          the board centre (thrown die), then a tap on the first glowing piece.
//          Only points on the screen are touched: what is outside the view (the
//          stationary die at seat 0's corner in the portrait 3D view) is left to
//          the turn timer, as it would be for a person.
//   Timer: no touches; the turn timer throws and moves when its countdown ends.
#include <vector>

#include "platform/core/Math.h"

namespace ludo {
class LudoGameMode;
class PlayerScript;
}  // namespace ludo

namespace ludo::app {

class GameApp;

enum class HumanPlay { Tap, Timer };

struct MatchStanding {
  int seat = 0;
  bool computer = false;
  bool finished = false;
  int rank = 0;  // finishing place; 0 for the seat left on the board
};

class MatchAutoPlayer {
 public:
  MatchAutoPlayer(GameApp& app, HumanPlay mode) : app_(app), mode_(mode) {}
  ~MatchAutoPlayer();
  MatchAutoPlayer(const MatchAutoPlayer&) = delete;
  MatchAutoPlayer& operator=(const MatchAutoPlayer&) = delete;

  // One frame of `dt` seconds with the touch (if any) the human seat makes in it.
  void Frame(double dt);
  // Frames until the result screen's claim button is shown; false when the match
  // has not ended within `maxGameSeconds` of game time.
  bool PlayToResult(double maxGameSeconds, double dt);

  static LudoGameMode* Match();
  static std::vector<MatchStanding> Standings();

  int throwGestures = 0;  // taps or swipes on the die
  int pieceTaps = 0;      // taps on a glowing piece
  int humanTimeouts = 0;  // countdowns of the human seat that ran out (the timer played)

 private:
  bool ScreenPoint(const Vector3& world, Vector2& out) const;
  void Drive();

  GameApp& app_;
  HumanPlay mode_;
  int pendingSwipe_ = 0;  // frames of a swipe still to make
  Vector2 swipeFrom_{0.0f}, swipeTo_{0.0f};
  long long framesSinceGesture_ = 1000;
  LudoGameMode* watched_ = nullptr;  // the match whose timer reports expiries to us
  PlayerScript* pickSeat_ = nullptr;
  std::vector<int> pickDice_;
  int pickAttempt_ = 0;  // the match whose timer reports expiries to us
};

}  // namespace ludo::app
