// Online set-up and the start-up handshake. Every client places every seat
// locally; the network layer names the player object of each seat. The arbiter
// ("sudo-server") client then asks every client whether its match scene is
// ready and starts the first turn once every active seat has answered.
#include <algorithm>

#include "match/LudoGameMode.h"
#include "platform/core/Log.h"
#include "platform/routines/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

int LudoGameMode::ActiveSeats() const {
  // A seat whose player is back but still waits for the state reports no turn
  // end until it has it; counting it would hold the turn (and the state) forever.
  int n = 0;
  for (size_t s = 0; s < ConnectionIndex.size(); ++s) {
    const int seat = static_cast<int>(s);
    if (ConnectionIndex[s] && !SeatAwaitsState(seat)) ++n;
  }
  return n;
}

// Creates the die, waits for the player objects (bounded), files them by seat,
// then places every seat and attaches each player object to its seat.
Routine LudoGameMode::SpawnPlayerAndPiecesAndDice() {
  co_await NextFrame();
  if (dicePrefeb) {
    GameObject* die = runtime().Instantiate(dicePrefeb, Vector3{1.3f, 100, -4.28f}, math::Identity());
    diceBehaviour = die->GetComponent<MatchDice>();
    if (!diceBehaviour) diceBehaviour = die->GetComponentInChildren<MatchDice>(true);
    if (diceBehaviour) diceBehaviour->ludoGameMode = this;
  }
  const bool rejoinWithState = NMSvrScript && NMSvrScript->bDontSendGameInitializationStateToServer;
  if (rejoinWithState) {
    // Seats are attached one by one as their players' indices arrive.
    ConnectionIndex.assign(static_cast<size_t>(std::max(0, NMSvrScript->MatchGameType())), nullptr);
  } else if (network) {
    const double waitStart = Time::realtimeSinceStartup();
    std::vector<std::pair<int, GameObject*>> players = network->PlayerObjects();
    while (players.size() != ConnectionIndex.size()) {
      if (Time::realtimeSinceStartup() - waitStart > OnlinePlayerObjectsWaitLimit) {
        Log::Error("match: ", players.size(), " of ", ConnectionIndex.size(),
                   " players arrived; leaving the match");
        network->LeaveMatch("Not every player reached the match");
        co_return;
      }
      co_await NextFrame();
      players = network->PlayerObjects();
    }
    for (auto& [index, object] : players) {
      if (index < 0 || index >= static_cast<int>(ConnectionIndex.size())) {
        Log::Error("match: a player object claims seat ", index, " of ", ConnectionIndex.size());
        continue;
      }
      ConnectionIndex[static_cast<size_t>(index)] = object;
    }
    if (NMSvrScript && NMSvrScript->plrIndex >= 0) BuildLocalCustomResources(NMSvrScript->plrIndex);
  }
  if (chatDisplay && network) {
    // The local player's lines and emoji go to the other devices.
    MatchNetwork* net = network;
    chatDisplay->sendChat = [net](int seat, const std::string& line) { net->CmdSendChatToOtherPlayers(seat, line); };
    chatDisplay->sendEmoji = [net](int seat, const std::string& sprite, const std::string& texture) {
      net->CmdSendEmojiesToOtherPlayers(seat, sprite, texture);
    };
  }
  turn_.DiceSumTotalOffline.assign(ConnectionIndex.size(), 0);  // the draw's running totals
  for (int s = 0; s < static_cast<int>(ConnectionIndex.size()); ++s) {
    CreateOfflinePlayer(s, false);
    turn_.playersSixChances.push_back(0);
    turn_.playersOneChances.push_back(0);
    AttachOnlineSeat(s);
  }
  if (NMSvrScript && NMSvrScript->bReconnectingDisconnectedGame) {
    StartRejoin();  // the rejoin goes on from here
    co_return;
  }
  if (cameraDirector) cameraDirector->InitalCameraAnimation(*this);
  if (_PlayerScript && _PlayerScript->playerObject) {
    bGameInitialised = true;
    ShowHeldChat();
    if (NMSvrScript) {
      NMSvrScript->bCheckingCanShowAdsAfterGame = false;
      NMSvrScript->CanShowAds();
    }
    StartAllPlayersInitialisedCheck();
  }
}

void LudoGameMode::AttachOnlineSeat(int s) {
  SeatController* seat = SeatAt(s);
  GameObject* player = s < static_cast<int>(ConnectionIndex.size()) ? ConnectionIndex[static_cast<size_t>(s)] : nullptr;
  if (!seat || !player || !network) return;
  // The player object stands where its seat stands. The seat is not made its
  // child: a connection that ends takes its object with it, and the seat (with
  // its pieces) must stay for the automatic play and the rejoin.
  const auto& data = *ludoSpawnPointData;
  player->transform()->SetPosition(data.playerSpawnPoints[s]);
  player->transform()->SetRotation(math::Euler(data.PlayerRotation[s]));
  network->BindSeat(*player, *seat);
  if (!network->IsLocalPlayerObject(*player)) return;
  _PlayerScript = seat;
  if (NMSvrScript && !NMSvrScript->bDontSendGameInitializationStateToServer) NMSvrScript->plrIndex = seat->PlayerIndex();
  seat->SetCamValue(s);
  if (cameraDirector) cameraDirector->StartCameraShake(*this);
  seat->DiceSaveCameraHalfFOV();
  seat->localDicebehaviour = diceBehaviour;
  if (diceBehaviour) diceBehaviour->LocalPlayerScript = seat;
}

