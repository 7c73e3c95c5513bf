#pragma once
// The game server: admits clients into matches (public seats, new private rooms,
// named rooms), runs the lobby exchanges (player info, profiles, custom
// resources, seat indices, the match start), relays every in-match message to
// the recipients its catalog row names, keeps each match's record current, gives
// one client per match the arbiter role and moves it when that client leaves,
// and counts a disconnected seat's grace time in real time so that its player
// can come back with the seat's own rejoin token.
//
// No threads: Poll() services the network, the heartbeats and the countdowns.
// The clock (seconds, monotonic) is replaceable so tests can step it.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/net/NetEndpoint.h"
#include "platform/net/NetHost.h"
#include "server/common/Secrets.h"

namespace ludo {
class Runtime;
}

namespace ludo::server {

struct GameServerConfig {
  std::string bind = "127.0.0.1";
  uint16_t port = 0;           // 0: a free port
  std::string advertiseIp;     // the address clients are sent to (default: bind)
  uint16_t advertisePort = 0;  // the port clients are sent to (0: the server's own; a proxy's in front of it)
  int capacity = 64;           // seats (players) this process takes
  std::string listingHost;     // the listing server's fleet port; empty: no fleet
  uint16_t listingPort = 0;
  double heartbeatSeconds = 1.0;
  double disconnectGraceSeconds = 90.0;  // DisconnectedPlayerMaxTime
  int passwordGuesses = 5;     // failed room passwords or rejoin tokens per connection
  int messagesPerSecond = 60;
  uint32_t timeoutMinMs = NetLimits{}.timeoutMinMs;  // ENet's peer timeout: a silent client is
  uint32_t timeoutMaxMs = NetLimits{}.timeoutMaxMs;  // dropped, and its seat counts down, after it
};

// One seat of a match as the server keeps it.
struct SeatState {
  bool taken = false;                 // a player holds it (connected or away)
  ConnectionId connection = kNoConnection;
  EPlayerState state = EPlayerState::InLoby;
  std::string token;                  // the seat's rejoin token; only its own client gets it
  bool gotInfo = false, gotProfile = false, gotResources = false;
  PlayerInfo info;
  PlayerProfileInfo profile;
  std::string resources;
  double disconnectedAt = 0;          // server clock, seconds
};

struct Room {
  Match record;                       // privateMatchPass / ConnectedPass filled per recipient
  std::string password;               // private rooms
  std::array<SeatState, 4> seats;
  int group = 0;
  ConnectionId arbiter = kNoConnection;
  int32_t turnCount = 0;              // turns decided by the arbiter
  std::set<int> initialised;          // seats whose "game initialised" answer was passed on
  std::set<std::pair<int, int32_t>> endTurnReports;  // (seat, turn) passed on
  bool ended = false;

  int seatCount() const { return record.gameType; }
  int takenSeats() const;
  int connectedSeats() const;
  int SeatOf(ConnectionId c) const;
};

class GameServer {
 public:
  explicit GameServer(GameServerConfig config);
  ~GameServer();

  bool Start();
  void Stop();
  // Services the network (waiting up to `timeoutMs`), the fleet link, heartbeats and countdowns.
  void Poll(uint32_t timeoutMs = 0);
  void SetClock(std::function<double()> now);

  uint16_t port() const;
  // The port clients are sent to. A proxy started after this server (it needs the
  // server's port) sets it before the first Poll, which sends it to the fleet.
  uint16_t AdvertisedPort() const;
  void SetAdvertisePort(uint16_t port) { config_.advertisePort = port; }
  NetServer& net() { return *server_; }
  const std::map<int32_t, Room>& rooms() const { return rooms_; }
  const Room* RoomOf(ConnectionId c) const;
  int players() const;
  bool fleetLinked() const { return fleetHelloSent_; }
  // Told the board the server holds when the arbiter starts a turn (`turn` counts
  // from 1) and when it ends the match (`turn` is then the last turn and `ended`
  // is set): every piece's global position, seat by seat. For tools and tests
  // that hold the clients to the server's record.
  using BoardWatcher =
      std::function<void(int32_t matchIndex, int32_t turn, bool ended, const std::vector<int32_t>& positions)>;
  void SetBoardWatcher(BoardWatcher watcher) { boardWatcher_ = std::move(watcher); }

 private:
  double Now() const { return clock_(); }
  int32_t ClockSeconds() const;  // the match clock sent as curTime: whole seconds, >= 1

  void OnConnected(ConnectionId c);
  void OnDisconnected(ConnectionId c);
  void SetHandlers();
  void Refuse(const NetCall& call, const std::string& why);
  Room* RoomFor(ConnectionId c, int* seat = nullptr);

  // lobby
  void StartIntialSetup(const NetCall& call);
  Room& NewRoom(int seats, bool isPrivate);
  void Seat(Room& room, int seat, ConnectionId c);
  void SendProfiles(Room& room);
  void MaybeBeginMatch(Room& room);
  Match RecordFor(const Room& room, int seat) const;
  void CloseRoomIfEmpty(int32_t matchIndex);

  // match
  void SetArbiter(Room& room, ConnectionId c, bool handover);
  void MoveArbiter(Room& room);
  void SendToSeats(Room& room, NetPlayer& on, const NetMessage& m, ConnectionId except = kNoConnection);
  void StorePositions(Room& room, const IntList& keys, const IntList& pos);
  static bool SeatFinished(const Room& room, int seat);  // all four of its pieces finished
  void RemoveSeat(Room& room, int seat);
  void Reconnect(const NetCall& call);
  void CheckCountdowns();

  // fleet
  void ServiceFleet();
  void SendFleet(const struct FleetMessage& m);
  void SendLoad();

  GameServerConfig config_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<NetServer> server_;
  std::function<double()> clock_;
  double clockOrigin_ = 0;
  std::map<int32_t, Room> rooms_;
  std::map<ConnectionId, int32_t> roomOf_;
  int32_t nextMatchIndex_ = 1;
  GuessLimiter guesses_;
  BoardWatcher boardWatcher_;

  NetHost fleet_;
  PeerId fleetPeer_ = kNoPeer;
  bool fleetConnected_ = false, fleetHelloSent_ = false;
  double nextHeartbeat_ = 0, nextFleetAttempt_ = 0;
};

}  // namespace ludo::server
