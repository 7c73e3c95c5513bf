#pragma once
// The controller of one seat: creates and owns the seat's four pieces and their
// marker rings, keeps the piece counters (in SeatController), runs the
// legal-move decision for each dice number, starts and ends the seat's turns,
// plays the piece sounds, removes the pieces when the seat leaves, and for the
// local seat turns touches into actions.
//   PlayerScript.cpp        lifecycle, pieces, turn start and end, sounds, leaving
//   PlayerScript_Moves.cpp  the legal-move decision and the piece choice
//   PlayerScript_Input.cpp  the per-frame touch handling
// The camera and the throw modes are reached through SeatSeams.h.
#include <string>
#include <vector>

#include "match/LegalMoves.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "seats/PlayerSounds.h"
#include "seats/SeatSeams.h"

namespace ludo {

class PlayerScript : public SeatController {
 public:
  // ---- fields (in the order of the seat controller's record; the counters,
  // pieces, rings, flags and movable-track list are in SeatController)
  InputActionLudoTouch playerInputs;
  std::vector<GameObject*> ludoPiecesListOnline;  // not filled in play
  GameObject* _LobyPlayerScript = nullptr;        // the seat's networked player object
  int screenWidth = 0;
  bool bWidth = false;
  bool bJuggingDice = false;
  float CamHeight = 0.0f;
  bool bOrientationSwitch = false;
  Vector3 TorqueOnDice{0.0f};
  bool bTouchPressed = false;
  bool bAiSkipCameraRotaion = false;
  Vector2 lastTouchDelta{0.0f};
  float touchDistanceTraveled = 0.0f;
  bool bStartFreeCam = false;
  Vector3 camDiceFollowEndLoc{0.0f};
  bool bPlayerCamCenter = false;
  std::string RocketsAvailable;  // the seat's "Rockets" resource entry
  std::vector<GameObject*> RocketIcons;
  GameObject* RocketSelectedToLaunch = nullptr;
  float RocketAimingOnlineInfoSendDuration = 0.0f;
  float TouchValue = 0.0f;
  Vector2 touchPosition{0.0f};
  Vector2 thisTouchDelta{0.0f};
  bool bTouchWasPressed = false;
  std::vector<HeldAsset> rocketAssetHandles, rocketIconAssetHandles;
  bool bLerpCameraFromTo = false;  // a camera glide is running
  bool bCameraRotateToPlayerInOfflineGame = false;
  Vector3 Non3DThrDirection{0.0f};
  GameObject* customDice = nullptr;
  Vector2 PreviousTouch{0.0f};
  PlayerSounds* playerSounds = nullptr;

  // ---- camera of this seat: glide and free orbit state (behaviour in
  // seats/camera/MatchCamera; the values are the creation defaults)
  float CameraLerpTimeElapsed = 0.0f;
  float CameraLerpInTime = 0.0f;  // seconds
  Quaternion CameraLerpRotataionFrom{1, 0, 0, 0};
  Quaternion CameraLerpRotationTo{1, 0, 0, 0};
  Vector3 CameraLerpFromLocation{0.0f};
  Vector3 CameraLerpToLocation{0.0f};
  Vector3 cameraRotateAroundPosition{1.7f, 60.0f, -5.0f};  // orbit pivot
  float CameraRotationOrbitDistance = 230.0f;
  Vector2 RotationClampOnPitch{2.3f, 70.0f};  // lowest, highest angle from vertical (degrees)
  Vector3 DistanceVectorForCameraRotation{0.0f};
  float cameraFreeRotationRate = 10.0f;
  Vector2 InputTouchRotationValues{0.0f};  // (yaw, pitch) orbit speeds, eased
  float CamRotationFadeInOutTime = 1.0f;
  float InputTouchYawRotationTime = 0.0f;
  float InputTouchPitchRotationTime = 0.0f;
  bool bResetCamYawTime = false;
  bool bResetCamPitchTime = false;
  float freeCameraPitchRotationAngle = 0.0f;
  float freeCameraOutOfBoundDistance = 0.0f;  // 0: none remembered
  float freeCameraClampPitchFactor = 0.25f;

  // Seams (SeatSeams.h); null until the camera and throw modes exist.
  SeatCameraRig* cameraRig = nullptr;
  SeatThrowControl* throwControl = nullptr;

  // ---- lifecycle and pieces (PlayerScript.cpp)
  void OnCreate() override;
  void Start() override;
  void PlayerSpawnLudoPiecesOffline(int a) override;
  void SetPiecesDataOffline(int a, GameObject* lPec, int pId);
  void SpawnPermanentHeighLighter(int inplrIndex, GameObject* lP);
  void SetMyLayer(int mask) override;
  void SetDefaultParameters() override;
  void RemoveLudoPieces() override;
  void UpdatePermanentHeighlighterRotationSpeed(bool bIncrease) override;
  void AiSetLocationRotaion(int index);
  void RpcAiSetLocationRotaion(int index) { AiSetLocationRotaion(index); }

  // ---- turn (PlayerScript.cpp)
  void SetMyTurn() override;
  void ResetPlayer();
  // The die takes this seat's skin (its `customDice`), or its own look when none.
  void PutDiceSkinOnDie();
  void TCmdMyTurnIsOver() override;
  void MyTurnIsOver() override;
  void RpcMyTurnIsOver() override;
  void MoveDisconnectedPlayerTurnPiece(int pieceid);
  void OnLudoPiceMoved(EPieceMoveState ms, const Vector3& Location);

  // ---- legal moves and the piece choice (PlayerScript_Moves.cpp)
  void CheckPlayerCanSelectPieceForAction(int dMv) override;
  void PiecesNotOverlapingTemporarySafeZones(int dMv);
  void SetPieceMoveManually(int dMv, bool bPieceMove);
  void HeighlightPiecesThatCanMove(int dmv);
  void SetHeighlighterToPieces(int index, GameObject* piece);
  void MoveLudoPieceManuallyOffline(LudoPieceBehaviour* piece);
  void MoveLudoPieceManually(GameObject* pieceIdentity);
  void TCmdMoveLudoPieceManually(GameObject* pieceIdentity) { MoveLudoPieceManually(pieceIdentity); }
  // What every device runs when a human's choice arrives.
  void RpcMoveSelectedLudoPiece(int pieceId);
  // The outcome the last decision took (read by tests and the AI).
  EMoveOutcome lastOutcome = EMoveOutcome::EndTurn;

  // ---- camera of this seat (through cameraRig)
  void SetCamValue(int index) override;
  void DiceSaveCameraHalfFOV() override;
  void SetCamaeraToViews(bool bLerp, bool bTop) override;

  // ---- input (PlayerScript_Input.cpp)
  void Update() override;
  FrameNeed frameNeed() const override;  // PlayerScript_FrameNeed.cpp
  Vector2 GetTouchPosition() const { return touchPosition; }
  bool GetTouchWasPressed() const { return bTouchWasPressed; }
  void SetTouchWasPressedToFalse() { bTouchWasPressed = false; }
  // This seat's networked player object is the local player's (always offline).
  bool IsLocalPlayersSeat() const;

 private:
  void FinishTurnCommon();
  void CreatePiecesFromTemplate(int a, const Template& tpl);
  void LoadPieces(int a, const std::string& key);
  void Act(EMoveOutcome outcome, int dMv);
  void MovePieceById(int pieceId);
  void SelectPieceByTouch();
  void StationaryDieTap();
  bool CastFromTouch(float extra, LayerMask mask, RaycastHit& hit) const;
  bool piecesRequested_ = false;
};

}  // namespace ludo
