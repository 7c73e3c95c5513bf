// Seat lifecycle, pieces, turn start and end, piece sounds and leaving.
// A seat creates its four pieces from the piece set named by its cosmetic
// resources (its own entry, else seat 0's entry); the turn end either plays the
// next stored number (while spending) or passes the turn 0.2 s later; three
// sixes or a seat with all four pieces finished discard the stored numbers.
#include "seats/PlayerScript.h"

#include <map>

#include "board/GlobalPosition.h"
#include "platform/core/Log.h"
#include "platform/scene/Assets.h"

namespace ludo {

// ---------------------------------------------------------------- lifecycle

void PlayerScript::OnCreate() {
  bCameraRotateToPlayerInOfflineGame = false;
  bJuggingDice = false;
}

// Both lookups run only when the field is still null, so references set beforehand are kept. If no
// camera is found, ResetPlayer returns early for this seat.
void PlayerScript::Start() {
  piecesFinished = 0;
  if (!playerSounds) playerSounds = gameObject()->GetComponent<PlayerSounds>();
  if (!cam) cam = runtime().Find("Main Camera");
}

void PlayerScript::SetMyLayer(int mask) { gameObject()->SetLayer(mask); }

void PlayerScript::SetDefaultParameters() { bHasGameStarted = true; }

// The dice skin and rockets come only from the seat's own entry; only the piece set falls back to
// seat 0. An own entry without "LudoPieces" falls through to that fallback too, after its skin and
// rockets have been taken.
void PlayerScript::PlayerSpawnLudoPiecesOffline(int a) {
  LudoGameMode* gm = _ludoGameMode;
  NetworkManagerLink* nm = gm ? gm->NMSvrScript : nullptr;
  if (!nm) {
    Log::Warning("seat ", a, ": no network manager, no piece set");
    return;
  }
  auto& all = nm->playersCustomResources;
  auto own = all.find(a);
  if (own != all.end()) {
    const auto& res = own->second;
    if (auto d = res.find("Dice"); d != res.end()) {
      auto h = AssetLoader::Of(runtime()).LoadAsync<Template>(d->second);
      // The load may complete after the seat has been destroyed, so the callback tests this
      // reference before it touches any member.
      Ref<Component> alive(this);
      h.OnComplete([this, alive](const AssetHandle<Template>& done) {
        if (!alive || !done.Result()) return;
        customDice = runtime().Instantiate(*done.Result());
        for (auto* r : customDice->GetComponentsInChildren<ItemRotation>(true)) r->SetEnabled(false);
      });
      // The handle is stored with the network manager and not on the seat, so holding it does not
      // depend on the seat's lifetime.
      nm->loadedAssets.push_back(HeldAsset::Of(h));
    }
    if (auto r = res.find("Rockets"); r != res.end()) RocketsAvailable = r->second;
    if (auto p = res.find("LudoPieces"); p != res.end()) {
      LoadPieces(a, p->second);
      return;
    }
  }
  auto first = all.find(0);
  if (first != all.end()) {
    if (auto p = first->second.find("LudoPieces"); p != first->second.end()) {
      LoadPieces(a, p->second);
      return;
    }
  }
  Log::Warning("seat ", a, ": no piece set named, no pieces created");
}

// Pieces exist only once the load completes, so ludoPiecesListOffline can still be empty when this
// returns. A load without a result creates none.
void PlayerScript::LoadPieces(int a, const std::string& key) {
  auto h = AssetLoader::Of(runtime()).LoadAsync<Template>(key);
  Ref<Component> alive(this);
  h.OnComplete([this, alive, a](const AssetHandle<Template>& done) {
    if (alive && done.Result()) CreatePiecesFromTemplate(a, *done.Result());
  });
  if (_ludoGameMode && _ludoGameMode->NMSvrScript) _ludoGameMode->NMSvrScript->loadedAssets.push_back(HeldAsset::Of(h));
}

// Places each piece at the spawn point for [seat][pieceId], so a must be a valid seat index. The
// pieces share one template, so when the first copy lacks LudoPieceBehaviour the others would too,
// and creation stops there.
void PlayerScript::CreatePiecesFromTemplate(int a, const Template& tpl) {
  LudoGameMode* gm = _ludoGameMode;
  const auto& data = gm ? *gm->ludoSpawnPointData : LudoSpawnPointData::Default();
  for (int pieceId = 0; pieceId < kPiecesPerSeat; ++pieceId) {
    GameObject* piece = runtime().Instantiate(tpl, data.ludoPiecesSpawnPoints[a][pieceId],
                                              math::Euler(0, data.PieceCreationYaw(a), 0));
    auto* pb = piece->GetComponent<LudoPieceBehaviour>();
    if (!pb) {
      Log::Error("seat ", a, ": piece template carries no LudoPieceBehaviour");
      runtime().Destroy(piece);
      return;
    }
    Ref<Component> alive(this);
    // The piece reports its movement through this callback, which leads to the sounds and finish
    // effects in OnLudoPiceMoved. The guard covers a piece that outlives its seat.
    pb->OnPieceMove.push_back([this, alive](EPieceMoveState ms, const Vector3& at) {
      if (alive) OnLudoPiceMoved(ms, at);
    });
    ludoPiecesListOffline.push_back(piece);
    pb->DisableItemRotationScript();
    SetPiecesDataOffline(a, piece, pieceId);
    // The ring is parented to the piece only after SetPiecesDataOffline has run, so the child tint
    // search and the recursive layer change there do not reach it.
    SpawnPermanentHeighLighter(a, piece);
  }
  // The first ring's untouched scale becomes the base for later resizing, so it has to be read
  // before UpdatePermanentHeighlighterRotationSpeed changes it.
  if (!PermanentHeighlighterList.empty() && PermanentHeighlighterList[0])
    PermanentHeighlighterDefaultScale = PermanentHeighlighterList[0]->transform()->localScale();
  for (GameObject* p : ludoPiecesListOffline) {
    if (!p->GetComponent<MaterialBlink>()) p->AddComponent<MaterialBlink>();
  }
}

void PlayerScript::SetPiecesDataOffline(int a, GameObject* lPec, int pId) {
  LudoGameMode* gm = _ludoGameMode;
  const auto& data = gm ? *gm->ludoSpawnPointData : LudoSpawnPointData::Default();
  std::vector<RendererTint*> tints;
  // A tint on the piece's root takes precedence, and the children are searched only when the root
  // has none.
  if (auto* own = lPec->GetComponent<RendererTint>()) {
    tints.push_back(own);
  } else {
    tints = lPec->GetComponentsInChildren<RendererTint>(true);
  }
  for (auto* t : tints) t->color = data.PieceColor[a];
  int layer = Layers::NameToLayer(data.playerLayer[a]);
  // The seat object shares its pieces' layer. This runs once per piece, but with the same value
  // each time.
  gameObject()->SetLayer(layer);
  lPec->SetLayerRecursively(layer);
  auto* pb = lPec->GetComponent<LudoPieceBehaviour>();
  pb->playerScript = this;
  pb->playerIndex = a;
  pb->pieceId = pId;
  pb->_ludoGameMode = gm;
}

void PlayerScript::SpawnPermanentHeighLighter(int inplrIndex, GameObject* lP) {
  LudoGameMode* gm = _ludoGameMode;
  const auto& data = gm ? *gm->ludoSpawnPointData : LudoSpawnPointData::Default();
  GameObject* ring = gm && gm->PermanentHeighLighter
                         ? runtime().Instantiate(gm->PermanentHeighLighter, lP->transform())
                         : runtime().CreateObject("PermanentHeighLighter", lP->transform());
  ring->transform()->SetLocalPosition(Vector3{0.0f});
  auto* blink = ring->GetComponent<ColorBlinking>();
  if (!blink) blink = ring->AddComponent<ColorBlinking>();
  Color c = data.PieceColor[inplrIndex];
  blink->StartColor = c;
  // The blink fades to 30 percent of the seat colour, alpha included: (1, 0.5, 0, 1) ends at (0.3,
  // 0.15, 0, 0.3).
  blink->EndColor = Color{c.r * 0.3f, c.g * 0.3f, c.b * 0.3f, c.a * 0.3f};
  blink->MaterialColor = Color{1, 1, 1, 1};
  PermanentHeighlighterList.push_back(blink);
}

// Scales are computed from the stored default and not from the current scale, so repeated calls do
// not compound. With a default of 2, the rings become 2.7 when increased and 2.5 otherwise;
// neither setting returns them to the default itself.
void PlayerScript::UpdatePermanentHeighlighterRotationSpeed(bool bIncrease) {
  for (ColorBlinking* ring : PermanentHeighlighterList) {
    if (!ring) continue;
    ring->RotationSpeed = bIncrease ? 10.0f : 1.0f;
    ring->transform()->SetLocalScale(PermanentHeighlighterDefaultScale * (bIncrease ? 1.35f : 1.25f));
  }
}

void PlayerScript::AiSetLocationRotaion(int index) {
  if (index < 0 || index >= kSeatCount) return;
  const auto& data = _ludoGameMode ? *_ludoGameMode->ludoSpawnPointData : LudoSpawnPointData::Default();
  transform()->SetPositionAndRotation(data.playerSpawnPoints[index], math::Euler(data.PlayerRotation[index]));
}

// Records each piece's final state with the match, counts the open pieces per square, destroys
// them, then releases the squares the seat was protecting and finally destroys the seat object.
// With no pieces listed it does nothing, and the seat object stays.
void PlayerScript::RemoveLudoPieces() {
  LudoGameMode* gm = _ludoGameMode;
  if (ludoPiecesListOffline.empty()) return;
  std::map<int, int> openOn;
  for (GameObject* o : ludoPiecesListOffline) {
    auto* p = o ? o->GetComponent<LudoPieceBehaviour>() : nullptr;
    if (!p) continue;
    // Match-wide piece index, with four consecutive slots per seat: seat 2, piece 3 gives 2 * 4 +
    // 3 = 11.
    int idx = _PlayerIndex * kPiecesPerSeat + p->pieceId;
    if (gm) {
      // A seat that has already brought home all four pieces is recorded as Finished, so leaving
      // does not turn its result into Disconnected.
      if (piecesFinished == 4) {
        gm->SetLudoPieceCutPosition(idx, -p->GlobalPosition, true);
        gm->SetLudoPieceStateUpdate(idx, static_cast<int>(EPieceState::Finished));
      } else {
        gm->SetLudoPieceCutPosition(idx, board::kSeatLeft, true);
        gm->SetLudoPieceStateUpdate(idx, static_cast<int>(EPieceState::Disconnected));
      }
    }
    // Counted before the piece is destroyed, because the protected squares are worked out from
    // these totals after the loop.
    if (p->pieceState == EPieceState::Open) openOn[p->GlobalPosition]++;
    p->ScanOverlapPiecesForScale(false, true);
    runtime().Destroy(o);
  }
  ludoPiecesListOffline.clear();
  if (gm) {
    // Only squares that held at least two of this seat's open pieces are released: pieces on 14,
    // 14 and 20 release 14 alone. The square and owner lists are parallel, so both are erased at
    // the same index, and the same index goes to the effect removal. The break ends the scan after
    // one match.
    for (auto [square, n] : openOn) {
      if (n < 2) continue;
      auto& sq = gm->TemporaryProtectedGlobalPositions;
      auto& owner = gm->TemporaryProtectedCorrespondingPlayerIndex;
      for (size_t i = 0; i < sq.size() && i < owner.size(); ++i) {
        if (sq[i] == square && owner[i] == _PlayerIndex) {
          sq.erase(sq.begin() + static_cast<long>(i));
          owner.erase(owner.begin() + static_cast<long>(i));
          gm->Remove_TemporaryProtectedPositionsEffect(static_cast<int>(i));
          break;
        }
      }
    }
  }
  runtime().Destroy(gameObject());
}

// ---------------------------------------------------------------- turn

bool PlayerScript::IsLocalPlayersSeat() const {
  // Without a match the seat counts as local.
  return !_ludoGameMode || _ludoGameMode->IsPlayedHere(*this);
}

void PlayerScript::SetMyTurn() {
  // The skin is changed for whichever seat is starting, so it stays outside ResetPlayer, which
  // returns early for seats not played here.
  PutDiceSkinOnDie();
  ResetPlayer();
}

void PlayerScript::PutDiceSkinOnDie() {
  MatchDice* die = _ludoGameMode ? _ludoGameMode->diceBehaviour : nullptr;
  if (!die) return;
  // A seat without a skin, or whose skin has not loaded yet, gets the die's own look: the previous
  // seat's skin is hidden and the die's renderer is turned back on.
  if (!customDice) {
    if (die->CurrentDiceSkin) die->CurrentDiceSkin->SetActive(false);
    die->skinContactCallback = nullptr;
    die->CurrentDiceSkin = nullptr;
    die->bOwnRendererEnabled = true;
    return;
  }
  // The die's renderer needs switching off only when no skin was worn before. Another seat's skin
  // is just deactivated, since that seat shows it again on its next turn.
  if (!die->CurrentDiceSkin) {
    die->bOwnRendererEnabled = false;
  } else if (die->CurrentDiceSkin != customDice) {
    die->CurrentDiceSkin->SetActive(false);
  }
  // Done once per skin: it stays a child of the die afterwards, and the zeroed offset and rotation
  // make it follow the die exactly.
  if (customDice->transform()->parent() != die->transform()) {
    customDice->transform()->SetParent(die->transform(), false);
    customDice->transform()->SetLocalPosition(Vector3{0.0f});
    customDice->transform()->SetLocalScale(Vector3{1.0f});
    customDice->transform()->SetLocalRotation(math::Identity());
  }
  customDice->SetActive(true);
  die->skinContactCallback = [](const Contact&) {};  // the skin's own contacts do nothing
  die->CurrentDiceSkin = customDice;
}

void PlayerScript::ResetPlayer() {
  if (!IsLocalPlayersSeat() || !cam || !_ludoGameMode) return;
  _ludoGameMode->bNewTurn = true;
  if (_ludoGameMode->bIs2D) SetCamaeraToViews(true, true);
}

void PlayerScript::TCmdMyTurnIsOver() {
  // The end of turn is issued to the match as a command; the seat's own cleanup happens in
  // MyTurnIsOver or RpcMyTurnIsOver.
  if (_ludoGameMode) _ludoGameMode->IssueEndTurn(CommandIssuer::SeatOnTurn, false);
}

void PlayerScript::FinishTurnCommon() {
  LudoGameMode* gm = _ludoGameMode;
  MatchDice* die = gm ? gm->diceBehaviour : nullptr;
  if (die && die->diceCenterRotTimeElapsed > 0.0f) die->diceCenterRotTimeElapsed = 0.0f;
  // While stored numbers remain, the turn-end UI step and the side panel clearing are skipped.
  if (gm && gm->diceNumList.empty()) {
    gm->OnPlayerTurnEndUI();
    gm->ClearSidePannel();
  }
  if (gm) gm->StopTurnTimer();
  bOrientationSwitch = false;
  bPlayerCamCenter = false;
  if (gm) gm->SetLudoPiecesBlinking(false);
  if (die && die->IsRotatingToDiceNumAtCenter()) die->StopDiceRotationToDiceNumAtCenter();
  bFreeCamOfflineOnAI = false;
}

void PlayerScript::MyTurnIsOver() {
  FinishTurnCommon();
  // The computer player's routine is stopped before the next turn is scheduled, so it cannot carry
  // on into that turn.
  if (bIsAI && _ludoGameMode) _ludoGameMode->StopIStartAiTurnCorotine();
  if (_ludoGameMode) _ludoGameMode->ScheduleNextPlayerTurn();
}

// Does the shared cleanup, then either advances the match or reports. The device acting as server
// counts the ended turn directly and returns; the others first remove timed-up players, then send
// their report with the current turn count, or 0 without a network manager.
void PlayerScript::RpcMyTurnIsOver() {
  FinishTurnCommon();
  LudoGameMode* gm = _ludoGameMode;
  if (!gm) return;
  MatchDice* die = gm->diceBehaviour;
  if (die && die->bClientPlayerCenterCameraEnd) {
    if (bIsAI) gm->StopIStartAiTurnCorotine();
    // The flag is cleared once handled, so a later turn end does not act on it again.
    die->bClientPlayerCenterCameraEnd = false;
  }
  if (!gm->network) return;
  if (gm->network->IsSudoServer()) {
    gm->network->PlayersEndedTurns();
    return;
  }
  if (gm->PlayersToRemove && !gm->PlayersToRemove->empty()) gm->RemoveTimedUpPlayers();
  int count = gm->NMSvrScript ? gm->NMSvrScript->PlayerTurnCount : 0;
  gm->network->CmdServerEndTurn(*this, count);
  // Marked whichever object carried the report: a new arbiter that asks for the
  // reports again must get this one too, the local seat's own turn included.
  gm->MarkTurnEndReported();
}

void PlayerScript::MoveDisconnectedPlayerTurnPiece(int pieceid) {
  if (_ludoGameMode) _ludoGameMode->IssueChoosePiece(CommandIssuer::Match, pieceid);
}

void PlayerScript::OnLudoPiceMoved(EPieceMoveState ms, const Vector3& Location) {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm) return;
  const Vector2 pitch{0.93f, 1.04f};
  PlayerSounds* s = playerSounds;
  auto play = [&](const AudioClipPtr& clip, bool secondary, float volume) {
    gm->PlaySFXSound(clip, Location, pitch, secondary, volume, 0.1f);
  };
  // Missing sounds skip only the clip; the finish display, particles and haptics below still run.
  switch (ms) {
    case EPieceMoveState::Open: if (s) play(s->LudoPieceMoveOpenSoundClip, false, 1.0f); break;
    case EPieceMoveState::Start: if (s) play(s->LudoPieceMoveStartSoundClip, true, 0.75f); break;
    case EPieceMoveState::Moving:
      if (s) gm->PlaySFXSound(s->LudoPieceMoveSoundClips, Location, pitch, false, 1.0f, 0.1f);
      break;
    case EPieceMoveState::End: if (s) play(s->LudoPieceMoveEndSoundClip, false, 1.0f); break;
    case EPieceMoveState::Finished:
      // piecesFinished must already include this piece when the event arrives: at 4 the
      // all-finished clip plays and the finishing position is shown, at 3 only the single-piece
      // clip plays.
      if (s) play(piecesFinished == 4 ? s->LudoPieceMoveFinishedAllSoundClip : s->LudoPieceMoveFinishedSoundClip,
                  true, 1.0f);
      if (piecesFinished == 4) gm->ShowFinishPositionUI(_PlayerIndex, gm->finishedPlayers);
      if (gm->PieceFinishParticleEffect) {
        // Cleared first, so that a burst still running from an earlier finish starts again from
        // the beginning.
        gm->PieceFinishParticleEffect->StopAndClear();
        gm->PieceFinishParticleEffect->Play();
      }
      if (gm->haptics) gm->haptics->Pulse(HapticPulse::Medium);
      break;
    case EPieceMoveState::MyCut: if (s) play(s->LudoPieceMoveMyCutSoundClip, true, 1.0f); break;
    case EPieceMoveState::Cut: if (s) play(s->LudoPieceMoveCutSoundClip, true, 1.0f); break;
    case EPieceMoveState::ICut: if (s) play(s->LudoPieceMoveICutSoundClip, true, 1.0f); break;
  }
}

// ---------------------------------------------------------------- camera (seam)

void PlayerScript::SetCamValue(int index) {
  // Without a camera rig this and the two calls below do nothing, so turn code can call them
  // unconditionally.
  if (cameraRig) cameraRig->SetCamValue(*this, index);
}
void PlayerScript::DiceSaveCameraHalfFOV() {
  if (cameraRig) cameraRig->DiceSaveCameraHalfFOV(*this);
}
void PlayerScript::SetCamaeraToViews(bool bLerp, bool bTop) {
  if (cameraRig) cameraRig->SetCamaeraToViews(*this, bLerp, bTop);
}

}  // namespace ludo
