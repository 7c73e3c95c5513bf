// The server: admits connections (one player object each), shows each object to
// the connections of its group, checks senders against their rows, and sends
// client and targeted calls.
#include "platform/core/Log.h"
#include "platform/net/NetEndpoint.h"

namespace ludo {

namespace {
Packet Control(PacketKind kind, ConnectionId connection, NetId netId) {
  Packet p;
  p.kind = kind;
  p.connection = connection;
  p.netId = netId;
  return p;
}
}  // namespace

NetServer::NetServer(Runtime& runtime, const NetLimits& limits) : NetEndpoint(runtime, limits) {}

NetServer::~NetServer() {
  // A server destroyed while running reports nothing: its callbacks may refer
  // to what is already gone.
  onConnected = nullptr;
  onDisconnected = nullptr;
  Stop();
}

bool NetServer::Start(const std::string& address, uint16_t port) {
  // Starting a running server ends its old connections first, and each of them is reported through
  // onDisconnected.
  Stop();
  // One slot more than admitted, so that an extra client is told ServerFull.
  if (!host_.Listen(address, port, limits_.maxConnections + 1, limits_)) return false;
  Log::Info("net: server listening on ", address, ":", host_.port());
  return true;
}

void NetServer::Stop() {
  if (!host_.isOpen()) return;
  // The loop walks a copy of the ids because Remove erases from connections_ and then calls
  // onDisconnected, which may itself end further connections. ById looks each one up again for
  // that reason, and Remove ignores an id that is already gone.
  std::vector<ConnectionId> ids = connections();
  for (ConnectionId id : ids) {
    if (Connection* c = ById(id)) host_.DisconnectNow(c->peer, DisconnectReason::ServerStopping);
    Remove(id, DisconnectReason::ServerStopping);
  }
  host_.Close();
  DestroyAllObjects();
}

std::vector<ConnectionId> NetServer::connections() const {
  std::vector<ConnectionId> out;
  for (auto& [id, c] : connections_) out.push_back(id);
  return out;
}

NetPlayer* NetServer::PlayerOf(ConnectionId id) const {
  const Connection* c = ById(id);
  return c ? FindObject(c->player) : nullptr;
}

uint32_t NetServer::RoundTripTimeMs(ConnectionId id) const {
  const Connection* c = ById(id);
  return c ? host_.RoundTripTimeMs(c->peer) : 0;
}

void NetServer::Kick(ConnectionId id, DisconnectReason reason) {
  if (Connection* c = ById(id)) DropPeer(*c, reason);
}

// A linear search over the admitted connections, which AdmitPeer caps at maxConnections. Null
// means the slot has no admitted connection, as with a client turned away as ServerFull, and
// OnHostEvent then ignores the event.
NetServer::Connection* NetServer::ByPeer(PeerId peer) {
  for (auto& [id, c] : connections_) {
    if (c.peer == peer) return &c;
  }
  return nullptr;
}

// The pointer refers into connections_ and dangles once Remove erases the entry, so it must not be
// kept across a call that can end the connection.
NetServer::Connection* NetServer::ById(ConnectionId id) {
  auto it = connections_.find(id);
  return it == connections_.end() ? nullptr : &it->second;
}

const NetServer::Connection* NetServer::ById(ConnectionId id) const {
  auto it = connections_.find(id);
  return it == connections_.end() ? nullptr : &it->second;
}

// Control packets use the reliable channel, so they arrive in the order sent: Welcome before
// Spawn, and a Despawn before a later Spawn. The result of Send is ignored; a peer that can no
// longer be reached is removed by its own Disconnect event.
void NetServer::SendControl(const Connection& to, const Packet& packet) {
  host_.Send(to.peer, NetChannel::Reliable, EncodePacket(packet));
}

void NetServer::OnHostEvent(HostEvent& e) {
  switch (e.type) {
    case HostEvent::Type::Connect: AdmitPeer(e.peer); break;
    case HostEvent::Type::Disconnect:
      if (Connection* c = ByPeer(e.peer)) Remove(c->id, static_cast<DisconnectReason>(e.data));
      break;
    case HostEvent::Type::Receive:
      if (Connection* c = ByPeer(e.peer)) Receive(*c, e);
      break;
  }
}

void NetServer::AdmitPeer(PeerId peer) {
  // With maxConnections at 16 the host has 17 slots. The seventeenth client still connects, finds
  // 16 entries here and is refused. It never gets a Connection, and DisconnectNow raises no event,
  // so nothing needs undoing.
  if (connections_.size() >= limits_.maxConnections) {
    Log::Warning("net: server full (", limits_.maxConnections, " connections); a new client is turned away");
    host_.DisconnectNow(peer, DisconnectReason::ServerFull);
    return;
  }
  Connection c;
  c.id = nextConnection_++;
  c.peer = peer;
  c.player = nextNetId_++;
  // From here on conn is the stored entry and c only a leftover copy; changes must go through
  // conn.
  auto& conn = connections_[c.id] = c;
  NetPlayer* player = CreatePlayerObject(conn.player, conn.id);
  SendControl(conn, Control(PacketKind::Welcome, conn.id, kNoNetId));
  // The newcomer learns every object of its group (its own first), and the
  // group learns the newcomer's.
  SendControl(conn, Control(PacketKind::Spawn, conn.id, conn.player));
  // If connections 1 and 2 share the newcomer's group and it becomes 3, it receives Spawn for 3, 1
  // and 2, while 1 and 2 receive one Spawn each, for 3.
  for (auto& [id, other] : connections_) {
    if (id == conn.id || other.group != conn.group) continue;
    SendControl(conn, Control(PacketKind::Spawn, other.id, other.player));
    SendControl(other, Control(PacketKind::Spawn, conn.id, conn.player));
  }
  Log::Info("net: connection ", conn.id, " admitted");
  // Both hooks run after the Spawn packets are queued, so a reliable call they make reaches the
  // clients after the object it addresses.
  if (player) player->OnStartServer();
  if (onConnected) onConnected(conn.id);
}

// Stop, DropPeer and the host's Disconnect events all end a connection here. A second call for the
// same id finds no entry and returns, so onDisconnected fires once for each connection.
void NetServer::Remove(ConnectionId id, DisconnectReason reason) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  // A copy, because the entry is erased before its group and player are used. Erasing first also
  // keeps the departed peer out of the Despawn loop.
  const Connection gone = it->second;
  connections_.erase(it);
  for (auto& [otherId, other] : connections_) {
    if (other.group == gone.group) SendControl(other, Control(PacketKind::Despawn, kNoConnection, gone.player));
  }
  for (auto a = arbiters_.begin(); a != arbiters_.end();) {
    a = a->second == id ? arbiters_.erase(a) : std::next(a);
  }
  DestroyPlayerObject(gone.player);
  Log::Info("net: connection ", id, " ended (", DisconnectReasonName(reason), ")");
  // Called last: PlayerOf(id) is already null here, and the connection is no longer arbiter of any
  // group.
  if (onDisconnected) onDisconnected(id, reason);
}

