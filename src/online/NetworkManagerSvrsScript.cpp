/*
 * Runs the client side of an online game: a connection to the main server, a hand-over to a game
 * server, and the recovery when either link drops. Update pumps the client, whose callbacks land
 * in OnClientConnect and OnClientDisconnect; the latter picks the next step from the search, match
 * and private-room flags. StartClient reads its target from networkAddress and transportPort, so
 * these have to be set before it runs. Delayed steps are routines started under a name, and
 * stopping that name lets a newer decision cancel an older one.
 */
#include "online/NetworkManagerSvrsScript.h"

#include "match/LudoGameModeSelectionData.h"
#include "online/LobyPlayerScript.h"
#include "online/OnlineMatchNetwork.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

void NetworkManagerSvrsScript::OnCreate() {
  // client_ marks the established manager: one whose OnCreate has not built a client yet does not
  // count. The loser returns with client_ still null, which is why Update, StartClient and
  // OnDestroy test it.
  for (auto* other : runtime().FindObjectsOfType<NetworkManagerSvrsScript>(true)) {
    if (other != this && other->client_) {
      Log::Warning("online: a second network manager destroys itself");
      runtime().Destroy(this);
      return;
    }
  }
  runtime().DontDestroyOnLoad(gameObject());
  if (!gameObject()->GetComponent<LudoGameModeSelectionData>()) {
    gameObject()->AddComponent<LudoGameModeSelectionData>();
  }
  if (auto* sel = SelectionData()) sel->NMSvrs = this;
  client_ = std::make_unique<NetClient>(runtime());
  client_->SetOfflineScene(kMainMenuScene);
  // A hand-over from the main server to a game server stops the client inside
  // the menu: the menu stays as it is rather than being built again.
  client_->SetSceneLoader([this](const std::string& scene) {
    if (runtime().activeSceneName() != scene) runtime().LoadScene(scene);
  });
  client_->SetPlayerFactory([](GameObject& o) -> NetPlayer* { return o.AddComponent<LobyPlayerScript>(); });
  LobyPlayerScript::RegisterHandlers(*client_);
  client_->onConnected = [this] { OnClientConnect(); };
  client_->onDisconnected = [this](DisconnectReason r) { OnClientDisconnect(r); };
  PointAtMainServer();
}

void NetworkManagerSvrsScript::ShowLogOnScreen(bool on) {
  showLogOnScreen = on;
  if (on && !logListener_) {
    logListener_ = Log::AddListener([this](LogLevel, std::string_view line) { screenLog_.Add(std::string(line)); });
  } else if (!on && logListener_) {
    Log::RemoveListener(logListener_);
    logListener_ = 0;
  }
}

void NetworkManagerSvrsScript::OnDestroy() {
  ShowLogOnScreen(false);
  if (client_) client_->onDisconnected = nullptr;
  client_.reset();  // stops without reports
  ClearIconTextureInMemorry(true);
  // A finished picture's slot has dropped its asset handle, so these lists are what releases it.
  // isValid is asked first because cancelling a loading picture may just have released an asset
  // that is also listed here.
  for (auto* list : {&loadedAssets, &loadedPlayerIconAssets}) {
    for (HeldAsset& h : *list) {
      if (h.isValid && h.isValid() && h.release) h.release();
    }
    list->clear();
  }
}

void NetworkManagerSvrsScript::Update() {
  if (!client_) return;
  pumping_ = true;
  client_->Service(0);
  // The flag has to drop before a pending stop is run, or StopClient would merely queue itself
  // again.
  pumping_ = false;
  if (stopPending_) {
    stopPending_ = false;
    StopClient(pendingOnPurpose_);
  }
  if (startPending_) {
    startPending_ = false;
    StartClient();
  }
}

void NetworkManagerSvrsScript::PointAtMainServer() {
  networkAddress = MainServerIPAddress;
  transportPort = MainServerPort;
}

void NetworkManagerSvrsScript::StartClient() {
  if (!client_) return;
  if (pumping_) {
    startPending_ = true;
    return;
  }
  // Restarting stops the old connection on purpose, so its end starts no disconnect flow.
  // connectedSinceStart_ is cleared only afterwards, and the old timeout goes too, or it would
  // judge the new attempt by the old one's start.
  if (isNetworkActive()) StopClient();
  if (TargetsMainServer()) ++searchesOnMainServer;
  connectedSinceStart_ = false;
  StopRoutine("ConnectTimeout");
  Log::Info("online: connecting to ", networkAddress, ":", transportPort);
  if (!client_->Connect(networkAddress, transportPort)) {
    Log::Error("online: cannot start a connection to ", networkAddress, ":", transportPort);
    return;
  }
  if (TargetsMainServer()) StartRoutine(IConnectTimeout(), "ConnectTimeout");
}

