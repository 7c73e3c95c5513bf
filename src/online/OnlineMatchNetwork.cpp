/*
 * Turns the match's calls into messages sent on this client's player objects, and answers its
 * questions from the game mode's ConnectionIndex and the players' own fields. Match-wide commands
 * go through SendOnLocal, while a piece choice, a throw and a seat's end of turn pick their sender
 * with SenderFor. Send divides issued commands between the network and direct dispatch. BindSeat
 * has to link a seat to its player object before the ownership checks can recognise that seat as
 * local.
 */
#include "online/OnlineMatchNetwork.h"

#include <algorithm>

#include "match/LudoGameMode.h"
#include "match/MatchCommands.h"
#include "online/LobyPlayerScript.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

using M = MessageId;

namespace {
// Accepts null, so lookups such as ConnectionAt can be chained without a check in between.
LobyPlayerScript* PlayerOf(const GameObject* o) { return o ? o->GetComponent<LobyPlayerScript>() : nullptr; }

GameObject* ConnectionAt(int seat) {
  LudoGameMode* gm = LudoGameMode::instance;
  // A missing match, a seat out of range and an empty slot all come back as null, so callers treat
  // them alike as no connection.
  if (!gm || seat < 0 || seat >= static_cast<int>(gm->ConnectionIndex.size())) return nullptr;
  return gm->ConnectionIndex[static_cast<size_t>(seat)];
}
}  // namespace

LobyPlayerScript* OnlineMatchNetwork::Local() const { return nm_.GetOnlineLocalPlayer(); }

bool OnlineMatchNetwork::SendOnLocal(const NetMessage& message) const {
  // Looked up on every send and not cached, because the local player can be absent. The commands
  // built on this ignore the result, so a message without a connection is logged and dropped, not
  // queued here.
  LobyPlayerScript* local = Local();
  if (!local) {
    Log::Warning("online: ", message.name(), " not sent: no connection");
    return false;
  }
  return local->SendCommand(message);
}

LobyPlayerScript* OnlineMatchNetwork::SenderFor(const SeatController& seat) const {
  LobyPlayerScript* own = PlayerOf(seat.playerObject.Get());
  // A seat with no player object, or with another client's, falls back to the local player. That
  // can be null too, so callers test the result before sending.
  return own && own->isLocalPlayer() ? own : Local();
}

bool OnlineMatchNetwork::IsSudoServer() const { return nm_.bIsSudoServer; }

bool OnlineMatchNetwork::IsLocalPlayersSeat(const SeatController& seat) const {
  LobyPlayerScript* p = PlayerOf(seat.playerObject.Get());
  return p && p->isLocalPlayer();
}

bool OnlineMatchNetwork::HasLiveConnection(int playerTurn) const { return ConnectionAt(playerTurn) != nullptr; }

int OnlineMatchNetwork::ConnectionPlrIndex(int playerTurn) const {
  LobyPlayerScript* p = PlayerOf(ConnectionAt(playerTurn));
  // Without a player object the seat number stands in for the index: turn 2 gives 2 when nobody is
  // connected there, but 3 when its player has plrIndex 3.
  return p ? p->plrIndex : playerTurn;
}

void OnlineMatchNetwork::CmdUpdatePlayerTurn(int playerTurn, int diceNum) {
  SendOnLocal(NetMessage(M::CmdUpdatePlayerTurn, {int32_t{playerTurn}, int32_t{diceNum}}));
}

void OnlineMatchNetwork::CmdMoveSelectedLudoPiece(SeatController& seat, int pieceId) {
  // One answer per awaited choice: a second tap, or the timer after a tap, while
  // the first is on its way would be applied to the next choice elsewhere.
  LudoGameMode* gm = LudoGameMode::instance;
  if (gm) {
    // With serial 7 awaited, the first call stores 7 and sends; another call at serial 7 returns
    // here, and serial 8 opens the way again. A call outside AwaitingChoice sends nothing. With no
    // game mode there is no serial to compare, so the message goes out unguarded.
    if (gm->phase != TurnPhase::AwaitingChoice || gm->choiceSerial() == sentChoiceSerial_) return;
    sentChoiceSerial_ = gm->choiceSerial();
  }
  if (LobyPlayerScript* p = SenderFor(seat)) p->SendCommand(NetMessage(M::CmdMoveSelectedLudoPiece, {int32_t{pieceId}}));
}

void OnlineMatchNetwork::CmdServerEndTurn(SeatController& seat, int PlayerTurnCount) {
  if (LobyPlayerScript* p = SenderFor(seat)) p->SendCommand(NetMessage(M::CmdServerEndTurn, {int32_t{PlayerTurnCount}}));
}

