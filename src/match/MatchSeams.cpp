/*
 * Looks up a seat's piece by its index in the list; an index outside the list or an empty slot
 * gives null.
 */
#include "match/MatchSeams.h"

#include "match/LudoPieceBehaviour.h"
#include "platform/scene/GameObject.h"

namespace ludo {

LudoPieceBehaviour* SeatController::Piece(int pieceId) const {
  if (pieceId < 0 || pieceId >= static_cast<int>(ludoPiecesListOffline.size())) return nullptr;
  GameObject* o = ludoPiecesListOffline[static_cast<size_t>(pieceId)];
  return o ? o->GetComponent<LudoPieceBehaviour>() : nullptr;
}

}  // namespace ludo
