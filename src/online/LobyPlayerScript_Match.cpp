// The match's messages on the player objects: the arbiter role and the start-up
// handshake. A message is acted on only once this client's match scene holds a
// match controller; before that there is nothing for it to reach.
#include "dice/MatchDiceBinding.h"
#include "match/LudoGameMode.h"
#include "match/MatchCommands.h"
#include "online/LobyPlayerScript.h"
#include "seats/PlayerScript.h"
#include "seats/TurnTimer.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/routines/Time.h"

namespace ludo {

namespace {
// The arbiter counts the turn-end reports of the seats with a live connection. A seat
// that goes away after the others reported (or the role arriving with the reports
// counted) leaves the count complete with no report to come: the turn ends here.
void EndTurnIfEveryLiveSeatReported(LudoGameMode& gm, const NetworkManagerSvrsScript& nm) {
  if (!nm.bIsSudoServer || gm.bGameEnded || !gm.bGameInitialised) return;
  const bool endedHere = gm.phase == TurnPhase::TurnOver || gm.bPlayerTurnEndedThisTurn;
  if (endedHere && gm.playersEndedTurn > 0 && gm.playersEndedTurn >= gm.ActiveSeats()) gm.PlayerTurnEndFuctionality();
}
}  // namespace

using M = MessageId;

const std::vector<MessageId>& LobyPlayerScript::MatchMessages() {
  static const std::vector<MessageId> ids = {M::TargetSetSudoServerMatch, M::TargetSetNonSudoServerMatch,
                                             M::TargetSetSudoServerMatchUpdates, M::RpcPlayerGameInitialized,
                                             M::TargetGameInitilised, M::TargetCheckGameInitilised,
                                             M::TargetUpdatePlayerTurn, M::TargetThrowDice,
                                             M::RpcMoveSelectedLudoPiece, M::RpcMoveDisconnectedPlayerTurnPiece,
                                             M::TargetSudoServerEndTurn, M::RpcReSendServerEndTurn,
                                             M::TargetTurnTimerEnded, M::RpcTurnTimerEndedCallback,
                                             M::TargetRemovePlayer, M::TargetStartPlayerDisconnectCoolDown,
                                             M::TargetSetPlayerIndex, M::TargetGetGameStateInfo,
                                             M::TargetUpdateGameState, M::TargetUpdateFromEmptyGameState,
                                             M::TargetReconnectingPlayerIsInGame, M::RpcSendChatToAllPlayers,
                                             M::RpcSendEmojiesToAllPlayers};
  return ids;
}

void LobyPlayerScript::OnMatchMessage(const NetMessage& m) {
  if (!NMSvrScript) return;
  NetworkManagerSvrsScript& nm = *NMSvrScript;
  LudoGameMode* gm = LudoGameMode::instance;
  switch (m.id()) {
    case M::TargetSetSudoServerMatch:
      nm.bIsSudoServer = true;
      Log::Info("online: Is Sudo Server = True");
      // A match already placed here starts its handshake now.
      if (gm) gm->StartAllPlayersInitialisedCheck();
      return;
    case M::TargetSetNonSudoServerMatch:
      nm.bIsSudoServer = false;
      Log::Info("online: Is Sudo Server = False");
      return;
    case M::TargetSetSudoServerMatchUpdates: {
      nm.bIsSudoServer = true;
      Log::Info("online: Is Sudo Server = True (handed over)");
      const std::vector<int> times = m.Ints(1) ? std::vector<int>(m.Ints(1)->begin(), m.Ints(1)->end()) : std::vector<int>{};
      if (nm.playersMatch) nm.playersMatch->DisconnectedTime = m.Ints(1);
      if (gm && gm->bGameEnded) {
        // The role came after this client's match ended (its player finished): the
        // end it saw is reported now; with others still playing it leaves anyway.
        gm->ReportEndToServer(false);
        return;
      }
      if (gm && gm->bGameInitialised) {
        gm->UpdateNewSudoServerDisconnectedPlayersList(m.Int(0), times);
        // An away seat whose time ran out while the role was elsewhere is played now.
        if (gm->network && !gm->network->HasLiveConnection(gm->playerTurn)) gm->PlayExpiredTurnOfAwaySeat(gm->playerTurn);
        // The reports of the turn under way went to the arbiter that left.
        if (gm->phase == TurnPhase::TurnOver || gm->bPlayerTurnEndedThisTurn) {
          gm->PlayersCheckEndedTurns();
        } else {
          gm->bArbiterHandedOver = true;
        }
        // Only a match whose first turn has not started yet waits for every seat to be
        // ready: on the other clients bAllPlayersGameInitialized stays false all match,
        // and a start check there would start a second turn beside the one under way.
        if (!gm->bAllPlayersGameInitialized && gm->turnCount == 0) gm->StartAllPlayersInitialisedCheck();
        EndTurnIfEveryLiveSeatReported(*gm, nm);
      }
      return;
    }
    case M::RpcPlayerGameInitialized:
      if (gm) gm->PlayerGameInitializedAsked();
      return;
    case M::TargetGameInitilised:
      // Sent on the answering client's object: its seat is the one ready.
      if (gm) gm->GameInitializeStart(true, plrIndex);
      return;
    case M::TargetCheckGameInitilised:
      if (gm) gm->CheckPlayerCanStartTurn();
      return;
    default: break;
  }
  // The turn cycle's messages need a placed match. Another player's line or emoji is
  // held until this client's match is placed (it shows there if still in its time).
  const bool chat = m.id() == M::RpcSendChatToAllPlayers || m.id() == M::RpcSendEmojiesToAllPlayers;
  if (chat && (!gm || !gm->bGameInitialised || !gm->chatDisplay)) {
    NetworkManagerLink::HeldChat held;
    held.seat = m.Int(0);
    if (m.id() == M::RpcSendChatToAllPlayers) {
      held.line = m.String(1);
    } else {
      held.sprite = m.String(1);
      held.texture = m.String(2);
    }
    held.at = Time::realtimeSinceStartup();
    nm.HoldChat(std::move(held));
    return;
  }
  if (!gm || (!gm->bGameInitialised && !nm.bReconnectingDisconnectedGame)) {
    Log::Warning("online: ", m.name(), " before the match is placed; ignored");
    return;
  }
  auto* seat = dynamic_cast<PlayerScript*>(playerScript);
  auto* timer = dynamic_cast<TurnTimer*>(gm->turnTimer);
  switch (m.id()) {
    case M::TargetUpdatePlayerTurn:
      nm.PlayerTurnCount++;
      gm->ReceivePlayerTurn(m.Int(0), m.Int(1));
      return;
    case M::TargetThrowDice: {
      // Another client's throw: the turn moves on here too, and the die replays it.
      if (!gm->Dispatch(gm->Command(MatchCommandKind::ThrowDie, CommandIssuer::SeatOnTurn))) return;
      auto* binding = dynamic_cast<MatchDiceBinding*>(gm->diceBehaviour);
      if (binding)
        binding->ReplayThrow(static_cast<EDiceThrowType>(m.Int(0)), m.Vector(1), m.Rotation(2), m.Vector(3),
                             m.Float(4), m.Vector(5), m.Vector(6));
      return;
    }
    case M::RpcMoveSelectedLudoPiece:
      if (seat) seat->RpcMoveSelectedLudoPiece(m.Int(0));
      return;
    case M::RpcMoveDisconnectedPlayerTurnPiece:
      if (auto* onTurn = dynamic_cast<PlayerScript*>(gm->SeatAt(gm->playerTurn)))
        onTurn->MoveDisconnectedPlayerTurnPiece(m.Int(0));
      return;
    case M::TargetSudoServerEndTurn:
      // A report of another turn than this one changes nothing.
      if (m.Int(0) == nm.PlayerTurnCount) gm->PlayersEndedTurns();
      return;
    case M::RpcReSendServerEndTurn: return ReSendServerEndTurn(m.Int(0));
    case M::TargetTurnTimerEnded: {
      const auto state = static_cast<ETurnTimerState>(m.Int(0));
      SeatController* onTurn = gm->SeatAt(gm->playerTurn);
      if (!timer) return;
      if (state == ETurnTimerState::Select_Piece_Expired) {
        if ((seat && seat->bPlayerCanSelectPieceForAction) || (onTurn && onTurn->bPlayerCanSelectPieceForAction))
          timer->AutomaticPlayerTurnOnTimeUp(state);
      } else if (state == ETurnTimerState::Dice_Throw_Expired) {
        if ((seat && seat->bCanRollDice) || (onTurn && onTurn->bCanRollDice)) {
          timer->AutomaticPlayerTurnOnTimeUp(state);
          SendCommand(NetMessage(M::CmdTurnTimerEndedCallback, {int32_t{m.Int(0)}}));
        }
      }
      return;
    }
    case M::RpcTurnTimerEndedCallback:
      if (timer) timer->AutomaticPlayerTurnOnTimeUp(static_cast<ETurnTimerState>(m.Int(0)));
      return;
    case M::TargetRemovePlayer:
      gm->Dispatch(gm->Command(MatchCommandKind::RemoveSeat, CommandIssuer::Arbiter, m.Int(0)));
      return;
    case M::TargetStartPlayerDisconnectCoolDown:
      gm->StartPlayerDisconnectCooldown(m.Int(0));
      EndTurnIfEveryLiveSeatReported(*gm, nm);
      return;
    case M::TargetSetPlayerIndex:
      plrIndex = m.Int(0);
      gm->SetReconnectedLobbyPlayerToCorrespondingPlayersIndex(*gameObject(), plrIndex);
      return;
    case M::TargetGetGameStateInfo: return gm->RemoveReconnectedPlayerFromDisconnectedPlayerCoolDownList(m.Int(0));
    case M::TargetUpdateGameState: {
      if (!m.MatchRecord(0)) return;
      nm.playersMatch = *m.MatchRecord(0);
      const Match& record = *nm.playersMatch;
      const std::vector<int> positions = record.PieceGlobalPositions
                                             ? std::vector<int>(record.PieceGlobalPositions->begin(), record.PieceGlobalPositions->end())
                                             : std::vector<int>{};
      if (record.DiceSumTotal) gm->SetDiceSumTotals(std::vector<int>(record.DiceSumTotal->begin(), record.DiceSumTotal->end()));
      std::vector<int> dice;
      if (m.Ints(2)) dice.assign(m.Ints(2)->begin(), m.Ints(2)->end());
      gm->UpdateGameState(positions, m.Int(1), m.Ints(2) ? &dice : nullptr, m.Int(3));
      return;
    }
    case M::TargetUpdateFromEmptyGameState: {
      if (!m.MatchRecord(0)) return;
      nm.playersMatch = *m.MatchRecord(0);
      const Match& record = *nm.playersMatch;
      auto list = [](const IntList& l) { return l ? std::vector<int>(l->begin(), l->end()) : std::vector<int>{}; };
      if (record.DiceSumTotal) gm->SetDiceSumTotals(list(record.DiceSumTotal));
      gm->UpdateFromEmptyGameState(list(record.PieceGlobalPositions), record.playerTurn, m.Int(1),
                                   list(record.DisconnectedTime));
      return;
    }
    case M::TargetReconnectingPlayerIsInGame: return gm->CheckAllReconnectingPlayersAreReady(m.Int(0));
    // Another player's line or emoji (the server names the sender's seat).
    case M::RpcSendChatToAllPlayers:
      gm->chatDisplay->ShowChat(m.Int(0), m.String(1));
      return;
    case M::RpcSendEmojiesToAllPlayers:
      gm->chatDisplay->ShowEmojies(m.Int(0), m.String(1), m.String(2));
      return;
    default: return;
  }
}

void LobyPlayerScript::ReSendServerEndTurn(int playerTurnCnt) {
  NetworkManagerSvrsScript& nm = *NMSvrScript;
  LudoGameMode* gm = LudoGameMode::instance;
  LobyPlayerScript* local = nm.GetOnlineLocalPlayer();
  if (!gm || !local) return;
  if (playerTurnCnt == nm.PlayerTurnCount) {
    if (gm->bPlayerTurnEndedThisTurn) local->SendCommand(NetMessage(M::CmdServerEndTurn, {int32_t{nm.PlayerTurnCount}}));
    return;
  }
  // The arbiter's own ask about a turn it has since ended: the others' board follows
  // the arbiter's, not the other way round.
  if (nm.bIsSudoServer && playerTurnCnt < nm.PlayerTurnCount) return;
  // This client is at another turn: it reports the asked turn as ended and
  // takes the match's state again through a rejoin of its seat, at once (the
  // player does not have to press the reconnect button).
  Log::Warning("online: the arbiter is at turn ", playerTurnCnt, ", this client at ", nm.PlayerTurnCount,
               "; taking the match's state again");
  local->SendCommand(NetMessage(M::CmdServerEndTurn, {int32_t{playerTurnCnt}}));
  nm.bRejoinAtOnce = true;
  nm.StopClient(false);
}

}  // namespace ludo
