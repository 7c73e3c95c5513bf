#pragma once
// The offline match scene ludo-sim plays, assembled from the real components:
// the board's floor and walls (Bullet colliders), the match controller with the
// selection record beside the network manager object, seats (PlayerScript) with
// the real pieces, the real die (DiceBehaviour on a Bullet body, bound to the
// match by MatchDiceBinding), the computer opponent (AIBrain, AiMoveChooser),
// the turn timer, the touch input with the seats' touch feed, and a camera.
//
// Camera: the match camera (src/seats/camera, MatchCamera) on the scene's
// "Main Camera" when ludo-sim is built with it (LUDO_SIM_MATCH_CAMERA); otherwise
// a fixed camera set up here (2D view: orthographic, straight down over the
// board, seat 0 at the bottom; 3D view: perspective, behind seat 0 at the orbit
// distance) with a SeatCameraRig that gives the seats its screen rays.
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
#include "seats/SeatSeams.h"
#include "seats/TurnTimer.h"

namespace ludo {
class MatchCamera;
}

namespace ludo::sim {

// A camera that stays where it was put: screen rays for touches, nothing to glide.
class FixedCameraRig : public SeatCameraRig {
 public:
  Camera* camera = nullptr;
  float camHeight = 0.0f;  // height above the board surface
  Vector2 screen{540, 960};
  void SetCamValue(PlayerScript& seat, int) override { seat.CamHeight = camHeight; }
  void DiceSaveCameraHalfFOV(PlayerScript& seat) override;
  void SetCamaeraToViews(PlayerScript&, bool, bool) override {}
  void LerpCameraFromTo(PlayerScript& seat) override { seat.bLerpCameraFromTo = false; }
  void FreeCameraMovementOnTouch(PlayerScript&) override {}
  bool FreeCameraMovementIdle(const PlayerScript&) const override { return true; }
  bool CameraStillTurning(const PlayerScript&) const override { return false; }
  bool ScreenPointToRay(const PlayerScript& seat, const Vector2& point, Vector3& origin,
                        Vector3& direction) const override;
  Vector2 ScreenSize() const override { return screen; }
};

// Counts the physics steps of the runtime.
class StepCounter : public RuntimeSystem {
 public:
  long long steps = 0;
  void FixedStep(Runtime&, float) override { ++steps; }
  bool WantsFrame(Runtime&) const override { return false; }
};

inline constexpr float kBoardTop = 38.5f;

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
  Camera* camera = nullptr;
  FixedCameraRig rig;
  AiMoveChooser chooser;
  LudoGameMode* gm = nullptr;
  NetworkManagerLink* nm = nullptr;
  TurnTimer* timer = nullptr;
  AIBrain* ai = nullptr;
  MatchCamera* matchCamera = nullptr;  // the match camera when ludo-sim is built with it
  Template pieceTemplate;

  PlayerScript* Seat(int playersIndexEntry) const;
  MatchDiceBinding* Binding() const;
  DiceBehaviour* Die() const;
  // Every seat exists with its four pieces.
  bool SeatsReady() const;
  // Screen point (pixels) of a world point.
  Vector2 ScreenPoint(const Vector3& world) const;

 private:
  void BuildBoard();
  void BuildCamera(bool view3d);
};

}  // namespace ludo::sim
