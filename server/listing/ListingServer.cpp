/*
 * Sends searching clients to game servers. After Start, the caller runs Poll over and over: each
 * pass services the client connections, whose two handlers ask store_ for a server or a room, and
 * then the game server connections, whose messages update local_ and are passed on to store_.
 * local_ holds just the game servers connected to this process, while searches read store_, so a
 * change to one must be carried to the other. A game server has to send Hello before anything
 * else, and leaves both when it disconnects, sends a bad message or stops reporting.
 */
#include "server/listing/ListingServer.h"

#include <chrono>

#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"
#include "server/common/Fleet.h"

namespace ludo::server {

namespace {
using enum MessageId;
NetMessage Msg(MessageId id, std::vector<FieldValue> args = {}) { return NetMessage(id, std::move(args)); }
// A steady clock, so that setting the machine's date neither drops game servers nor keeps silent
// ones. SetClock can replace it.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
constexpr size_t kMaxFleetPeers = 256;
}  // namespace

ListingServer::ListingServer(ListingConfig config)
    : config_(std::move(config)), runtime_(std::make_unique<Runtime>()), guesses_(config_.passwordGuesses) {
  NetLimits limits;
  limits.maxConnections = static_cast<size_t>(config_.maxClients);
  // server_ refers to *runtime_, so runtime_ is declared before it in the class and is destroyed
  // after it.
  server_ = std::make_unique<NetServer>(*runtime_, limits);
  clock_ = SteadySeconds;
  if (config_.useRedis) {
    // Entries in Redis then expire after the same silence that makes this process drop a game
    // server.
    if (config_.redis.entryTtlSeconds <= 0) config_.redis.entryTtlSeconds = config_.serverTimeoutSeconds;
    store_ = std::make_unique<RedisFleetStore>(config_.redis);
  } else {
    store_ = std::make_unique<MemoryFleetStore>();
  }
  SetHandlers();
}

// Stop can run twice: the second time nothing is active or open and local_ is empty.
ListingServer::~ListingServer() { Stop(); }

bool ListingServer::Start() {
  server_->onConnected = [](ConnectionId c) { Log::Info("listing: connection ", c, " opened"); };
  server_->onDisconnected = [this](ConnectionId c, DisconnectReason) {
    // The count of wrong passwords goes with the connection that made them.
    guesses_.Forget(c);
    Log::Info("listing: connection ", c, " closed");
  };
  if (!server_->Start(config_.bind, config_.port)) return false;
  NetLimits fleetLimits;
  if (!fleet_.Listen(config_.bind, config_.fleetPort, kMaxFleetPeers, fleetLimits)) {
    // Either both ports listen or neither does: a fleet port that cannot be opened closes the
    // client port again.
    server_->Stop();
    return false;
  }
  // The ports are asked from the endpoints, not from config_, because a configured 0 means a free
  // port is picked.
  Log::Info("listing: clients on ", config_.bind, ":", server_->port(), ", game servers on ", config_.bind, ":",
            fleet_.port(), ", fleet in ", store_->name());
  // Without Redis at the start the server still runs: it reconnects, and refuses what it cannot answer.
  if (auto* redis = dynamic_cast<RedisFleetStore*>(store_.get())) redis->Connect();
  return true;
}

void ListingServer::Stop() {
  if (server_ && server_->isActive()) {
    server_->Stop();
    Log::Info("listing: stopped");
  }
  if (fleet_.isOpen()) fleet_.Close();
  // This process no longer hears these servers' reports: their entries leave the fleet.
  for (auto& [peer, c] : local_) store_->RemoveServer(c.server, c.rooms);
  local_.clear();
  helloed_.clear();
}

size_t ListingServer::rooms() const {
  size_t n = 0;
  for (auto& [peer, c] : local_) n += c.rooms.size();
  return n;
}

uint16_t ListingServer::port() const { return server_->port(); }

void ListingServer::Poll(uint32_t timeoutMs) {
  server_->Service(timeoutMs);
  // Nothing else here ticks the runtime, so queued destroys are carried out by a tick of zero
  // elapsed time.
  if (runtime_->HasQueuedDestroys()) runtime_->Tick(0.0);
  ServiceFleet();
}

// Does nothing for a peer already dropped, so a late disconnect event after a forced one is
// harmless. A peer that never said Hello is in helloed_ only, hence the erase outside the branch.
void ListingServer::DropServer(PeerId peer, const char* why) {
  auto it = local_.find(peer);
  if (it != local_.end()) {
    Log::Info("listing: game server ", it->second.server.id(), " dropped (", why, ")");
    store_->RemoveServer(it->second.server, it->second.rooms);
    local_.erase(it);
  }
  helloed_.erase(peer);
}

void ListingServer::ServiceFleet() {
  if (!fleet_.isOpen()) return;
  // Polled with a timeout of 0: the only wait in a pass is the one given to the client side in
  // Poll.
  fleet_.Service(0, [this](HostEvent& e) {
    if (e.type == HostEvent::Type::Connect) {
      // Connected but not yet registered; local_ gets its entry at Hello.
      helloed_[e.peer] = false;
      return;
    }
    if (e.type == HostEvent::Type::Disconnect) return DropServer(e.peer, "disconnected");
    FleetMessage m;
    std::string why;
    // The comparison enforces the order. A second Hello gives true == true and a Load before Hello
    // gives false == false, and both are refused; a first Hello or a later Load gives unequal
    // sides and passes. In those cases decoding succeeded, `why` is empty and the log says "out of
    // order".
    if (!DecodeFleet(e.bytes, m, why) || (m.kind == FleetKind::Hello) == helloed_[e.peer]) {
      Log::Warning("listing: game server peer ", e.peer, " sent a bad fleet message: ",
                   why.empty() ? "out of order" : why);
      fleet_.DisconnectNow(e.peer, DisconnectReason::Malformed);
      return DropServer(e.peer, "malformed");
    }
    switch (m.kind) {
      case FleetKind::Hello: {
        helloed_[e.peer] = true;
        Connected& c = local_[e.peer];
        FleetServer& s = c.server;
        s.ip = m.ip;
        s.port = m.port;
        s.capacity = m.capacity;
        // Hello counts as a first report, so the timeout runs from the registration.
        s.lastReport = Now();
        store_->PutServer(s, c.rooms);
        Log::Info("listing: game server ", s.id(), " registered, capacity ", s.capacity);
        break;
      }
      case FleetKind::Load: {
        // The order check above means Hello has already filled this entry; operator[] does not
        // create one here.
        Connected& c = local_[e.peer];
        FleetServer& s = c.server;
        s.players = m.players;
        for (int i = 0; i < 3; ++i) s.open[i] = m.openSeats[static_cast<size_t>(i)];
        s.lastReport = Now();
        // The rooms go along with each report because a store with expiring entries must renew
        // theirs too, not just the server's.
        store_->PutServer(s, c.rooms);
        break;
      }
      case FleetKind::RoomOpen: {
        Connected& c = local_[e.peer];
        // The server id is taken from this connection's own entry, so a game server lists rooms
        // under its own address only.
        c.rooms.push_back(ListedRoom{c.server.id(), m.matchIndex, m.password, m.gameType});
        store_->PutRoom(c.rooms.back());
        Log::Info("listing: private match ", m.matchIndex, " listed");
        break;
      }
      case FleetKind::RoomClose: {
        std::vector<ListedRoom>& rooms = local_[e.peer].rooms;
        for (auto r = rooms.begin(); r != rooms.end();) {
          if (r->matchIndex != m.matchIndex) {
            ++r;
            continue;
          }
          // The store needs the room's data, so this comes before the erase that destroys it.
          store_->RemoveRoom(*r);
          r = rooms.erase(r);
        }
        Log::Info("listing: private match ", m.matchIndex, " unlisted");
        break;
      }
    }
  });
  // Runs after the messages are handled, so a report that arrived in this pass still saves its
  // server. With a timeout of 3, a last report 3.0 seconds ago is kept and one 3.1 seconds ago is
  // dropped.
  for (auto it = local_.begin(); it != local_.end();) {
    PeerId peer = it->first;
    double last = it->second.server.lastReport;
    // Advanced first, since DropServer erases the entry the iterator would otherwise still point
    // to.
    ++it;
    if (Now() - last > config_.serverTimeoutSeconds) {
      fleet_.DisconnectNow(peer, DisconnectReason::TimedOut);
      DropServer(peer, "stopped reporting");
    }
  }
  fleet_.Flush();
}

// False means the connection has been kicked and the caller must send no answer. Only NotFound
// counts against it; a found room passes straight through.
bool ListingServer::Guess(ConnectionId c, const FleetAnswer& answer) {
  // A store that cannot be asked says nothing about the password: no guess is counted.
  if (answer.status != FleetAnswer::Status::NotFound) return true;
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
    FleetAnswer chosen;
    const char* what = "public";
    // An empty string asks for a public seat, "Private" for a server to open a new room on, and
    // anything else names an existing room.
    if (privateString.empty()) {
      chosen = store_->ChoosePublic(slots);
    } else if (privateString == "Private") {
      what = "new private";
      chosen = store_->ChooseForNewRoom(slots);
    } else {
      what = "named private";
      // Both handlers use the same count per connection, and check it before the store is asked.
      if (guesses_.Exhausted(c)) return server_->Kick(c);
      size_t hash = privateString.find('#');
      // The form is digits, '#', password: "42#abc" looks up match 42 with "abc". The first
      // non-digit must be the '#', and at most 7 digits are taken, so std::stoi cannot overflow
      // (9999999 at most). Other text skips the lookup but still goes through Guess.
      if (hash != std::string::npos && hash > 0 && hash <= 7 &&
          privateString.find_first_not_of("0123456789") == hash) {
        chosen = store_->FindRoom(std::stoi(privateString.substr(0, hash)),
                                  std::string_view(privateString).substr(hash + 1));
      }
      if (!Guess(c, chosen)) return;
    }
    if (!chosen.found()) {
      Log::Info("listing: connection ", c, " ", what, " search for ", slots, " seats: ",
                chosen.status == FleetAnswer::Status::Unavailable ? "refused, the fleet store is unreachable"
                                                                  : "nothing found");
      // The client gets the same message whether nothing fits or the store is unreachable; only
      // the log tells them apart.
      call.object.SendTarget(Msg(TargetMatchNotFount));
      return;
    }
    Log::Info("listing: connection ", c, " ", what, " search for ", slots, " seats -> ", chosen.ip, ":",
              chosen.port);
    call.object.SendTarget(Msg(TargetGetGameServer, {int32_t{chosen.port}, chosen.ip}));
  });
  server_->SetHandler(CmdJoinPrivateLobbyUsingPass, [this](const NetCall& call) {
    const ConnectionId c = call.from;
    if (guesses_.Exhausted(c)) return server_->Kick(c);
    const FleetAnswer room = store_->FindRoomByPassword(call.message.String(0));
    if (!Guess(c, room)) return;
    if (!room.found()) {
      Log::Info("listing: connection ", c, " password search: ",
                room.status == FleetAnswer::Status::Unavailable ? "refused, the fleet store is unreachable"
                                                                : "nothing found");
      call.object.SendTarget(Msg(TargetMatchNotFount));
      return;
    }
    Log::Info("listing: connection ", c, " password search -> match ", room.matchIndex, " on ", room.ip, ":",
              room.port);
    // Unlike the answer to the other search, this one carries the match index, since the client
    // gave only a password and does not know it.
    call.object.SendTarget(Msg(TargetGetPrivateGameServerInfoFromPass, {int32_t{room.port}, room.matchIndex, room.ip}));
  });
}

}  // namespace ludo::server
