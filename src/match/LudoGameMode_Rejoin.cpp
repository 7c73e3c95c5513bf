// Disconnection and rejoining in an online match. A seat whose player is away
// is played automatically (the turn timer on the arbiter) and counts its time
// away in 1-second real-time ticks; past DisconnectedPlayerMaxTime the arbiter
// times it out and it leaves at the next turn end. A returning player rejoins
// through its match scene: its seats are placed empty, the server gives each
// player object its seat back, and the state comes from the arbiter at the next
// turn end (or from the server's record when nobody else is there, after which
// the returning client arbitrates). Every list index is checked against the
// match's seats.
#include <algorithm>

#include "board/GlobalPosition.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace ludo {

namespace {
void AddOnce(std::unique_ptr<std::vector<int>>& list, int seat) {
  if (!list) list = std::make_unique<std::vector<int>>();
  if (std::find(list->begin(), list->end(), seat) == list->end()) list->push_back(seat);
}
void Drop(std::unique_ptr<std::vector<int>>& list, int seat) {
  if (list) list->erase(std::remove(list->begin(), list->end(), seat), list->end());
}
}  // namespace

bool LudoGameMode::IsListed(const std::unique_ptr<std::vector<int>>& list, int seat) const {
  return list && std::find(list->begin(), list->end(), seat) != list->end();
}

// --- turn-end reports

void LudoGameMode::PlayersCheckEndedTurns() {
  if (ActiveSeats() == playersEndedTurn) {
    PlayerTurnEndFuctionality();
    return;
  }
  // Every client reports again; the arbiter's own report is its own turn's end here.
  // When that is every seat's (an arbiter left alone by a handover), the turn ends:
  // the server passes on no report of the arbiter's own.
  playersEndedTurn = turn_.phase == TurnPhase::TurnOver || turn_.bPlayerTurnEndedThisTurn ? 1 : 0;
  if (playersEndedTurn > 0 && playersEndedTurn >= ActiveSeats()) {
    PlayerTurnEndFuctionality();
    return;
  }
  if (network) network->CmdCheckPlayerEndedTurn(NMSvrScript ? NMSvrScript->PlayerTurnCount : turn_.turnCount);
}

// --- disconnection

void LudoGameMode::StartPlayerDisconnectCooldown(int pindex) {
  if (pindex < 0 || pindex >= static_cast<int>(ConnectionIndex.size()) ||
      pindex >= static_cast<int>(playingPlayerInfos.size())) {
    Log::Warning("match: seat ", pindex, " cannot be away: the match has ", ConnectionIndex.size(), " seats");
    return;
  }
  Log::Info("match: seat ", pindex, " is away");
  ConnectionIndex[static_cast<size_t>(pindex)] = nullptr;
  playingPlayerInfos[static_cast<size_t>(pindex)].Connected = false;
  if (SeatController* seat = SeatAt(pindex)) seat->playerObject = Ref<GameObject>();
  // A player who finished and then left is not away: there is nothing to time out,
  // and its finished pieces stay on the board.
  if (!playingPlayerInfos[static_cast<size_t>(pindex)].Finished) {
    AddOnce(DisconnectedPlayerCoolDownList, pindex);
    if (!bDisconnectedPlayerCoolDownRunning)
      StartRoutine(DisconnectedPlayerCoolDownTimer(), "DisconnectedPlayerCoolDownTimer");
  }
  const int turns = NMSvrScript ? NMSvrScript->PlayerTurnCount : turn_.turnCount;
  PlayExpiredTurnOfAwaySeat(pindex);
  CheckAllReconnectingPlayersAreReady(pindex);
  if (turns == 0) {
    if (network && network->IsSudoServer()) StartAllPlayersInitialisedCheck();
    if (bAllPlayersGameInitialized || !network || !network->IsSudoServer()) return;
    GameInitializeStart(false);  // fewer seats to wait for
  } else if (ArbiterHere() && (playersEndedTurn > 0 || turn_.bPlayerTurnEndedThisTurn || turn_.phase == TurnPhase::TurnOver)) {
    PlayersCheckEndedTurns();
  }
}

