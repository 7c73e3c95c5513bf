#pragma once
// The computer opponent. Two parts:
//   - the move chooser `SelectAiPieceToMove` (AiMoveChooser): a fixed priority
//     procedure over the seat's pieces and the other seats' pieces; stateless.
//   - the throw driver `AIBrain`: one component on the match controller's object
//     serving every computer seat in turn. It waits a human-like moment, juggles
//     the die in front of the seat and throws it (or taps the stationary die).
// Computer seats exist only offline; the online flag is carried for the seat's
// own checks. The die's number is always the match's draw.
#include <vector>

#include "match/LudoGameMode.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace ludo {

class PlayerScript;

// Priority levels of the chooser, in rising order (`LudoGameMode.EAiMovePriority`).
enum class EAiMovePriority : int {
  NoMove = 0,
  EndLinePieceCanMoveButNotFinishing = 1,
  RandomMoveOpenOrSafePiece = 2,  // never assigned
  ShouldMovePeaceIfAvailable = 3,
  ShouldOpenPeaceIfAvailable = 4,
  ChasingEnemyPiece = 5,
  OpenPiece = 6,
  RunningFromEnemyPiece = 7,
  Finishing = 8,
  TemporaryProtected = 9,
  Cut = 10
};

// `SelectAiPieceToMove(diceNum)` for the seat at the match's `playerTurn`: the
// `pieceId` to move, or -1 (the seat then ends its turn). Reads the seat's pieces
// and movable-track list and the match-wide lists; changes nothing.
class AiMoveChooser : public AiPieceChooser {
 public:
  int SelectAiPieceToMove(LudoGameMode& match, int diceNum) override;
  // The candidate list of the last call (the answer is its last entry) and the
  // priority it ended at; for tests and diagnostics.
  std::vector<int> lastCandidates;
  EAiMovePriority lastPriority = EAiMovePriority::NoMove;
};

class AIBrain : public AiTurnDriver {
 public:
  // ---- fields (in the order of the record)
  GameObject* pawn = nullptr;
  PlayerScript* playerScript = nullptr;
  GameObject* GObj = nullptr;
  Vector3 forwardVec{0.0f}, rightVector{0.0f}, UpVec{0.0f};
  Vector3 DicePosition{0.0f};
  int playerTurn = 0;
  bool bOnline = true;
  bool bAiWaitForCamera = true;
  bool bAiSkipCameraRotaion = true;
  bool bResetedPlayer = false;
  bool bJuggleStarted = false;
  bool bJuggleSwitchDirection = true;
  bool bThrowDice = false;
  Vector3 JugglePosition{0.0f};
  Vector3 DiceInitialPostion{0.0f}, DiceLastPosition{0.0f};
  Vector3 TorqueOnDice{0.0f};
  float DiceRotationRate = 0.0f;
  Vector2 DiceJuggleTime{0.3f, 0.6f};
  Vector2 DiceJuggleSwitchTime{0.25f, 0.4f};
  float DiceJuggleTime_Internal = 0.0f, DiceJuggleTimeElapsed = 0.0f;
  float DiceJuggleSwitchTime_Internal = 0.0f, DiceJuggleSwitchTimeElapsed = 0.0f;
  Vector3 MoveDirectionDelta{0.0f};
  LudoGameMode* _ludoGameMode = nullptr;

  // Camera values for the 3D throw point when there is no local seat (its
  // `RotationClampOnPitch.y`, `CameraRotationOrbitDistance`), and for the seat's
  // `CamHeight` while that is still 0.
  float RotationClampOnPitchY = 70.0f;
  float CameraRotationOrbitDistance = 230.0f;
  float FallbackCamHeight = 338.7f;

  void OnCreate() override;

  // ---- AiTurnDriver
  void StartAiTurn(int inPlayerTurn, GameObject* inPawn, bool inbOnline) override;
  void StopIStartAiTurnCorotine() override;
  Vector3 CalculateAi3D_DiceThrowLocation() override;

  void ResetPlayerAndDice(int pt);
  void JuggleDice();  // one frame of the juggle, and the throw at its end

 private:
  Routine IStartAiTurn();
  void NewJuggleLeg(MatchDice& die);
  void ThrowJuggledDice(MatchDice& die);
};

}  // namespace ludo
