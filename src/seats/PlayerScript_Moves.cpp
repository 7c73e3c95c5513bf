// The legal-move decision for one dice number and the human's piece choice.
// First the stored-number rules: the third six in a row ends the turn; a
// non-six after stored sixes starts spending them oldest first; a freshly stored
// six ends the throw without a move (the seat throws again). Then the
// movable-track list (landing on another seat's block is not allowed) and the
// decision tables of match/LegalMoves.h: move at once, let the human choose,
// ask the computer opponent, or end the turn.
#include <algorithm>

#include "seats/PlayerScript.h"

namespace ludo {

void PlayerScript::PiecesNotOverlapingTemporarySafeZones(int dMv) {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm) {
    PieceNotOverlapingTemporarySafeZones.clear();
    return;
  }
  BuildMovableTrackList(gm->ludoPiecesGlobalPositions, _PlayerIndex, dMv, piecesOnField,
                        gm->TemporaryProtectedGlobalPositions,
                        gm->TemporaryProtectedCorrespondingPlayerIndex,
                        Piece(0) ? *Piece(0)->ludoPieceData : LudoPieceData::Default(),
                        PieceNotOverlapingTemporarySafeZones);
}

void PlayerScript::CheckPlayerCanSelectPieceForAction(int dMv) {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm) return;
  // The stored-number rules are the match's: three sixes, spending, a stored six.
  dMv = gm->NumberForMove(dMv);
  if (dMv == 0) {
    lastOutcome = EMoveOutcome::EndTurn;
    TCmdMyTurnIsOver();
    return;
  }
  PiecesNotOverlapingTemporarySafeZones(dMv);
  const int movableOnTrack = static_cast<int>(PieceNotOverlapingTemporarySafeZones.size());

  EMoveOutcome outcome;
  if (dMv == 6) {
    outcome = DecideSix(piecesOnHold, piecesOnField, piecesOnEndLine, movableOnTrack, bIsAI);
  } else {
    int endLineFits = 0;
    for (int k = 0; k < kPiecesPerSeat; ++k) {
      LudoPieceBehaviour* p = Piece(k);
      if (p && p->pieceState == EPieceState::EndLine && 6 - p->PieceCurrentPosition >= dMv) ++endLineFits;
    }
    outcome = DecideNonSix(piecesOnField, piecesOnEndLine, movableOnTrack, endLineFits, bIsAI);
  }
  lastOutcome = outcome;
  Act(outcome, dMv);
}

void PlayerScript::MovePieceById(int pieceId) {
  // The decision's own move. The table only picks pieces that can move, so a
  // refusal means the seat's pieces changed under it: the turn ends rather than stalls.
  LudoGameMode* gm = _ludoGameMode;
  if (gm && !gm->IssueChoosePiece(CommandIssuer::Match, pieceId)) TCmdMyTurnIsOver();
}

void PlayerScript::Act(EMoveOutcome outcome, int dMv) {
  LudoGameMode* gm = _ludoGameMode;
  auto firstWith = [this](auto pred) {
    for (int k = 0; k < kPiecesPerSeat; ++k) {
      if (LudoPieceBehaviour* p = Piece(k); p && pred(*p)) return k;
    }
    return -1;
  };
  switch (outcome) {
    case EMoveOutcome::EndTurn:
      TCmdMyTurnIsOver();
      return;
    case EMoveOutcome::HumanChoose:
      SetPieceMoveManually(dMv, true);
      return;
    case EMoveOutcome::AskAi: {
      int id = gm ? gm->SelectAiPieceToMove(dMv) : -1;
      if (id < 0) {
        TCmdMyTurnIsOver();
      } else {
        MovePieceById(id);
      }
      return;
    }
    case EMoveOutcome::MoveSingleM: {
      if (PieceNotOverlapingTemporarySafeZones.empty()) return;
      MovePieceById(PieceNotOverlapingTemporarySafeZones.front());
      return;
    }
    case EMoveOutcome::OpenClosed: {
      int k = firstWith([](const LudoPieceBehaviour& p) { return p.pieceState == EPieceState::Closed; });
      if (k >= 0) MovePieceById(k);
      return;
    }
    case EMoveOutcome::OpenRandomClosed: {
      std::vector<int> closed;
      for (int k = 0; k < kPiecesPerSeat; ++k) {
        if (LudoPieceBehaviour* p = Piece(k); p && p->pieceState == EPieceState::Closed) closed.push_back(k);
      }
      if (closed.empty() || !gm) return;
      MovePieceById(closed[static_cast<size_t>(gm->Rng().Range(0, static_cast<int>(closed.size())))]);
      return;
    }
    case EMoveOutcome::MoveX: {
      int x = -1;
      for (int k = 0; k < kPiecesPerSeat; ++k) {
        LudoPieceBehaviour* p = Piece(k);
        if (p && p->pieceState == EPieceState::EndLine && 6 - p->PieceCurrentPosition >= dMv) x = k;
      }
      if (x >= 0) MovePieceById(x);
      return;
    }
  }
}