void OnlineMatchNetwork::CmdGameEnded() { SendOnLocal(NetMessage(M::CmdGameEnded, {})); }

void OnlineMatchNetwork::PlayersEndedTurns() {
  // Sends nothing: this one goes straight to the local game mode, and does nothing when no match
  // exists.
  if (LudoGameMode* gm = LudoGameMode::instance) gm->PlayersEndedTurns();
}

void OnlineMatchNetwork::SetOfflineScene(const std::string& sceneName) { nm_.client().SetOfflineScene(sceneName); }

void OnlineMatchNetwork::CmdSetPieceGlobalPositionOnServer(const std::vector<int>& keys,
                                                           const std::vector<int>& positions) {
  SendOnLocal(NetMessage(M::CmdSetPieceGlobalPositionOnServer,
                         {IntList(std::vector<int32_t>(keys.begin(), keys.end())),
                          IntList(std::vector<int32_t>(positions.begin(), positions.end()))}));
}

std::vector<std::pair<int, GameObject*>> OnlineMatchNetwork::PlayerObjects() const {
  std::vector<std::pair<int, GameObject*>> out;
  for (NetPlayer* p : nm_.client().Objects()) {
    auto* l = dynamic_cast<LobyPlayerScript*>(p);
    // Players with a negative plrIndex are left out, so each pair carries a usable index. The
    // order is that of the client's object list, not of the indices.
    if (l && l->plrIndex >= 0) out.emplace_back(l->plrIndex, l->gameObject());
  }
  return out;
}

bool OnlineMatchNetwork::IsLocalPlayerObject(const GameObject& playerObject) const {
  LobyPlayerScript* p = PlayerOf(&playerObject);
  return p && p->isLocalPlayer();
}

void OnlineMatchNetwork::BindSeat(GameObject& playerObject, SeatController& seat) {
  LobyPlayerScript* p = PlayerOf(&playerObject);
  if (!p) return;
  // The link is made in both directions, and the index is set before onSeatBound runs, so the
  // callback gets a fully bound seat. A player object without a LobyPlayerScript leaves the seat
  // unchanged and the callback uncalled.
  p->playerScript = &seat;
  seat.playerObject = Ref<GameObject>(&playerObject);
  seat.SetPlayerIndex(p->plrIndex);
  if (onSeatBound) onSeatBound(seat);
}

void OnlineMatchNetwork::CmdCheckPlayerGameInitialized() { SendOnLocal(NetMessage(M::CmdCheckPlayerGameInitialized, {})); }

void OnlineMatchNetwork::CmdGameInitialised() { SendOnLocal(NetMessage(M::CmdGameInitialised, {})); }

void OnlineMatchNetwork::CmdPlrsThrowDice(SeatController& seat, int throwType, const Vector3& diceLoc,
                                          const Quaternion& diceRot, const Vector3& direction, float strength,
                                          const Vector3& torque, const Vector3& right) {
  // The full starting state of the throw travels in one message: place, rotation, direction,
  // strength and torque. The order of the values is part of the message's layout.
  if (LobyPlayerScript* p = SenderFor(seat))
    p->SendCommand(NetMessage(M::CmdPlrsThrowDice,
                              {int32_t{throwType}, diceLoc, diceRot, direction, strength, torque, right}));
}

void OnlineMatchNetwork::Send(const MatchCommand& command) {
  LudoGameMode* gm = LudoGameMode::instance;
  if (!gm) return;
  // Only a choice issued by the seat on turn, and only when that seat is this client's, becomes a
  // message. A ChoosePiece from another issuer, or for a remote seat, is dispatched here like the
  // other commands.
  if (command.kind == MatchCommandKind::ChoosePiece && command.issuer == CommandIssuer::SeatOnTurn) {
    SeatController* seat = gm->SeatAt(gm->playerTurn);
    if (seat && IsLocalPlayersSeat(*seat)) {
      CmdMoveSelectedLudoPiece(*seat, command.value);
      // Returning before Dispatch matters: otherwise the piece would move now and again when the
      // relay comes back.
      return;
    }
  }
  gm->Dispatch(command);
}

bool OnlineMatchNetwork::bReconnectingDisconnectedGame() const { return nm_.bReconnectingDisconnectedGame; }

bool OnlineMatchNetwork::IsReconnecting(int playerTurn) const {
  LudoGameMode* gm = LudoGameMode::instance;
  // The game mode knows which seats still wait for state; without a match no seat counts as
  // reconnecting.
  return gm && gm->SeatAwaitsState(playerTurn);
}

bool OnlineMatchNetwork::HasPlayerObject(int playerTurn) const { return ConnectionAt(playerTurn) != nullptr; }