void LudoGameMode::StartAllPlayersInitialisedCheck() {
  if (!bGameInitialised || bAllPlayersGameInitialized || bAllPlayersInitialisedCheckRunning) return;
  if (!network || !network->IsSudoServer()) return;
  StartRoutine(CheckGameInitiailezedForAllPlayers(), "CheckGameInitiailezedForAllPlayers");
}

Routine LudoGameMode::CheckGameInitiailezedForAllPlayers() {
  bAllPlayersInitialisedCheckRunning = true;
  GameInitializeStart(true, -1);
  while (!bAllPlayersGameInitialized) {
    if (network) network->CmdCheckPlayerGameInitialized();
    GameInitializeStart(false);
    if (bAllPlayersGameInitialized) break;
    co_await WaitSeconds(GameInitializedCheckInterval);
  }
  bAllPlayersInitialisedCheckRunning = false;
}

void LudoGameMode::GameInitializeStart(bool bIncreaseInitPlayresCount, int seat) {
  if (bAllPlayersGameInitialized) return;
  if (bIncreaseInitPlayresCount) {
    // The arbiter's own seat is the local seat; an answer names its seat, and a
    // seat that answers in two rounds is one seat ready, not two.
    const int who = seat >= 0 ? seat : (_PlayerScript ? _PlayerScript->PlayerIndex() : -1);
    if (who >= 0) initialisedSeats_.insert(who);
    InitPlayers = static_cast<int>(initialisedSeats_.size());
  }
  if (!_PlayerScript || ActiveSeats() == 0 || InitPlayers < ActiveSeats()) return;
  for (int s = 0; s < static_cast<int>(ConnectionIndex.size()); ++s) {
    if (ConnectionIndex[static_cast<size_t>(s)] && !initialisedSeats_.count(s)) return;
  }
  bAllPlayersInitialisedCheckRunning = false;
  bAllPlayersGameInitialized = true;  // the check's loop ends on its next wake
  InitPlayers = 0;
  initialisedSeats_.clear();
  Log::Info("match: every seat is ready; the first turn starts");
  PlayerCanStartTurn();
}

void LudoGameMode::CheckPlayerCanStartTurn() {
  if (!_PlayerScript || ActiveSeats() != InitPlayers) return;
  InitPlayers = 0;
  PlayerCanStartTurn();
}

void LudoGameMode::PlayerGameInitializedAsked() {
  if (bGameInitialised && network) network->CmdGameInitialised();
}

void LudoGameMode::PlayersEndedTurns() {
  // A client whose match ended here (its player finished) decides nothing more: its
  // board stopped at its result. As the arbiter it still counts the reports of the
  // turn it finished in, and leaves the match (and the role) once they are all in.
  if (bGameEnded) {
    if (bLeavingFinishedMatch_ && ++playersEndedTurn >= ActiveSeats()) bFinishedTurnEnded_ = true;
    return;
  }
  ++playersEndedTurn;
  Log::Info("match: turn ", NMSvrScript ? NMSvrScript->PlayerTurnCount : turn_.turnCount, " ended on ", playersEndedTurn,
            " of ", ActiveSeats(), " seat(s)");
  if (bArbiterHandedOver) {
    // The other reports of this turn went to the arbiter that left: ask again.
    bArbiterHandedOver = false;
    PlayersCheckEndedTurns();
    return;
  }
  if (playersEndedTurn >= ActiveSeats()) PlayerTurnEndFuctionality();
}

void LudoGameMode::TakeUpdatedPositions(std::vector<int>& keys, std::vector<int>& positions) {
  for (const auto& [key, position] : LudoPieceGlobalPositionUpdated) {
    keys.push_back(key);
    positions.push_back(position);
  }
  LudoPieceGlobalPositionUpdated.clear();
}

void LudoGameMode::PlayerTurnEndFuctionality() {
  if (bGameEnded) return;  // see PlayersEndedTurns
  if (ReconnectingPlayerIndecies) ReconnectingPlayerIndecies->clear();
  RemoveTimedUpPlayers();
  std::vector<int> keys, positions;
  TakeUpdatedPositions(keys, positions);
  if (SendUpdateToReconnectedPlayers && !SendUpdateToReconnectedPlayers->empty()) {
    // The rejoined seats get the state first; the next turn waits for them.
    Log::Info("match: the state goes to ", SendUpdateToReconnectedPlayers->size(), " rejoined seat(s)");
    if (network)
      network->CmdUpdateReconnectedPlayerGameState(keys, positions, *SendUpdateToReconnectedPlayers,
                                                   NMSvrScript ? NMSvrScript->PlayerTurnCount : turn_.turnCount,
                                                   diceNumList, CurrentDiceNum());
    return;
  }
  if (!keys.empty() && network) network->CmdSetPieceGlobalPositionOnServer(keys, positions);
  playersEndedTurn = 0;
  NextPlayerTurn();
}

