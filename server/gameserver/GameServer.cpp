/*
 * Runs the matches of one game server as rooms of seats. A connection is seated, hands in its
 * lobby data step by step, and the match starts once every seat is complete. From then on one
 * client, the arbiter, drives the turns, while the server checks who sends what, relays it and
 * keeps a record from which a rejoiner can be restored. Poll drives the network, the countdowns
 * and the link to the listing server. rooms_ is keyed by match index and roomOf_ leads from a
 * connection to that index, so both must agree with the seats.
 */
#include "server/gameserver/GameServer.h"

#include <algorithm>
#include <chrono>

#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"
#include "server/common/Fleet.h"

namespace ludo::server {

namespace {
using enum MessageId;

NetMessage Msg(MessageId id, std::vector<FieldValue> args = {}) { return NetMessage(id, std::move(args)); }

// A steady clock does not jump when the system time is set, so grace times and heartbeats keep
// their length.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
constexpr int32_t kHome = -1;        // a piece's global position at home
constexpr int32_t kSeatLeft = -2;    // every piece of a removed seat
}  // namespace

// A seat stays taken while its player is away or after its removal from a running match, so this
// can be higher than connectedSeats.
int Room::takenSeats() const {
  int n = 0;
  for (int s = 0; s < seatCount(); ++s) n += seats[s].taken;
  return n;
}
int Room::connectedSeats() const {
  int n = 0;
  for (int s = 0; s < seatCount(); ++s) n += seats[s].connection != kNoConnection;
  return n;
}
// Gives -1 for a connection without a seat here. Empty and away seats hold kNoConnection, so ask
// only for a real connection.
int Room::SeatOf(ConnectionId c) const {
  for (int s = 0; s < seatCount(); ++s) {
    if (seats[s].connection == c) return s;
  }
  return -1;
}

// guesses_ reads config_ rather than the moved-from parameter. Members are initialised in the
// order of their declaration, so config_ must be declared before guesses_.
GameServer::GameServer(GameServerConfig config)
    : config_(std::move(config)), runtime_(std::make_unique<Runtime>()), guesses_(config_.passwordGuesses) {
  if (config_.advertiseIp.empty()) config_.advertiseIp = config_.bind;
  NetLimits limits;
  // A capacity of 100 allows 108 connections; a capacity of zero or less counts as 1 here and
  // allows 9.
  limits.maxConnections = static_cast<size_t>(std::max(1, config_.capacity)) + 8;  // room to say "not found"
  limits.messagesPerSecond = config_.messagesPerSecond;
  limits.timeoutMinMs = config_.timeoutMinMs;
  limits.timeoutMaxMs = config_.timeoutMaxMs;
  server_ = std::make_unique<NetServer>(*runtime_, limits);
  clock_ = SteadySeconds;
  clockOrigin_ = clock_();
  SetHandlers();
}

GameServer::~GameServer() { Stop(); }

// Times of the old clock mean nothing on the new one, so the origin is taken again and the fleet
// timers restart. Times already stored in seats are not converted, so the clock belongs in place
// before a match runs.
void GameServer::SetClock(std::function<double()> now) {
  clock_ = std::move(now);
  clockOrigin_ = clock_();
  nextHeartbeat_ = nextFleetAttempt_ = 0;
}

// Starts at 1 because 0 in DisconnectedTime marks a seat that is present. A player lost 0.4 s
// after the origin is stored as 1.
int32_t GameServer::ClockSeconds() const { return 1 + static_cast<int32_t>(Now() - clockOrigin_); }

bool GameServer::Start() {
  // The callbacks are in place before the server opens, so the first connection is already
  // reported to them.
  server_->onConnected = [this](ConnectionId c) { OnConnected(c); };
  server_->onDisconnected = [this](ConnectionId c, DisconnectReason) { OnDisconnected(c); };
  if (!server_->Start(config_.bind, config_.port)) return false;
  Log::Info("gameserver: listening on ", config_.bind, ":", server_->port(), ", capacity ", config_.capacity,
            " seats");
  return true;
}

// May run twice, since the destructor calls it too: each part first asks whether it is still open.
// The disconnect callback goes first, so closing connections does not change rooms_ or send
// messages on the way down.
void GameServer::Stop() {
  if (server_ && server_->isActive()) {
    server_->onDisconnected = nullptr;  // stopping: nobody is left to tell
    server_->Stop();
    Log::Info("gameserver: stopped");
  }
  if (fleet_.isOpen()) {
    if (fleetConnected_) fleet_.DisconnectNow(fleetPeer_, DisconnectReason::ServerStopping);
    fleet_.Close();
  }
  fleetConnected_ = fleetHelloSent_ = false;
  rooms_.clear();
  roomOf_.clear();
}

uint16_t GameServer::port() const { return server_->port(); }
// An advertisePort of 0 means the port the server itself listens on.
uint16_t GameServer::AdvertisedPort() const { return config_.advertisePort ? config_.advertisePort : server_->port(); }

// Away and removed seats count until their room closes, so they go on using up capacity.
int GameServer::players() const {
  int n = 0;
  for (auto& [i, room] : rooms_) n += room.takenSeats();
  return n;
}

// Messages are handled before the countdowns, so a player whose rejoin arrives in this round is
// back before its grace time is tested. The tick of 0.0 seconds is there for queued destroys. The
// fleet link comes last and does not wait, so timeoutMs is spent on the players' network.
void GameServer::Poll(uint32_t timeoutMs) {
  server_->Service(timeoutMs);
  if (runtime_->HasQueuedDestroys()) runtime_->Tick(0.0);
  CheckCountdowns();
  ServiceFleet();
}

// Null means the connection has no seat, or its room is no longer in rooms_.
const Room* GameServer::RoomOf(ConnectionId c) const {
  auto it = roomOf_.find(c);
  if (it == roomOf_.end()) return nullptr;
  auto r = rooms_.find(it->second);
  return r == rooms_.end() ? nullptr : &r->second;
}

Room* GameServer::RoomFor(ConnectionId c, int* seat) {
  // rooms_ is not const in this method; RoomOf merely added the const, so casting it away is
  // valid.
  Room* room = const_cast<Room*>(RoomOf(c));
  if (seat) *seat = room ? room->SeatOf(c) : -1;
  return room;
}

// Only writes to the log. A caller that wants the client to get an answer must send one itself.
void GameServer::Refuse(const NetCall& call, const std::string& why) {
  Log::Warning("gameserver: refused ", call.message.name(), " from connection ", call.from, ": ", why);
}

void GameServer::OnConnected(ConnectionId c) { Log::Info("gameserver: connection ", c, " opened"); }

// --- lobby -------------------------------------------------------------------

Room& GameServer::NewRoom(int seats, bool isPrivate) {
  int32_t index = nextMatchIndex_++;
  if (nextMatchIndex_ > netcaps::kMaxMatchIndex) nextMatchIndex_ = 1;
  Room& room = rooms_[index];
  room = Room{};
  room.record.matchIndex = index;
  room.record.gameType = seats;
  room.record.bPrivateMatch = isPrivate;
  room.group = index;
  if (isPrivate) {
    room.password = RandomSecret(kRoomPasswordLength);
    // Tells the listing server under which password the room can be found. While that link is down
    // SendFleet drops the message, and ServiceFleet sends the waiting private rooms again after
    // the next Hello.
    FleetMessage open;
    open.kind = FleetKind::RoomOpen;
    open.matchIndex = index;
    open.password = room.password;
    open.gameType = seats;
    SendFleet(open);
  }
  Log::Info("gameserver: match ", index, " opened, ", seats, " seats, ", isPrivate ? "private" : "public");
  return room;
}

void GameServer::Seat(Room& room, int seat, ConnectionId c) {
  SeatState& s = room.seats[seat];
  // Starts from a blank state, so no profile, resources or ready marks of an earlier player remain
  // in the seat.
  s = SeatState{};
  s.taken = true;
  s.connection = c;
  s.token = RandomSecret(kRejoinTokenLength);
  // The seat, roomOf_ and the network group change together and before the first message, so a
  // reply from this client already finds its room.
  roomOf_[c] = room.record.matchIndex;
  server_->SetGroup(c, room.group);
  room.record.connectedPlayers = room.connectedSeats();
  room.record.bFull = room.takenSeats() == room.seatCount();
  Log::Info("gameserver: connection ", c, " takes seat ", seat, " of match ", room.record.matchIndex);
  NetPlayer* own = server_->PlayerOf(c);
  if (!own) return;
  // The seat's rejoin token goes to its own client only.
  own->SendTarget(Msg(TargetConnectedServerPass, {s.token}));
  // First step of the lobby chain: player info, then profile, then custom resources. Each handler
  // asks for the next item, and the last one tests whether the match can begin.
  own->SendTarget(Msg(TargetSendPlayerInfo));
}

// The second argument chooses the way in: empty joins or opens a public room, "Private" opens a
// private one, and other text is read as "index#password" of an existing private room.
void GameServer::StartIntialSetup(const NetCall& call) {
  const ConnectionId c = call.from;
  if (RoomOf(c)) return Refuse(call, "already in a match");
  const int slots = call.message.Int(0);
  const std::string& privateString = call.message.String(1);
  NetPlayer& own = call.object;
  auto notFound = [&] { own.SendTarget(Msg(TargetMatchNotFount)); };
  // The 1 is the caller. With capacity 100 and 100 seats taken, 101 > 100 makes the server full;
  // with 99 taken the last seat can still be given.
  const bool full = players() + 1 > config_.capacity;

  if (privateString.empty()) {
    for (auto& [index, room] : rooms_) {
      // Takes the first waiting public room of the wanted size, and in it the lowest free seat.
      if (room.record.bPrivateMatch || room.record.bMatchStarted || room.seatCount() != slots) continue;
      if (room.takenSeats() >= room.seatCount()) continue;
      // No seat may be added, so the search stops and the test below the loop gives the answer.
      if (full) break;
      for (int s = 0; s < room.seatCount(); ++s) {
        if (!room.seats[s].taken) return Seat(room, s, c);
      }
    }
    if (full) return notFound();
    Room& room = NewRoom(slots, false);
    return Seat(room, 0, c);
  }
  if (privateString == "Private") {
    if (full) return notFound();
    Room& room = NewRoom(slots, true);
    Seat(room, 0, c);
    own.SendTarget(Msg(TargetSendPrivateServerURL, {config_.advertiseIp + "%" + std::to_string(AdvertisedPort()) +
                                                    "%" + std::to_string(room.record.matchIndex) + "#" +
                                                    room.password}));
    return;
  }
  // A named room: match index "#" password.
  if (guesses_.Exhausted(c)) return server_->Kick(c);
  // The text splits at the first '#', so "12#ABCD2345" means match 12. Everything before it must
  // be digits, and no more than seven, which keeps std::stoi from throwing.
  size_t hash = privateString.find('#');
  Room* room = nullptr;
  if (hash != std::string::npos && hash > 0 && hash <= 7 &&
      privateString.find_first_not_of("0123456789") == hash) {
    auto it = rooms_.find(std::stoi(privateString.substr(0, hash)));
    if (it != rooms_.end() && it->second.record.bPrivateMatch &&
        SecretEquals(it->second.password, std::string_view(privateString).substr(hash + 1))) {
      room = &it->second;
    }
  }
  // An unreadable text, an unknown index, a public room and a wrong password all get the same
  // answer, and each counts as a failed guess.
  if (!room) {
    Log::Warning("gameserver: connection ", c, " named no room it may join");
    if (!guesses_.Fail(c)) {
      Log::Warning("gameserver: connection ", c, " is out of password guesses");
      return server_->Kick(c);
    }
    return notFound();
  }
  // The password was right, so a started or full room does not cost a guess.
  if (room->record.bMatchStarted || room->takenSeats() >= room->seatCount() || full) return notFound();
  for (int s = 0; s < room->seatCount(); ++s) {
    if (!room->seats[s].taken) return Seat(*room, s, c);
  }
}

// List positions are seat numbers, so a gap is filled with a blank profile and the list ends at
// the last seat that has one. Profiles in seats 0 and 2 give three entries with a blank at 1; with
// no profiles `last` stays -1 and the list is empty.
void GameServer::SendProfiles(Room& room) {
  int last = -1;
  for (int s = 0; s < room.seatCount(); ++s) {
    if (room.seats[s].taken && room.seats[s].gotProfile) last = s;
  }
  std::vector<PlayerProfileInfo> list;
  for (int s = 0; s <= last; ++s) {
    list.push_back(room.seats[s].taken && room.seats[s].gotProfile ? room.seats[s].profile : PlayerProfileInfo{});
  }
  room.record.PlayerProfilesInfoes = list;
  for (int s = 0; s < room.seatCount(); ++s) {
    // Each receiver also gets its own seat number, which tells it which entry is its own.
    NetPlayer* p = server_->PlayerOf(room.seats[s].connection);
    if (p) p->SendTarget(Msg(TargetSendPlayerProfileData, {ProfileList(list), int32_t{s}}));
  }
}

// Works on a copy, so one seat's rejoin token never enters the shared record or another seat's
// message. A negative seat gives an empty token, and a public match carries the word "Unknown" as
// its password.
Match GameServer::RecordFor(const Room& room, int seat) const {
  Match m = room.record;
  m.ConnectedPass = seat >= 0 ? room.seats[seat].token : std::string();
  m.privateMatchPass = room.record.bPrivateMatch ? room.password : "Unknown";
  return m;
}

// Does nothing until every seat is connected and has given info, profile and resources. The
// bMatchStarted test keeps the setup below from running twice.
void GameServer::MaybeBeginMatch(Room& room) {
  if (room.record.bMatchStarted) return;
  const int n = room.seatCount();
  for (int s = 0; s < n; ++s) {
    const SeatState& seat = room.seats[s];
    if (!seat.taken || seat.connection == kNoConnection || !seat.gotInfo || !seat.gotProfile || !seat.gotResources)
      return;
  }
  Match& r = room.record;
  r.bMatchStarted = true;
  r.bFull = true;
  r.connectedPlayers = n;
  r.playerTurn = 0;
  // The lists get their full size here. Later handlers index them by seat without a test, which is
  // why they insist on a started match.
  r.PlayerConnected = std::vector<NetIdentity>();
  for (int s = 0; s < n; ++s) {
    room.seats[s].state = EPlayerState::InGame;
    room.seats[s].profile.PlayerStatus = EPlayerState::InGame;
    r.PlayerConnected->push_back(server_->PlayerOf(room.seats[s].connection)->identity());
  }
  r.DisconnectedTime = std::vector<int32_t>(n, 0);
  r.DiceSumTotal = std::vector<int32_t>(n, 0);
  // Piece k of seat s is at s * 4 + k, so piece 1 of seat 2 is entry 9. A match of two seats has 8
  // entries, all at home.
  r.PieceGlobalPositions = std::vector<int32_t>(4 * n, kHome);
  // A started match takes no new players, so the listing server drops its password now.
  // CloseRoomIfEmpty reports only rooms that never started, which keeps this from being sent
  // twice.
  if (room.record.bPrivateMatch) {
    FleetMessage close;
    close.kind = FleetKind::RoomClose;
    close.matchIndex = r.matchIndex;
    SendFleet(close);
  }
  // Seat indices first, so every client holds them when the start arrives.
  for (int s = 0; s < n; ++s) server_->PlayerOf(room.seats[s].connection)->SendRpc(Msg(RpcSetPlayerIndex, {int32_t{s}}));
  for (int s = 0; s < n; ++s) {
    server_->PlayerOf(room.seats[s].connection)->SendTarget(Msg(TargetBeginMatch, {std::optional<Match>(RecordFor(room, s))}));
  }
  // Comes after the start messages, so the seat has been sent its match before it is told to
  // arbitrate it.
  SetArbiter(room, room.seats[0].connection, false);
  Log::Info("gameserver: match ", r.matchIndex, " started with ", n, " seats");
}

// Erases the room, so a Room reference is dead after this call. Callers make it their last step or
// keep only the match index.
void GameServer::CloseRoomIfEmpty(int32_t matchIndex) {
  auto it = rooms_.find(matchIndex);
  if (it == rooms_.end()) return;
  Room& room = it->second;
  if (room.connectedSeats() > 0) return;
  if (room.record.bMatchStarted && !room.ended) {
    // Away seats may still come back within their grace time.
    for (int s = 0; s < room.seatCount(); ++s) {
      if (room.seats[s].state == EPlayerState::Disconnected) return;
    }
  }
  if (room.record.bPrivateMatch && !room.record.bMatchStarted) {
    FleetMessage close;
    close.kind = FleetKind::RoomClose;
    close.matchIndex = matchIndex;
    SendFleet(close);
  }
  Log::Info("gameserver: match ", matchIndex, " closed");
  rooms_.erase(it);
}

// Before the start and after the end the seat is simply emptied. In a running match it stays taken
// and keeps its token, so Reconnect can give it back within the grace time.
void GameServer::OnDisconnected(ConnectionId c) {
  // Comes before the early returns, so the count is also dropped for a connection that never had a
  // seat.
  guesses_.Forget(c);
  auto it = roomOf_.find(c);
  Log::Info("gameserver: connection ", c, " closed");
  if (it == roomOf_.end()) return;
  const int32_t index = it->second;
  roomOf_.erase(it);
  auto r = rooms_.find(index);
  if (r == rooms_.end()) return;
  Room& room = r->second;
  const int seat = room.SeatOf(c);
  if (seat < 0) return;
  SeatState& s = room.seats[seat];
  if (!room.record.bMatchStarted || room.ended) {
    // The token goes with the rest, so this seat cannot be claimed by a rejoin.
    s = SeatState{};
    room.record.bFull = false;
    room.record.connectedPlayers = room.connectedSeats();
    // The waiting players get a list without the one who left; the other seats keep their numbers.
    if (!room.record.bMatchStarted) SendProfiles(room);
    return CloseRoomIfEmpty(index);
  }
  s.connection = kNoConnection;
  s.state = EPlayerState::Disconnected;
  // Now() serves the server's own countdown. The record gets whole seconds from ClockSeconds,
  // which is the time sent to clients.
  s.disconnectedAt = Now();
  room.record.connectedPlayers = room.connectedSeats();
  (*room.record.DisconnectedTime)[seat] = ClockSeconds();
  // The reports filter out repeats. Emptying it lets the remaining seats report the same turn
  // again and have it passed on.
  room.endTurnReports.clear();
  Log::Info("gameserver: seat ", seat, " of match ", index, " is away; ", config_.disconnectGraceSeconds,
            " s to come back");
  for (int o = 0; o < room.seatCount(); ++o) {
    if (NetPlayer* p = server_->PlayerOf(room.seats[o].connection)) {
      p->SendTarget(Msg(TargetStartPlayerDisconnectCoolDown, {int32_t{seat}}));
    }
  }
  // Runs after the loss is in the record, so the times handed to the next arbiter already include
  // this seat.
  if (room.arbiter == c) MoveArbiter(room);
}

// --- the arbiter ---------------------------------------------------------------

void GameServer::SetArbiter(Room& room, ConnectionId c, bool handover) {
  // room.arbiter decides where the handlers send, and the network layer has its own copy for
  // checking senders, so both are set here. The two sets held what was passed to the former
  // arbiter; the new one has to receive those answers itself.
  room.arbiter = c;
  room.initialised.clear();
  room.endTurnReports.clear();
  server_->SetArbiter(room.group, c);
  room.record.ServerPlr = room.SeatOf(c);
  NetPlayer* p = server_->PlayerOf(c);
  if (!p) return;
  // A successor gets the server's clock along with the disconnect times, which makes the time away
  // a simple difference: clock 130 and entry 120 mean 10 seconds. At the start of a match nobody
  // is away, so the plain message is enough.
  if (handover) {
    p->SendTarget(Msg(TargetSetSudoServerMatchUpdates, {ClockSeconds(), IntList(room.record.DisconnectedTime)}));
  } else {
    p->SendTarget(Msg(TargetSetSudoServerMatch));
  }
  Log::Info("gameserver: seat ", room.SeatOf(c), " is the arbiter of match ", room.record.matchIndex);
}

void GameServer::MoveArbiter(Room& room) {
  // Cleared first, so that without a successor messages for the arbiter are dropped instead of
  // going to the lost connection.
  room.arbiter = kNoConnection;
  // A seat in play first; a rejoiner still waiting for the state holds no match copy yet.
  for (EPlayerState wanted : {EPlayerState::InGame, EPlayerState::Reconnecting}) {
    for (int s = 0; s < room.seatCount(); ++s) {
      if (room.seats[s].connection != kNoConnection && room.seats[s].state == wanted) {
        return SetArbiter(room, room.seats[s].connection, true);
      }
    }
  }
  Log::Info("gameserver: match ", room.record.matchIndex, " has no connected seat");
}

// The message travels on `on`, the sender's object, not on each receiver's own. Away and empty
// seats are passed over, and so is `except`.
void GameServer::SendToSeats(Room& room, NetPlayer& on, const NetMessage& m, ConnectionId except) {
  for (int s = 0; s < room.seatCount(); ++s) {
    ConnectionId c = room.seats[s].connection;
    if (c != kNoConnection && c != except) on.SendTarget(m, c);
  }
}

// Does no checks. The keys must have passed keysFit, and `pos` must be at least as long as `keys`.
void GameServer::StorePositions(Room& room, const IntList& keys, const IntList& pos) {
  auto& positions = *room.record.PieceGlobalPositions;
  for (size_t i = 0; i < keys->size(); ++i) positions[static_cast<size_t>((*keys)[i])] = (*pos)[i];
}

bool GameServer::SeatFinished(const Room& room, int seat) {
  for (int k = 0; k < 4; ++k) {
    const int32_t g = (*room.record.PieceGlobalPositions)[static_cast<size_t>(seat * 4 + k)];
    // A finished piece is above 60 with a last digit of 6 or more: 66 counts, while 65, 60 and 70
    // do not. Home (-1) and removed (-2) fail too, and one such piece is enough to say no.
    if (g <= 60 || g % 10 < 6) return false;
  }
  return true;
}

// Either way the seat becomes Abandoned and loses its token, and Reconnect asks for a Disconnected
// seat with a token, so there is no way back. The seat still counts as taken.
void GameServer::RemoveSeat(Room& room, int seat) {
  SeatState& s = room.seats[seat];
  if (SeatFinished(room, seat)) {
    // A player who finished and left keeps its finished pieces on every board:
    // nobody is told to take them off.
    s.state = EPlayerState::Abandoned;
    s.profile.PlayerStatus = EPlayerState::Abandoned;
    s.token.clear();
    Log::Info("gameserver: seat ", seat, " of match ", room.record.matchIndex, " finished and left");
    return;
  }
  s.state = EPlayerState::Abandoned;
  s.profile.PlayerStatus = EPlayerState::Abandoned;
  s.token.clear();
  for (int k = 0; k < 4; ++k) (*room.record.PieceGlobalPositions)[static_cast<size_t>(seat * 4 + k)] = kSeatLeft;
  Log::Info("gameserver: seat ", seat, " of match ", room.record.matchIndex, " removed");
  for (int o = 0; o < room.seatCount(); ++o) {
    if (NetPlayer* p = server_->PlayerOf(room.seats[o].connection)) {
      p->SendTarget(Msg(TargetRemovePlayer, {int32_t{seat}}));
    }
  }
}

void GameServer::CheckCountdowns() {
  // Closing a room erases it from rooms_, which must not happen while the loop walks over it, so
  // the indices are collected first. An index listed twice does no harm: the second call finds no
  // room.
  std::vector<int32_t> check;
  for (auto& [index, room] : rooms_) {
    if (!room.record.bMatchStarted || room.ended) continue;
    for (int s = 0; s < room.seatCount(); ++s) {
      SeatState& seat = room.seats[s];
      // With a grace of 60 s, a player lost at 100.0 is removed by the first Poll at 160.0 or
      // later. RemoveSeat changes the state, so the seat is not picked again.
      if (seat.state == EPlayerState::Disconnected && Now() - seat.disconnectedAt >= config_.disconnectGraceSeconds) {
        RemoveSeat(room, s);
        check.push_back(index);
      }
    }
  }
  for (int32_t index : check) CloseRoomIfEmpty(index);
}

// Gives an away seat back to a new connection that knows the seat's token. The arbiter then
// supplies the state of the match, or the server's own record does when nobody else is connected.
void GameServer::Reconnect(const NetCall& call) {
  const ConnectionId c = call.from;
  if (RoomOf(c)) return Refuse(call, "already in a match");
  if (guesses_.Exhausted(c)) return server_->Kick(c);
  const int32_t index = call.message.Int(0);
  const std::string& token = call.message.String(1);
  const int seat = call.message.Int(2);
  auto it = rooms_.find(index);
  Room* room = it == rooms_.end() ? nullptr : &it->second;
  bool ok = room && room->record.bMatchStarted && !room->ended && seat < room->seatCount() &&
            room->seats[seat].state == EPlayerState::Disconnected && !room->seats[seat].token.empty();
  // The token is compared even when the seat cannot be taken, so the answer's time tells nothing.
  bool tokenOk = SecretEquals(room && seat < 4 ? room->seats[seat].token : std::string(kRejoinTokenLength, '\0'), token);
  if (!ok || !tokenOk) {
    Refuse(call, "no away seat with that token");
    // Failed rejoins and failed room passwords share one count per connection.
    if (!guesses_.Fail(c)) return server_->Kick(c);
    call.object.SendTarget(Msg(TargetMatchNotFount));
    return;
  }
  // The token stays as it is, so the same one works if this player drops out again.
  SeatState& s = room->seats[seat];
  s.connection = c;
  // Stays Reconnecting until CmdReconnectUpdateResolved arrives. Until then MoveArbiter prefers a
  // seat that is InGame.
  s.state = EPlayerState::Reconnecting;
  s.profile.PlayerStatus = EPlayerState::InGame;
  roomOf_[c] = index;
  server_->SetGroup(c, room->group);
  Match& r = room->record;
  (*r.DisconnectedTime)[seat] = 0;
  (*r.PlayerConnected)[static_cast<size_t>(seat)] = call.object.identity();
  r.connectedPlayers = room->connectedSeats();
  Log::Info("gameserver: connection ", c, " returns to seat ", seat, " of match ", index);
  call.object.SendRpc(Msg(RpcSetPlayerIndex, {int32_t{seat}}));
  // The index of every other connected seat is sent on that seat's own object, but to the
  // returning client alone; the others already have it.
  for (int o = 0; o < room->seatCount(); ++o) {
    NetPlayer* p = server_->PlayerOf(room->seats[o].connection);
    if (p && o != seat) p->SendTarget(Msg(TargetSetPlayerIndex, {int32_t{o}}), c);
  }
  if (NetPlayer* arbiter = server_->PlayerOf(room->arbiter)) {
    arbiter->SendTarget(Msg(TargetGetGameStateInfo, {int32_t{seat}}));
  } else {
    // Nobody else is here: the rejoiner rebuilds the match from the record and arbitrates it.
    room->arbiter = c;
    // Does the same bookkeeping as SetArbiter but sends other messages: this client has no match
    // to continue, so it gets the whole record and the clock.
    server_->SetArbiter(room->group, c);
    r.ServerPlr = seat;
    room->initialised.clear();
    room->endTurnReports.clear();
    call.object.SendTarget(Msg(TargetSetSudoServerMatch));
    call.object.SendTarget(Msg(TargetUpdateFromEmptyGameState, {std::optional<Match>(RecordFor(*room, seat)), ClockSeconds()}));
  }
}

// --- handlers ------------------------------------------------------------------

void GameServer::SetHandlers() {
  NetServer& net = *server_;
  net.SetHandler(CmdStartIntialSetup, [this](const NetCall& c) { StartIntialSetup(c); });
  net.SetHandler(CmdJoinPrivateLobbyUsingPass, [this](const NetCall& c) {
    // Rooms are looked up by the listing server; a game server only knows its own.
    Refuse(c, "a game server does not look rooms up by password");
    c.object.SendTarget(Msg(TargetMatchNotFount));
  });

  // Lobby: the sender's seat always comes from its connection.
  net.SetHandler(CmdReceivePlayerInfo, [this](const NetCall& c) {
    int seat = -1;
    Room* room = RoomFor(c.from, &seat);
    // Lobby data is fixed once the match starts; a late message must not change a seat in play.
    if (!room || room->record.bMatchStarted) return Refuse(c, "not in a lobby");
    if (!c.message.PlayerInfoRecord(0)) return Refuse(c, "no player info");
    if (c.message.Identity(1) != c.object.identity()) {
      Log::Warning("gameserver: connection ", c.from, " named another object in its player info; its own is used");
    }
    SeatState& s = room->seats[seat];
    s.info = *c.message.PlayerInfoRecord(0);
    s.gotInfo = true;
    // Asks for the next item only while it is missing, so sending the info again does not restart
    // the chain.
    if (!s.gotProfile) c.object.SendTarget(Msg(TargetGetPlayerProfileData));
  });
  net.SetHandler(CmdReceivedPlayerProfileData, [this](const NetCall& c) {
    int seat = -1;
    Room* room = RoomFor(c.from, &seat);
    if (!room || room->record.bMatchStarted) return Refuse(c, "not in a lobby");
    SeatState& s = room->seats[seat];
    // A later profile replaces the old one and is sent to everybody, but the exchange of resources
    // below happens only once.
    const bool first = !s.gotProfile;
    s.profile = PlayerProfileInfo(c.message.String(0), c.message.String(1), c.message.Int(2));
    s.gotProfile = true;
    room->record.playersProfileDataUpdated++;
    SendProfiles(*room);
    if (!first) return;
    // What the other seats chose, then this seat's own request.
    for (int o = 0; o < room->seatCount(); ++o) {
      NetPlayer* p = server_->PlayerOf(room->seats[o].connection);
      if (p && o != seat && room->seats[o].gotResources) {
        p->SendTarget(Msg(TargetRecieveCustomResources, {int32_t{o}, room->seats[o].resources}), c.from);
      }
    }
    c.object.SendTarget(Msg(TargetSendCustomResources, {int32_t{seat}, room->record.matchIndex}));
  });
  net.SetHandler(CmdGetCustomResources, [this](const NetCall& c) {
    int seat = -1;
    Room* room = RoomFor(c.from, &seat);
    if (!room || room->record.bMatchStarted) return Refuse(c, "not in a lobby");
    // The echoed numbers are compared for the log only; what follows uses the seat found through
    // the connection.
    if (c.message.Int(0) != seat || c.message.Int(1) != room->record.matchIndex) {
      Log::Warning("gameserver: connection ", c.from, " echoed seat ", c.message.Int(0), " match ", c.message.Int(1),
                   "; its own seat ", seat, " is used");
    }
    SeatState& s = room->seats[seat];
    // Accepted once per seat, so the other players are not told twice and the counter is not
    // raised again.
    if (s.gotResources) return Refuse(c, "custom resources already given");
    s.resources = c.message.String(2);
    s.gotResources = true;
    room->record.playersCustomResourcesUpdated++;
    SendToSeats(*room, c.object, Msg(TargetRecieveCustomResources, {int32_t{seat}, s.resources}));
    // The only place where the start is tested, since resources are the last thing a seat is asked
    // for.
    MaybeBeginMatch(*room);
  });

  // In the match. `InMatch` gives the sender's room and seat, or refuses.
  auto inMatch = [this](const NetCall& c, int& seat) -> Room* {
    Room* room = RoomFor(c.from, &seat);
    // Handlers behind this test may index the per-seat lists, because a started match has them at
    // full size.
    if (!room || !room->record.bMatchStarted || room->ended) {
      Refuse(c, "not in a running match");
      return nullptr;
    }
    return room;
  };
  auto arbiterOnly = [this, inMatch](const NetCall& c, int& seat) -> Room* {
    // The layer checks arbiter rows already; this covers rows that name only the owner.
    if (!c.fromArbiter) {
      Refuse(c, "only the arbiter may send it");
      return nullptr;
    }
    return inMatch(c, seat);
  };
  auto toArbiter = [this](Room& room, NetPlayer& on, const NetMessage& m) {
    if (room.arbiter != kNoConnection) on.SendTarget(m, room.arbiter);
  };
  // Makes a handler that sends the same arguments on under another message id, so both rows of the
  // table must take the same arguments.
  auto relayRpc = [inMatch](MessageId to) {
    return [inMatch, to](const NetCall& c) {
      int seat = -1;
      if (!inMatch(c, seat)) return;
      NetMessage m = c.message;
      c.object.SendRpc(NetMessage(to, m.args()));
    };
  };

  net.SetHandler(CmdCheckPlayerGameInitialized, [arbiterOnly](const NetCall& c) {
    int seat = -1;
    if (arbiterOnly(c, seat)) c.object.SendRpc(Msg(RpcPlayerGameInitialized));
  });
  net.SetHandler(CmdGameInitialised, [this, inMatch, toArbiter](const NetCall& c) {
    int seat = -1;
    Room* room = inMatch(c, seat);
    if (!room) return;
    // The arbiter counts itself; every other seat is passed on once.
    if (c.from == room->arbiter || !room->initialised.insert(seat).second) {
      return Log::Info("gameserver: seat ", seat, " answered again; not counted twice");
    }
    toArbiter(*room, c.object, Msg(TargetGameInitilised));
  });
  net.SetHandler(CmdServerCheckGameInitilised, [this](const NetCall& c) { Refuse(c, "not part of the protocol"); });

  net.SetHandler(CmdUpdatePlayerTurn, [this, arbiterOnly](const NetCall& c) {
    int seat = -1;
    Room* room = arbiterOnly(c, seat);
    if (!room) return;
    const int turn = c.message.Int(0);
    // An away seat may still be given the turn; only a removed seat or a number outside the match
    // is refused.
    if (turn >= room->seatCount() || room->seats[turn].state == EPlayerState::Abandoned) {
      return Refuse(c, "seat " + std::to_string(turn) + " cannot take a turn");
    }
    room->record.playerTurn = turn;
    (*room->record.DiceSumTotal)[static_cast<size_t>(turn)] += c.message.Int(1);
    // Stops at the highest allowed count instead of growing past it.
    room->turnCount = std::min(room->turnCount + 1, netcaps::kMaxTurnCount);
    // Reports of the turn before must not block those of the new one.
    room->endTurnReports.clear();
    if (boardWatcher_) boardWatcher_(room->record.matchIndex, room->turnCount, false, *room->record.PieceGlobalPositions);
    SendToSeats(*room, c.object, Msg(TargetUpdatePlayerTurn, c.message.args()), c.from);
  });
  net.SetHandler(CmdPlrsThrowDice, [this, inMatch](const NetCall& c) {
    int seat = -1;
    if (Room* room = inMatch(c, seat)) SendToSeats(*room, c.object, Msg(TargetThrowDice, c.message.args()), c.from);
  });
  net.SetHandler(CmdMoveSelectedLudoPiece, relayRpc(RpcMoveSelectedLudoPiece));
  net.SetHandler(CmdMoveDisconnectedPlayerTurnPiece, relayRpc(RpcMoveDisconnectedPlayerTurnPiece));
  net.SetHandler(CmdServerEndTurn, [inMatch, toArbiter](const NetCall& c) {
    int seat = -1;
    Room* room = inMatch(c, seat);
    if (!room) return;
    // A report is known by its seat and its turn value: seat 1 sending 5 twice is passed on once,
    // and sending 6 is passed on again. The arbiter's own report is not sent back to it.
    if (c.from == room->arbiter || !room->endTurnReports.insert({seat, c.message.Int(0)}).second) {
      return Log::Info("gameserver: seat ", seat, " reported turn ", c.message.Int(0), " again; not counted twice");
    }
    toArbiter(*room, c.object, Msg(TargetSudoServerEndTurn, c.message.args()));
  });
  net.SetHandler(CmdCheckPlayerEndedTurn, [arbiterOnly](const NetCall& c) {
    int seat = -1;
    Room* room = arbiterOnly(c, seat);
    if (!room) return;
    room->endTurnReports.clear();  // every seat reports again
    c.object.SendRpc(Msg(RpcReSendServerEndTurn, c.message.args()));
  });
  // Every key must name a piece of a seat of this match.
  auto keysFit = [](const Room& room, const IntList& keys) {
    for (int32_t k : *keys) {
      // Four pieces per seat: a match of two seats takes keys up to 7, and 8 is refused.
      if (k >= room.seatCount() * 4) return false;
    }
    return true;
  };
  net.SetHandler(CmdSetPieceGlobalPositionOnServer, [this, arbiterOnly, keysFit](const NetCall& c) {
    int seat = -1;
    Room* room = arbiterOnly(c, seat);
    if (!room) return;
    // Must come before StorePositions, which indexes the board without a check.
    if (!keysFit(*room, c.message.Ints(0))) return Refuse(c, "a piece key outside the match");
    StorePositions(*room, c.message.Ints(0), c.message.Ints(1));
  });
  net.SetHandler(CmdGameEnded, [this, arbiterOnly](const NetCall& c) {
    int seat = -1;
    Room* room = arbiterOnly(c, seat);
    if (!room) return;
    // From here inMatch refuses every message, and a player who leaves frees the seat without a
    // grace time. The room itself stays until its last connection is gone.
    room->ended = true;
    Log::Info("gameserver: match ", room->record.matchIndex, " ended");
    if (boardWatcher_) boardWatcher_(room->record.matchIndex, room->turnCount, true, *room->record.PieceGlobalPositions);
  });

  net.SetHandler(CmdTurnTimerEnded, [this, inMatch](const NetCall& c) {
    int seat = -1;
    Room* room = inMatch(c, seat);
    if (!room) return;
    const int target = c.message.Int(1);
    if (target >= room->seatCount()) return Refuse(c, "no such seat");
    NetPlayer* p = server_->PlayerOf(room->seats[target].connection);
    if (!p) return Refuse(c, "seat " + std::to_string(target) + " has no connection");
    // Goes out on the target's own object and carries only the first argument; the second was just
    // the address.
    p->SendTarget(Msg(TargetTurnTimerEnded, {c.message.Int(0)}));
  });
  net.SetHandler(CmdTurnTimerEndedCallback, relayRpc(RpcTurnTimerEndedCallback));

  net.SetHandler(CmdDisconnectedPlayersTimesUp, [this, arbiterOnly](const NetCall& c) {
    int seat = -1;
    Room* room = arbiterOnly(c, seat);
    if (!room) return;
    const int idx = c.message.Int(0);
    // Only an away seat can be removed. A player who has just come back is kept, and a seat that
    // CheckCountdowns already removed is not removed again.
    if (idx >= room->seatCount() || room->seats[idx].state != EPlayerState::Disconnected) {
      return Refuse(c, "seat " + std::to_string(idx) + " is not away");
    }
    RemoveSeat(*room, idx);
  });
  net.SetHandler(CmdStartReconnectingSetup, [this](const NetCall& c) { Reconnect(c); });
  // Checks the whole list before sending, so either every listed seat gets its state or none does.
  // Each message is the seat's own record, with its own token, followed by the arguments of
  // `tail`.
  auto sendStates = [this](Room& room, const NetCall& c, const IntList& seats, const NetMessage& tail) {
    for (int32_t s : *seats) {
      if (s >= room.seatCount() || room.seats[s].connection == kNoConnection) return false;
    }
    for (int32_t s : *seats) {
      std::vector<FieldValue> args{std::optional<Match>(RecordFor(room, s))};
      for (const FieldValue& v : tail.args()) args.push_back(v);
      server_->PlayerOf(room.seats[s].connection)->SendTarget(Msg(TargetUpdateGameState, std::move(args)));
    }
    (void)c;
    return true;
  };
  net.SetHandler(CmdUpdateReconnectedPlayerGameState, [this, arbiterOnly, sendStates](const NetCall& c) {
    int seat = -1;
    Room* room = arbiterOnly(c, seat);
    if (!room) return;
    const auto& a = c.message.args();
    // Argument 0 is the list of seats; the other three follow the record. The message built here
    // is never sent and only carries them.
    if (!sendStates(*room, c, c.message.Ints(0), NetMessage(c.message.id(), {a[1], a[2], a[3]}))) {
      Refuse(c, "a listed seat has no connection");
    }
  });
  net.SetHandler(CmdUpdateReconnectedPlayerGameStateAndPiecePositions,
                 [this, arbiterOnly, sendStates, keysFit](const NetCall& c) {
                   int seat = -1;
                   Room* room = arbiterOnly(c, seat);
                   if (!room) return;
                   const auto& a = c.message.args();
                   if (!keysFit(*room, c.message.Ints(0))) return Refuse(c, "a piece key outside the match");
                   // The seats are checked before the board is touched, so a refused message
                   // leaves the stored positions as they were. That is also why the result of
                   // sendStates is not tested below.
                   for (int32_t s : *c.message.Ints(2)) {
                     if (s >= room->seatCount() || room->seats[s].connection == kNoConnection) {
                       return Refuse(c, "a listed seat has no connection");
                     }
                   }
                   // Stored first, so the records sent next already hold the new positions.
                   StorePositions(*room, c.message.Ints(0), c.message.Ints(1));
                   sendStates(*room, c, c.message.Ints(2), NetMessage(c.message.id(), {a[3], a[4], a[5]}));
                 });
  net.SetHandler(CmdReconnectUpdateResolved, [inMatch, toArbiter](const NetCall& c) {
    int seat = -1;
    Room* room = inMatch(c, seat);
    if (!room) return;
    // A repeated answer, or one from a seat that was never away, is ignored, so the arbiter hears
    // of each return once.
    if (room->seats[seat].state != EPlayerState::Reconnecting) return;
    room->seats[seat].state = EPlayerState::InGame;
    toArbiter(*room, c.object, Msg(TargetReconnectingPlayerIsInGame, {int32_t{seat}}));
  });

  // Chat and emoji carry the sender's seat: the server writes it.
  net.SetHandler(CmdSendChatToOtherPlayers, [inMatch](const NetCall& c) {
    int seat = -1;
    if (inMatch(c, seat)) c.object.SendRpc(Msg(RpcSendChatToAllPlayers, {int32_t{seat}, c.message.String(1)}));
  });
  net.SetHandler(CmdSendEmojiesToOtherPlayers, [inMatch](const NetCall& c) {
    int seat = -1;
    if (inMatch(c, seat)) {
      c.object.SendRpc(Msg(RpcSendEmojiesToAllPlayers, {int32_t{seat}, c.message.String(1), c.message.String(2)}));
    }
  });
  net.SetHandler(CmdPlayerSelectRocket, relayRpc(RpcSendRocketSelectionInfo));
  net.SetHandler(CmdPlayerSendRocketAimingInfo, relayRpc(RpcSendRocketAimingInfo));
  net.SetHandler(CmdPlayerSendRocketLaunchInfo, relayRpc(RpcSendRocketLaunchInfo));
  // Passes a command on with a mark of who may have issued it. The arbiter may name another seat;
  // an ordinary player must name its own seat and be on turn by the server's record.
  net.SetHandler(CmdMatchCommand, [this, inMatch](const NetCall& c) {
    int seat = -1;
    Room* room = inMatch(c, seat);
    if (!room) return;
    int32_t issuer = 2;  // Arbiter
    if (!c.fromArbiter) {
      if (c.message.Int(1) != seat || room->record.playerTurn != seat) {
        return Refuse(c, "a seat commands only itself, on its own turn");
      }
      issuer = 1;  // SeatOnTurn
    }
    std::vector<FieldValue> args = c.message.args();
    args.push_back(issuer);
    c.object.SendRpc(Msg(RpcMatchCommand, std::move(args)));
  });
}

// --- fleet -------------------------------------------------------------------

void GameServer::SendFleet(const FleetMessage& m) {
  if (!fleetHelloSent_) return;  // what is open is sent again after the next Hello
  std::vector<uint8_t> bytes = EncodeFleet(m);
  fleet_.Send(fleetPeer_, NetChannel::Reliable, bytes);
}

// Counts free seats in waiting public rooms by size, at index size - 2: a room of 4 with one
// player adds 3 to entry 2. Private and started rooms are left out.
void GameServer::SendLoad() {
  FleetMessage load;
  load.kind = FleetKind::Load;
  load.players = std::min(players(), config_.capacity);
  for (auto& [index, room] : rooms_) {
    if (room.record.bPrivateMatch || room.record.bMatchStarted) continue;
    load.openSeats[static_cast<size_t>(room.seatCount() - 2)] += room.seatCount() - room.takenSeats();
  }
  SendFleet(load);
}

void GameServer::ServiceFleet() {
  // A listing port of 0 turns the fleet link off.
  if (config_.listingPort == 0) return;
  if (!fleet_.isOpen()) {
    NetLimits limits;
    if (!fleet_.OpenClient(limits)) return;
  }
  // A set fleetPeer_ means an attempt is still open, so no second one starts beside it. The
  // Disconnect event clears it, and the next try waits one second.
  if (!fleetConnected_ && fleetPeer_ == kNoPeer && Now() >= nextFleetAttempt_) {
    fleetPeer_ = fleet_.Connect(config_.listingHost, config_.listingPort);
    nextFleetAttempt_ = Now() + 1.0;
  }
  fleet_.Service(0, [this](HostEvent& e) {
    if (e.type == HostEvent::Type::Connect) {
      fleetConnected_ = true;
      // Set before the Hello is sent, because SendFleet drops everything while it is false.
      fleetHelloSent_ = true;
      FleetMessage hello;
      hello.kind = FleetKind::Hello;
      hello.ip = config_.advertiseIp;
      hello.port = AdvertisedPort();
      hello.capacity = config_.capacity;
      SendFleet(hello);
      // Brings a new or restarted listing server up to date: the waiting private rooms with their
      // passwords, then the load. Hello goes before them, as the protocol demands.
      for (auto& [index, room] : rooms_) {
        if (!room.record.bPrivateMatch || room.record.bMatchStarted) continue;
        FleetMessage open;
        open.kind = FleetKind::RoomOpen;
        open.matchIndex = index;
        open.password = room.password;
        open.gameType = room.seatCount();
        SendFleet(open);
      }
      SendLoad();
      nextHeartbeat_ = Now() + config_.heartbeatSeconds;
      Log::Info("gameserver: registered with the listing server ", config_.listingHost, ":", config_.listingPort);
    } else if (e.type == HostEvent::Type::Disconnect) {
      if (fleetConnected_) Log::Warning("gameserver: lost the listing server; trying again");
      // Stops SendFleet until the next Hello; the rooms and their matches go on without the
      // listing server.
      fleetConnected_ = fleetHelloSent_ = false;
      fleetPeer_ = kNoPeer;
      nextFleetAttempt_ = Now() + 1.0;
    }
  });
  // The load is repeated at every heartbeat, so changes in public rooms need no message of their
  // own.
  if (fleetHelloSent_ && Now() >= nextHeartbeat_) {
    SendLoad();
    nextHeartbeat_ = Now() + config_.heartbeatSeconds;
  }
  fleet_.Flush();
}

}  // namespace ludo::server
