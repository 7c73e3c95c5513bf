// The client: one connection to a server, the copies of the objects the server
// shows it, commands on its own object, and the offline scene when it stops.
#include "platform/core/Log.h"
#include "platform/net/NetEndpoint.h"
#include "platform/scene/Runtime.h"

namespace ludo {

// NetLimits reaches the base unchanged, and only this client's own copy loses its message cap. In
// Admit a cap of 0 or less means unlimited.
NetClient::NetClient(Runtime& runtime, const NetLimits& limits) : NetEndpoint(runtime, limits) {
  // A client trusts its server's rate; the cap protects servers from clients.
  limits_.messagesPerSecond = 0;
  sceneLoader_ = [this](const std::string& name) { runtime_.LoadScene(name); };
}

NetClient::~NetClient() {
  // Objects go here and not in the base destructor, because OnStopNetwork may ask isClient(),
  // which needs the virtual isServer() of a live NetClient.
  if (state_ != State::Stopped) {
    host_.Close();
    DestroyAllObjects();
  }
}

bool NetClient::Connect(const std::string& address, uint16_t port) {
  // A running client goes through the full Stop first, so onDisconnected and the offline scene
  // loader can run before the new attempt starts.
  if (state_ != State::Stopped) Stop();
  if (!host_.OpenClient(limits_)) return false;
  PeerId peer = host_.Connect(address, port);
  if (peer == kNoPeer) {
    host_.Close();
    return false;
  }
  server_ = Peer{};
  server_.peer = peer;
  connectionId_ = kNoConnection;
  state_ = State::Connecting;
  return true;
}

void NetClient::Stop() {
  if (state_ == State::Stopped) return;
  host_.DisconnectNow(server_.peer, DisconnectReason::Requested);
  StopWith(DisconnectReason::Requested);
}

// Shared ending for a requested stop, a lost connection and a dropped server. OnStopNetwork still
// sees the old state and connectionId_, as both are reset only after the objects are gone.
void NetClient::StopWith(DisconnectReason reason) {
  host_.Close();
  DestroyAllObjects();
  state_ = State::Stopped;
  connectionId_ = kNoConnection;
  server_ = Peer{};
  Log::Info("net: client stopped (", DisconnectReasonName(reason), ")");
  // Our own state is settled first: the callback may connect again.
  if (onDisconnected) onDisconnected(reason);
  // The state is tested again because onDisconnected may have called Connect. The client is then
  // Connecting, and the offline scene must not replace what that attempt needs.
  if (state_ == State::Stopped && !offlineScene_.empty() && sceneLoader_) sceneLoader_(offlineScene_);
}

// Returns null until the Spawn carrying our own connection id has arrived, which is later than
// onConnected.
NetPlayer* NetClient::localPlayer() const {
  for (auto& [id, p] : objects_) {
    if (p->isLocalPlayer()) return p;
  }
  return nullptr;
}

bool NetClient::AwaitingAcks() const { return state_ != State::Stopped && host_.AwaitingAcks(server_.peer); }

uint32_t NetClient::RoundTripTimeMs() const { return state_ == State::Stopped ? 0 : host_.RoundTripTimeMs(server_.peer); }

void NetClient::OnHostEvent(HostEvent& e) {
  // Ignores events of any peer but the current server, such as one left from an earlier
  // connection.
  if (e.peer != server_.peer) return;
  switch (e.type) {
    case HostEvent::Type::Connect: break;  // connected once the server's Welcome arrives
    case HostEvent::Type::Disconnect: {
      auto reason = static_cast<DisconnectReason>(e.data);
      // Data 0 while still Connecting is reported as TimedOut. Once Connected, the number is used
      // as it came.
      if (state_ == State::Connecting && e.data == 0) reason = DisconnectReason::TimedOut;
      StopWith(reason);
      break;
    }
    case HostEvent::Type::Receive: Receive(server_, e); break;
  }
}

void NetClient::DropPeer(Peer&, DisconnectReason reason) {
  // The disconnect must come before StopWith, which closes the host and clears server_.peer.
  host_.DisconnectNow(server_.peer, reason);
  StopWith(reason);
}

void NetClient::ReceiveControl(Peer& from, const Packet& p) {
  switch (p.kind) {
    case PacketKind::Welcome:
      // Welcome counts once: the first moves the state to Connected, so a second one earns a
      // strike.
      if (state_ != State::Connecting || p.connection == kNoConnection) return Strike(from, "unexpected Welcome", true);
      connectionId_ = p.connection;
      state_ = State::Connected;
      Log::Info("net: connected as connection ", connectionId_);
      if (onConnected) onConnected();
      return;
    case PacketKind::Spawn: {
      if (state_ != State::Connected) return Strike(from, "Spawn before Welcome", true);
      // A repeated id would overwrite the entry in objects_ and leave the first copy untracked.
      if (p.netId == kNoNetId || FindObject(p.netId)) return Strike(from, "Spawn of a known object", true);
      NetPlayer* player = CreatePlayerObject(p.netId, p.connection);
      if (!player) return;
      // With connectionId_ 3, a Spawn for connection 3 is ours and one for 5 is not. This is set
      // before OnStartClient so the hook can rely on isLocalPlayer().
      player->localPlayer_ = p.connection == connectionId_;
      player->OnStartClient();
      return;
    }
    case PacketKind::Despawn:
      if (!FindObject(p.netId)) return Strike(from, "Despawn of an unknown object", true);
      DestroyPlayerObject(p.netId);
      return;
    // Receive dispatches calls itself and passes on only the other kinds.
    case PacketKind::Call: return;
  }
}

bool NetClient::CheckSender(const Peer&, const MessageSpec&, NetPlayer&, NetCall&, std::string&) {
  return true;  // everything a client receives comes from its server
}

bool NetClient::SendCommandFrom(NetPlayer& object, const NetMessage& m) {
  if (m.row().direction != Direction::ToServer) return RefuseSend(m, "not a command");
  if (state_ != State::Connected) return RefuseSend(m, "the client is not connected");
  if (!object.isLocalPlayer()) return RefuseSend(m, "commands go only on the client's own object");
  std::vector<uint8_t> bytes;
  std::string why;
  if (!EncodeCall(object.netId(), m, bytes, why)) return RefuseSend(m, why);
  // RefuseSend returns false, so a refusal by the transport is logged, counted and returned as
  // failure in one expression.
  return host_.Send(server_.peer, m.row().channel, bytes) || RefuseSend(m, "the transport refused it");
}

}  // namespace ludo
