// Movement of a piece: opening on a six, the hop-by-hop step routine (0.12 s a
// hop, 5 units high, 0.06 s pause), landing, cuts found by physics overlap tests
// against the other seats' layers, shared squares (pieces of several seats are
// shrunk and offset), blocks (two `Open` pieces of one seat on an ordinary
// square), and handing control back to the seat (next stored number or turn end).
#include <algorithm>
#include <tuple>

#include "board/GlobalPosition.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/core/Log.h"
#include "platform/routines/Time.h"

namespace ludo {

// ---------------------------------------------------------------- helpers

void LudoPieceBehaviour::Raise(EPieceMoveState state) {
  // The place is read once, before any callback runs, so all subscribers of one event get the same
  // position even if one of them moves the piece.
  Vector3 at = transform()->position();
  auto subscribers = OnPieceMove;  // a subscriber may change the list
  for (auto& cb : subscribers) {
    if (cb) cb(state, at);
  }
}

// The scale is taken from the seat's default times 1.25, not from the ring's current scale, so
// repeated calls do not make the ring grow. SetRingWhite changes the colour alone and leaves this
// scale in place.
void LudoPieceBehaviour::SetRingOnTrack() {
  if (!playerScript || !_ludoGameMode) return;
  auto& rings = playerScript->PermanentHeighlighterList;
  if (pieceId < 0 || pieceId >= static_cast<int>(rings.size()) || !rings[pieceId]) return;
  const auto& data = *_ludoGameMode->ludoSpawnPointData;
  rings[pieceId]->MaterialColor =
      _ludoGameMode->bPermanentHeighLighterColorfull ? data.PieceColor[playerIndex] : Color{0, 0, 0, 1};
  rings[pieceId]->transform()->SetLocalScale(playerScript->PermanentHeighlighterDefaultScale * 1.25f);
}

void LudoPieceBehaviour::SetRingWhite() {
  if (!playerScript) return;
  auto& rings = playerScript->PermanentHeighlighterList;
  if (pieceId >= 0 && pieceId < static_cast<int>(rings.size()) && rings[pieceId])
    rings[pieceId]->MaterialColor = Color{1, 1, 1, 1};
}

// Without a collider on the piece or below it the result is 0, which makes the overlap boxes flat.
// The height is scaled by this transform even when the collider sits on a child.
float LudoPieceBehaviour::ColliderHeight() const {
  auto* c = gameObject()->GetComponent<Collider>();
  if (!c) c = const_cast<GameObject*>(gameObject())->GetComponentInChildren<Collider>();
  return c ? c->size.y * transform()->lossyScale().y : 0.0f;
}

// The box is 10 units wide and deep, as long as a default square, so it can also touch pieces next
// door; callers must compare GlobalPosition themselves. Several colliders can belong to one piece,
// hence the duplicate check. The piece itself is among the results when the mask holds its layer.
std::vector<LudoPieceBehaviour*> LudoPieceBehaviour::OverlappingPieces(LayerMask mask) {
  Vector3 half{5.0f, ColliderHeight() * 0.5f, 5.0f};
  std::vector<LudoPieceBehaviour*> out;
  for (Collider* c : Physics::OverlapBox(transform()->position(), half, transform()->rotation(), mask)) {
    auto* p = c ? c->gameObject()->GetComponentInParent<LudoPieceBehaviour>() : nullptr;
    if (p && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

void LudoPieceBehaviour::DisableItemRotationScript() {
  for (auto* r : gameObject()->GetComponentsInChildren<ItemRotation>(true)) r->SetEnabled(false);
}

// ---------------------------------------------------------------- starting a move

void LudoPieceBehaviour::MovePiece(int diceCount) {
  LudoGameMode* gm = _ludoGameMode;
  if (gm && gm->MoveLudoPieceMessageUIObject && gm->MoveLudoPieceMessageUIObject->activeSelf())
    gm->MoveLudoPieceMessageUIObject->SetActive(false);
  // A second start while a move is under way would run two step routines on one
  // piece; it is ignored.
  if (IsMoving()) return;
  // Stored before the state is checked, so a refused number overwrites diceNum too. The refusals
  // below return without EndPlayerTurn, so they do not hand the turn on.
  diceNum = diceCount;
  switch (pieceState) {
    case EPieceState::Finished:
    case EPieceState::Disconnected:
      return;
    case EPieceState::Closed:
      if (diceCount == 6) OpenPiece();
      return;
    case EPieceState::EndLine:
      // The end line needs an exact number: from square 4 there are 6 - 4 = 2 steps left, so a 2
      // is walked and a 3 is refused.
      if (6 - PieceCurrentPosition < diceCount) return;
      break;
    default:
      break;
  }
  if (diceCount <= 0) return;
  // Must run before the first hop, while GlobalPosition and the transform still name the old
  // square; the scan inside it takes the piece out of that square's sharing or block.
  OnMovefunction();
  StartRoutine(IMovePiece(), "IMovePiece");
}

void LudoPieceBehaviour::OpenPiece() {
  LudoGameMode* gm = _ludoGameMode;
  OnMovefunction();
  // The piece has to stand on its start square, with GlobalPosition set below, before the scan,
  // which searches around the transform and then compares global positions.
  transform()->SetPosition(ludoPieceData->LudoStartingPieces[playerIndex]);
  pieceState = EPieceState::Safe;
  SetRingOnTrack();
  Raise(EPieceMoveState::Open);
  // The start square is number 2 of its segment, as in the restore placement. The first hop from
  // it runs MoveDirection(2), which turns the Safe state set above into Open.
  PieceCurrentPosition = 2;
  GlobalPosition = ludoPieceData->PieceStartGlobalPosition[playerIndex];
  if (gm) {
    gm->SetLudoPieceCutPosition(PieceIndex(), GlobalPosition, true);
    gm->SetLudoPieceStateUpdate(PieceIndex(), static_cast<int>(EPieceState::Safe));
  }
  ScanOverlapPiecesForScale(true, false);
  if (gm) gm->OverlapPiecesNumberDisplay();
  if (playerScript) {
    playerScript->piecesOnField++;
    playerScript->piecesOnHold--;
  }
  EndPlayerTurn();
}

void LudoPieceBehaviour::OnMovefunction() {
  // A flag that is set means the piece shares its square, and a scan with the flag set acts as a
  // departure: it restores sizes or dissolves the block. With both flags clear a scan here would
  // count as an arrival.
  if (bOverlapScaled || bTemporaryProtected) ScanOverlapPiecesForScale(false, false);
  if (_ludoGameMode) _ludoGameMode->DisableSelectionHeighLighters();
}

// ---------------------------------------------------------------- the step routine

Routine LudoPieceBehaviour::IMovePiece() {
  // Each pass is one frame of a hop or its end, not a whole hop; bMovementStart marks that the
  // current hop is already set up. With a dice number of 3 the hops run at movesCompleted 1, 2 and
  // 3, and the loop ends at 4.
  while (movesCompleted <= diceNum) {
    LudoGameMode* gm = _ludoGameMode;
    // Waiting here leaves timeElapsed untouched, so an offline hop freezes in the air and goes on
    // from the same point when the menu closes.
    if (gm && !gm->bOnline && gm->bSettingMenuActive) {
      co_await NextFrame();
      continue;
    }
    Transform* t = transform();
    if (!bMovementStart) {
      bMovementStart = true;
      if (movesCompleted == 1) Raise(EPieceMoveState::Start);
      if (pieceState != EPieceState::EndLine) {
        // Tested before the step, so a piece standing on its last track square turns into the end
        // line with this hop. Once the state is EndLine this block is skipped, and the remaining
        // hops run straight on without the turn rule.
        if (GlobalPosition == ludoPieceData->PieceEndGlobalPosition[playerIndex]) {
          MoveDirection(52, false);
          pieceState = EPieceState::EndLine;
          // This sets the base value of the seat's end line; the increment at the end of the hop
          // setup then makes the first end-line square base + 1.
          SetEndLineGlobalPositionValue();
          SetRingWhite();
          if (playerScript) playerScript->piecesOnField--, playerScript->piecesOnEndLine++;
        } else {
          MoveDirection(PieceCurrentPosition, false);
        }
      }
      movementStartingPostion = t->position();
      // The heading was turned just above, so the hop follows the new direction. Leaving square
      // 13, for example, adds 5 units to the 10 of a square, which gives the 15-unit step at an
      // arm tip. extraMovement is cleared next, or the following hop would inherit it.
      movementEndPosition = t->position() - t->forward() * moveDistance + extraMovement;
      extraMovement = Vector3{0.0f};
      timeElapsed = 0.0f;
      // Both counters move on at the start of the hop, so during the flight they already name the
      // square ahead. The segment position wraps from 13 to 1, and the last track square is
      // followed by 1.
      PieceCurrentPosition = PieceCurrentPosition + 1 >= 14 ? 1 : PieceCurrentPosition + 1;
      GlobalPosition = GlobalPosition == board::kTrackLength ? 1 : GlobalPosition + 1;
    }
    if (gm && gm->bGameEnded) co_return;  // the match ended mid-move: stop here
    timeElapsed += Time::deltaTime();
    float a = timeElapsed / timeToMovePieceOneBlock;
    if (a < 1.0f) {
      float k = math::Clamp01(a);
      Vector3 p = math::Lerp(movementStartingPostion, movementEndPosition, k);
      float y0 = movementStartingPostion.y;
      // The height rises in a straight line for half the hop and falls for the other half. At 0.03
      // s of 0.12 s, a is 0.25 and the piece is 2.5 units up; at 0.06 s it is at the full 5; at
      // 0.09 s it is back at 2.5.
      p.y = a < 0.5f ? math::LerpUnclamped(y0, y0 + kHopHeight, 2.0f * a)
                     : math::LerpUnclamped(y0 + kHopHeight, y0, 2.0f * (a - 0.5f));
      t->SetPosition(p);
      co_await NextFrame();
    } else {
      // The event carries the place of the last drawn frame, because the exact end point is set
      // after the pause.
      Raise(EPieceMoveState::Moving);
      co_await WaitSeconds(timeToMovePieceOneBlock * 0.5f);
      // After the first hop the piece has left its old square, so the numbers shown there are
      // refreshed early. A one-step move leaves this to Land.
      if (movesCompleted == 1 && diceNum >= 2 && _ludoGameMode)
        _ludoGameMode->OverlapPiecesNumberDisplay();
      bMovementStart = false;
      movesCompleted++;
      // Snapping to the computed end and the starting height keeps frame-time errors from adding
      // up over the hops, since the next hop starts from this transform.
      Vector3 end = movementEndPosition;
      end.y = movementStartingPostion.y;
      transform()->SetPosition(end);
      co_await NextFrame();
    }
  }
  Land();
}

// ---------------------------------------------------------------- landing

void LudoPieceBehaviour::Land() {
  LudoGameMode* gm = _ludoGameMode;
  SeatController* seat = playerScript;
  // Reset first, because IsMoving reads it: EndPlayerTurn below may lead to the next stored
  // number, and MovePiece would ignore that start while the piece still counted as moving.
  movesCompleted = 1;

  if (pieceState == EPieceState::EndLine && PieceCurrentPosition == 6) {
    pieceState = EPieceState::Finished;
    if (gm) {
      gm->GrantBonusThrow(true, false);
      gm->RemoveDiceNumFromSidePannel();
    }
    if (transform()->childCount() > 0) transform()->GetChild(0)->gameObject()->SetActive(false);
    if (seat) {
      seat->piecesOnEndLine--;
      seat->piecesFinished++;
      if (seat->piecesFinished == 4 && gm &&
          playerIndex < static_cast<int>(gm->playingPlayerInfos.size())) {
        // The amount returned for the finished seat is added to this piece's value and stored with
        // it. The restore placement later looks for the seat's rank in these stored values through
        // board::RankOf.
        GlobalPosition += gm->SeatFinishedAllPieces(playerIndex);
        // Recorded before the match can end here: the final board is this one.
        gm->SetLudoPieceCutPosition(PieceIndex(), GlobalPosition, true);
        // Offline the match goes on until at most one player remains. Online it also ends on the
        // device whose own seat has just finished, even if the others play on.
        if (!gm->bOnline) {
          if (gm->RemainingPlayingPlayer() <= 1) gm->GameEnd(false);
        } else {
          bool local = gm->network && gm->network->IsLocalPlayersSeat(*seat);
          if (local || gm->RemainingPlayingPlayer() < 2) gm->GameEnd(false);
        }
      }
    }
  }

  Raise(pieceState == EPieceState::Finished ? EPieceMoveState::Finished : EPieceMoveState::End);

  // The new place and state are recorded before captures and scans, and before EndPlayerTurn
  // passes control back to the match.
  if (gm) {
    gm->SetLudoPieceCutPosition(PieceIndex(), GlobalPosition, true);
    gm->SetLudoPieceStateUpdate(PieceIndex(), static_cast<int>(pieceState));
  }

  // A landing on a Safe square cuts nobody; the pieces there just share it. EndLine and Finished
  // pieces need neither test.
  if (pieceState == EPieceState::Safe) {
    ScanOverlapPiecesForScale(false, false);
  } else if (pieceState == EPieceState::Open) {
    // Capture test against the three other seats' layers.
    const auto& layers = (gm ? *gm->ludoSpawnPointData : LudoSpawnPointData::Default()).playerLayer;
    std::string own = Layers::LayerToName(gameObject()->layer());
    LayerMask mask = 0;
    for (const auto& name : layers) {
      if (name != own) mask |= Layers::MaskOf(Layers::NameToLayer(name));
    }
    Vector3 half{5.0f, ColliderHeight() * 0.5f, 5.0f};
    // The piece was moved through its transform, so physics must take over the new place before
    // the box query, or it would search with old collider positions.
    Physics::SyncTransforms();
    auto found = Physics::OverlapBox(transform()->position(), half, transform()->rotation(), mask);
    if (!found.empty()) {
      // The list holds colliders, not pieces. If a cut piece has a second collider in it, that one
      // is rejected, because the first cut has already set the piece to Closed. bLast marks the
      // last collider of the list.
      for (size_t k = 0; k < found.size(); ++k) CheckOverlapsForPieceCutting(found[k], k + 1 == found.size());
      // The flag is set by any successful cut in the loop. If the box found just neighbours or
      // pieces that cannot be cut, the landing is treated as an ordinary arrival and scanned. Both
      // flags are cleared for the next landing.
      if (bCutPieceDiceSidePannelNumRemove) {
        if (gm) gm->RemoveDiceNumFromSidePannel();
        bCutPieceDiceSidePannelNumRemove = false;
      } else {
        ScanOverlapPiecesForScale(false, false);
      }
      bPieceCutSoundPlayed = false;
    } else {
      ScanOverlapPiecesForScale(false, false);
    }
  }

  if (gm) gm->OverlapPiecesNumberDisplay();
  EndPlayerTurn();
}

// The move is over: the match spends the next stored number or ends the turn
// (offline and online alike; online every device ends the turn itself).
void LudoPieceBehaviour::EndPlayerTurn() {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm) return;
  // The move ended the match here: the seat tidies its turn up (timer, glow,
  // panel). Online, with others playing on, it also reports the turn's end, as
  // every device does (it leaves once that turn has ended everywhere).
  if (gm->bGameEnded) {
    if (playerScript) {
      if (gm->bOnline && gm->RemainingPlayingPlayer() > 1) {
        playerScript->RpcMyTurnIsOver();
      } else {
        playerScript->MyTurnIsOver();
      }
    }
    return;
  }
  gm->IssueEndTurn(CommandIssuer::Match, true);
}

// ---------------------------------------------------------------- capture

void LudoPieceBehaviour::CheckOverlapsForPieceCutting(Collider* other, bool bLast) {
  LudoGameMode* gm = _ludoGameMode;
  auto* B = other ? other->gameObject()->GetComponentInParent<LudoPieceBehaviour>() : nullptr;
  // The box can touch neighbouring squares, so the global positions must match as well. The block
  // flag is not tested, so a piece in a block is cut like any other Open piece.
  if (!B || B == this || B->pieceState != EPieceState::Open || B->GlobalPosition != GlobalPosition)
    return;
  const auto& data = gm ? *gm->ludoSpawnPointData : LudoSpawnPointData::Default();
  // The creation heading is restored along with the place. MoveDirection turns relative to the
  // current heading, so a piece opened again with a leftover yaw would walk in a wrong direction.
  B->OnPieceCut(data.ludoPiecesSpawnPoints[B->playerIndex][B->pieceId],
                math::Euler(0, data.PieceCreationYaw(B->playerIndex), 0));

  if (gm) gm->GrantBonusThrow(false, bLast);

  // Capture sounds: at most one MyCut per landing.
  if (gm && gm->bOnline && gm->network) {
    bool victimLocal = B->playerScript && gm->network->IsLocalPlayersSeat(*B->playerScript);
    bool moverLocal = playerScript && gm->network->IsLocalPlayersSeat(*playerScript);
    // Online, a device that owns the victim plays MyCut at the first cut; other devices wait for
    // the last collider and tell their own mover's cut from a stranger's. Offline, the choice
    // depends on whether the mover is human or AI.
    if (victimLocal) {
      if (!bPieceCutSoundPlayed) Raise(EPieceMoveState::MyCut), bPieceCutSoundPlayed = true;
    } else if (bLast) {
      Raise(moverLocal ? EPieceMoveState::ICut : EPieceMoveState::Cut);
    }
  } else {
    bool human = playerScript && !playerScript->bIsAI;
    if (human) {
      if (!bPieceCutSoundPlayed) Raise(EPieceMoveState::MyCut), bPieceCutSoundPlayed = true;
    } else if (bLast) {
      Raise(EPieceMoveState::ICut);
    }
  }
  if (bLast && gm && gm->haptics) gm->haptics->Pulse(HapticPulse::Hard);

  // The shrinking is done in the mesh vertices, not in the transform, so moving the piece home did
  // not undo it.
  if (B->bOverlapScaled) B->overLapScaleUp();
  // A cut block piece leaves its block: the registry entry goes with the first
  // cut piece of the block, so no block stays registered on an emptied square.
  if (B->bTemporaryProtected) {
    B->bTemporaryProtected = false;
    if (gm) {
      auto& sq = gm->TemporaryProtectedGlobalPositions;
      auto& owner = gm->TemporaryProtectedCorrespondingPlayerIndex;
      for (size_t i = 0; i < sq.size() && i < owner.size(); ++i) {
        // Squares, owners and effects share one index, so all three must drop the same one. With
        // squares {20, 33} and owners {1, 2}, a cut of seat 2 on 33 removes index 1 from each. A
        // second piece of that block then finds no entry and just loses its flag.
        if (sq[i] == GlobalPosition && owner[i] == B->playerIndex) {
          sq.erase(sq.begin() + static_cast<long>(i));
          owner.erase(owner.begin() + static_cast<long>(i));
          gm->Remove_TemporaryProtectedPositionsEffect(static_cast<int>(i));
          break;
        }
      }
    }
  }
  if (B->playerScript) {
    B->playerScript->piecesOnField--;
    B->playerScript->piecesOnHold++;
  }
  bCutPieceDiceSidePannelNumRemove = true;
  B->CutPieceUpdateGlobalPositionAndStateList();
}

// Handles what is visible and the state; the global position and the match lists follow in
// CutPieceUpdateGlobalPositionAndStateList, which the capture calls last.
void LudoPieceBehaviour::OnPieceCut(const Vector3& loc, const Quaternion& quat) {
  transform()->SetPositionAndRotation(loc, quat);
  SetRingWhite();
  pieceState = EPieceState::Closed;
}

void LudoPieceBehaviour::CutPieceUpdateGlobalPositionAndStateList() {
  GlobalPosition = board::kHome;
  if (_ludoGameMode) {
    _ludoGameMode->SetLudoPieceCutPosition(PieceIndex(), board::kHome, true);
    _ludoGameMode->SetLudoPieceStateUpdate(PieceIndex(), static_cast<int>(EPieceState::Closed));
  }
}

// ---------------------------------------------------------------- shared squares and blocks

void LudoPieceBehaviour::ScanOverlapPiecesForScale(bool bPieceOpen, bool bIgnoreSelf) {
  // Works as a switch: the same call handles arrival and departure, and the piece's own flags
  // decide which. With bOverlapScaled and bTemporaryProtected clear the piece joins the square;
  // with one set it is about to leave. Calling it twice on one square can therefore undo the first
  // call. Home, end-line and finished pieces are off the track and are left alone.
  if (!board::IsTrack(GlobalPosition)) return;
  LudoGameMode* gm = _ludoGameMode;
  Physics::SyncTransforms();
  const auto& layers = (gm ? *gm->ludoSpawnPointData : LudoSpawnPointData::Default()).playerLayer;
  std::string own = Layers::LayerToName(gameObject()->layer());
  LayerMask mask = 0;
  for (const auto& name : layers) {
    if (bIgnoreSelf && name == own) continue;
    mask |= Layers::MaskOf(Layers::NameToLayer(name));
  }
  auto found = OverlappingPieces(mask);
  // A piece that is just opening must count itself even if the physics query does not report it
  // yet.
  if (bPieceOpen && std::find(found.begin(), found.end(), this) == found.end()) found.push_back(this);
  if (found.empty()) return;

  std::vector<LudoPieceBehaviour*> same;
  for (auto* p : found) {
    if (p->GlobalPosition == GlobalPosition) same.push_back(p);
  }
  // Gives the number of different seats on the square (S) and the pieces of this seat, this one
  // included (n). Two pieces of seat 0 and one of seat 2, seen from seat 0, give S = 2 and n = 2.
  auto count = [&] {
    std::vector<int> seats;
    int own_n = 0;
    for (auto* p : same) {
      if (std::find(seats.begin(), seats.end(), p->playerIndex) == seats.end())
        seats.push_back(p->playerIndex);
      if (p->playerIndex == playerIndex) ++own_n;
    }
    return std::pair<int, int>(static_cast<int>(seats.size()), own_n);
  };
  auto [S, n] = count();
  // A shrunk piece whose seat is missing from the results is put back in and counted again, so
  // that its departure is judged with itself on the square.
  if (n == 0 && bOverlapScaled && !bIgnoreSelf) {
    same.push_back(this);
    std::tie(S, n) = count();
  }

  if (S >= 2) {
    if (!bOverlapScaled) {
      for (auto* p : same) p->ResizeForOverlapPieces();
    } else if (n == 1 && S == 2) {
      // The last piece of this seat leaves and one other seat remains, so nobody shares any more
      // and all return to full size. With three seats there, or another piece of this seat
      // staying, the square is still shared and just the leaving piece grows back.
      for (auto* p : same) p->overLapScaleUp();
    } else {
      overLapScaleUp();
    }
    return;
  }
  if (S == 1 && bOverlapScaled) {
    for (auto* p : same) p->overLapScaleUp();
  }
  // Blocks exist on ordinary squares alone, hence the Open test. On departure the state is still
  // that of the old square, because MoveDirection has not run yet.
  if (n > 1 && pieceState == EPieceState::Open && !bIgnoreSelf && gm) {
    std::vector<LudoPieceBehaviour*> mine;
    for (auto* p : same) {
      if (p->playerIndex == playerIndex) mine.push_back(p);
    }
    // The second piece forms the block: both get the flag, but the square is registered once. A
    // third piece just flags itself. On the way out, leaving a pair dissolves the block and its
    // entry, while leaving three or more clears the flag of the leaving piece alone.
    if (!bTemporaryProtected && n == 2) {
      for (auto* p : mine) p->bTemporaryProtected = true;
      gm->TemporaryProtectedGlobalPositions.push_back(GlobalPosition);
      gm->TemporaryProtectedCorrespondingPlayerIndex.push_back(playerIndex);
      gm->Instantiate_TemporaryProtectedPositionsEffect(transform()->position());
    } else if (!bTemporaryProtected && n > 2) {
      bTemporaryProtected = true;
    } else if (bTemporaryProtected && n == 2) {
      for (auto* p : mine) p->bTemporaryProtected = false;
      auto& sq = gm->TemporaryProtectedGlobalPositions;
      auto it = std::find(sq.begin(), sq.end(), GlobalPosition);
      if (it != sq.end()) {
        // The index is taken before the erase, which invalidates the iterator; it is needed
        // afterwards for the owner list and the effect.
        auto index = it - sq.begin();
        sq.erase(it);
        auto& owner = gm->TemporaryProtectedCorrespondingPlayerIndex;
        if (index < static_cast<long>(owner.size())) owner.erase(owner.begin() + index);
        gm->Remove_TemporaryProtectedPositionsEffect(static_cast<int>(index));
      }
    } else if (bTemporaryProtected && n > 2) {
      bTemporaryProtected = false;
    }
  }
}

// Each seat is moved towards its own corner of the square, so shrunk pieces of different seats do
// not cover each other. Pieces of one seat get the same offset.
Vector3 LudoPieceBehaviour::OverlapPiecePostionAdjustMent() const {
  switch (playerIndex) {
    case 0: return Vector3{-2, 0, 2};
    case 1: return Vector3{2, 0, -2};
    case 2: return Vector3{2, 0, 2};
    case 3: return Vector3{-2, 0, -2};
    default: return Vector3{0.0f};
  }
}

namespace {
// A mesh on the object itself is used alone; otherwise the meshes below its children are
// collected.
std::vector<MeshData*> PieceMeshes(GameObject* o) {
  if (auto* m = o->GetComponent<MeshData>()) return {m};
  std::vector<MeshData*> out;
  for (auto* child : o->transform()->children()) {
    for (auto* m : child->gameObject()->GetComponentsInChildren<MeshData>(true)) out.push_back(m);
  }
  return out;
}
}  // namespace

void LudoPieceBehaviour::ResizeForOverlapPieces() {
  // Shrinking twice would need two restores, so the flag allows one shrink until overLapScaleUp
  // has run.
  if (bOverlapScaled) return;
  bOverlapScaled = true;
  for (auto* m : PieceMeshes(gameObject()))
    ScaleMeshByGivenScale(*m, OverlapScaleMultiplier, false, OverlapPiecePostionAdjustMent(), false);
}

void LudoPieceBehaviour::overLapScaleUp() {
  // Restoring a piece that is not shrunk would grow its mesh past its own size.
  if (!bOverlapScaled) return;
  // The restore reverses the shrink exactly only with the same multiplier and seat offset, so
  // neither may change while the piece is shrunk.
  for (auto* m : PieceMeshes(gameObject()))
    ScaleMeshByGivenScale(*m, OverlapScaleMultiplier, true, OverlapPiecePostionAdjustMent(), false);
  bOverlapScaled = false;
}

void LudoPieceBehaviour::ScaleMeshByGivenScale(MeshData& mesh, const Vector3& inScale, bool bScaleUp,
                                               const Vector3& Position, bool recalculateNormals) {
  // The two formulas are inverses. With v = 5, an offset of 2 and a scale of 1.75, shrinking gives
  // (2 + 5) / 1.75 = 4, and restoring gives 1.75 * 4 - 2 = 5. The offset is divided too, so the
  // visible shift is about 1.14. A zero in inScale would break the division.
  for (auto& v : mesh.vertices) v = bScaleUp ? inScale * v - Position : (Position + v) / inScale;
  // The bounds are derived from the vertices and would otherwise still describe the former size.
  mesh.RecalculateBounds();
  if (recalculateNormals) mesh.normalsRecalculated++;
}

}  // namespace ludo