void OnlineMatchNetwork::CmdMoveDisconnectedPlayerTurnPiece(int pieceId) {
  SendOnLocal(NetMessage(M::CmdMoveDisconnectedPlayerTurnPiece, {int32_t{pieceId}}));
}

void OnlineMatchNetwork::CmdTurnTimerEnded(ETurnTimerState state, int playerTurn) {
  // The state travels as its numeric value, so renumbering ETurnTimerState changes what the
  // receiving side reads.
  SendOnLocal(NetMessage(M::CmdTurnTimerEnded, {static_cast<int32_t>(state), int32_t{playerTurn}}));
}

void OnlineMatchNetwork::CmdTurnTimerEndedCallback(ETurnTimerState state) {
  SendOnLocal(NetMessage(M::CmdTurnTimerEndedCallback, {static_cast<int32_t>(state)}));
}

namespace {
IntList Ints(const std::vector<int>& v) { return IntList(std::vector<int32_t>(v.begin(), v.end())); }
}  // namespace

void OnlineMatchNetwork::CmdDisconnectedPlayersTimesUp(int seat) {
  SendOnLocal(NetMessage(M::CmdDisconnectedPlayersTimesUp, {int32_t{seat}}));
}

void OnlineMatchNetwork::CmdCheckPlayerEndedTurn(int playerTurnCount) {
  SendOnLocal(NetMessage(M::CmdCheckPlayerEndedTurn, {int32_t{playerTurnCount}}));
}

void OnlineMatchNetwork::CmdUpdateReconnectedPlayerGameState(const std::vector<int>& keys,
                                                             const std::vector<int>& positions,
                                                             const std::vector<int>& seats, int playerTurnCount,
                                                             const std::vector<int>& diceNumbers, int diceNum) {
  // An empty dice list travels as absent.
  const IntList dice = diceNumbers.empty() ? IntList() : Ints(diceNumbers);
  // No keys means no piece positions to report, so the shorter message is chosen and `positions`
  // is not looked at. With keys, both lists lead the longer message and the remaining values keep
  // the same order.
  if (keys.empty()) {
    SendOnLocal(NetMessage(M::CmdUpdateReconnectedPlayerGameState,
                           {Ints(seats), int32_t{playerTurnCount}, dice, int32_t{diceNum}}));
  } else {
    SendOnLocal(NetMessage(M::CmdUpdateReconnectedPlayerGameStateAndPiecePositions,
                           {Ints(keys), Ints(positions), Ints(seats), int32_t{playerTurnCount}, dice, int32_t{diceNum}}));
  }
}

void OnlineMatchNetwork::CmdStartReconnectingSetup() {
  // The match index and ConnectedPass both come from playersMatch, so without one there is nothing
  // to rejoin with and the call ends silently.
  if (!nm_.playersMatch) return;
  SendOnLocal(NetMessage(M::CmdStartReconnectingSetup, {int32_t{nm_.playersMatch->matchIndex},
                                                        nm_.playersMatch->ConnectedPass, int32_t{nm_.plrIndex}}));
}

void OnlineMatchNetwork::CmdReconnectUpdateResolved() { SendOnLocal(NetMessage(M::CmdReconnectUpdateResolved, {})); }

// Differs from LeaveAfterFinishing only in the flag handed to StopClient.
void OnlineMatchNetwork::DropConnection() { nm_.StopClient(false); }

void OnlineMatchNetwork::LeaveAfterFinishing() { nm_.StopClient(true); }
// A network that is no longer active reports nothing pending, so a caller waiting for
// acknowledgements is not held up by a dead connection.
bool OnlineMatchNetwork::SendsPending() const { return nm_.isNetworkActive() && nm_.client().AwaitingAcks(); }

void OnlineMatchNetwork::CmdSendChatToOtherPlayers(int seat, const std::string& line) {
  SendOnLocal(NetMessage(M::CmdSendChatToOtherPlayers, {int32_t{seat}, line}));
}

void OnlineMatchNetwork::CmdSendEmojiesToOtherPlayers(int seat, const std::string& sprite, const std::string& texture) {
  SendOnLocal(NetMessage(M::CmdSendEmojiesToOtherPlayers, {int32_t{seat}, sprite, texture}));
}

void OnlineMatchNetwork::LeaveMatch(const std::string& why) {
  Log::Warning("online: leaving the match: ", why);
  // The message hook is optional; unset, the reason still reaches the log.
  if (nm_.showPlayerMessage) nm_.showPlayerMessage(why);
  // Disconnect, then reset, then load: the main menu is requested only once the connection and the
  // old match state have been dealt with.
  nm_.PlayerDisconnectClientFromServer(true);
  nm_.ResetGameToNew();
  nm_.runtime().LoadScene(NetworkManagerSvrsScript::kMainMenuScene);
}

}  // namespace ludo
