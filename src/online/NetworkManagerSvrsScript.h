#pragma once
// The client's one network manager, on the persistent "NetworkManagerSvrs"
// object beside its LudoGameModeSelectionData. It owns the client connection:
// first to the main (listing) server, which names a game server, then to that
// game server, where the lobby (LobyPlayerScript) forms the match.
//
// Contract:
// - ResetGameToNew is the one way back to idle: the client stops, the address
//   and port are the main server's again, every per-match record is dropped.
// - The connection is pumped from this component's Update. A stop asked for
//   while a message is being handled takes effect right after the pump.
// - A connection that ends without being asked to (the server went away, a
//   connect failed) starts the disconnect flow: a public search searches again
//   on the main server after 5 s, a private one after 1 s; during a match the
//   reconnect button shows for DisconnectedPlayerMaxTime seconds of real time,
//   after which everything is reset. A stop we asked for starts none of these.
// - A search whose connection to the main server is not admitted within
//   MainServerConnectTimeout real seconds (the server cannot be reached) ends
//   there: no new search, and onNotice tells the menus.
// - The client's offline scene ("MainMenu") loads when a connection stops,
//   unless it is already the active scene (a hand-over from the main server to
//   a game server keeps the menu as it is).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/NetworkManagerLink.h"
#include "platform/scene/Object.h"
#include "platform/net/NetEndpoint.h"
#include "platform/net/Records.h"

namespace ludo {

class GameObject;
class LobyPlayerScript;

// What the player must be told when a search ends by itself (the menus choose
// the words and bring the player back to the main menu).
enum class OnlineNotice {
  MainServerUnreachable,  // the main server did not answer a connection
  RoomNotFound,           // no room (or no free seat) for the code or link
  MatchDidNotStart,       // the match's profiles did not arrive in time
};

class NetworkManagerSvrsScript : public NetworkManagerLink {
 public:
  static constexpr uint16_t kDefaultMainServerPort = 5121;
  static constexpr const char* kMainMenuScene = "MainMenu";

  // --- settings: the main server's address (a stored setting, loopback by default)
  std::string MainServerIPAddress = "127.0.0.1";
  uint16_t MainServerPort = kDefaultMainServerPort;
  // The next connection's target (the main server's, or a game server's once named).
  std::string networkAddress = "127.0.0.1";
  uint16_t transportPort = kDefaultMainServerPort;

  // --- private room
  std::string PrivateMatchInvitationURL;
  bool bPrivateMatch = false;
  std::string PrivateMatchConnectionInfo;  // match index "#" room password
  std::string connectedServerPass;
  bool bGetPrivateLobbyInfoFromPass = false;
  bool bLoadPrivateLobbyOnConnectingToServer = false;
  std::string PrivateLobbyPass;
  bool bShowPrivateRoom = false;  // the room screen is due (the menus show it)

  // --- menu: the seat-count button groups (the menu binder sets them); a seat
  // count hides the group of the chosen mode.
  Ref<GameObject> OnlineMultiplayerButtons;
  Ref<GameObject> OfflineMultiplayerButtons;
  Ref<GameObject> MultiplayerButtonsToDeactivate;

  // --- profile
  std::string Name;
  std::string PictureURL;
  std::vector<PlayerProfileInfo> PlayerProfilesInfoes;  // position = seat index
  // The picture reference of every seat, as received (position = seat index).
  std::vector<std::string> OtherPlayersPictureRefs;
  int PlayerProfilesDataLoadedCount = 0;

  // --- match
  std::optional<Match> playersMatch;
  bool bIsSudoServer = false;
  bool bResolvingGameState = false;
  bool bShowReconnectButton = false;
  bool bShowingOnlineSearching = false;
  std::string MyCustomResourceString;

  // --- hooks bound by the layers above (unbound: nothing happens)
  // Joins the private room an invitation URL names (the sharing layer).
  std::function<void(const std::string&)> resolveInvitationUrl;
  // Asks the cloud save to synchronise the record.
  std::function<void()> synchroniseCloudSave;
  // A search ended by itself for this reason (the menus show it).
  std::function<void(OnlineNotice)> onNotice;

  // --- timings (seconds of game time unless named real)
  double ConnectGameServerDelay = 2.0;
  double ReconMainServerDelay = 5.0;
  double ReSearchPrivateDelay = 1.0;
  // Real seconds a connection to the main server may take to be admitted before
  // the server counts as unreachable (ENet alone would try for about 15 s).
  double MainServerConnectTimeout = 8.0;

  void OnCreate() override;
  void Update() override;
  void OnDestroy() override;

  // Menu operations.
  void SetOnlinePlay();
  void StartPrivateRoom();
  void SetOfflinePlay();
  void SINGLE_Players();
  void TWO_Players();
  void THREE_Players();
  void FOUR_Players();

  void ResetGameToNew() override;
  void StartClientConnection() override { StartClient(); }
  void ShouldShowOnlineSearching(bool bShow) override { bShowingOnlineSearching = bShow; }
  int ConnectedPlayersInMatch() const override { return playersMatch ? playersMatch->connectedPlayers : 0; }

  // Stops the client, waits ConnectGameServerDelay, starts it towards
  // networkAddress:transportPort (set just before, normally by TargetGetGameServer).
  void ConnectGameServer();
  void PlayerReconnectGameAfterDisconnect();
  // Leaves the current server; with bSearchNewServer the next start goes to the main server.
  void PlayerDisconnectClientFromServer(bool bSearchNewServer) override;
  // Looks up a private room by its password on the main server.
  void JoinLobbyEnterPass(const std::string& pass);
  // Joins a private room from an invitation split on "%": prefix, address,
  // port, match index "#" password. False (logged, nothing changed) when a
  // part is missing or malformed.
  bool JoinGameRoom(const std::vector<std::string>& inVal);
  // Records the picture reference of seat `index`. Downloading pictures is not
  // part of the client yet: a reference counts as loaded when it arrives.
  void CallRemotePlayerPic(const std::string& url, int index);

  // The local LobyPlayerScript, or null.
  LobyPlayerScript* GetOnlineLocalPlayer() const;
  NetClient& client() { return *client_; }
  bool isNetworkActive() const { return client_ && client_->state() != NetClient::State::Stopped; }
  // Starts the client towards networkAddress:transportPort (inside a message
  // handler: right after the pump).
  void StartClient();
  // Stops the client. On purpose, no disconnect flow follows; otherwise it is
  // handled as a lost connection. Inside a message handler the stop happens
  // right after the pump.
  void StopClient(bool onPurpose = true);

  // Counters for diagnostics and tests.
  int searchesOnMainServer = 0;  // connections started towards the main server

 private:
  void OnClientConnect();
  void OnClientDisconnect(DisconnectReason reason);
  void PointAtMainServer();
  bool TargetsMainServer() const { return networkAddress == MainServerIPAddress && transportPort == MainServerPort; }
  void HideChosenButtons();
  Routine IConnectToGameServer();
  Routine IReconnect(double delay);
  Routine IGameReconnectTimer();
  Routine IReconnectTo();
  Routine IConnectTimeout();

  std::unique_ptr<NetClient> client_;
  bool pumping_ = false;
  bool stopPending_ = false;
  bool pendingOnPurpose_ = true;
  bool startPending_ = false;
  bool stoppingOnPurpose_ = false;
  bool connectedSinceStart_ = false;  // the current connection was admitted
};

}  // namespace ludo
