#pragma once
// The rockets of a headless online client (`ludo --headless --online --play`).
// Every rocket the client sees is printed as a line, its own and the others':
//   rocket: seat S ready KEY           the kind standing at the seat's corner (each change)
//   rocket: seat S buttons KEY ...     the seat's selection buttons here (the local seat's)
//   rocket: seat S selects KEY         a selection sent or received
//   rocket: seat S aims X Z            an aim point sent or received
//   rocket: seat S launches at X Y Z   a launch sent or received
//   rocket: seat S flies to X Y Z      the rocket is in the air on this device
//   rocket: seat S blast at X Y Z      where it burst on this device
// (coordinates rounded to 0.1). With --rocket-at-turn N it fires one rocket from
// its own seat as a player does: on that seat's first turn from N, while the throw
// is awaited, a tap on the button of the stock's first kind, then a finger from
// the rocket over the board (the real touch path), held about 1.4 s and released.
#include <map>
#include <ostream>
#include <string>

#include "platform/scene/Runtime.h"

namespace ludo {
class LudoGameMode;
class OnlineRockets;
class RocketsScripts;
}  // namespace ludo

namespace ludo::app {

class GameApp;

class HeadlessRockets {
 public:
  HeadlessRockets(GameApp& app, int fireAtTurn, std::ostream& out) : app_(app), fireAtTurn_(fireAtTurn), out_(out) {}

  // Once a frame, before it runs: prints what changed since the last frame and
  // makes this frame's touch of the rocket, if any. True while the rocket holds
  // the touch (the player's other touches wait).
  bool Drive(LudoGameMode* match);

 private:
  enum class Step { Waiting, Button, Press, Drag, Hold, Done };
  void Watch(LudoGameMode& gm);
  bool Fire(LudoGameMode& gm);
  void Line(const std::string& text);

  GameApp& app_;
  int fireAtTurn_;
  std::ostream& out_;
  // Held as references: a new scene's objects may take the old ones' addresses.
  Ref<LudoGameMode> watched_;
  Ref<OnlineRockets> hooked_;
  std::map<int, std::string> ready_;    // seat -> the kind last printed as standing
  std::map<int, std::string> buttons_;  // seat -> the kinds of its buttons last printed
  struct Seen {
    Ref<RocketsScripts> rocket;
    bool flying = false;
  };
  std::map<const RocketsScripts*, Seen> rockets_;
  Step step_ = Step::Waiting;
  int frames_ = 0;       // frames in the current step
  int attempts_ = 0;     // presses that did not start the aim
  double pressedAt_ = 0;
  Vector2 from_{0.0f}, to_{0.0f};
};

}  // namespace ludo::app
