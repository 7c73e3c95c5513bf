#pragma once
// Plays the human seats of the app's running match the way a person would: the
// match world's synthetic human (world/SyntheticHuman.h, shared with ludo-sim)
// touching the board through the app's input (the same queue the mouse and a
// finger feed), one frame at a time. Used by headless play and the end-to-end tests.
//   Tap:   taps on the die at rest or swipes of the thrown die, taps on glowing pieces.
//   Timer: no touches; the turn timer throws and moves when its countdown ends.
#include <vector>

#include "platform/core/Math.h"
#include "world/SyntheticHuman.h"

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
  MatchAutoPlayer(GameApp& app, HumanPlay mode);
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
  void Watch(LudoGameMode* match);

  GameApp& app_;
  world::SyntheticHuman human_;
  LudoGameMode* watched_ = nullptr;  // the match whose timer reports expiries to us
};

}  // namespace ludo::app
