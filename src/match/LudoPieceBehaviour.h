#pragma once
// One Ludo piece. Board operations (LudoPieceBehaviour_Board.cpp): the turn rule
// of a walk (`MoveDirection`), the end-line entry and the restore placement.
// Movement (LudoPieceBehaviour_Move.cpp): opening, the hop-by-hop step routine,
// landing, cuts through physics overlap tests, shared squares and blocks.
#include <functional>
#include <vector>

#include "board/BoardData.h"
#include "board/PieceStates.h"
#include "platform/core/Math.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"

namespace ludo {

class SeatController;
class LudoGameMode;
class MeshData;

class LudoPieceBehaviour : public Component {
 public:
  using MoveCallback = std::function<void(EPieceMoveState, const Vector3&)>;

  EPieceState pieceState = EPieceState::Closed;
  std::vector<MoveCallback> OnPieceMove;  // move events to the seat controller
  SeatController* playerScript = nullptr;
  int PieceCurrentPosition = 0;  // segment position (1..13 track, 1..6 end line)
  int GlobalPosition = -1;
  int playerIndex = 0;
  int pieceId = 0;
  int diceNum = 0;          // dice number of the move under way
  int movesCompleted = 1;   // steps done plus one; 1 when idle
  bool bMovementStart = false;
  float moveDistance = 10.0f;
  float timeToMovePieceOneBlock = 0.12f;
  float timeElapsed = 0.0f;
  bool bPieceCutSoundPlayed = false;
  bool bCutPieceDiceSidePannelNumRemove = false;
  bool bOverlapScaled = false;
  bool bTemporaryProtected = false;
  Vector3 OverlapScaleMultiplier{1.75f};
  Vector3 movementStartingPostion{0.0f}, movementEndPosition{0.0f};
  Vector3 extraMovement{0.0f};
  const LudoPieceData* ludoPieceData = &LudoPieceData::Default();
  LudoGameMode* _ludoGameMode = nullptr;

  static constexpr float kHopHeight = 5.0f;

  void Start() override;

  // --- board (LudoPieceBehaviour_Board.cpp)
  void MoveDirection(int pieceLoc, bool bReverse);
  void SetEndLineGlobalPositionValue();
  void CalculatePositionFromGlobalPosition(int GPos, int pcIndx);

  // --- movement (LudoPieceBehaviour_Move.cpp)
  void MovePiece(int diceCount);
  void RpcMovePiece(int diceCount) { MovePiece(diceCount); }
  void OnMovefunction();
  void EndPlayerTurn();
  void CheckOverlapsForPieceCutting(Collider* other, bool bLast);
  void OnPieceCut(const Vector3& loc, const Quaternion& quat);
  void CutPieceUpdateGlobalPositionAndStateList();
  void ScanOverlapPiecesForScale(bool bPieceOpen, bool bIgnoreSelf);
  void ResizeForOverlapPieces();
  void overLapScaleUp();
  Vector3 OverlapPiecePostionAdjustMent() const;
  static void ScaleMeshByGivenScale(MeshData& mesh, const Vector3& inScale, bool bScaleUp,
                                    const Vector3& Position, bool recalculateNormals);
  void DisableItemRotationScript();

  // The match-list index of this piece (seat x 4 + pieceId).
  int PieceIndex() const { return playerIndex * kPiecesPerSeat + pieceId; }
  bool IsMoving() const { return movesCompleted > 1 || bMovementStart; }
  // Height of the piece's collider (world units); enters the overlap box.
  float ColliderHeight() const;

 private:
  Routine IMovePiece();
  void OpenPiece();
  void Land();
  void Raise(EPieceMoveState state);
  void SetRingOnTrack();
  void SetRingWhite();
  void WriteState(EPieceState state, int pcIndx);
  std::vector<LudoPieceBehaviour*> OverlappingPieces(LayerMask mask);
};

}  // namespace ludo