bool LudoGameMode::PlayExpiredTurnOfAwaySeat(int pindex) {
  const int turns = NMSvrScript ? NMSvrScript->PlayerTurnCount : turn_.turnCount;
  const bool expired = turn_.TurnTimerState == ETurnTimerState::Dice_Throw_Expired ||
                       turn_.TurnTimerState == ETurnTimerState::Select_Piece_Expired;
  // Only the arbiter plays an absent seat (a choice drawn here would differ elsewhere).
  if (turns <= 0 || pindex != turn_.playerTurn || playersEndedTurn != 0 || !expired || turn_.bPlayerTurnEndedThisTurn ||
      bGameEnded || !ArbiterHere() || !turnTimer)
    return false;
  turnTimer->PlayOnTimeUp(*this, turn_.TurnTimerState);
  return true;
}

Routine LudoGameMode::DisconnectedPlayerCoolDownTimer() {
  bDisconnectedPlayerCoolDownRunning = true;
  for (;;) {
    if (!DisconnectedPlayerCoolDownList || DisconnectedPlayerCoolDownList->empty()) break;
    while (bReconnectedPlayerRoutineRunning) co_await NextFrame();
    bDisconnectedPlayerCoolDownChecking = true;
    const std::vector<int> away = *DisconnectedPlayerCoolDownList;
    for (int s : away) {
      if (s < 0 || s >= static_cast<int>(playingPlayerInfos.size())) continue;
      auto& info = playingPlayerInfos[static_cast<size_t>(s)];
      if (info.Finished) {
        // Its finish reached this device after its leave did (its last move was still
        // being replayed): a finished player is not away, and nothing times out.
        Drop(DisconnectedPlayerCoolDownList, s);
        continue;
      }
      info.DisconnectedTime += 1;
      if (ArbiterHere() && info.DisconnectedTime > DisconnectedPlayerMaxTime) {
        Log::Info("match: seat ", s, " was away ", info.DisconnectedTime, " s; it leaves the match");
        if (network) network->CmdDisconnectedPlayersTimesUp(s);
        Drop(DisconnectedPlayerCoolDownList, s);
      }
    }
    bDisconnectedPlayerCoolDownChecking = false;
    co_await WaitRealSeconds(1.0);
  }
  bDisconnectedPlayerCoolDownRunning = false;
  bDisconnectedPlayerCoolDownChecking = false;
}

void LudoGameMode::UpdateNewSudoServerDisconnectedPlayersList(int curTime, const std::vector<int>& DisconTime) {
  const int seats = std::min({static_cast<int>(DisconTime.size()), static_cast<int>(playingPlayerInfos.size()),
                              std::max(TotalPlayers, static_cast<int>(PlayersIndex.size()))});
  if (static_cast<int>(DisconTime.size()) != static_cast<int>(playingPlayerInfos.size()))
    Log::Warning("match: ", DisconTime.size(), " away times for ", playingPlayerInfos.size(), " seats");
  for (int s = 0; s < seats; ++s) {
    auto& info = playingPlayerInfos[static_cast<size_t>(s)];
    const int left = DisconTime[static_cast<size_t>(s)];
    if (left <= 0) {
      info.Connected = true;
      info.DisconnectedTime = 0;
      continue;
    }
    info.DisconnectedTime = std::max(0, curTime - left);
    info.Connected = false;
    if (info.DisconnectedTime > DisconnectedPlayerMaxTime) {
      info.Abandoned = true;
    } else {
      AddOnce(DisconnectedPlayerCoolDownList, s);
    }
  }
  if (DisconnectedPlayerCoolDownList && !DisconnectedPlayerCoolDownList->empty() && !bDisconnectedPlayerCoolDownRunning)
    StartRoutine(DisconnectedPlayerCoolDownTimer(), "DisconnectedPlayerCoolDownTimer");
}

// --- rejoining: every client

