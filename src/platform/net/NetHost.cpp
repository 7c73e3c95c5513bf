// The ENet adapter. Peers are numbered by their slot in ENet's peer array; the
// layer above maps slots to connections between their Connect and Disconnect
// events, so a reused slot is never confused with an old connection.
#include "platform/net/NetHost.h"

#include <enet/enet.h>

#include <chrono>
#include <mutex>

#include "platform/core/Log.h"

namespace ludo {

namespace {
void InitialiseEnetOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (enet_initialize() != 0) Log::Error("net: ENet failed to initialise");
  });
}
}  // namespace

struct NetHost::Impl {
  ENetHost* host = nullptr;
  NetLimits limits;
  // Datagrams ENet could not read (larger than its buffer, or a socket error),
  // reported at most once a second so a sender of junk cannot flood the log.
  long unreadable = 0;
  std::chrono::steady_clock::time_point unreadableReported{};

  void NoteUnreadable() {
    ++unreadable;
    const auto now = std::chrono::steady_clock::now();
    if (now - unreadableReported < std::chrono::seconds(1)) return;
    Log::Warning("net: ", unreadable, " datagram(s) could not be read (oversized or a socket error); dropped");
    unreadable = 0;
    unreadableReported = now;
  }

  ENetPeer* PeerAt(PeerId id) const {
    if (!host || id >= host->peerCount) return nullptr;
    ENetPeer* p = &host->peers[id];
    return p->state == ENET_PEER_STATE_DISCONNECTED ? nullptr : p;
  }
  PeerId IdOf(const ENetPeer* p) const { return static_cast<PeerId>(p - host->peers); }

  bool Create(const ENetAddress* address, size_t peers, const NetLimits& l) {
    InitialiseEnetOnce();
    limits = l;
    host = enet_host_create(address, peers, l.channelCount, 0, 0);
    if (!host) return false;
    // ENet's defaults (32 MiB packets, 32 MiB waiting per peer) are far past our messages.
    host->maximumPacketSize = l.maxPacketBytes;
    host->maximumWaitingData = l.maxPacketBytes * 4;
    return true;
  }
};

NetHost::NetHost() : impl_(std::make_unique<Impl>()) {}
NetHost::~NetHost() { Close(); }

bool NetHost::Listen(const std::string& address, uint16_t port, size_t peerSlots, const NetLimits& limits) {
  Close();
  InitialiseEnetOnce();
  ENetAddress a{};
  if (enet_address_set_host_ip(&a, address.c_str()) != 0) {
    Log::Error("net: \"", address, "\" is not an address to listen on");
    return false;
  }
  a.port = port;
  if (!impl_->Create(&a, peerSlots, limits)) {
    Log::Error("net: cannot listen on ", address, ":", port);
    return false;
  }
  return true;
}

bool NetHost::OpenClient(const NetLimits& limits) {
  Close();
  if (!impl_->Create(nullptr, 1, limits)) {
    Log::Error("net: cannot open a client host");
    return false;
  }
  return true;
}

PeerId NetHost::Connect(const std::string& address, uint16_t port) {
  if (!impl_->host) return kNoPeer;
  ENetAddress a{};
  if (enet_address_set_host_ip(&a, address.c_str()) != 0) {
    Log::Error("net: \"", address, "\" is not an address to connect to");
    return kNoPeer;
  }
  a.port = port;
  ENetPeer* p = enet_host_connect(impl_->host, &a, impl_->limits.channelCount, 0);
  if (!p) {
    Log::Error("net: no free peer slot to connect to ", address, ":", port);
    return kNoPeer;
  }
  enet_peer_timeout(p, 0, impl_->limits.timeoutMinMs, impl_->limits.timeoutMaxMs);
  return impl_->IdOf(p);
}

void NetHost::Close() {
  if (!impl_->host) return;
  for (size_t i = 0; i < impl_->host->peerCount; ++i) {
    ENetPeer* p = &impl_->host->peers[i];
    if (p->state != ENET_PEER_STATE_DISCONNECTED) {
      enet_peer_disconnect_now(p, static_cast<uint32_t>(DisconnectReason::Requested));
    }
  }
  enet_host_flush(impl_->host);
  enet_host_destroy(impl_->host);
  impl_->host = nullptr;
}

bool NetHost::isOpen() const { return impl_->host != nullptr; }

uint16_t NetHost::port() const {
  if (!impl_->host) return 0;
  ENetAddress a{};
  if (enet_socket_get_address(impl_->host->socket, &a) != 0) return 0;
  return a.port;
}

int NetHost::Service(uint32_t timeoutMs, const std::function<void(HostEvent&)>& sink, int maxEvents) {
  if (!impl_->host) return 0;
  int count = 0;
  ENetEvent e;
  uint32_t wait = timeoutMs;
  int failures = 0;
  while (count < maxEvents) {
    int r = enet_host_service(impl_->host, &e, wait);
    wait = 0;
    if (r < 0) {
      // One unreadable datagram; the ones behind it are still served (a few a call).
      impl_->NoteUnreadable();
      if (++failures >= maxEvents) break;
      continue;
    }
    if (r == 0) break;
    HostEvent out;
    out.peer = impl_->IdOf(e.peer);
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        out.type = HostEvent::Type::Connect;
        enet_peer_timeout(e.peer, 0, impl_->limits.timeoutMinMs, impl_->limits.timeoutMaxMs);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        out.type = HostEvent::Type::Disconnect;
        out.data = e.data;
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        out.type = HostEvent::Type::Receive;
        out.channel = e.channelID;
        out.bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
        break;
      case ENET_EVENT_TYPE_NONE: continue;
    }
    ++count;
    sink(out);
    if (!impl_->host) break;  // the sink closed the host
  }
  return count;
}

bool NetHost::Send(PeerId peer, NetChannel channel, std::span<const uint8_t> bytes) {
  ENetPeer* p = impl_->PeerAt(peer);
  if (!p) return false;
  if (bytes.size() > impl_->limits.maxPacketBytes) {
    Log::Error("net: a packet of ", bytes.size(), " bytes is over the limit of ", impl_->limits.maxPacketBytes);
    return false;
  }
  const auto ch = static_cast<uint8_t>(channel);
  if (ch >= impl_->limits.channelCount) return false;
  const uint32_t flags = channel == NetChannel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
  if (!packet) return false;
  if (enet_peer_send(p, ch, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

void NetHost::Flush() {
  if (impl_->host) enet_host_flush(impl_->host);
}

void NetHost::Disconnect(PeerId peer, DisconnectReason reason) {
  if (ENetPeer* p = impl_->PeerAt(peer)) enet_peer_disconnect(p, static_cast<uint32_t>(reason));
}

void NetHost::DisconnectNow(PeerId peer, DisconnectReason reason) {
  if (ENetPeer* p = impl_->PeerAt(peer)) enet_peer_disconnect_now(p, static_cast<uint32_t>(reason));
}

uint32_t NetHost::RoundTripTimeMs(PeerId peer) const {
  ENetPeer* p = impl_->PeerAt(peer);
  return p ? p->roundTripTime : 0;
}

}  // namespace ludo
