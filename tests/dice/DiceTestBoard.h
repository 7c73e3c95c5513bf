#pragma once
// A small match stand-in for die tests and the landing measurement: a runtime with the
// real physics, the match world's board (the game's floor, track cross and walls,
// world::BuildBoardColliders), the real die from its template, and a match that
// implements DiceMatchHooks by recording what the die asks of it.
//
// Board (the game's): floor top at y = 38.5 (homes, the die at rest), 184 x 184 units
// around the centre (1.75, -5); the track cross over the arms (165 x 45 each) two
// units higher, at the tiles' top 40.5 where pieces on the track stand (the 3D aim
// point lies at y = 40); walls 60 units high on the floor's edges. The centre spot
// (1.5, 80, -4) and the seat throw points (y 77.5) lie above it.
#include <memory>
#include <string>
#include <vector>

#include "dice/DiceBehaviour.h"
#include "dice/DiceMatchHooks.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Headless.h"
#include "platform/scene/Runtime.h"
#include "world/MatchWorld.h"

namespace ludo::dicetest {

inline constexpr float kBoardTop = world::kGameBoard.surface;

struct SoundPlay {
  std::string clip;
  float pitch = 0, volume = 0;
  double time = 0;
};

class TestMatch : public DiceMatchHooks {
 public:
  // Mode.
  bool stationery = false;
  bool view2D = true;
  bool online = false;
  bool localTurn = true;
  int seat = 0;
  bool aiSeat = true;  // the seat on turn is a computer seat (random 3D release point)
  float camHeight = 338.7f;  // a 540 x 960 portrait screen at field of view 60
  Vector2 screen{540, 960};
  Vector2 lastTouch{270, 300};

  // What the die asked for.
  std::vector<int> sidePanel;
  std::vector<int> checks;  // DiceCameToRest numbers
  std::vector<double> checkTimes;
  std::vector<SoundPlay> sfx;
  int gotSixHaptics = 0, promptHidden = 0, hintStopped = 0, timerStopped = 0;
  std::vector<bool> wallSwitches;

  std::vector<Collider*> walls;
  Runtime* runtime = nullptr;

  bool bStationeryDice() const override { return stationery; }
  bool Get2D() const override { return view2D; }
  bool bOnline() const override { return online; }
  bool IsLocalPlayerTurn() const override { return localTurn; }
  int playerDataIndex() const override { return seat; }
  Vector3 playerDiceResetPoints(int s) const override;
  Vector3 PlayerRotation(int s) const override;
  Vector3 PlayerOnTurnRight() const override;
  void DiceCameToRest(int number) override;
  void SetWallCollision(bool bCol) override;
  bool bWallsDisabled() const override { return wallsDisabled_; }
  void HideYourTurn_ThrowDiceMessageUIObject() override { ++promptHidden; }
  void StopDiceThrowHandGuesture() override { ++hintStopped; }
  void StopTurnTimer() override { ++timerStopped; }
  void PlaySFXSound(const std::string& clip, const Vector3& location, float pitchMin,
                    float pitchMax, bool bSecondary, float volume, float volumeRandomBy) override;
  void PlayGotSixHaptic() override { ++gotSixHaptics; }
  Vector3 CalculateAi3D_DiceThrowLocation() override;
  void Non2DDiceThrow(float& strnth, Vector3& thrDirection) override;

  DiceBehaviour* die = nullptr;

 private:
  bool wallsDisabled_ = false;
};

// One board, one die, one match stand-in. Each instance owns a fresh runtime, so two
// boards built alike simulate alike.
class DiceTestBoard {
 public:
  explicit DiceTestBoard(const world::BoardShape& shape = world::kGameBoard);

  Runtime runtime;
  HeadlessLoop loop{runtime};
  TestMatch match;
  world::BoardColliders board;
  DiceBehaviour* die = nullptr;

  // What the match does at a turn start: the die scaled, placed with a random +-45
  // rotation (at the seat's throw point, or a computer 3D throw point in the 3D view)
  // and spinning until thrown.
  void PlaceForTurn(int seat, int number);
  // Frames until the move check has been called `count` times (or `maxGameSeconds`).
  bool RunUntilChecked(size_t count = 1, double maxGameSeconds = 10.0);
};

}  // namespace ludo::dicetest