Routine NetworkManagerSvrsScript::IConnectTimeout() {
  co_await WaitRealSeconds(MainServerConnectTimeout);
  // Things can change during the wait, so only a client still in Connecting is given up. With
  // connectedSinceStart_ false, a search then takes the unreachable branch of OnClientDisconnect.
  if (connectedSinceStart_ || !client_ || client_->state() != NetClient::State::Connecting) co_return;
  Log::Warning("online: no answer from the main server within ", MainServerConnectTimeout, " s");
  StopClient(false);  // a lost connection: the disconnect flow decides
}

void NetworkManagerSvrsScript::StopClient(bool onPurpose) {
  startPending_ = false;  // a stop asked for after a start wins
  if (!isNetworkActive()) return;
  if (pumping_) {
    // ENet's host is in use until the pump returns.
    pendingOnPurpose_ = stopPending_ ? (pendingOnPurpose_ && onPurpose) : onPurpose;
    stopPending_ = true;
    return;
  }
  stoppingOnPurpose_ = onPurpose;
  client_->Stop();
  stoppingOnPurpose_ = false;
}

// --- menu operations

void NetworkManagerSvrsScript::SetOnlinePlay() {
  bPrivateMatch = false;
  MultiplayerButtonsToDeactivate = OnlineMultiplayerButtons;
  if (auto* sel = SelectionData()) sel->OnlineMultiplayer();
}

void NetworkManagerSvrsScript::StartPrivateRoom() {
  MultiplayerButtonsToDeactivate = OnlineMultiplayerButtons;
  if (auto* sel = SelectionData()) sel->OnlineMultiplayer();
  bPrivateMatch = true;
}

void NetworkManagerSvrsScript::SetOfflinePlay() {
  MultiplayerButtonsToDeactivate = OfflineMultiplayerButtons;
  if (auto* sel = SelectionData()) sel->OfflineMultiplayer();
  bPrivateMatch = false;
}

void NetworkManagerSvrsScript::HideChosenButtons() {
  if (GameObject* group = MultiplayerButtonsToDeactivate.Get()) group->SetActive(false);
}

void NetworkManagerSvrsScript::SINGLE_Players() { HideChosenButtons(); if (auto* s = SelectionData()) s->SINGLE_Players(); }
void NetworkManagerSvrsScript::TWO_Players() { HideChosenButtons(); if (auto* s = SelectionData()) s->TWO_Players(); }
void NetworkManagerSvrsScript::THREE_Players() { HideChosenButtons(); if (auto* s = SelectionData()) s->THREE_Players(); }
void NetworkManagerSvrsScript::FOUR_Players() { HideChosenButtons(); if (auto* s = SelectionData()) s->FOUR_Players(); }

// Cancels the waiting routines before stopping the client, so that none of them connects again
// afterwards. RejoinAtOnce is not stopped by name, but it tests bShowReconnectButton and
// playersMatch after its wait, and both are cleared here.
void NetworkManagerSvrsScript::ResetGameToNew() {
  bShowReconnectButton = false;
  NetworkManagerLink::ResetGameToNew();  // bInGame, reconnect flags, resources, turn count
  StopRoutine("ConnectToGameServer");
  StopRoutine("Reconnect");
  StopRoutine("GameReconnectTimer");
  if (client_) client_->SetOfflineScene(kMainMenuScene);
  StopClient();
  PointAtMainServer();
  plrIndex = -1;
  bGetPrivateLobbyInfoFromPass = false;
  bLoadPrivateLobbyOnConnectingToServer = false;
  bShowPrivateRoom = false;
  PlayerProfilesDataLoadedCount = 0;
  bIsSudoServer = false;
  bResolvingGameState = false;
  playersMatch.reset();
  PlayerProfilesInfoes.clear();
  OtherPlayersPictureRefs.clear();
  ClearIconTextureInMemorry(false);
  PrivateMatchConnectionInfo.clear();
  PrivateMatchInvitationURL.clear();
  PrivateLobbyPass.clear();
  connectedServerPass.clear();
  // The local player's icon assets sit in loadedPlayerIconAssets and are kept, matching
  // ClearIconTextureInMemorry(false), which leaves that player's picture in place.
  for (HeldAsset& h : loadedAssets) {
    if (h.isValid && h.isValid() && h.release) h.release();
  }
  loadedAssets.clear();
  if (!MyRocketsInfo.empty()) LoadRocketsFromCloudSave();
  runtime().clock().SetTimeScale(1.0f);
}