void NetServer::DropPeer(Peer& peer, DisconnectReason reason) {
  // The id is copied because peer may be the very entry that Remove erases. Callers must not touch
  // their reference afterwards. DisconnectNow raises no event, so Remove has to be called here
  // directly.
  const ConnectionId id = peer.id;
  host_.DisconnectNow(peer.peer, reason);
  Remove(id, reason);
}

void NetServer::SetGroup(ConnectionId id, int group) {
  Connection* c = ById(id);
  if (!c || c->group == group) return;
  // Despawns go out while c->group still names the old group, Spawns after it changes. If A leaves
  // B for C's group, A gets Despawn B and Spawn C, B gets Despawn A, and C gets Spawn A. A keeps
  // its own object throughout, and arbiters_ is not changed by the move.
  for (auto& [otherId, other] : connections_) {
    if (otherId == id || other.group != c->group) continue;
    SendControl(other, Control(PacketKind::Despawn, kNoConnection, c->player));
    SendControl(*c, Control(PacketKind::Despawn, kNoConnection, other.player));
  }
  c->group = group;
  for (auto& [otherId, other] : connections_) {
    if (otherId == id || other.group != group) continue;
    SendControl(other, Control(PacketKind::Spawn, c->id, c->player));
    SendControl(*c, Control(PacketKind::Spawn, other.id, other.player));
  }
}

