#pragma once
// One ENet host behind our own types: a server host listening on an address and
// port, or a client host with outgoing connections. The only file that includes
// ENet is NetHost.cpp.
//
// Service is pumped by its owner (a frame of the runtime, or a server's loop);
// there are no threads. Events come out in the order ENet delivers them.
//
// ENet makes the connection and carries the unreliable channel. The reliable
// channel is ours (ReliableStream.h, over ENet's unsequenced packets, resent at a
// steady interval), and so is the liveness check: a connected peer heard nothing
// from for NetLimits::timeoutMinMs while a message of ours awaits its
// acknowledgement, or for timeoutMaxMs in any case, is dropped with a Disconnect
// event (TimedOut). Both sides send a heartbeat when they have nothing else to say.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/net/NetTypes.h"

namespace ludo {

// A peer slot of the host. Valid from its Connect event to its Disconnect event.
using PeerId = uint32_t;
inline constexpr PeerId kNoPeer = 0xFFFFFFFFu;

struct HostEvent {
  enum class Type { Connect, Disconnect, Receive };
  Type type = Type::Receive;
  PeerId peer = kNoPeer;
  uint32_t data = 0;     // Disconnect: the reason code the other side gave (DisconnectReason)
  uint8_t channel = 0;   // Receive
  std::vector<uint8_t> bytes;  // Receive
};

class NetHost {
 public:
  NetHost();
  ~NetHost();
  NetHost(const NetHost&) = delete;
  NetHost& operator=(const NetHost&) = delete;

  // A server host on `address` ("127.0.0.1") and `port` (0: a free port, see
  // port()). `peerSlots` ENet peers, limits.channelCount channels, packets of at
  // most limits.maxPacketBytes. False (logged) when the address cannot be bound.
  bool Listen(const std::string& address, uint16_t port, size_t peerSlots, const NetLimits& limits);
  // A client host with one peer slot.
  bool OpenClient(const NetLimits& limits);
  // Starts connecting to a server; the Connect (or a Disconnect) event follows.
  PeerId Connect(const std::string& address, uint16_t port);
  void Close();  // drops every peer at once, then the host
  bool isOpen() const;
  uint16_t port() const;  // the bound port of a listening host

  // Waits up to `timeoutMs` for the first event, then takes every event already
  // there (at most `maxEvents`), handing each to `sink`. Returns the count.
  int Service(uint32_t timeoutMs, const std::function<void(HostEvent&)>& sink, int maxEvents = 4096);
  // Queues a packet; false (logged) when it is over the packet limit or the peer is gone.
  bool Send(PeerId peer, NetChannel channel, std::span<const uint8_t> bytes);
  void Flush();
  // Graceful: once every message queued for the peer is acknowledged, ENet's
  // disconnect; the Disconnect event follows when the peer answers (or times out).
  void Disconnect(PeerId peer, DisconnectReason reason);
  // At once: the peer is told (unacknowledged) and forgotten; no event follows.
  void DisconnectNow(PeerId peer, DisconnectReason reason);
  uint32_t RoundTripTimeMs(PeerId peer) const;
  // Reliable messages queued for the peer that it has not acknowledged yet.
  bool AwaitingAcks(PeerId peer) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ludo
