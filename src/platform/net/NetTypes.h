#pragma once
// Plain types shared by the network layer's headers. No ENet type appears in any
// header of platform/net: game code sees only these.
#include <cstddef>
#include <cstdint>

namespace ludo {

// A client connection as the server numbers it: 1, 2, 3, ... in order of
// arrival, never reused while the server runs. 0 is "none" (on a client: the
// server itself).
using ConnectionId = uint32_t;
inline constexpr ConnectionId kNoConnection = 0;

// A networked object's identity, the same on the server and every client that
// sees the object. 0 is "no object" on the wire.
using NetId = uint32_t;
inline constexpr NetId kNoNetId = 0;

// A reference to a networked object as it travels: its identity.
struct NetIdentity {
  NetId netId = kNoNetId;
  bool operator==(const NetIdentity&) const = default;
};

// Why a connection ended; travels with ENet's disconnect notice.
enum class DisconnectReason : uint32_t {
  Requested = 0,      // either side stopped on purpose
  Flooding = 1,       // the peer kept sending past the message rate cap
  Malformed = 2,      // the peer kept sending malformed or refused messages
  ServerFull = 3,     // no free connection slot
  ServerStopping = 4,
  Kicked = 5,         // the server's own decision (NetServer::Kick)
  TimedOut = 6,       // no answer from the peer, or a connect that failed
};
const char* DisconnectReasonName(DisconnectReason reason);

// The limits a host runs with. Every one is set on purpose; ENet's own defaults
// (32 MiB packets, 4095 peers) are far past anything the game sends.
struct NetLimits {
  // The largest packet sent or accepted, in bytes (ENet's maximumPacketSize).
  size_t maxPacketBytes = 64 * 1024;
  // Client connections a server admits; one more ENet slot is kept so that an
  // extra client is told ServerFull at once instead of timing out.
  size_t maxConnections = 16;
  // Channel 0 is reliable and ordered, channel 1 unreliable and sequenced.
  size_t channelCount = 2;
  // Messages accepted from one peer in one second (0: no cap). A server sets it;
  // the excess is dropped and logged.
  int messagesPerSecond = 60;
  // Consecutive one-second windows with dropped messages after which the peer
  // is disconnected (Flooding).
  int floodWindowsToDisconnect = 3;
  // Malformed or refused messages from one peer, over the connection's life,
  // after which it is disconnected (Malformed).
  int strikesToDisconnect = 3;
  // A connected peer heard nothing from for timeoutMinMs while a message of ours
  // awaits its acknowledgement, or for timeoutMaxMs in any case, is dropped
  // (TimedOut). A connection attempt gives up after timeoutMaxMs (ENet's own).
  uint32_t timeoutMinMs = 3000;
  uint32_t timeoutMaxMs = 10000;
};

// The channels of NetLimits::channelCount.
enum class NetChannel : uint8_t {
  Reliable = 0,    // reliable, ordered: every message unless its row says otherwise
  Unreliable = 1,  // unreliable, sequenced: frequent updates where only the latest counts
};

}  // namespace ludo