void NetworkManagerSvrsScript::ConnectGameServer() {
  StopRoutine("ConnectToGameServer");
  StartRoutine(IConnectToGameServer(), "ConnectToGameServer");
}

// StartClient reads the target after the wait, so an address changed during the delay is the one
// used.
Routine NetworkManagerSvrsScript::IConnectToGameServer() {
  StopClient();
  co_await WaitSeconds(ConnectGameServerDelay);
  StartClient();
}

Routine NetworkManagerSvrsScript::IReconnect(double delay) {
  PointAtMainServer();
  co_await WaitSeconds(delay);
  StartClient();
}

Routine NetworkManagerSvrsScript::IGameReconnectTimer() {
  co_await WaitRealSeconds(DisconnectedPlayerMaxTime);
  ResetGameToNew();
}

void NetworkManagerSvrsScript::OnClientConnect() {
  connectedSinceStart_ = true;
  StopRoutine("ConnectTimeout");
  StopRoutine("Reconnect");
  if (bInGame) StopRoutine("GameReconnectTimer");
}

// The order of the cases matters: a main server that never admitted the client ends the search,
// while one that admitted it and then dropped it leads to another public or private search. Only
// after those is a running match considered.
void NetworkManagerSvrsScript::OnClientDisconnect(DisconnectReason reason) {
  bIsSudoServer = false;
  if (stoppingOnPurpose_) return;
  Log::Info("online: the connection ended (", DisconnectReasonName(reason), ")");
  const LudoGameModeSelectionData* sel = SelectionData();
  const bool finding = sel && sel->bFindingServer;
  if ((finding || bGetPrivateLobbyInfoFromPass) && !connectedSinceStart_ && TargetsMainServer()) {
    // Searching again would only wait on the same silent server.
    Log::Warning("online: the main server ", networkAddress, ":", transportPort, " cannot be reached");
    bGetPrivateLobbyInfoFromPass = false;
    PlayerDisconnectClientFromServer(true);
    if (onNotice) onNotice(OnlineNotice::MainServerUnreachable);
    return;
  }
  if (finding && !bGetPrivateLobbyInfoFromPass) {
    StopRoutine("Reconnect");
    if (bPrivateMatch && !PrivateMatchInvitationURL.empty() && resolveInvitationUrl) {
      resolveInvitationUrl(PrivateMatchInvitationURL);
      return;
    }
    StartRoutine(IReconnect(bPrivateMatch ? ReSearchPrivateDelay : ReconMainServerDelay), "Reconnect");
    return;
  }
  if (bInGame) {
    bShowReconnectButton = true;
    ShowAdsAfterGame();
    StopRoutine("GameReconnectTimer");
    StartRoutine(IGameReconnectTimer(), "GameReconnectTimer");
    if (synchroniseCloudSave) synchroniseCloudSave();
    if (bRejoinAtOnce) {
      // This client left to take the match's state again: it goes straight back.
      bRejoinAtOnce = false;
      StartRoutine(IRejoinAtOnce(), "RejoinAtOnce");
    }
    return;
  }
  if (!finding && !bGetPrivateLobbyInfoFromPass) {
    if (synchroniseCloudSave) synchroniseCloudSave();
    ShowAdsAfterGame();
  }
}

// A public match is rejoined directly, a private one through the main server again. The reset
// timer stops here; another drop during the match starts it afresh in OnClientDisconnect.
void NetworkManagerSvrsScript::PlayerReconnectGameAfterDisconnect() {
  StopRoutine("GameReconnectTimer");
  if (!bPrivateMatch) {
    StartClient();  // the game server's address and port are still set
    return;
  }
  StopRoutine("Reconnect");
  StartRoutine(IReconnect(ReSearchPrivateDelay), "Reconnect");
}