void LudoGameMode::ReceivePlayerTurn(int turn, int diceNum) {
  turn_.bPlayerTurnEndedThisTurn = false;
  if (turn < 0 || turn >= static_cast<int>(PlayersIndex.size()) || diceNum < 1 || diceNum > 6) {
    Log::Error("match: a turn for seat ", turn, " with ", diceNum, " is not of this match");
    return;
  }
  // This player finished: the next turn is the others' to play, and it may leave.
  if (bGameEnded) {
    bFinishedTurnEnded_ = true;
    return;
  }
  if (NMSvrScript && NMSvrScript->bReconnectingDisconnectedGame) {
    StopRoutine("WaitReceivePlayerTurn");
    StartRoutine(IWaitReceivePlayerTurn(turn, diceNum), "WaitReceivePlayerTurn");
    return;
  }
  // A removal that arrived after this client reported the last turn's end is
  // applied before the new turn starts, as the arbiter did before drawing it.
  if (PlayersToRemove && !PlayersToRemove->empty()) RemoveTimedUpPlayers();
  // A drawn turn means the match began: a client that arbitrates later (a handover)
  // must not run the start-up handshake again when a returning seat reports ready.
  bAllPlayersGameInitialized = true;
  // The bonus throws owed are counted here as the arbiter counts them (one spent
  // by each turn of the same seat, none left once another seat is drawn), so that
  // a client that becomes the arbiter mid-match carries them on.
  if (turn_.bRepeatPlayerTurn && turn == turn_.playerTurn) {
    if (--turn_.repeatTurn <= 0) turn_.repeatTurn = 0, turn_.bRepeatPlayerTurn = false;
  } else {
    turn_.repeatTurn = 0;
    turn_.bRepeatPlayerTurn = false;
  }
  if (diceNum == 6) RepeatPlayerTurn();
  turn_.playerTurn = turn;
  // The rotation position of the seat (the inverse of the track mapping).
  turn_.NewplayerTurn = UsesTrackRotation() && (turn == 1 || turn == 2) ? 3 - turn : turn;
  SeatController* seat = SeatAt(turn);
  turn_.playerDataIndex = seat ? seat->PlayerIndex() : turn;
  turn_.lastDrawnDiceNum = diceNum;
  if (diceBehaviour) diceBehaviour->diceNum = diceNum;
  if (turn < static_cast<int>(turn_.DiceSumTotalOffline.size())) turn_.DiceSumTotalOffline[static_cast<size_t>(turn)] += diceNum;
  turn_.lastPlayerTurn = playerDataIndex;
  turn_.turnCount++;
  SetLudoPiecesBlinking(true);
  if (bSwitchToThrowingDiceIn3DOnNextTurn) {
    bStationeryDice = !bStationeryDice;
    bSwitchToThrowingDiceIn3DOnNextTurn = false;
  }
  OverlapPiecesNumberDisplay();
  if (diceNumList.empty()) StartGlowOnPlayerTurn();
  if (seat) seat->SetMyTurn();
  if (_PlayerScript && _PlayerScript != seat && !bIs2D) _PlayerScript->SetCamaeraToViews(true, false);
  ResetDiceToActivePlayer(turn);
  SetPhase(TurnPhase::AwaitingThrow);
  StartTurnTimer();
}

Routine LudoGameMode::IWaitReceivePlayerTurn(int turn, int diceNum) {
  while (NMSvrScript && NMSvrScript->bReconnectingDisconnectedGame) co_await WaitSeconds(0.25);
  ReceivePlayerTurn(turn, diceNum);
}

void LudoGameMode::ReceivePieceChoice(int pieceId) {
  if (relayedChoicesTurn_ != turn_.turnCount) {
    if (!relayedChoices_.empty()) Log::Warning("match: ", relayedChoices_.size(), " relayed choices of turn ", relayedChoicesTurn_, " dropped");
    relayedChoices_.clear();
    relayedChoicesTurn_ = turn_.turnCount;
  }
  if (turn_.phase != TurnPhase::AwaitingChoice) {
    relayedChoices_.push_back(pieceId);  // this client has not come to the choice yet
    return;
  }
  // The countdown stops when the choice is applied (ApplyChoosePiece): a refused
  // one leaves it running, so the automatic move still comes.
  // Once the choosing time ran out the choice is the timer's, made for the seat.
  const bool timed = turn_.TurnTimerState == ETurnTimerState::Select_Piece_Expired;
  Dispatch(Command(MatchCommandKind::ChoosePiece, timed ? CommandIssuer::Match : CommandIssuer::SeatOnTurn, pieceId));
}

}  // namespace ludo
