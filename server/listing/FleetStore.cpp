/*
 * Picks game servers by load and keeps the in-memory fleet that the picks run on. The two choosers
 * work on plain pointers and change the chosen entry's counts in place; the store's lookups turn
 * the result into a FleetAnswer holding an address.
 */
#include "server/listing/FleetStore.h"

#include "server/common/Secrets.h"

namespace ludo::server {

FleetServer* ChooseForNewRoomAmong(std::vector<FleetServer*>& servers, int seats) {
  FleetServer* best = nullptr;
  for (FleetServer* s : servers) {
    // All the seats must fit: with 62 of 64 players, a room for 2 passes and one for 4 does not.
    // On equal load the earlier server stays.
    if (s->players + seats <= s->capacity && (!best || s->load() < best->load())) best = s;
  }
  // Only the searching player is counted, not the whole room.
  if (best) best->players++;
  return best;
}

FleetServer* ChoosePublicAmong(std::vector<FleetServer*>& servers, int seats) {
  // Seats must be 2 to 4, giving slots 0 to 2 of open.
  const size_t slot = static_cast<size_t>(seats - 2);
  FleetServer* best = nullptr;
  for (FleetServer* s : servers) {
    if (s->open[slot] > 0 && (!best || s->load() < best->load())) best = s;
  }
  if (best) {
    best->open[slot]--;
    best->players++;
    return best;
  }
  best = ChooseForNewRoomAmong(servers, seats);
  // For 4 seats this adds 3, so the next three searches can land in the same match.
  if (best) best->open[slot] += seats - 1;  // the match it opens waits for the others
  return best;
}

namespace {
FleetAnswer Answer(const FleetServer* s) {
  FleetAnswer a;
  if (s) {
    a.status = FleetAnswer::Status::Found;
    a.ip = s->ip;
    a.port = s->port;
  }
  return a;
}
}  // namespace

void MemoryFleetStore::PutServer(const FleetServer& server, const std::vector<ListedRoom>&) {
  auto [it, added] = servers_.insert_or_assign(server.id(), server);
  // Map entries keep their address when overwritten, so only a new server needs a pointer; a
  // second one would list it twice.
  if (added) all_.push_back(&it->second);
}

void MemoryFleetStore::RemoveServer(const FleetServer& server, const std::vector<ListedRoom>&) {
  const std::string id = server.id();
  auto it = servers_.find(id);
  if (it != servers_.end()) {
    // The pointer has to go first, while the entry it points to still exists.
    std::erase(all_, &it->second);
    servers_.erase(it);
  }
  for (auto r = rooms_.begin(); r != rooms_.end();) r = r->second.server == id ? rooms_.erase(r) : std::next(r);
}

void MemoryFleetStore::PutRoom(const ListedRoom& room) { rooms_.emplace(room.matchIndex, room); }

void MemoryFleetStore::RemoveRoom(const ListedRoom& room) {
  for (auto [a, b] = rooms_.equal_range(room.matchIndex); a != b;) {
    // Servers number their matches independently, so one index may belong to several; only this
    // server's entries go.
    a = a->second.server == room.server ? rooms_.erase(a) : std::next(a);
  }
}

FleetAnswer MemoryFleetStore::ChoosePublic(int seats) {
  return Answer(ChoosePublicAmong(all_, seats));
}

FleetAnswer MemoryFleetStore::ChooseForNewRoom(int seats) {
  return Answer(ChooseForNewRoomAmong(all_, seats));
}

FleetAnswer MemoryFleetStore::RoomAnswer(const ListedRoom* room) const {
  if (!room) return {};
  auto it = servers_.find(room->server);
  if (it == servers_.end()) return {};
  FleetAnswer a = Answer(&it->second);
  a.matchIndex = room->matchIndex;
  return a;
}

FleetAnswer MemoryFleetStore::FindRoom(int32_t matchIndex, std::string_view password) {
  const ListedRoom* found = nullptr;
  for (auto [a, b] = rooms_.equal_range(matchIndex); a != b; ++a) {
    if (SecretEquals(a->second.password, password) && !found) found = &a->second;
  }
  return RoomAnswer(found);
}

FleetAnswer MemoryFleetStore::FindRoomByPassword(std::string_view password) {
  // Every room is compared, so the time taken does not tell how close a guess came.
  const ListedRoom* found = nullptr;
  for (auto& [index, room] : rooms_) {
    // The comparison stands left of && so that it still runs after a hit.
    if (SecretEquals(room.password, password) && !found) found = &room;
  }
  return RoomAnswer(found);
}

}  // namespace ludo::server