void NetworkManagerSvrsScript::PlayerDisconnectClientFromServer(bool bSearchNewServer) {
  if (auto* sel = SelectionData()) sel->bFindingServer = false;
  runtime().clock().SetTimeScale(1.0f);
  StopRoutine("ConnectToGameServer");
  StopRoutine("Reconnect");
  // Has to come before StopClient, since the local player is reached through the client.
  if (LobyPlayerScript* local = GetOnlineLocalPlayer()) local->PlayerStopMatchStartCoolDown();
  StopClient();
  if (bSearchNewServer) {
    PointAtMainServer();
    bShowReconnectButton = false;
  } else if (bPrivateMatch) {
    bShowReconnectButton = true;
  } else {
    // A public match offers the button only with a pass that is more than white space: "ab" shows
    // it, while "  " or no match hides it.
    bShowReconnectButton = playersMatch && playersMatch->ConnectedPass.find_first_not_of(" \t\r\n") != std::string::npos;
  }
  CanShowAds();
}

void NetworkManagerSvrsScript::JoinLobbyEnterPass(const std::string& pass) {
  // Comes first because it empties PrivateLobbyPass and the lookup flag set below; for the same
  // reason pass must not refer to a member that the reset clears.
  ResetGameToNew();
  PrivateLobbyPass = pass;
  bGetPrivateLobbyInfoFromPass = true;
  StartClient();
}

bool NetworkManagerSvrsScript::JoinGameRoom(const std::vector<std::string>& inVal) {
  RoomLinkCheck check = CheckRoomLinkParts(inVal);
  if (check && !IsAllowedRoomHost(check.room->address)) {
    check.error = "the game server '" + check.room->address + "' is not one the listing server named";
    check.room.reset();
  }
  if (!check) {
    lastRoomLinkError = check.error;
    Log::Error("online: a room link is refused: ", check.error);
    return false;
  }
  lastRoomLinkError.clear();
  networkAddress = check.room->address;
  transportPort = check.room->port;
  // Reading inVal[3] relies on CheckRoomLinkParts having accepted the parts, so this has to stay
  // below the refusal.
  PrivateMatchConnectionInfo = inVal[3];
  bPrivateMatch = true;
  // Sharing the name Reconnect replaces a queued return to the main server, which would otherwise
  // restart the client again when its own delay ran out.
  StopRoutine("Reconnect");
  StartRoutine(IReconnectTo(), "Reconnect");
  return true;
}

bool NetworkManagerSvrsScript::IsAllowedRoomHost(const std::string& host) const {
  return IsRoomHostAllowed(host, MainServerIPAddress, listedHosts);
}

void NetworkManagerSvrsScript::NoteListedHost(const std::string& host) {
  if (!IsValidHost(host)) return;
  // Naming a host again moves it to the newest end: a, b, c with a named becomes b, c, a. A 33rd
  // distinct host pushes out the oldest.
  std::erase(listedHosts, host);
  listedHosts.push_back(host);
  if (listedHosts.size() > kMaxListedHosts) listedHosts.erase(listedHosts.begin());
}

Routine NetworkManagerSvrsScript::IRejoinAtOnce() {
  co_await WaitRealSeconds(RejoinAtOnceDelay);
  if (bShowReconnectButton && playersMatch && playersMatch->bMatchStarted) PlayerReconnectGameAfterDisconnect();
}

Routine NetworkManagerSvrsScript::IReconnectTo() {
  co_await WaitSeconds(1.0);
  StartClient();
}

// Defined here because the header only forward-declares OnlineMatchNetwork, and the unique_ptr to
// it needs the full type for destruction.
NetworkManagerSvrsScript::NetworkManagerSvrsScript() = default;
NetworkManagerSvrsScript::~NetworkManagerSvrsScript() = default;

// Built on first use and kept until the manager goes; ResetGameToNew does not replace it.
// MatchCommands and TimerNetwork hand out the same object through its other interfaces.
MatchNetwork* NetworkManagerSvrsScript::MatchNetworkLink() {
  if (!matchNetwork_) matchNetwork_ = std::make_unique<OnlineMatchNetwork>(*this);
  return matchNetwork_.get();
}

MatchCommandLink* NetworkManagerSvrsScript::MatchCommands() {
  MatchNetworkLink();
  return matchNetwork_.get();
}

TurnTimerNetwork* NetworkManagerSvrsScript::TimerNetwork() {
  MatchNetworkLink();
  return matchNetwork_.get();
}

LobyPlayerScript* NetworkManagerSvrsScript::GetOnlineLocalPlayer() const {
  if (!client_) return nullptr;
  return dynamic_cast<LobyPlayerScript*>(client_->localPlayer());
}

}  // namespace ludo
