#include "server/listing/ListingServer.h"

#include <chrono>

#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"
#include "server/common/Fleet.h"

namespace ludo::server {

namespace {
using enum MessageId;
NetMessage Msg(MessageId id, std::vector<FieldValue> args = {}) { return NetMessage(id, std::move(args)); }
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
constexpr size_t kMaxFleetPeers = 256;
}  // namespace

ListingServer::ListingServer(ListingConfig config)
    : config_(std::move(config)), runtime_(std::make_unique<Runtime>()), guesses_(config_.passwordGuesses) {
  NetLimits limits;
  limits.maxConnections = static_cast<size_t>(config_.maxClients);
  server_ = std::make_unique<NetServer>(*runtime_, limits);
  clock_ = SteadySeconds;
  SetHandlers();
}

ListingServer::~ListingServer() { Stop(); }

bool ListingServer::Start() {
  server_->onConnected = [](ConnectionId c) { Log::Info("listing: connection ", c, " opened"); };
  server_->onDisconnected = [this](ConnectionId c, DisconnectReason) {
    guesses_.Forget(c);
    Log::Info("listing: connection ", c, " closed");
  };
  if (!server_->Start(config_.bind, config_.port)) return false;
  NetLimits fleetLimits;
  if (!fleet_.Listen(config_.bind, config_.fleetPort, kMaxFleetPeers, fleetLimits)) {
    server_->Stop();
    return false;
  }
  Log::Info("listing: clients on ", config_.bind, ":", server_->port(), ", game servers on ", config_.bind, ":",
            fleet_.port());
  return true;
}

void ListingServer::Stop() {
  if (server_ && server_->isActive()) {
    server_->Stop();
    Log::Info("listing: stopped");
  }
  if (fleet_.isOpen()) fleet_.Close();
  servers_.clear();
  helloed_.clear();
  rooms_.clear();
}

uint16_t ListingServer::port() const { return server_->port(); }

void ListingServer::Poll(uint32_t timeoutMs) {
  server_->Service(timeoutMs);
  if (runtime_->HasQueuedDestroys()) runtime_->Tick(0.0);
  ServiceFleet();
}

void ListingServer::DropServer(PeerId peer, const char* why) {
  auto it = servers_.find(peer);
  if (it != servers_.end()) {
    Log::Info("listing: game server ", it->second.ip, ":", it->second.port, " dropped (", why, ")");
    servers_.erase(it);
  }
  helloed_.erase(peer);
  for (auto r = rooms_.begin(); r != rooms_.end();) r = r->second.server == peer ? rooms_.erase(r) : std::next(r);
}

void ListingServer::ServiceFleet() {
  if (!fleet_.isOpen()) return;
  fleet_.Service(0, [this](HostEvent& e) {
    if (e.type == HostEvent::Type::Connect) {
      helloed_[e.peer] = false;
      return;
    }
    if (e.type == HostEvent::Type::Disconnect) return DropServer(e.peer, "disconnected");
    FleetMessage m;
    std::string why;
    if (!DecodeFleet(e.bytes, m, why) || (m.kind == FleetKind::Hello) == helloed_[e.peer]) {
      Log::Warning("listing: game server peer ", e.peer, " sent a bad fleet message: ",
                   why.empty() ? "out of order" : why);
      fleet_.DisconnectNow(e.peer, DisconnectReason::Malformed);
      return DropServer(e.peer, "malformed");
    }
    switch (m.kind) {
      case FleetKind::Hello: {
        helloed_[e.peer] = true;
        FleetServer& s = servers_[e.peer];
        s.ip = m.ip;
        s.port = m.port;
        s.capacity = m.capacity;
        s.lastReport = Now();
        Log::Info("listing: game server ", s.ip, ":", s.port, " registered, capacity ", s.capacity);
        break;
      }
      case FleetKind::Load: {
        FleetServer& s = servers_[e.peer];
        s.players = m.players;
        for (int i = 0; i < 3; ++i) s.open[i] = m.openSeats[static_cast<size_t>(i)];
        s.lastReport = Now();
        break;
      }
      case FleetKind::RoomOpen:
        rooms_.emplace(m.matchIndex, ListedRoom{e.peer, m.matchIndex, m.password, m.gameType});
        Log::Info("listing: private match ", m.matchIndex, " listed");
        break;
      case FleetKind::RoomClose:
        for (auto [a, b] = rooms_.equal_range(m.matchIndex); a != b;) {
          a = a->second.server == e.peer ? rooms_.erase(a) : std::next(a);
        }
        Log::Info("listing: private match ", m.matchIndex, " unlisted");
        break;
    }
  });
  for (auto it = servers_.begin(); it != servers_.end();) {
    PeerId peer = it->first;
    ++it;
    if (Now() - servers_[peer].lastReport > config_.serverTimeoutSeconds) {
      fleet_.DisconnectNow(peer, DisconnectReason::TimedOut);
      DropServer(peer, "stopped reporting");
    }
  }
  fleet_.Flush();
}

const FleetServer* ListingServer::ChoosePublic(int seats) {
  const size_t slot = static_cast<size_t>(seats - 2);
  FleetServer* best = nullptr;
  for (auto& [peer, s] : servers_) {
    if (s.open[slot] > 0 && (!best || s.load() < best->load())) best = &s;
  }
  if (best) {
    best->open[slot]--;
    best->players++;
    return best;
  }
  best = static_cast<FleetServer*>(const_cast<FleetServer*>(ChooseForNewRoom(seats)));
  if (best) best->open[slot] += seats - 1;  // the match it opens waits for the others
  return best;
}

const FleetServer* ListingServer::ChooseForNewRoom(int seats) {
  FleetServer* best = nullptr;
  for (auto& [peer, s] : servers_) {
    if (s.players + seats <= s.capacity && (!best || s.load() < best->load())) best = &s;
  }
  if (best) best->players++;
  return best;
}

const ListedRoom* ListingServer::FindRoom(int32_t matchIndex, std::string_view password) const {
  const ListedRoom* found = nullptr;
  for (auto [a, b] = rooms_.equal_range(matchIndex); a != b; ++a) {
    if (SecretEquals(a->second.password, password) && !found) found = &a->second;
  }
  return found;
}

const ListedRoom* ListingServer::FindRoomByPassword(std::string_view password) const {
  // Every room is compared, so the time taken does not tell how close a guess came.
  const ListedRoom* found = nullptr;
  for (auto& [index, room] : rooms_) {
    if (SecretEquals(room.password, password) && !found) found = &room;
  }
  return found;
}

bool ListingServer::Guess(ConnectionId c, bool found) {
  if (found) return true;
  if (!guesses_.Fail(c)) {
    Log::Warning("listing: connection ", c, " is out of password guesses");
    server_->Kick(c);
    return false;
  }
  return true;
}

void ListingServer::SetHandlers() {
  server_->SetHandler(CmdStartIntialSetup, [this](const NetCall& call) {
    const int slots = call.message.Int(0);
    const std::string& privateString = call.message.String(1);
    const ConnectionId c = call.from;
    const FleetServer* chosen = nullptr;
    const char* what = "public";
    if (privateString.empty()) {
      chosen = ChoosePublic(slots);
    } else if (privateString == "Private") {
      what = "new private";
      chosen = ChooseForNewRoom(slots);
    } else {
      what = "named private";
      if (guesses_.Exhausted(c)) return server_->Kick(c);
      size_t hash = privateString.find('#');
      const ListedRoom* room = nullptr;
      if (hash != std::string::npos && hash > 0 && hash <= 7 &&
          privateString.find_first_not_of("0123456789") == hash) {
        room = FindRoom(std::stoi(privateString.substr(0, hash)), std::string_view(privateString).substr(hash + 1));
      }
      if (!Guess(c, room != nullptr)) return;
      if (room) {
        auto it = servers_.find(room->server);
        if (it != servers_.end()) chosen = &it->second;
      }
    }
    if (!chosen) {
      Log::Info("listing: connection ", c, " ", what, " search for ", slots, " seats: nothing found");
      call.object.SendTarget(Msg(TargetMatchNotFount));
      return;
    }
    Log::Info("listing: connection ", c, " ", what, " search for ", slots, " seats -> ", chosen->ip, ":",
              chosen->port);
    call.object.SendTarget(Msg(TargetGetGameServer, {int32_t{chosen->port}, chosen->ip}));
  });
  server_->SetHandler(CmdJoinPrivateLobbyUsingPass, [this](const NetCall& call) {
    const ConnectionId c = call.from;
    if (guesses_.Exhausted(c)) return server_->Kick(c);
    const ListedRoom* room = FindRoomByPassword(call.message.String(0));
    if (!Guess(c, room != nullptr)) return;
    auto it = room ? servers_.find(room->server) : servers_.end();
    if (it == servers_.end()) {
      Log::Info("listing: connection ", c, " password search: nothing found");
      call.object.SendTarget(Msg(TargetMatchNotFount));
      return;
    }
    Log::Info("listing: connection ", c, " password search -> match ", room->matchIndex, " on ", it->second.ip, ":",
              it->second.port);
    call.object.SendTarget(
        Msg(TargetGetPrivateGameServerInfoFromPass, {int32_t{it->second.port}, room->matchIndex, it->second.ip}));
  });
}

}  // namespace ludo::server
