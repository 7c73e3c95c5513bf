// What servers and clients share: the player objects, the receive path (rate
// cap, decode, checks, strikes, dispatch through the handler table) and the
// pump from the runtime's frames.
#include "platform/net/NetEndpoint.h"

#include <algorithm>
#include <chrono>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

namespace {
// Only differences between readings are used, so the clock's starting point doesn't matter. A
// steady clock keeps system time changes from stretching or cutting a rate window.
double MonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Pumps every registered endpoint at the start of a frame.
class NetFrameSystem : public RuntimeSystem {
 public:
  void FrameBegin(Runtime&) override {
    // Copy: a handler may stop pumping an endpoint (or destroy one) while we run.
    auto list = endpoints;
    for (auto* e : list) {
      // The live list decides: an endpoint removed since the copy was made is skipped before its
      // pointer is used. A timeout of 0 keeps the frame from waiting for traffic.
      if (std::find(endpoints.begin(), endpoints.end(), e) != endpoints.end()) e->Service(0);
    }
  }
  std::vector<NetEndpoint*> endpoints;
};
}  // namespace

const char* DisconnectReasonName(DisconnectReason reason) {
  switch (reason) {
    case DisconnectReason::Requested: return "Requested";
    case DisconnectReason::Flooding: return "Flooding";
    case DisconnectReason::Malformed: return "Malformed";
    case DisconnectReason::ServerFull: return "ServerFull";
    case DisconnectReason::ServerStopping: return "ServerStopping";
    case DisconnectReason::Kicked: return "Kicked";
    case DisconnectReason::TimedOut: return "TimedOut";
  }
  // Reached for a number outside the enum, which is possible because NetClient casts the reason
  // from received event data.
  return "unknown reason";
}

// --- NetPlayer

NetPlayer::~NetPlayer() {
  // Covers an object destroyed by something other than the endpoint, which would otherwise keep a
  // dangling pointer in objects_. DestroyPlayerObject clears endpoint_ first, so its objects skip
  // this.
  if (endpoint_) endpoint_->Forget(this);
}

bool NetPlayer::isServer() const { return endpoint_ && endpoint_->isServer(); }
bool NetPlayer::isClient() const { return endpoint_ && endpoint_->isClient(); }

// Only the endpoint knows its role, so the call goes to a virtual method whose base version
// refuses.
bool NetPlayer::SendCommand(const NetMessage& m) {
  if (!endpoint_) {
    Log::Error("net: ", m.name(), " on an object that is not on the network");
    return false;
  }
  return endpoint_->SendCommandFrom(*this, m);
}

bool NetPlayer::SendRpc(const NetMessage& m) {
  if (!endpoint_) {
    Log::Error("net: ", m.name(), " on an object that is not on the network");
    return false;
  }
  return endpoint_->SendRpcFrom(*this, m);
}

bool NetPlayer::SendTarget(const NetMessage& m, ConnectionId to) {
  if (!endpoint_) {
    Log::Error("net: ", m.name(), " on an object that is not on the network");
    return false;
  }
  return endpoint_->SendTargetFrom(*this, m, to);
}

// --- NetEndpoint

NetEndpoint::NetEndpoint(Runtime& runtime, const NetLimits& limits)
    : runtime_(runtime), limits_(limits), clock_(MonotonicSeconds) {}

// Leaves the frame pump so no later frame calls a dead endpoint. Objects still listed are only
// detached, not destroyed, and their later sends fail with a log line.
NetEndpoint::~NetEndpoint() {
  PumpFromFrames(false);
  for (auto& [id, p] : objects_) p->endpoint_ = nullptr;
}

void NetEndpoint::PumpFromFrames(bool on) {
  // Repeated calls with the same value do nothing, so an endpoint is never listed twice and pumped
  // twice a frame.
  if (on == pumped_) return;
  auto* system = runtime_.GetSystem<NetFrameSystem>();
  if (on) {
    if (!system) system = runtime_.AddSystem<NetFrameSystem>();
    system->endpoints.push_back(this);
  } else if (system) {
    std::erase(system->endpoints, this);
  }
  pumped_ = on;
}

