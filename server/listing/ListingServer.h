#pragma once
// The listing server: where clients search. It keeps the fleet of game servers
// (registered on its fleet port, each reporting its load every heartbeat) and
// the private rooms they hold, and answers each search with the game server to
// go to. In memory; a game server that stops reporting is dropped.
//
// Public search for N seats: among the live game servers with a waiting public
// match of N seats that has a free seat, the least loaded; when none has one,
// the least loaded with room for N more players (it opens a new match). Each
// answer is counted against the server until its next report, so clients that
// search at once are sent to the same waiting match instead of each opening one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/net/NetEndpoint.h"
#include "platform/net/NetHost.h"
#include "server/common/Secrets.h"

namespace ludo {
class Runtime;
}

namespace ludo::server {

struct ListingConfig {
  std::string bind = "127.0.0.1";
  uint16_t port = 5121;        // clients; 0: a free port
  uint16_t fleetPort = 5122;   // game servers; 0: a free port
  double serverTimeoutSeconds = 3.0;  // no report for this long: the server is dropped
  int passwordGuesses = 5;
  int maxClients = 256;
};

struct FleetServer {
  std::string ip;
  uint16_t port = 0;
  int capacity = 0;
  int players = 0;
  int open[3] = {0, 0, 0};  // free seats in waiting public matches of 2, 3, 4 seats
  double lastReport = 0;
  double load() const { return capacity > 0 ? static_cast<double>(players) / capacity : 1.0; }
};

struct ListedRoom {
  PeerId server = kNoPeer;
  int32_t matchIndex = 0;
  std::string password;
  int gameType = 2;
};

class ListingServer {
 public:
  explicit ListingServer(ListingConfig config);
  ~ListingServer();

  bool Start();
  void Stop();
  void Poll(uint32_t timeoutMs = 0);
  void SetClock(std::function<double()> now) { clock_ = std::move(now); }

  uint16_t port() const;
  uint16_t fleetPort() const { return fleet_.port(); }
  size_t liveServers() const { return servers_.size(); }
  const std::map<PeerId, FleetServer>& servers() const { return servers_; }
  size_t rooms() const { return rooms_.size(); }

  // The search itself (also used by the benchmark): the chosen server, or null.
  const FleetServer* ChoosePublic(int seats);
  const FleetServer* ChooseForNewRoom(int seats);
  const ListedRoom* FindRoom(int32_t matchIndex, std::string_view password) const;
  const ListedRoom* FindRoomByPassword(std::string_view password) const;

 private:
  double Now() const { return clock_(); }
  void SetHandlers();
  void ServiceFleet();
  void DropServer(PeerId peer, const char* why);
  bool Guess(ConnectionId c, bool found);

  ListingConfig config_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<NetServer> server_;
  NetHost fleet_;
  std::function<double()> clock_;
  std::map<PeerId, FleetServer> servers_;
  std::map<PeerId, bool> helloed_;
  std::multimap<int32_t, ListedRoom> rooms_;  // by match index
  GuessLimiter guesses_;
};

}  // namespace ludo::server
