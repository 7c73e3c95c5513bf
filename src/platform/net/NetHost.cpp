// The ENet adapter. Peers are numbered by their slot in ENet's peer array; the
// layer above maps slots to connections between their Connect and Disconnect
// events, so a reused slot is never confused with an old connection.
#include "platform/net/NetHost.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/net/ReliableStream.h"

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
  static constexpr uint32_t kNever = 3'600'000;  // ms: an hour, "never" for ENet's own timers
  // Our side of one connected peer: the reliable channel (ReliableStream.h).
  struct Link {
    Link(size_t maxMessageBytes, int64_t heartbeatMs) : stream(maxMessageBytes, heartbeatMs) {}
    ReliableStream stream;
    bool closing = false;          // Disconnect asked: ENet's disconnect once all is acknowledged
    bool disconnectIssued = false;
    DisconnectReason reason = DisconnectReason::Requested;
  };

  ENetHost* host = nullptr;
  NetLimits limits;
  std::vector<std::unique_ptr<Link>> links;  // by peer slot; null between connections
  std::deque<HostEvent> pending;             // our own Disconnect events (timeouts, malformed frames)
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  // Datagrams ENet could not read (larger than its buffer, or a socket error),
  // reported at most once a second so a sender of junk cannot flood the log.
  long unreadable = 0;
  std::chrono::steady_clock::time_point unreadableReported{};

  int64_t NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch).count();
  }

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
  Link* LinkOf(PeerId id) const { return id < links.size() ? links[id].get() : nullptr; }

  bool Create(const ENetAddress* address, size_t peers, const NetLimits& l) {
    InitialiseEnetOnce();
    limits = l;
    host = enet_host_create(address, peers, l.channelCount, 0, 0);
    if (!host) return false;
    // ENet's defaults (32 MiB packets, 32 MiB waiting per peer) are far past our messages.
    host->maximumPacketSize = l.maxPacketBytes;
    host->maximumWaitingData = l.maxPacketBytes * 4;
    links.clear();
    links.resize(host->peerCount);
    return true;
  }

  // A connection is up: from here our stream carries the reliable channel, and
  // ENet sends no reliable packets of its own (its pings would time the peer out
  // on a lossy link by the same backoff); silence is judged in Pump.
  void Opened(ENetPeer* p) {
    const int64_t heartbeat = std::clamp<int64_t>(limits.timeoutMinMs / 4, 10, 250);
    auto link = std::make_unique<Link>(limits.maxPacketBytes, heartbeat);
    link->stream.SeedRoundTrip(p->roundTripTime);
    link->stream.Heard(NowMs());
    links[IdOf(p)] = std::move(link);
    enet_peer_ping_interval(p, kNever);
    // ENet still sends a few reliable notices of its own (bandwidth limits, each
    // time any peer of the host comes or goes). Their backoff must not end a
    // connection that answers everything else, so ENet's own timeout is pushed
    // out of reach; the disconnect below puts it back.
    enet_peer_timeout(p, 0, kNever, kNever);
    // Unreliable packets are not thinned by ENet's throttle, which only reliable
    // acknowledgements would ever move again.
    p->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
    p->packetThrottleLimit = ENET_PEER_PACKET_THROTTLE_SCALE;
    p->packetThrottleDeceleration = 0;
  }

  // The connection in slot `id` has ended: what its reliable channel carried goes
  // to the log (how lossy the link was), and the slot is free.
  void Closed(PeerId id) {
    Link* link = LinkOf(id);
    if (!link) return;
    const ReliableStream::Stats& st = link->stream.stats();
    Log::Info("net: peer ", id, " closed: ", st.framesSent, " frames sent (", st.resends, " resent), ",
              st.framesReceived, " received (", st.duplicates, " twice), ", st.messagesDelivered,
              " messages delivered, round trip ", link->stream.roundTripMs(), " ms");
    links[id].reset();
  }

  // Drops a peer at once on our own decision and tells the layer above.
  void Drop(PeerId id, DisconnectReason reason) {
    if (ENetPeer* p = PeerAt(id)) enet_peer_disconnect_now(p, static_cast<uint32_t>(reason));
    Closed(id);
    HostEvent e;
    e.type = HostEvent::Type::Disconnect;
    e.peer = id;
    e.data = static_cast<uint32_t>(reason);
    pending.push_back(std::move(e));
  }

  // Sends every frame due on every link and drops the peers gone silent.
  // Returns how many frames went out.
  int Pump() {
    if (!host) return 0;
    const int64_t now = NowMs();
    int sent = 0;
    for (PeerId id = 0; id < links.size(); ++id) {
      Link* link = links[id].get();
      ENetPeer* p = PeerAt(id);
      if (!link || !p || link->disconnectIssued) continue;
      const int64_t silent = now - link->stream.lastHeardMs();
      const uint32_t limit = link->stream.awaitingAcks() ? limits.timeoutMinMs : limits.timeoutMaxMs;
      if (silent >= static_cast<int64_t>(limit)) {
        Log::Info("net: peer ", id, " silent for ", silent, " ms; dropped");
        Drop(id, DisconnectReason::TimedOut);
        continue;
      }
      sent += link->stream.Poll(now, [p](std::span<const uint8_t> frame) {
        ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_UNSEQUENCED);
        if (packet && enet_peer_send(p, static_cast<uint8_t>(NetChannel::Reliable), packet) != 0) {
          enet_packet_destroy(packet);
        }
      });
      if (link->closing && !link->stream.awaitingAcks()) {
        enet_peer_timeout(p, 0, limits.timeoutMinMs, limits.timeoutMaxMs);
        enet_peer_disconnect(p, static_cast<uint32_t>(link->reason));
        link->disconnectIssued = true;
      }
    }
    return sent;
  }

  uint32_t NextDueInMs() const {
    const int64_t now = NowMs();
    int64_t due = 1000;
    for (const auto& link : links) {
      if (link && !link->disconnectIssued) due = std::min(due, link->stream.NextDueInMs(now));
    }
    return static_cast<uint32_t>(std::max<int64_t>(due, 0));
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
  impl_->links.clear();
  impl_->pending.clear();
}

