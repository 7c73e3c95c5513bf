#pragma once
// The fleet in Redis, shared by several listing servers (`ludo-listing --redis HOST:PORT`).
// Synchronous hiredis calls, each bounded by a short timeout; the listing server's loop
// waits at most that long for one call.
//
// Keys (all under `prefix`, so several fleets can share one Redis):
//   <prefix>:servers           set of server ids ("ip:port") that have an entry
//   <prefix>:server:<id>       hash ip, port, cap, players, o2, o3, o4
//   <prefix>:room:<hmac>       hash server, index, type; <hmac> = hex HMAC-SHA256 of the
//                              room password under the fleet's secret
// Every entry expires `entryTtlSeconds` after the last report of its game server, so the
// entries of a game server that stops reporting, or of a listing server that dies, vanish
// by themselves. Room passwords are never stored: a room is found by the keyed hash of
// the password it is asked with, which only holders of the fleet's secret can compute.
//
// When Redis cannot be reached: the outage is logged (once, and once more when Redis is
// back), writes are skipped (the next report rewrites the whole entry), public searches
// are answered from the fleet last read for up to `entryTtlSeconds`, then refused, and
// room lookups are refused (Unavailable). A reconnection is tried at most once a second.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "server/listing/FleetStore.h"

struct redisContext;
struct redisReply;

namespace ludo::server {

struct RedisConfig {
  std::string host = "127.0.0.1";
  uint16_t port = 6379;
  std::string prefix = "pawnix";
  std::string secret;             // keys the room-password hashes; the same on every listing server
  int timeoutMs = 200;            // connecting, and each call
  double entryTtlSeconds = 0;     // expiry of an entry after its server's last report; 0: the
                                  // listing server's --server-timeout (3 s alone)
  double retrySeconds = 1.0;      // reconnection attempts at most this often
};
inline constexpr size_t kMinFleetSecretLength = 16;

// The fleet's secret: the file's content without its trailing line end when `path` is
// given, else the environment variable LUDO_REDIS_SECRET. Empty with `why` when missing
// or shorter than kMinFleetSecretLength.
std::string LoadFleetSecret(const std::string& path, std::string& why);

// Hex HMAC-SHA256 of `message` under `key`.
std::string HmacSha256Hex(std::string_view key, std::string_view message);

class RedisFleetStore final : public FleetStore {
 public:
  explicit RedisFleetStore(RedisConfig config);
  ~RedisFleetStore() override;
  RedisFleetStore(const RedisFleetStore&) = delete;
  RedisFleetStore& operator=(const RedisFleetStore&) = delete;

  const char* name() const override { return "redis"; }
  // Connects now (logged either way); later calls reconnect by themselves.
  bool Connect();
  bool reachable() const { return ctx_ != nullptr; }

  void PutServer(const FleetServer& server, const std::vector<ListedRoom>& rooms) override;
  void RemoveServer(const FleetServer& server, const std::vector<ListedRoom>& rooms) override;
  void PutRoom(const ListedRoom& room) override;
  void RemoveRoom(const ListedRoom& room) override;
  FleetAnswer ChoosePublic(int seats) override;
  FleetAnswer ChooseForNewRoom(int seats) override;
  FleetAnswer FindRoom(int32_t matchIndex, std::string_view password) override;
  FleetAnswer FindRoomByPassword(std::string_view password) override;
  size_t CountServers() override;

 private:
  using Command = std::vector<std::string>;
  struct Replies;
  bool Ready();
  void Lost();
  // Sends the commands in one pipeline and reads every reply; false on a transport
  // failure (the context is then dropped). Error replies are returned, not failures.
  bool Run(const std::vector<Command>& commands, Replies& out);
  bool ReadFleet(std::vector<FleetServer>& out);
  FleetAnswer Choose(int seats, bool publicMatch);
  FleetAnswer LookupRoom(std::string_view password, const int32_t* matchIndex);
  std::string ServerKey(const std::string& id) const { return config_.prefix + ":server:" + id; }
  std::string RoomKey(std::string_view password) const;
  std::string where() const { return config_.host + ":" + std::to_string(config_.port); }

  RedisConfig config_;
  redisContext* ctx_ = nullptr;
  bool down_ = false;  // the outage has been logged
  std::chrono::steady_clock::time_point lastAttempt_{};
  std::vector<FleetServer> lastFleet_;  // the fleet last read, for searches during an outage
  std::chrono::steady_clock::time_point lastFleetAt_{};
};

}  // namespace ludo::server
