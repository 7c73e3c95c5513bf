#pragma once
// Where the listing server keeps the fleet: the game servers with their load and the
// private rooms they list. In memory (one listing process holds the fleet) or in Redis
// (several listing processes share one fleet, RedisFleetStore.h).
//
// Only the listing server a game server is connected to writes that server's entry and
// rooms; every listing server reads them all. Each write is the whole entry, so a store
// that missed one (Redis was away) is whole again at the next report.
//
// Public search for N seats: among the live game servers with a waiting public match
// of N seats that has a free seat, the least loaded; when none has one, the least
// loaded with room for N more players (it opens a new match). Each answer is counted
// against the server until its next report, so clients that search at once are sent
// to the same waiting match instead of each opening one.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ludo::server {

struct FleetServer {
  std::string ip;
  uint16_t port = 0;
  int capacity = 0;
  int players = 0;
  int open[3] = {0, 0, 0};  // free seats in waiting public matches of 2, 3, 4 seats
  double lastReport = 0;    // the listing server's clock; not stored
  // The fleet-wide name of the server: where clients are sent.
  std::string id() const { return ip + ":" + std::to_string(port); }
  double load() const { return capacity > 0 ? static_cast<double>(players) / capacity : 1.0; }
};

struct ListedRoom {
  std::string server;  // FleetServer::id()
  int32_t matchIndex = 0;
  std::string password;
  int gameType = 2;
};

// What a search found. `Unavailable`: the store could not be asked (Redis away); the
// client is told nothing was found, and no password guess is counted against it.
struct FleetAnswer {
  enum class Status { Found, NotFound, Unavailable } status = Status::NotFound;
  std::string ip;
  uint16_t port = 0;
  int32_t matchIndex = 0;  // room lookups
  bool found() const { return status == Status::Found; }
};

class FleetStore {
 public:
  virtual ~FleetStore() = default;
  virtual const char* name() const = 0;

  // A registration or load report: the server's whole entry, with the rooms it lists.
  virtual void PutServer(const FleetServer& server, const std::vector<ListedRoom>& rooms) = 0;
  // The server and the rooms it listed leave the fleet.
  virtual void RemoveServer(const FleetServer& server, const std::vector<ListedRoom>& rooms) = 0;
  virtual void PutRoom(const ListedRoom& room) = 0;
  virtual void RemoveRoom(const ListedRoom& room) = 0;

  virtual FleetAnswer ChoosePublic(int seats) = 0;
  virtual FleetAnswer ChooseForNewRoom(int seats) = 0;
  virtual FleetAnswer FindRoom(int32_t matchIndex, std::string_view password) = 0;
  virtual FleetAnswer FindRoomByPassword(std::string_view password) = 0;

  // Live game servers in the whole fleet (0 when the store cannot be asked).
  virtual size_t CountServers() = 0;
};

// The default: the fleet in this process.
class MemoryFleetStore final : public FleetStore {
 public:
  const char* name() const override { return "memory"; }
  void PutServer(const FleetServer& server, const std::vector<ListedRoom>& rooms) override;
  void RemoveServer(const FleetServer& server, const std::vector<ListedRoom>& rooms) override;
  void PutRoom(const ListedRoom& room) override;
  void RemoveRoom(const ListedRoom& room) override;
  FleetAnswer ChoosePublic(int seats) override;
  FleetAnswer ChooseForNewRoom(int seats) override;
  FleetAnswer FindRoom(int32_t matchIndex, std::string_view password) override;
  FleetAnswer FindRoomByPassword(std::string_view password) override;
  size_t CountServers() override { return servers_.size(); }

 private:
  FleetAnswer RoomAnswer(const ListedRoom* room) const;
  std::map<std::string, FleetServer> servers_;   // by id
  std::vector<FleetServer*> all_;                // servers_' entries, for the choice
  std::multimap<int32_t, ListedRoom> rooms_;     // by match index
};

// Picks the server for a public search among `servers` (the rule above) and counts the
// answer against it; null when none fits. Shared by both stores.
FleetServer* ChoosePublicAmong(std::vector<FleetServer*>& servers, int seats);
FleetServer* ChooseForNewRoomAmong(std::vector<FleetServer*>& servers, int seats);

}  // namespace ludo::server