bool NetHost::isOpen() const { return impl_->host != nullptr; }

uint16_t NetHost::port() const {
  if (!impl_->host) return 0;
  ENetAddress a{};
  if (enet_socket_get_address(impl_->host->socket, &a) != 0) return 0;
  return a.port;
}

int NetHost::Service(uint32_t timeoutMs, const std::function<void(HostEvent&)>& sink, int maxEvents) {
  Impl& m = *impl_;
  if (!m.host) return 0;
  int count = 0;
  // Our own events first (drops decided since the last call), then ENet's.
  auto drainOwn = [&] {
    while (m.host && !m.pending.empty() && count < maxEvents) {
      HostEvent e = std::move(m.pending.front());
      m.pending.pop_front();
      ++count;
      sink(e);
    }
  };
  if (m.Pump() > 0) enet_host_flush(m.host);
  drainOwn();
  if (!m.host) return count;
  ENetEvent e;
  uint32_t wait = m.pending.empty() ? std::min(timeoutMs, m.NextDueInMs()) : 0;
  int failures = 0;
  std::vector<std::vector<uint8_t>> messages;
  while (m.host && count < maxEvents) {
    int r = enet_host_service(m.host, &e, wait);
    wait = 0;
    if (r < 0) {
      // One unreadable datagram; the ones behind it are still served (a few a call).
      m.NoteUnreadable();
      if (++failures >= maxEvents) break;
      continue;
    }
    if (r == 0) break;
    const PeerId id = m.IdOf(e.peer);
    HostEvent out;
    out.peer = id;
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        out.type = HostEvent::Type::Connect;
        m.Opened(e.peer);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        out.type = HostEvent::Type::Disconnect;
        out.data = e.data;
        m.Closed(id);
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        Impl::Link* link = m.LinkOf(id);
        const bool ours = e.channelID == static_cast<uint8_t>(NetChannel::Reliable);
        if (link && ours) {
          // A frame of our reliable channel: the messages it completes, in order.
          messages.clear();
          const bool ok = link->stream.OnFrame(std::span<const uint8_t>(e.packet->data, e.packet->dataLength),
                                               m.NowMs(), [&](std::vector<uint8_t>&& msg) { messages.push_back(std::move(msg)); });
          enet_packet_destroy(e.packet);
          for (auto& msg : messages) {
            if (!m.host || m.LinkOf(id) != link) break;  // the sink dropped the peer or closed the host
            HostEvent got;
            got.type = HostEvent::Type::Receive;
            got.peer = id;
            got.channel = e.channelID;
            got.bytes = std::move(msg);
            ++count;
            sink(got);
          }
          if (!ok && m.host && m.LinkOf(id) == link) {
            Log::Warning("net: peer ", id, " sent a frame out of step with the reliable channel; dropped");
            m.Drop(id, DisconnectReason::Malformed);
            drainOwn();
          }
          continue;
        }
        if (link) link->stream.Heard(m.NowMs());
        out.type = HostEvent::Type::Receive;
        out.channel = e.channelID;
        out.bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
        if (!link || ours) continue;  // nothing is read from a peer that is not connected
        break;
      }
      case ENET_EVENT_TYPE_NONE: continue;
    }
    ++count;
    sink(out);
  }
  // Acknowledgements for what came in, and anything the sink sent.
  if (m.host && m.Pump() > 0) enet_host_flush(m.host);
  drainOwn();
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
  if (channel == NetChannel::Reliable) {
    Impl::Link* link = impl_->LinkOf(peer);
    if (!link || link->closing) return false;
    if (!link->stream.Send(bytes)) {
      Log::Error("net: peer ", peer, " has stopped acknowledging (", ReliableStream::kMaxQueuedBytes,
                 " bytes wait); a message is not queued");
      return false;
    }
    return true;
  }
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), 0);
  if (!packet) return false;
  if (enet_peer_send(p, ch, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

void NetHost::Flush() {
  if (!impl_->host) return;
  impl_->Pump();
  enet_host_flush(impl_->host);
}

void NetHost::Disconnect(PeerId peer, DisconnectReason reason) {
  ENetPeer* p = impl_->PeerAt(peer);
  if (!p) return;
  if (Impl::Link* link = impl_->LinkOf(peer)) {
    link->closing = true;  // ENet's disconnect follows once our messages are acknowledged (Pump)
    link->reason = reason;
  } else {
    enet_peer_disconnect(p, static_cast<uint32_t>(reason));
  }
}

void NetHost::DisconnectNow(PeerId peer, DisconnectReason reason) {
  if (ENetPeer* p = impl_->PeerAt(peer)) enet_peer_disconnect_now(p, static_cast<uint32_t>(reason));
  impl_->Closed(peer);
  std::erase_if(impl_->pending, [peer](const HostEvent& e) { return e.peer == peer; });
}

bool NetHost::AwaitingAcks(PeerId peer) const {
  const Impl::Link* link = impl_->PeerAt(peer) ? impl_->LinkOf(peer) : nullptr;
  return link && link->stream.awaitingAcks();
}

uint32_t NetHost::RoundTripTimeMs(PeerId peer) const {
  const Impl::Link* link = impl_->PeerAt(peer) ? impl_->LinkOf(peer) : nullptr;
  return link ? link->stream.roundTripMs() : 0;
}

}  // namespace ludo
