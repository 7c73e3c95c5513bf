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
// - A room link sends the client only to a host the listing server has named
//   (its own host, a game server it sent us to) or, with the main server on
//   loopback, to a loopback address.
// - Seat pictures (NetworkManagerSvrs_Pictures.cpp): every seat of a profile
//   list ends up counted in PlayerProfilesDataLoadedCount once, with its own
//   picture or, when that cannot be had, the fallback avatar.
// - A search whose connection to the main server is not admitted within
//   MainServerConnectTimeout real seconds (the server cannot be reached) ends
//   there: no new search, and onNotice tells the menus.
// - The client's offline scene ("MainMenu") loads when a connection stops,
//   unless it is already the active scene (a hand-over from the main server to
//   a game server keeps the menu as it is).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/NetworkManagerLink.h"
#include "online/InvitationLink.h"
#include "online/OnlineCompanions.h"
#include "platform/net/NetEndpoint.h"
#include "platform/net/Records.h"
#include "platform/render/Texture.h"
#include "platform/scene/Object.h"
#include "platform/services/PictureDownloads.h"

namespace ludo {

class GameObject;
class LobyPlayerScript;
class OnlineMatchNetwork;
class TurnTimerNetwork;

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
  // Invitation URLs are built with these settings' prefix.
  InvitationLinkSettings invitationLinks;
  // Hosts the listing server has named (game servers it sent us to), oldest first.
  static constexpr size_t kMaxListedHosts = 32;
  std::vector<std::string> listedHosts;
  std::string lastRoomLinkError;  // why the last JoinGameRoom refused its link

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
  // Seats of the last profile list whose picture is in (or whose fallback is).
  int PlayerProfilesDataLoadedCount = 0;

  // --- pictures (NetworkManagerSvrs_Pictures.cpp)
  // The local player's own picture (index -1; the room screen shows it), and a
  // counter that grows each time it is replaced.
  std::shared_ptr<Texture> PlayerProfileTexture;
  int PlayerProfileTextureChanged = 0;
  std::function<void()> onPlayerProfileTextureChanged;
  // One picture per seat index; null where none has arrived.
  std::vector<std::shared_ptr<Texture>> OtherPlayersProfileTexture;
  // The avatar shown when a seat's own picture cannot be had.
  std::string FallbackPictureIcon = "Empty_BG_UI_Icon";
  // Loads the avatar icon asset at `address` and hands its picture to `done`
  // (null when the load failed), on a later frame. Bound by the app: the icon
  // asset type belongs to the front end. Unbound, avatars give no picture (the
  // seat still counts as done).
  using AvatarPictureLoader =
      std::function<HeldAsset(const std::string& address, std::function<void(std::shared_ptr<Texture>)> done)>;
  AvatarPictureLoader loadAvatarPicture;

  // --- match
  std::optional<Match> playersMatch;
  bool bIsSudoServer = false;
  bool bShowReconnectButton = false;
  bool bShowingOnlineSearching = false;
  std::string MyCustomResourceString;

  // --- hooks bound by the layers above (unbound: nothing happens)
  // Joins the private room an invitation URL names (the sharing layer).
  std::function<void(const std::string&)> resolveInvitationUrl;
  // The invitation URL of our private room became known (the sharing layer
  // builds the message to share).
  std::function<void(const std::string&)> invitationUrlKnown;
  // Asks the cloud save to synchronise the record.
  std::function<void()> synchroniseCloudSave;
  // Shows the player a short message (the info panel).
  std::function<void(const std::string&)> showPlayerMessage;
  // A search ended by itself for this reason (the menus show it).
  std::function<void(OnlineNotice)> onNotice;

  // The next lost connection of a match is one this client asked for to take the
  // match's state again (it was at another turn): it rejoins without a tap.
  bool bRejoinAtOnce = false;
  double RejoinAtOnceDelay = 1.0;  // real seconds

  // --- timings (seconds of game time unless named real)
  double ConnectGameServerDelay = 2.0;
  double ReconMainServerDelay = 5.0;
  double ReSearchPrivateDelay = 1.0;
  // Real seconds a connection to the main server may take to be admitted before
  // the server counts as unreachable (ENet alone would try for about 15 s).
  double MainServerConnectTimeout = 8.0;

  NetworkManagerSvrsScript();
  ~NetworkManagerSvrsScript() override;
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
  int MatchGameType() const override { return playersMatch ? playersMatch->gameType : 0; }
  MatchNetwork* MatchNetworkLink() override;
  MatchCommandLink* MatchCommands() override;
  // The same object as the match's network, as the turn timer sees it.
  TurnTimerNetwork* TimerNetwork();

