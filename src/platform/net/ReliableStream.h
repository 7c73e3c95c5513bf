#pragma once
// The reliable, ordered channel of one connection, kept by us over datagrams that
// may be dropped, duplicated, delayed and reordered (ENet's unsequenced packets).
//
// Why not ENet's own reliable packets: ENet doubles a reliable packet's resend
// interval after every loss, so on a slow lossy link (a phone on a bad network,
// or the soak's 25 % loss and 1 s delay) a message lost three or four times waits
// half a minute, every message behind it on the channel waits too, and the
// connection times out. Here every unacknowledged frame is resent at a steady
// interval (half the measured round trip, within bounds), never backed off.
//
// Contract:
// - A message is split into frames of at most kFragmentBytes; frames are
//   numbered from 0 and delivered to the peer's stream in order, once each, as
//   whole messages.
// - The receiver acknowledges with its next expected frame and a bitmap of the
//   64 frames after it, on every data frame it gets (duplicates included), so a
//   lost acknowledgement is repaired by the next resend.
// - At most kWindow frames are in flight; the rest wait their turn. The receiver
//   keeps at most kWindow frames ahead of the next expected one.
// - A frame that does not parse, or a message longer than maxMessageBytes, makes
//   OnFrame fail: the connection cannot stay in step and must be dropped.
// - Time is the caller's, in milliseconds; nothing here reads a clock.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace ludo {

class ReliableStream {
 public:
  static constexpr size_t kFragmentBytes = 1200;  // a frame fits one datagram of ENet's 1400-byte MTU
  static constexpr uint32_t kWindow = 128;
  static constexpr int64_t kMinResendMs = 30;
  static constexpr int64_t kMaxResendMs = 1000;

  ReliableStream(size_t maxMessageBytes, int64_t heartbeatMs);

  // The round trip to start from, before any frame of ours is acknowledged.
  void SeedRoundTrip(uint32_t ms);
  // Queues a message. False when more than maxQueuedBytes already wait (the peer
  // has stopped acknowledging; it will time out).
  bool Send(std::span<const uint8_t> message);
  // A frame from the peer. Whole messages it completes go to `deliver`, in order.
  // False: malformed; nothing more should be read from this peer.
  bool OnFrame(std::span<const uint8_t> frame, int64_t nowMs,
               const std::function<void(std::vector<uint8_t>&&)>& deliver);
  // Hands every frame due at `nowMs` to `emit`: new frames within the window,
  // resends, the acknowledgement, or a heartbeat when nothing went out for a while.
  // Returns how many were emitted.
  int Poll(int64_t nowMs, const std::function<void(std::span<const uint8_t>)>& emit);
  // Milliseconds until the next frame is due (0: now; heartbeatMs when idle).
  int64_t NextDueInMs(int64_t nowMs) const;

  // Anything was heard from the peer (any packet of the connection counts).
  void Heard(int64_t nowMs) { lastHeardMs_ = nowMs; }
  int64_t lastHeardMs() const { return lastHeardMs_; }
  // Frames of ours the peer has not acknowledged yet (sent or waiting).
  bool awaitingAcks() const { return !outgoing_.empty(); }
  uint32_t roundTripMs() const { return static_cast<uint32_t>(srttMs_); }
  int64_t resendIntervalMs() const;

  struct Stats {
    uint64_t framesSent = 0, resends = 0, framesReceived = 0, duplicates = 0, messagesDelivered = 0;
  };
  const Stats& stats() const { return stats_; }

  static constexpr size_t kMaxQueuedBytes = 8u << 20;

 private:
  struct Outgoing {
    uint32_t seq = 0;
    std::vector<uint8_t> frame;  // encoded, ready to send
    int64_t firstSentMs = -1;    // -1: not sent yet
    int64_t lastSentMs = -1;
    uint32_t sends = 0;
    bool acked = false;
  };
  void OnAck(uint32_t next, uint64_t bits);
  std::vector<uint8_t> AckFrame(int64_t nowMs) const;

  size_t maxMessageBytes_;
  int64_t heartbeatMs_;
  // Sending.
  uint32_t nextSeq_ = 0;
  std::deque<Outgoing> outgoing_;  // by seq; the front is the oldest unacknowledged
  size_t queuedBytes_ = 0;
  double srttMs_ = 100;
  int64_t lastSentMs_ = -1;
  // The round trip: every acknowledgement carries its sender's clock and echoes
  // the last one it got from us, with how long it held it.
  uint32_t peerStamp_ = 0;
  int64_t peerStampAtMs_ = -1;
  // Receiving.
  uint32_t nextExpected_ = 0;
  std::map<uint32_t, std::vector<uint8_t>> ahead_;  // frames past a gap: flags byte + payload
  std::vector<uint8_t> assembling_;
  bool ackDue_ = false;
  int64_t lastHeardMs_ = 0;
  Stats stats_;
};

}  // namespace ludo