void PlayerScript::SetPieceMoveManually(int dMv, bool bPieceMove) {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm) return;
  bool fancy = gm->NMSvrScript && gm->NMSvrScript->bShowHelperHint_FancyMessages;
  bool localOnTurn = !gm->bOnline || (gm->_PlayerScript && gm->playerDataIndex == gm->_PlayerScript->_PlayerIndex);
  if (fancy && localOnTurn && gm->MoveLudoPieceMessageUIObject) gm->MoveLudoPieceMessageUIObject->SetActive(true);
  if (!gm->bOnline || (isMyTurn && IsLocalPlayersSeat())) HeighlightPiecesThatCanMove(dMv);
  if (bPieceMove) gm->AwaitPieceChoice(*this, dMv);
}

void PlayerScript::HeighlightPiecesThatCanMove(int dmv) {
  const auto& M = PieceNotOverlapingTemporarySafeZones;
  for (int k = 0; k < kPiecesPerSeat; ++k) {
    LudoPieceBehaviour* p = Piece(k);
    if (!p) continue;
    bool track = (p->pieceState == EPieceState::Open || p->pieceState == EPieceState::Safe) &&
                 std::find(M.begin(), M.end(), k) != M.end();
    bool opens = dmv == 6 && p->pieceState == EPieceState::Closed;
    bool endLine = p->pieceState == EPieceState::EndLine && 6 - p->PieceCurrentPosition >= dmv;
    if (track || opens || endLine) SetHeighlighterToPieces(k, p->gameObject());
  }
}

void PlayerScript::SetHeighlighterToPieces(int index, GameObject* piece) {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm || index < 0 || index >= static_cast<int>(gm->PieceHeighlighterList.size()) || !piece) return;
  GameObject* h = gm->PieceHeighlighterList[static_cast<size_t>(index)];
  if (!h) return;
  h->SetActive(true);
  h->transform()->SetPosition(piece->transform()->position());
  if (auto* blink = h->GetComponent<ColorBlinking>()) {
    Color c = gm->ludoSpawnPointData->PieceColor[static_cast<size_t>(std::clamp(_PlayerIndex, 0, 3))];
    blink->StartColor = c;
    blink->EndColor = Color{c.r * 0.3f, c.g * 0.3f, c.b * 0.3f, c.a * 0.3f};
  }
}

void PlayerScript::MoveLudoPieceManuallyOffline(LudoPieceBehaviour* piece) {
  if (!piece || piece->playerScript != this || !_ludoGameMode) return;
  _ludoGameMode->IssueChoosePiece(CommandIssuer::SeatOnTurn, piece->pieceId);
}

void PlayerScript::MoveLudoPieceManually(GameObject* pieceIdentity) {
  MoveLudoPieceManuallyOffline(pieceIdentity ? pieceIdentity->GetComponent<LudoPieceBehaviour>() : nullptr);
}

void PlayerScript::RpcMoveSelectedLudoPiece(int pieceId) {
  if (_ludoGameMode) _ludoGameMode->ReceivePieceChoice(pieceId);
}

}  // namespace ludo