void LudoGameMode::SetReconnectedLobbyPlayerToCorrespondingPlayersIndex(GameObject& playerObject, int indx) {
  if (indx < 0 || indx >= static_cast<int>(ConnectionIndex.size()) ||
      indx >= static_cast<int>(playingPlayerInfos.size())) {
    Log::Warning("match: a player object for seat ", indx, " of ", ConnectionIndex.size());
    return;
  }
  auto& info = playingPlayerInfos[static_cast<size_t>(indx)];
  // The seat's object arrives before the arbiter is asked for the state: from now
  // on the seat waits for the state, or the arbiter would wait for its report
  // and hand its expired time to a client that cannot play yet.
  const bool wasAway = IsListed(DisconnectedPlayerCoolDownList, indx);
  info.Connected = true;
  info.DisconnectedTime = 0;
  ConnectionIndex[static_cast<size_t>(indx)] = &playerObject;
  AttachOnlineSeat(indx);
  if (wasAway && ArbiterHere()) RemoveReconnectedPlayerFromDisconnectedPlayerCoolDownList(indx);
}

bool LudoGameMode::SeatAwaitsState(int seat) const {
  return IsListed(ReconnectingPlayerIndecies, seat) || IsListed(reattachPending_, seat) ||
         IsListed(SendUpdateToReconnectedPlayers, seat);
}

// --- rejoining: the arbiter

void LudoGameMode::RemoveReconnectedPlayerFromDisconnectedPlayerCoolDownList(int plrindx) {
  if (plrindx < 0 || plrindx >= static_cast<int>(playingPlayerInfos.size())) return;
  Log::Info("match: seat ", plrindx, " is back; it gets the state at the end of this turn");
  AddOnce(ReconnectingPlayerIndecies, plrindx);
  // Kept apart from ReconnectingPlayerIndecies, which a turn's end empties: a seat
  // that came back just before a turn end must still be re-attached.
  AddOnce(reattachPending_, plrindx);
  if (!bReconnectedPlayerRoutineRunning) StartRoutine(IReattachReconnectedPlayers(), "ReattachReconnectedPlayers");
}

Routine LudoGameMode::IReattachReconnectedPlayers() {
  bReconnectedPlayerRoutineRunning = true;
  while (bDisconnectedPlayerCoolDownChecking) co_await NextFrame();
  const std::vector<int> back = reattachPending_ ? *reattachPending_ : std::vector<int>{};
  if (reattachPending_) reattachPending_->clear();
  for (int r : back) {
    Log::Info("match: seat ", r, " re-attached; waiting for the turn's end to send the state");
    playingPlayerInfos[static_cast<size_t>(r)].DisconnectedTime = 0;
    Drop(DisconnectedPlayerCoolDownList, r);
    AddOnce(SendUpdateToReconnectedPlayers, r);
    if (network) {
      for (auto& [index, object] : network->PlayerObjects()) {
        if (index == r && r < static_cast<int>(ConnectionIndex.size())) {
          ConnectionIndex[static_cast<size_t>(r)] = object;
          AttachOnlineSeat(r);
          break;
        }
      }
    }
  }
  bReconnectedPlayerRoutineRunning = false;
}

void LudoGameMode::CheckAllReconnectingPlayersAreReady(int inPlrIdx) {
  if (!SendUpdateToReconnectedPlayers || !IsListed(SendUpdateToReconnectedPlayers, inPlrIdx)) return;
  Log::Info("match: seat ", inPlrIdx, " no longer waits for the state");
  Drop(SendUpdateToReconnectedPlayers, inPlrIdx);
  if (SendUpdateToReconnectedPlayers->empty() && playersEndedTurn > 0 && ArbiterHere()) {
    playersEndedTurn = 0;
    NextPlayerTurn();
  }
}

// --- rejoining: the returning client

void LudoGameMode::StartRejoin() {
  StopRoutine("ReconnectingReconnectStopTimer");
  StartRoutine(ReconnectingReconnectStopTimer(), "ReconnectingReconnectStopTimer");
  if (network) network->CmdStartReconnectingSetup();
  bSwitchTo3dViewOnReconnectingSceneLoad = true;
  if (cameraDirector) {
    cameraDirector->SwitchTo3DView(*this, true);
    cameraDirector->StartCameraShake(*this);
    cameraDirector->SwitchTo3DView(*this, false);
  }
  if (NMSvrScript) NMSvrScript->bDontSendGameInitializationStateToServer = false;
}

Routine LudoGameMode::ReconnectingReconnectStopTimer() {
  co_await WaitRealSeconds(ReconnectStateWaitLimit);
  Log::Warning("match: no state within ", ReconnectStateWaitLimit, " s of the rejoin; the connection is dropped");
  if (network) network->DropConnection();
}

