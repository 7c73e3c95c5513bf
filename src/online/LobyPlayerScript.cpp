/*
 * Takes the client from a fresh connection to the loading of the match scene, by its own requests
 * and by answering the server's messages. A new connection joins by password, asks for a lobby
 * set-up, or goes straight to the match scene when a started match is on record. Replies that
 * carry a game server's address rewrite the network manager's target and connect again; this
 * player object goes with the old connection, so whatever must outlast it is kept in the manager.
 * In a public lobby a countdown runs beside the exchange of profiles and resources, and falls back
 * to a new search unless the match begins first.
 */
#include "online/LobyPlayerScript.h"

#include "match/LudoGameMode.h"
#include "match/LudoGameModeSelectionData.h"
#include "online/CustomResourceString.h"
#include "online/InvitationLink.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"

namespace ludo {

using M = MessageId;

// The handlers capture nothing: the object named in each call decides which player reacts, and an
// object of another type is passed over. Lobby messages go to OnMessage, those listed by
// MatchMessages to OnMatchMessage.
void LobyPlayerScript::RegisterHandlers(NetClient& client) {
  for (MessageId id : {M::TargetGetGameServer, M::TargetGetPrivateGameServerInfoFromPass, M::TargetMatchNotFount,
                       M::TargetSearchPrivateMatchAgain, M::TargetSendPrivateServerURL, M::TargetConnectedServerPass,
                       M::TargetSendPlayerInfo, M::TargetGetPlayerProfileData, M::TargetSendPlayerProfileData,
                       M::TargetSendCustomResources, M::TargetRecieveCustomResources, M::RpcSetPlayerIndex,
                       M::TargetBeginMatch}) {
    client.SetHandler(id, [](const NetCall& call) {
      if (auto* l = dynamic_cast<LobyPlayerScript*>(&call.object)) l->OnMessage(call.message);
    });
  }
  for (MessageId id : MatchMessages()) {
    client.SetHandler(id, [](const NetCall& call) {
      if (auto* l = dynamic_cast<LobyPlayerScript*>(&call.object)) l->OnMatchMessage(call.message);
    });
  }
}

void LobyPlayerScript::OnCreate() {
  if (auto* link = NetworkManagerLink::Find(runtime())) NMSvrScript = dynamic_cast<NetworkManagerSvrsScript*>(link);
}

// The entries are plain pointers held by the game mode, so each one naming this object is nulled
// while the object still exists. The seat's slot itself stays in the list.
void LobyPlayerScript::OnDestroy() {
  if (LudoGameMode* gm = LudoGameMode::instance) {
    for (GameObject*& o : gm->ConnectionIndex)
      if (o == gameObject()) o = nullptr;
  }
  NetPlayer::OnDestroy();
}

void LobyPlayerScript::OnStartClient() {
  // A second lookup, for a manager that was not found when the object was created.
  if (!NMSvrScript) OnCreate();
  if (!isLocalPlayer() || !NMSvrScript) return;
  NetworkManagerSvrsScript& nm = *NMSvrScript;
  // Joining by password takes two connections. This one only asks where the room is; the answer
  // clears the flag, so the next connection passes this branch and sends the set-up request with
  // the room's index and password.
  if (nm.bGetPrivateLobbyInfoFromPass) {
    SendCommand(NetMessage(M::CmdJoinPrivateLobbyUsingPass, {nm.PrivateLobbyPass}));
    return;
  }
  std::string privateString;
  // Empty for a public search, "Private" for a private match with no room named yet, and match
  // index "#" password, such as "3#K7QM2XPA", for a known room.
  if (nm.bPrivateMatch) privateString = nm.PrivateMatchConnectionInfo.empty() ? "Private" : nm.PrivateMatchConnectionInfo;
  if (!nm.playersMatch || !nm.playersMatch->bMatchStarted) {
    const int slots = RequestedSeats();
    if (slots < 2 || slots > netcaps::kSeats) {
      Log::Error("online: ", slots, " seats cannot be searched for");
      return;
    }
    SendCommand(NetMessage(M::CmdStartIntialSetup, {int32_t{slots}, privateString}));
    return;
  }
  // A reconnection to a running match: the match scene sends the reconnect set-up.
  nm.bReconnectingDisconnectedGame = true;
  nm.bDontSendGameInitializationStateToServer = true;
  // A new player object starts with index -1, so the seat is taken back from the manager, which
  // kept it across the connections.
  plrIndex = nm.plrIndex;
  runtime().LoadScene(kMatchSceneName);
}

void LobyPlayerScript::OnMessage(const NetMessage& m) {
  if (!NMSvrScript) {
    Log::Error("online: ", m.name(), " arrived with no network manager");
    return;
  }
  NetworkManagerSvrsScript& nm = *NMSvrScript;
  switch (m.id()) {
    case M::TargetGetGameServer:
      if (m.Int(0) == 0) {
        Log::Error("online: Error In port Retrival, Port set to 0 ");
        return;
      }
      // Asked before the next lines replace the address and port, so that the answer is about the
      // server that sent this reply.
      if (nm.TargetsMainServer()) nm.NoteListedHost(m.String(1));
      nm.transportPort = static_cast<uint16_t>(m.Int(0));
      nm.networkAddress = m.String(1);
      nm.ConnectGameServer();
      return;
    case M::TargetGetPrivateGameServerInfoFromPass:
      return TargetGetPrivateGameServerInfoFromPass(m.Int(0), m.Int(1), m.String(2));
    case M::TargetMatchNotFount:
      Log::Warning("online: TargetMatchNotFount , Create a New Match !");
      nm.PlayerDisconnectClientFromServer(true);
      if (nm.onNotice) nm.onNotice(OnlineNotice::RoomNotFound);
      runtime().LoadScene(NetworkManagerSvrsScript::kMainMenuScene);
      return;
    case M::TargetSearchPrivateMatchAgain:
      // Not our own stop: the disconnect flow searches again.
      nm.StopClient(false);
      return;
    case M::TargetSendPrivateServerURL: return TargetSendPrivateServerURL(m.String(0));
    case M::TargetConnectedServerPass: nm.connectedServerPass = m.String(0); return;
    case M::TargetSendPlayerInfo:
      if (isLocalPlayer()) StartRoutine(IWaitGetPlayerInfo(), "WaitGetPlayerInfo");
      return;
    case M::TargetGetPlayerProfileData:
      SendCommand(NetMessage(M::CmdReceivedPlayerProfileData, {nm.Name, nm.PictureURL, int32_t{nm.playerLevel}}));
      return;
    case M::TargetSendPlayerProfileData:
      return TargetSendPlayerProfileData(m.Profiles(0) ? *m.Profiles(0) : std::vector<PlayerProfileInfo>{}, m.Int(1));
    case M::TargetSendCustomResources: return TargetSendCustomResources(m.Int(0), m.Int(1));
    case M::TargetRecieveCustomResources: return TargetRecieveCustomResources(m.Int(0), m.String(1));
    case M::RpcSetPlayerIndex:
      plrIndex = m.Int(0);
      // The message arrives for other players' objects too. Without the check, another player's
      // index would overwrite this client's own seat in the manager.
      if (isLocalPlayer()) nm.plrIndex = plrIndex;
      // A player back in a running match takes its seat on every client.
      if (LudoGameMode* gm = LudoGameMode::instance; gm && gm->bOnline && gm->PlayersIndex.size() > 0)
        gm->SetReconnectedLobbyPlayerToCorrespondingPlayersIndex(*gameObject(), plrIndex);
      return;
    case M::TargetBeginMatch:
      if (m.MatchRecord(0)) TargetBeginMatch(*m.MatchRecord(0));
      return;
    default: return;
  }
}

Routine LobyPlayerScript::IWaitGetPlayerInfo() {
  co_await WaitSeconds(PlayerInfoDelay);
  GetPlayerInfo();
}

// Without selection data the answer is 2. An out-of-range choice, say 0, becomes 2 for a named
// room, but is returned as it is for any other search, and OnStartClient then refuses to send it.
int LobyPlayerScript::RequestedSeats() const {
  const NetworkManagerSvrsScript& nm = *NMSvrScript;
  const LudoGameModeSelectionData* sel = nm.SelectionData();
  const int slots = sel ? sel->PlayingPlayer : 2;
  // A named room has its own size: a player joining one by its code or link
  // has chosen no seat count, and asks with two.
  const bool namedRoom = nm.bPrivateMatch && !nm.PrivateMatchConnectionInfo.empty();
  if (namedRoom && (slots < 2 || slots > netcaps::kSeats)) return 2;
  return slots;
}

void LobyPlayerScript::GetPlayerInfo() {
  NetworkManagerSvrsScript& nm = *NMSvrScript;
  playerInfo = PlayerInfo{};
  playerInfo.bPrivateMatch = nm.bPrivateMatch;
  playerInfo.gameType = static_cast<int16_t>(RequestedSeats());
  playerInfo.playerState = EPlayerState::InLoby;
  playerInfo.bPlayerInfoUpdated = true;
  SendCommand(NetMessage(M::CmdReceivePlayerInfo, {std::optional<PlayerInfo>(playerInfo), identity()}));
  // A private room gets no countdown and may wait for its players without limit;
  // RestartMatchStartWait therefore does nothing there.
  if (!nm.bPrivateMatch) StartRoutine(IMatchStartCoolDown(), "MatchStartCoolDown");
}

Routine LobyPlayerScript::IMatchStartCoolDown() {
  const LudoGameModeSelectionData* sel = NMSvrScript->SelectionData();
  if (!sel || !sel->bFindingServer) co_return;
  co_await WaitRealSeconds(MatchStartWait);  // a network wait: the time scale does not shorten it
  // The match did not begin in time: a new search on the main server.
  Log::Info("online: the match did not begin within ", MatchStartWait, " s; searching again");
  NetworkManagerSvrsScript* nm = NMSvrScript;
  // The manager still points at the game server whose lobby did not fill. Without these two lines
  // the connection would go back there instead of to the main server.
  nm->networkAddress = nm->MainServerIPAddress;
  nm->transportPort = nm->MainServerPort;
  nm->ConnectGameServer();  // this object goes with the connection; the manager's routine goes on
}

void LobyPlayerScript::PlayerStopMatchStartCoolDown() { StopRoutine("MatchStartCoolDown"); }

// The answer to CmdJoinPrivateLobbyUsingPass. Index 3 and password K7QM2XPA give the connection
// info "3#K7QM2XPA", which OnStartClient sends on the next connection. All the manager's fields
// are set before ConnectGameServer, because that later step reads them from there.
void LobyPlayerScript::TargetGetPrivateGameServerInfoFromPass(int port, int matchIndex, const std::string& ip) {
  NetworkManagerSvrsScript& nm = *NMSvrScript;
  if (port == 0) {
    Log::Error("online: Error In port Retrival, Port set to 0 ");
    return;
  }
  if (nm.TargetsMainServer()) nm.NoteListedHost(ip);
  nm.PrivateMatchInvitationURL =
      BuildInvitationUrl(nm.invitationLinks.invitationPrefix, ip, port, matchIndex, nm.PrivateLobbyPass);
  if (nm.invitationUrlKnown) nm.invitationUrlKnown(nm.PrivateMatchInvitationURL);
  nm.transportPort = static_cast<uint16_t>(port);
  nm.networkAddress = ip;
  nm.PrivateMatchConnectionInfo = std::to_string(matchIndex) + "#" + nm.PrivateLobbyPass;
  nm.bPrivateMatch = true;
  nm.bGetPrivateLobbyInfoFromPass = false;
  nm.bLoadPrivateLobbyOnConnectingToServer = true;
  nm.ConnectGameServer();
}

void LobyPlayerScript::TargetSendPrivateServerURL(const std::string& url) {
  NetworkManagerSvrsScript& nm = *NMSvrScript;
  // ip "%" port "%" match index "#" password, behind the invitation prefix.
  const std::string invitation = nm.invitationLinks.invitationPrefix + "%" + url;
  // Parsing the assembled URL checks the address, port, index and password in one go. A refused
  // one leaves the manager's room data as it was.
  RoomLinkCheck room = ParseInvitationUrl(invitation);
  if (!room) {
    Log::Error("online: the room address '", url, "' is refused: ", room.error);
    return;
  }
  nm.PrivateMatchInvitationURL = invitation;
  nm.PrivateLobbyPass = room.room->password;
  if (nm.invitationUrlKnown) nm.invitationUrlKnown(invitation);
  nm.bShowPrivateRoom = true;
  // The room opens with this player alone; the server's list replaces this entry in
  // TargetSendPlayerProfileData.
  nm.PlayerProfilesInfoes = {PlayerProfileInfo(nm.Name, nm.PictureURL, nm.playerLevel)};
}

void LobyPlayerScript::TargetSendPlayerProfileData(const std::vector<PlayerProfileInfo>& profiles, int index) {
  NetworkManagerSvrsScript& nm = *NMSvrScript;
  // Once a match is on record its seat index stands, and a later profile list does not change it.
  if (!nm.playersMatch) {
    plrIndex = index;
    nm.plrIndex = index;
  }
  // Goes before the picture requests: IOnlineLoadScene compares the count of loaded pictures with
  // the size of this list, so pictures of an earlier list must not count.
  nm.ResetProfilePictureCount();
  nm.PlayerProfilesInfoes = profiles;
  if (nm.bPrivateMatch && nm.bLoadPrivateLobbyOnConnectingToServer) {
    nm.bShowPrivateRoom = true;
    nm.bLoadPrivateLobbyOnConnectingToServer = false;
  }
  for (size_t i = 0; i < profiles.size(); ++i) nm.CallRemotePlayerPic(profiles[i].PictureURL, static_cast<int>(i));
  RestartMatchStartWait();
}

void LobyPlayerScript::RestartMatchStartWait() {
  // The wait gives up on a lobby that does not fill: while seats keep arriving (a
  // slow link takes its time over each), it counts from the latest arrival.
  if (!isWaitingForMatchStart()) return;
  // The old countdown has to go first, or it would still run out at its own time. With the 25 s
  // wait, a profile that comes after 20 s moves the deadline to 45 s.
  StopRoutine("MatchStartCoolDown");
  StartRoutine(IMatchStartCoolDown(), "MatchStartCoolDown");
}

void LobyPlayerScript::TargetSendCustomResources(int currentPlrIndx, int matchIndex) {
  NetworkManagerSvrsScript& nm = *NMSvrScript;
  // This removes the entry from the manager's own resources, not just from the message; the
  // rockets go into the text by way of MyRocketsInfo.
  nm.MyCustomResource.erase("Rockets");
  nm.MyCustomResourceString = BuildCustomResourceString(nm.MyCustomResource, nm.MyRocketsInfo);
  SendCommand(NetMessage(M::CmdGetCustomResources, {int32_t{currentPlrIndx}, int32_t{matchIndex}, nm.MyCustomResourceString}));
}

void LobyPlayerScript::TargetRecieveCustomResources(int index, const std::string& text) {
  ReadCustomResourceString(text, NMSvrScript->playersCustomResources[index]);
  RestartMatchStartWait();
}

// The countdown stops first, since running out during the wait for pictures would drop a match
// that has begun. The record is stored before the routine starts, because the routine takes the
// number of seats from it. A repeated message restarts the load routine instead of adding a second
// one.
void LobyPlayerScript::TargetBeginMatch(const Match& match) {
  PlayerStopMatchStartCoolDown();
  NMSvrScript->playersMatch = match;
  StopRoutine("OnlineLoadScene");
  StartRoutine(IOnlineLoadScene(), "OnlineLoadScene");
}

Routine LobyPlayerScript::IOnlineLoadScene() {
  NetworkManagerSvrsScript* nm = NMSvrScript;
  // Evaluated afresh at each check, as profiles and pictures arrive between them. Four seats with
  // four profiles but three loaded pictures still wait; a record without a PlayerConnected list
  // counts as no seats, which leaves only the pictures to wait for.
  auto waiting = [nm] {
    const size_t seats = nm->playersMatch && nm->playersMatch->PlayerConnected ? nm->playersMatch->PlayerConnected->size() : 0;
    return nm->PlayerProfilesInfoes.size() < seats ||
           nm->PlayerProfilesDataLoadedCount < static_cast<int>(nm->PlayerProfilesInfoes.size());
  };
  double waited = 0;
  while (waiting()) {
    // Tested after the loop's own condition, so data that is complete at the last check still
    // loads the scene. With a 1 s interval and a 30 s limit, the routine gives up after thirty
    // waits.
    if (waited >= LoadSceneWaitLimit) {
      Log::Error("online: the match's profiles and pictures did not arrive within ", LoadSceneWaitLimit, " s");
      nm->PlayerDisconnectClientFromServer(true);
      nm->ResetGameToNew();
      if (nm->onNotice) nm->onNotice(OnlineNotice::MatchDidNotStart);
      co_return;
    }
    co_await WaitSeconds(LoadSceneCheckInterval);
    waited += LoadSceneCheckInterval;
  }
  // A private room shows its full seats for a moment before the match takes over.
  if (nm->bPrivateMatch && PrivateRoomStartHold > 0) co_await WaitSeconds(PrivateRoomStartHold);
  co_await NextFrame{};
  runtime().LoadScene(kMatchSceneName);
}

}  // namespace ludo