int NetServer::GroupOf(ConnectionId id) const {
  const Connection* c = ById(id);
  // An unknown connection also gives 0, so the result alone does not tell it from a member of
  // group 0.
  return c ? c->group : 0;
}

void NetServer::SetArbiter(int group, ConnectionId id) {
  if (id == kNoConnection) {
    arbiters_.erase(group);
  } else {
    arbiters_[group] = id;
  }
}

ConnectionId NetServer::ArbiterOf(int group) const {
  auto it = arbiters_.find(group);
  return it == arbiters_.end() ? kNoConnection : it->second;
}

void NetServer::ReceiveControl(Peer& from, const Packet&) {
  Strike(from, "a client may send only calls", false);
}

bool NetServer::CheckSender(const Peer& from, const MessageSpec& row, NetPlayer& object, NetCall& call,
                            std::string& why) {
  // The group is that of the object's owner, not of the sender, so an arbiter has its role only
  // over objects of the group it arbitrates. Both flags are filled in whether or not the row asks
  // for them. A row naming both senders needs both to hold, and a row naming neither passes any
  // sender.
  const Connection* owner = ById(object.owner());
  const int group = owner ? owner->group : 0;
  call.fromOwner = object.owner() == from.id;
  call.fromArbiter = ArbiterOf(group) == from.id;
  if ((row.senders & kFromOwner) && !call.fromOwner) {
    why = "sender " + std::to_string(from.id) + " does not own object " + std::to_string(object.netId());
    return false;
  }
  if ((row.senders & kFromArbiter) && !call.fromArbiter) {
    why = "sender " + std::to_string(from.id) + " is not the arbiter of its group";
    return false;
  }
  return true;
}

bool NetServer::SendRpcFrom(NetPlayer& object, const NetMessage& m) {
  const MessageSpec& row = m.row();
  if (row.direction != Direction::ToAll && row.direction != Direction::ToOthers) {
    return RefuseSend(m, "not a client call to every client");
  }
  std::vector<uint8_t> bytes;
  std::string why;
  if (!EncodeCall(object.netId(), m, bytes, why)) return RefuseSend(m, why);
  const Connection* owner = ById(object.owner());
  if (!owner) return RefuseSend(m, "the object's connection has ended");
  // The call is encoded once and the same bytes go to every recipient. Results of Send are
  // ignored, so true means the call was valid and offered to the group, not that each client got
  // it.
  for (auto& [id, c] : connections_) {
    if (c.group != owner->group) continue;
    if (row.direction == Direction::ToOthers && id == object.owner()) continue;
    host_.Send(c.peer, row.channel, bytes);
  }
  return true;
}

bool NetServer::SendTargetFrom(NetPlayer& object, const NetMessage& m, ConnectionId to) {
  if (m.row().direction != Direction::ToOne) return RefuseSend(m, "not a targeted call");
  // kNoConnection addresses the owner of the object.
  if (to == kNoConnection) to = object.owner();
  const Connection* target = ById(to);
  const Connection* owner = ById(object.owner());
  if (!target || !owner) return RefuseSend(m, "connection " + std::to_string(to) + " has ended");
  // Only members of the owner's group were sent a Spawn for this object, so a target elsewhere
  // would have nothing to apply the call to.
  if (target->group != owner->group) return RefuseSend(m, "connection " + std::to_string(to) + " does not see the object");
  std::vector<uint8_t> bytes;
  std::string why;
  if (!EncodeCall(object.netId(), m, bytes, why)) return RefuseSend(m, why);
  return host_.Send(target->peer, m.row().channel, bytes) || RefuseSend(m, "the transport refused it");
}

}  // namespace ludo