void LudoGameMode::StopReconnectingReconnectStopTimer() { StopRoutine("ReconnectingReconnectStopTimer"); }

void LudoGameMode::SetDiceSumTotals(const std::vector<int>& totals) {
  for (size_t s = 0; s < totals.size() && s < turn_.DiceSumTotalOffline.size(); ++s)
    turn_.DiceSumTotalOffline[s] = totals[s];
}

void LudoGameMode::UpdateGameState(const std::vector<int>& pieceGlobalPos, int plrTrnCnt,
                                   const std::vector<int>* diceNList, int diceNmb) {
  StopReconnectingReconnectStopTimer();
  if (diceBehaviour) diceBehaviour->diceNum = diceNmb;
  turn_.lastDrawnDiceNum = diceNmb;
  if (diceNList) turn_.diceNumList = *diceNList;
  if (NMSvrScript) NMSvrScript->PlayerTurnCount = plrTrnCnt;
  turn_.turnCount = plrTrnCnt;
  ResolveGameStateUpdate(pieceGlobalPos);
}

void LudoGameMode::UpdateFromEmptyGameState(const std::vector<int>& pieceGlobalPos, int inTurn, int curTime,
                                            const std::vector<int>& DisconTime) {
  StopReconnectingReconnectStopTimer();
  const int seats = static_cast<int>(PlayersIndex.size());
  turn_.playerTurn = inTurn >= 0 && inTurn < seats ? inTurn : 0;
  turn_.NewplayerTurn = UsesTrackRotation() && (playerTurn == 1 || playerTurn == 2) ? 3 - playerTurn : playerTurn;
  bReconnectingEmptyGame = true;
  if (diceBehaviour) diceBehaviour->diceNum = 1;
  if (NMSvrScript) NMSvrScript->PlayerTurnCount = 1;
  turn_.turnCount = 1;
  UpdateNewSudoServerDisconnectedPlayersList(curTime, DisconTime);
  ResolveGameStateUpdate(pieceGlobalPos);
}

void LudoGameMode::ResolveGameStateUpdate(const std::vector<int>& positions) {
  if (NMSvrScript) NMSvrScript->bResolvingGameState = true;
  ClearSidePannel();
  for (size_t i = 0; i < PlayersIndex.size(); ++i) {
    SeatController* seat = SeatAt(static_cast<int>(i));
    if (!seat) continue;
    const int base = seat->PlayerIndex() * kPiecesPerSeat;
    if (base < 0 || base + kPiecesPerSeat > static_cast<int>(positions.size())) continue;
    if (positions[static_cast<size_t>(base + kPiecesPerSeat - 1)] == board::kSeatLeft) {
      QueueSeatRemoval(static_cast<int>(i));
      if (i < playingPlayerInfos.size()) {
        playingPlayerInfos[i].Connected = false;
        playingPlayerInfos[i].Abandoned = true;
      }
      continue;
    }
    for (int k = 0; k < kPiecesPerSeat; ++k) {
      LudoPieceBehaviour* piece = seat->Piece(k);
      const int g = positions[static_cast<size_t>(base + k)];
      if (!piece) continue;
      SetLudoPieceCutPosition(piece->PieceIndex(), g, false);
      if (g != board::kHome) piece->CalculatePositionFromGlobalPosition(g, piece->PieceIndex());
    }
  }
  RemoveTimedUpPlayers();
  if (!bGameEnded && RemainingPlayingPlayer() <= 1) GameEnd(true);
  if (NMSvrScript) {
    NMSvrScript->bReconnectingDisconnectedGame = false;
    NMSvrScript->bResolvingGameState = false;
    NMSvrScript->bCheckingCanShowAdsAfterGame = false;
  }
  bGameInitialised = true;
  bAllPlayersGameInitialized = true;
  ShowHeldChat();
  if (bGameEnded) return;
  if (bReconnectingEmptyGame) {
    turn_.bRepeatPlayerTurn = true;
    turn_.repeatTurn = std::max(1, turn_.repeatTurn);
    NextPlayerTurn();
    bReconnectingEmptyGame = false;
    return;
  }
  if (network) network->CmdReconnectUpdateResolved();
}

}  // namespace ludo
