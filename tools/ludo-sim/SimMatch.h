#pragma once
// The offline match scene ludo-sim plays: the match world (src/world: the game's
// board colliders with the track cross and walls, the seats' places, the seat
// and die templates, the camera with the match camera as its rig) and the real
// components on it: the match controller with the selection record beside the
// network manager object, seats (PlayerScript) with the real pieces (the game's
// piece body), the real die (DiceBehaviour on a Bullet body, bound to the match by
// MatchDiceBinding), the computer opponent (AIBrain, AiMoveChooser), the turn
// timer, and the touch input with the seats' touch feed. Nothing is drawn.
#include <memory>

#include "Scenario.h"
#include "dice/DiceBehaviour.h"
#include "dice/MatchDiceBinding.h"
#include "match/LudoGameMode.h"
#include "platform/input/TouchInput.h"
#include "platform/render/Camera.h"
#include "platform/scene/Headless.h"
#include "seats/AIBrain.h"
#include "seats/PlayerScript.h"
#include "seats/TurnTimer.h"
#include "world/MatchWorld.h"

namespace ludo::sim {

// Counts the physics steps of the runtime.
class StepCounter : public RuntimeSystem {
 public:
  long long steps = 0;
  void FixedStep(Runtime&, float) override { ++steps; }
  bool WantsFrame(Runtime&) const override { return false; }
};

class SimMatch {
 public:
  SimMatch(const Scenario& scenario, double frameDelta);
  ~SimMatch();
  SimMatch(const SimMatch&) = delete;
  SimMatch& operator=(const SimMatch&) = delete;

  Runtime rt;
  HeadlessLoop loop;
  TouchInput* touch = nullptr;
  StepCounter* steps = nullptr;
  world::MatchWorld world;
  Camera* camera = nullptr;  // the world's "Main Camera"
  AiMoveChooser chooser;
  LudoGameMode* gm = nullptr;
  NetworkManagerLink* nm = nullptr;
  TurnTimer* timer = nullptr;
  AIBrain* ai = nullptr;
  MatchCamera* matchCamera = nullptr;  // the world's camera rig
  Template pieceTemplate;

  PlayerScript* Seat(int playersIndexEntry) const;
  MatchDiceBinding* Binding() const;
  DiceBehaviour* Die() const;
  // Every seat exists with its four pieces.
  bool SeatsReady() const;
  // Screen point (pixels) of a world point.
  Vector2 ScreenPoint(const Vector3& world) const;
};

}  // namespace ludo::sim