int NetEndpoint::Service(uint32_t timeoutMs) {
  int n = host_.Service(timeoutMs, [this](HostEvent& e) { OnHostEvent(e); });
  // Flushing after the events lets replies queued by handlers leave in this same call.
  host_.Flush();
  return n;
}

NetPlayer* NetEndpoint::FindObject(NetId id) const {
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : it->second;
}

// A snapshot of the pointers in NetId order; it doesn't keep the objects alive.
std::vector<NetPlayer*> NetEndpoint::Objects() const {
  std::vector<NetPlayer*> out;
  for (auto& [id, p] : objects_) out.push_back(p);
  return out;
}

// Counts messages in windows that open with a message and last at least one second. With a cap of
// 100, messages 1 to 100 pass and the 101st is dropped. That first drop marks the window as
// flooded and logs once; later drops in it only raise rateDropped.
bool NetEndpoint::Admit(Peer& from) {
  if (limits_.messagesPerSecond <= 0) return true;
  const double now = clock_();
  // A new peer's windowStart lies far in the past, so its first message opens a window.
  if (now - from.windowStart >= 1.0) {
    // A window without drops, or a quiet gap, ends a flood.
    if (!from.windowDropped || now - from.windowStart >= 2.0) from.floodWindows = 0;
    from.windowStart = now;
    from.windowCount = 0;
    from.windowDropped = false;
  }
  if (++from.windowCount <= limits_.messagesPerSecond) return true;
  ++stats_.rateDropped;
  if (!from.windowDropped) {
    from.windowDropped = true;
    ++from.floodWindows;
    Log::Warning("net: connection ", from.id, " is past ", limits_.messagesPerSecond,
                 " messages a second; the excess is dropped (window ", from.floodWindows, " of ",
                 limits_.floodWindowsToDisconnect, ")");
    if (from.floodWindows >= limits_.floodWindowsToDisconnect) {
      Log::Warning("net: connection ", from.id, " keeps flooding; disconnected");
      // The peer may be forgotten by this call, so `from` isn't touched afterwards.
      DropPeer(from, DisconnectReason::Flooding);
    }
  }
  return false;
}

// Both kinds cost one strike; `malformed` only picks the counter and the wording. Strikes don't
// fade with time. DropPeer may reset or remove `from`, so callers return straight after a strike.
void NetEndpoint::Strike(Peer& from, const std::string& why, bool malformed) {
  ++(malformed ? stats_.malformed : stats_.refused);
  ++from.strikes;
  Log::Warning("net: ", malformed ? "malformed" : "refused", " message from ",
               isServer() ? "connection " + std::to_string(from.id) : std::string("the server"), ": ", why,
               " (strike ", from.strikes, " of ", limits_.strikesToDisconnect, ")");
  if (from.strikes >= limits_.strikesToDisconnect) {
    Log::Warning("net: too many bad messages; disconnecting");
    DropPeer(from, DisconnectReason::Malformed);
  }
}