  // Stops the client, waits ConnectGameServerDelay, starts it towards
  // networkAddress:transportPort (set just before, normally by TargetGetGameServer).
  void ConnectGameServer();
  void PlayerReconnectGameAfterDisconnect();
  // Leaves the current server; with bSearchNewServer the next start goes to the main server.
  void PlayerDisconnectClientFromServer(bool bSearchNewServer) override;
  // Looks up a private room by its password on the main server.
  void JoinLobbyEnterPass(const std::string& pass);
  // Joins a private room from an invitation split on "%": prefix, address,
  // port, match index "#" password. False (logged, lastRoomLinkError set,
  // nothing changed) when a part is missing or malformed (CheckRoomLinkParts)
  // or the host is not one a room link may name (IsAllowedRoomHost).
  bool JoinGameRoom(const std::vector<std::string>& inVal);
  // The host of a room link may be connected to: the main server's, one the
  // listing server named, or loopback while the main server is on loopback.
  bool IsAllowedRoomHost(const std::string& host) const;
  // Remembers a host the listing server named (only while connected to it).
  void NoteListedHost(const std::string& host);
  // Whether the current connection's target is the main server.
  bool TargetsMainServer() const { return networkAddress == MainServerIPAddress && transportPort == MainServerPort; }

  // Shows the picture of a reference ("Offline"/"Online", "SpLitFr0mH3r#",
  // avatar name or web address) for seat `index`, or for the local player at -1.
  // Web pictures are downloaded, avatars loaded through loadAvatarPicture; a
  // failure shows FallbackPictureIcon. Seats (not -1, not the empty-slot
  // picture) count once in PlayerProfilesDataLoadedCount when done, failed or not.
  void CallRemotePlayerPic(const std::string& url, int index);
  // A new profile list: the count starts again and seats left out of the new
  // list stop counting.
  void ResetProfilePictureCount();
  // Drops the seats' pictures (and, closing, the local player's too).
  void ClearIconTextureInMemorry(bool bClosing);
  // Seat pictures (and the local player's) still loading.
  int picturesLoading() const;
  // An avatar name as an asset address: the copy suffix "(Clone)" and the
  // icon's own closing parenthesis removed ("IconsButton (150)(Clone)" gives
  // "IconsButton (150").
  static std::string AvatarIconAddress(std::string_view name);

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

  // --- diagnostics: the on-screen log of the last 50 lines (off unless asked for)
  bool showLogOnScreen = false;
  void ShowLogOnScreen(bool on);
  const OnScreenLog& screenLog() const { return screenLog_; }

  // Counters for diagnostics and tests.
  int searchesOnMainServer = 0;  // connections started towards the main server

 private:
  void OnClientConnect();
  void OnClientDisconnect(DisconnectReason reason);
  void PointAtMainServer();
  void HideChosenButtons();
  Routine IConnectToGameServer();
  Routine IReconnect(double delay);
  Routine IGameReconnectTimer();
  Routine IReconnectTo();
  Routine IRejoinAtOnce();
  Routine IConnectTimeout();

  // One picture being shown: [0] the local player's (index -1), then seats 0..3.
  struct PictureSlot {
    std::string reference;
    uint64_t serial = 0;    // the request a result belongs to
    bool pending = false;   // loading
    bool done = false;      // `reference` (or its fallback) is shown
    bool counts = false;    // a seat picture that counts when done
    bool listed = true;     // asked for since the last profile list
    bool counted = false;   // counted since the last profile list
    PictureDownload download;
    HeldAsset asset;
  };
  PictureSlot& Slot(int index) { return pictures_[static_cast<size_t>(index + 1)]; }
  void CancelPicture(PictureSlot& slot);
  void LoadAvatarInto(int index, uint64_t serial, const std::string& address, bool fallbackOnFail);
  void PictureDownloaded(int index, uint64_t serial, const PictureResult& result);
  void PictureArrived(int index, uint64_t serial, std::shared_ptr<Texture> texture);
  void CountIfDone(int index);
  std::array<PictureSlot, 5> pictures_;
  uint64_t pictureSerial_ = 0;

  std::unique_ptr<NetClient> client_;
  std::unique_ptr<OnlineMatchNetwork> matchNetwork_;
  OnScreenLog screenLog_;
  int logListener_ = 0;
  bool pumping_ = false;
  bool stopPending_ = false;
  bool pendingOnPurpose_ = true;
  bool startPending_ = false;
  bool stoppingOnPurpose_ = false;
  bool connectedSinceStart_ = false;  // the current connection was admitted
};

}  // namespace ludo
