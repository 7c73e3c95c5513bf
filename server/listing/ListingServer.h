#pragma once
// The listing server: where clients search. It keeps the fleet of game servers
// (registered on its fleet port, each reporting its load every heartbeat) and
// the private rooms they hold, and answers each search with the game server to
// go to. The fleet is kept in a FleetStore (FleetStore.h: in memory, or shared with
// other listing servers through Redis); a game server that stops reporting is dropped.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/net/NetEndpoint.h"
#include "platform/net/NetHost.h"
#include "server/common/Secrets.h"
#include "server/listing/FleetStore.h"
#include "server/listing/RedisFleetStore.h"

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
  // With `useRedis`, the fleet is shared through Redis (`redis.entryTtlSeconds` of 0
  // takes `serverTimeoutSeconds`); else it is kept in this process.
  bool useRedis = false;
  RedisConfig redis;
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
  // Game servers connected to this listing server, and the rooms they list.
  size_t liveServers() const { return local_.size(); }
  size_t rooms() const;
  // The whole fleet, shared with other listing servers on Redis; the searches go here
  // (the benchmark times `store().ChoosePublic`).
  FleetStore& store() { return *store_; }

 private:
  double Now() const { return clock_(); }
  void SetHandlers();
  void ServiceFleet();
  void DropServer(PeerId peer, const char* why);
  bool Guess(ConnectionId c, const FleetAnswer& answer);

  ListingConfig config_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<NetServer> server_;
  NetHost fleet_;
  std::function<double()> clock_;
  struct Connected {
    FleetServer server;
    std::vector<ListedRoom> rooms;
  };
  std::unique_ptr<FleetStore> store_;
  std::map<PeerId, Connected> local_;  // after Hello
  std::map<PeerId, bool> helloed_;
  GuessLimiter guesses_;
};

}  // namespace ludo::server