void NetEndpoint::Receive(Peer& from, const HostEvent& e) {
  ++stats_.packetsReceived;
  // The cap comes before decoding, so excess packets cost little. They still count in
  // packetsReceived.
  if (isServer() && !Admit(from)) return;
  Packet packet;
  std::string why;
  if (!DecodePacket(e.bytes, packet, why)) return Strike(from, why, true);
  if (packet.kind != PacketKind::Call) return ReceiveControl(from, packet);

  const MessageSpec& row = packet.message.row();
  // Both sides must agree: a ToServer row passes only on a server, and any other direction only on
  // a client.
  if ((row.direction == Direction::ToServer) != isServer()) {
    return Strike(from, std::string(row.name) + " is not for a " + (isServer() ? "server" : "client"), false);
  }
  if (static_cast<uint8_t>(row.channel) != e.channel) {
    return Strike(from, std::string(row.name) + " arrived on channel " + std::to_string(e.channel), false);
  }
  NetPlayer* object = FindObject(packet.netId);
  if (!object) {
    // A client may see a late call for an object just despawned (unreliable
    // channel); a server's clients only call on live objects.
    if (isServer()) return Strike(from, std::string(row.name) + " on unknown object " + std::to_string(packet.netId), false);
    Log::Info("net: ", row.name, " for unknown object ", packet.netId, " dropped");
    return;
  }
  // CheckSender gets the call by reference so it can fill in the sender flags before the handler
  // sees them.
  NetCall call{*object, packet.message, isServer() ? from.id : kNoConnection};
  if (!CheckSender(from, row, *object, call, why)) return Strike(from, std::string(row.name) + ": " + why, false);
  const NetHandler& handler = handlers_[static_cast<size_t>(row.id)];
  if (!handler) {
    ++stats_.unhandled;
    Log::Warning("net: no handler for ", row.name, "; dropped");
    return;
  }
  ++stats_.callsDispatched;
  // Dispatch comes last because a handler may stop this endpoint or destroy the object.
  handler(call);
}

// The caller must make sure the id is unused and must run the start hook itself, once any
// remaining fields are set.
NetPlayer* NetEndpoint::CreatePlayerObject(NetId id, ConnectionId owner) {
  GameObject* go = runtime_.CreateObject("NetPlayer " + std::to_string(id));
  runtime_.DontDestroyOnLoad(go);
  NetPlayer* p = factory_ ? factory_(*go) : go->AddComponent<NetPlayer>();
  if (!p) {
    Log::Error("net: the player factory made no player object");
    // Removes the empty object, so a failed factory leaves nothing in the scene or in objects_.
    runtime_.Destroy(go);
    return nullptr;
  }
  p->endpoint_ = this;
  p->netId_ = id;
  p->owner_ = owner;
  objects_[id] = p;
  return p;
}

void NetEndpoint::DestroyPlayerObject(NetId id) {
  auto it = objects_.find(id);
  if (it == objects_.end()) return;
  NetPlayer* p = it->second;
  // Erased before the hook runs, so code in OnStopNetwork can't find or destroy this object a
  // second time. endpoint_ stays set until the hook returns, which keeps isServer() and isClient()
  // working there.
  objects_.erase(it);
  p->OnStopNetwork();
  p->endpoint_ = nullptr;
  runtime_.Destroy(p->gameObject());
}

// Starts from begin() each time because OnStopNetwork may remove other objects, which could
// invalidate a held iterator.
void NetEndpoint::DestroyAllObjects() {
  while (!objects_.empty()) DestroyPlayerObject(objects_.begin()->first);
}

void NetEndpoint::Forget(NetPlayer* player) {
  auto it = objects_.find(player->netId_);
  // The pointer must match too, so an old object can't remove a newer one registered under the
  // same id.
  if (it != objects_.end() && it->second == player) objects_.erase(it);
}

// The result is always false, so send paths can return it directly.
bool NetEndpoint::RefuseSend(const NetMessage& m, const std::string& why) {
  ++stats_.sendRefused;
  Log::Error("net: ", m.name(), " not sent: ", why);
  return false;
}

// These three defaults refuse; a subclass overrides the directions it may send.
bool NetEndpoint::SendCommandFrom(NetPlayer&, const NetMessage& m) {
  return RefuseSend(m, "commands are sent by clients");
}
bool NetEndpoint::SendRpcFrom(NetPlayer&, const NetMessage& m) { return RefuseSend(m, "client calls are sent by the server"); }
bool NetEndpoint::SendTargetFrom(NetPlayer&, const NetMessage& m, ConnectionId) {
  return RefuseSend(m, "targeted calls are sent by the server");
}

}  // namespace ludo
