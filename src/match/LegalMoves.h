#pragma once
// The legal-move decision for one dice number: the movable-track list and the
// two decision tables (a six, any other number). The seat controller runs them
// and carries out the outcome (src/seats/PlayerScript.cpp).
//   H, F, E: the seat's pieces at home, on the track, in the end line.
//   M: the movable-track list; J: end-line pieces that fit the number exactly.
#include <vector>

#include "board/BoardData.h"

namespace ludo {

enum class EMoveOutcome {
  EndTurn,           // TCmdMyTurnIsOver
  HumanChoose,       // SetPieceMoveManually(n, true)
  AskAi,             // SelectAiPieceToMove(n); none -> end the turn
  MoveSingleM,       // move M[0] (when it is `Open` or `Safe`)
  OpenClosed,        // open the first closed piece in `pieceId` order
  OpenRandomClosed,  // open a closed piece chosen uniformly at random
  MoveX,             // move the last piece of J in `pieceId` order
};

// Rebuilds `M` for seat `seat` and number `dMv`: its track pieces (global
// position 1..52 in the match list) whose landing square holds no block of
// another seat. Only the landing square is tested; a move into the end line is
// never blocked. With no piece on the track (`piecesOnField` <= 0) M stays empty.
void BuildMovableTrackList(const std::vector<int>& globalPositions, int seat, int dMv,
                           int piecesOnField, const std::vector<int>& blockSquares,
                           const std::vector<int>& blockSeats, const LudoPieceData& data,
                           std::vector<int>& M);

EMoveOutcome DecideSix(int H, int F, int E, int mCount, bool isAI);
EMoveOutcome DecideNonSix(int F, int E, int mCount, int jCount, bool isAI);

}  // namespace ludo
