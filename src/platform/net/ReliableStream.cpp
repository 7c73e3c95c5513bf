/*
 * Carries whole messages in order over a datagram link that may lose, repeat or reorder them. Send
 * cuts a message into encoded frames and queues them in outgoing_; nothing leaves until the caller
 * runs Poll, which emits new frames, resends and the acknowledgement through its callback. OnFrame
 * takes what arrives: an acknowledgement updates the round trip and clears outgoing_ through
 * OnAck, while data is assembled at once or parked in ahead_ until the gap before it closes.
 * NextDueInMs repeats Poll's timing tests so that the caller knows how long it may wait.
 */
#include "platform/net/ReliableStream.h"

#include <algorithm>

namespace ludo {

namespace {
// Frame kinds, the first byte of every frame.
constexpr uint8_t kData = 1;  // seq u32, flags u8, payload
// Fields start at bytes 1, 5, 13, 17 and 21; OnFrame reads them by these offsets, so AckFrame,
// kAckBytes and OnFrame must change together.
constexpr uint8_t kAck = 2;   // next u32, bits u64, stamp u32, echo u32, held u16
constexpr uint8_t kMoreFragments = 1;
constexpr size_t kDataHeader = 1 + 4 + 1;
constexpr size_t kAckBytes = 1 + 4 + 8 + 4 + 4 + 2;
// Marks an acknowledgement that echoes no stamp, since its sender has received none yet.
constexpr uint16_t kNoEcho = 0xFFFF;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint64_t Get(std::span<const uint8_t> in, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{in[at + i]} << (8 * i);
  return v;
}
// Signed distance from `b` to `a` on the 32-bit sequence circle.
int64_t Ahead(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }
}  // namespace

ReliableStream::ReliableStream(size_t maxMessageBytes, int64_t heartbeatMs)
    : maxMessageBytes_(maxMessageBytes), heartbeatMs_(std::max<int64_t>(heartbeatMs, 1)) {}

void ReliableStream::SeedRoundTrip(uint32_t ms) { srttMs_ = std::clamp<double>(ms, 1, 10'000); }

// Half the smoothed round trip within the bounds: the initial 100 ms gives 50, while 40 ms gives
// 20, raised to kMinResendMs.
int64_t ReliableStream::resendIntervalMs() const {
  return std::clamp<int64_t>(static_cast<int64_t>(srttMs_ / 2), kMinResendMs, kMaxResendMs);
}

bool ReliableStream::Send(std::span<const uint8_t> message) {
  // Tested before anything is queued, so a refused message leaves no partial run of fragments
  // behind.
  if (queuedBytes_ + message.size() > kMaxQueuedBytes) return false;
  size_t at = 0;
  // The body runs at least once, so an empty message still travels as one frame with no payload. A
  // 2500-byte message becomes 1200, 1200 and 100 bytes, the first two flagged kMoreFragments.
  do {
    const size_t n = std::min(kFragmentBytes, message.size() - at);
    Outgoing f;
    f.seq = nextSeq_++;
    f.frame.reserve(kDataHeader + n);
    f.frame.push_back(kData);
    Put32(f.frame, f.seq);
    f.frame.push_back(at + n < message.size() ? kMoreFragments : 0);
    f.frame.insert(f.frame.end(), message.begin() + at, message.begin() + at + n);
    queuedBytes_ += f.frame.size();
    outgoing_.push_back(std::move(f));
    at += n;
  } while (at < message.size());
  return true;
}

bool ReliableStream::OnFrame(std::span<const uint8_t> frame, int64_t nowMs,
                             const std::function<void(std::vector<uint8_t>&&)>& deliver) {
  Heard(nowMs);
  if (frame.empty()) return false;
  // This branch returns without setting ackDue_, so two idle sides don't keep answering each
  // other's acknowledgements.
  if (frame[0] == kAck) {
    if (frame.size() != kAckBytes) return false;
    const auto next = static_cast<uint32_t>(Get(frame, 1, 4));
    if (Ahead(next, nextSeq_) > 0) return false;  // acknowledges frames never sent
    peerStamp_ = static_cast<uint32_t>(Get(frame, 13, 4));
    peerStampAtMs_ = nowMs;
    const auto held = static_cast<uint16_t>(Get(frame, 21, 2));
    if (held != kNoEcho) {
      // The echo is our own clock, so the two clocks need not agree. Sent at 1000, back at 1180
      // and held for 30 ms gives a sample of 150, which moves a smoothed 100 to 106.25. The 32-bit
      // subtraction stays right when the truncated clock wraps.
      const int64_t sample = static_cast<int64_t>(static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(Get(frame, 17, 4))) - held;
      if (sample >= 0 && sample < 60'000) srttMs_ = srttMs_ * 7 / 8 + static_cast<double>(std::max<int64_t>(sample, 1)) / 8;
    }
    OnAck(next, Get(frame, 5, 8));
    return true;
  }
  if (frame[0] != kData || frame.size() < kDataHeader || frame.size() > kDataHeader + kFragmentBytes) return false;
  const uint8_t flags = frame[5];
  if (flags & ~kMoreFragments) return false;
  const auto seq = static_cast<uint32_t>(Get(frame, 1, 4));
  ++stats_.framesReceived;
  // Only a mark: Poll sends the acknowledgement, so frames that arrive between two polls share
  // one.
  ackDue_ = true;
  const int64_t d = Ahead(seq, nextExpected_);
  if (d < 0 || d >= kWindow || (d > 0 && ahead_.count(seq))) {
    ++stats_.duplicates;  // (or too far ahead: it comes again once the gap is filled)
    return true;
  }
  if (d > 0) {
    ahead_.emplace(seq, std::vector<uint8_t>(frame.begin() + 5, frame.end()));
    return true;
  }
  // Consumes the frame numbered nextExpected_. The last fragment hands over the buffer and leaves
  // assembling_ empty for the next message.
  auto take = [&](uint8_t fl, std::span<const uint8_t> payload) {
    assembling_.insert(assembling_.end(), payload.begin(), payload.end());
    if (assembling_.size() > maxMessageBytes_) return false;
    if (!(fl & kMoreFragments)) {
      ++stats_.messagesDelivered;
      std::vector<uint8_t> whole;
      whole.swap(assembling_);
      deliver(std::move(whole));
    }
    ++nextExpected_;
    return true;
  };
  if (!take(flags, frame.subspan(kDataHeader))) return false;
  // Drains parked frames that now follow on. With 6, 7 and 9 held, the arrival of 5 consumes 5, 6
  // and 7, then stops because 8 is missing.
  for (auto it = ahead_.find(nextExpected_); it != ahead_.end(); it = ahead_.find(nextExpected_)) {
    std::vector<uint8_t> held = std::move(it->second);
    ahead_.erase(it);
    if (!take(held[0], std::span<const uint8_t>(held).subspan(1))) return false;
  }
  return true;
}

void ReliableStream::OnAck(uint32_t next, uint64_t bits) {
  for (Outgoing& f : outgoing_) {
    // A frame still waiting for its first send can't have been received, so an acknowledgement
    // doesn't clear it. Skipping acked frames keeps queuedBytes_ from being reduced twice.
    if (f.acked || f.firstSentMs < 0) continue;
    const int64_t d = Ahead(f.seq, next);
    // Bit 0 stands for next + 1, as next itself is the missing frame: next 10 with bits 101
    // acknowledges all before 10, plus 11 and 13.
    if (d < 0 || (d >= 1 && d <= 64 && (bits >> (d - 1)) & 1)) {
      f.acked = true;
      queuedBytes_ -= f.frame.size();
    }
    if (d > 64) break;
  }
  while (!outgoing_.empty() && outgoing_.front().acked) outgoing_.pop_front();
}

std::vector<uint8_t> ReliableStream::AckFrame(int64_t nowMs) const {
  uint64_t bits = 0;
  for (const auto& [seq, frame] : ahead_) {
    const int64_t d = Ahead(seq, nextExpected_);
    // Held frames more than 64 ahead don't fit the bitmap; the sender may repeat them until
    // nextExpected_ moves closer.
    if (d >= 1 && d <= 64) bits |= uint64_t{1} << (d - 1);
  }
  std::vector<uint8_t> out;
  out.reserve(kAckBytes);
  out.push_back(kAck);
  Put32(out, nextExpected_);
  Put32(out, static_cast<uint32_t>(bits));
  Put32(out, static_cast<uint32_t>(bits >> 32));
  Put32(out, static_cast<uint32_t>(nowMs));
  Put32(out, peerStamp_);
  // Capped one below kNoEcho so that a long hold can't be mistaken for the marker.
  const int64_t held = peerStampAtMs_ < 0 ? kNoEcho : std::min<int64_t>(nowMs - peerStampAtMs_, kNoEcho - 1);
  out.push_back(static_cast<uint8_t>(held));
  out.push_back(static_cast<uint8_t>(held >> 8));
  return out;
}

int ReliableStream::Poll(int64_t nowMs, const std::function<void(std::span<const uint8_t>)>& emit) {
  int emitted = 0;
  const int64_t interval = resendIntervalMs();
  if (!outgoing_.empty()) {
    const uint32_t base = outgoing_.front().seq;
    for (Outgoing& f : outgoing_) {
      // The window counts from the oldest unacknowledged frame, so one missing frame stops new
      // ones 128 numbers later, even if those between have arrived.
      if (Ahead(f.seq, base) >= kWindow) break;
      if (f.acked || (f.lastSentMs >= 0 && nowMs - f.lastSentMs < interval)) continue;
      if (f.firstSentMs < 0) {
        f.firstSentMs = nowMs;
      } else {
        ++stats_.resends;
      }
      f.lastSentMs = nowMs;
      ++f.sends;
      ++stats_.framesSent;
      emit(f.frame);
      ++emitted;
    }
  }
  // The heartbeat is an ordinary acknowledgement, so round-trip stamps keep flowing on an idle
  // link. The first Poll sends one too, as lastSentMs_ is still negative.
  if (ackDue_ || lastSentMs_ < 0 || nowMs - lastSentMs_ >= heartbeatMs_) {
    emit(AckFrame(nowMs));
    ackDue_ = false;
    ++emitted;
  }
  if (emitted) lastSentMs_ = nowMs;
  return emitted;
}

// Must keep the same window, interval and heartbeat tests as Poll, or the caller would wake too
// late or find nothing to send.
int64_t ReliableStream::NextDueInMs(int64_t nowMs) const {
  if (ackDue_) return 0;
  int64_t due = lastSentMs_ < 0 ? 0 : lastSentMs_ + heartbeatMs_ - nowMs;
  if (!outgoing_.empty()) {
    const uint32_t base = outgoing_.front().seq;
    const int64_t interval = resendIntervalMs();
    for (const Outgoing& f : outgoing_) {
      if (Ahead(f.seq, base) >= kWindow) break;
      if (f.acked) continue;
      due = std::min(due, f.lastSentMs < 0 ? 0 : f.lastSentMs + interval - nowMs);
    }
  }
  // Overdue work gives a negative wait, reported as 0.
  return std::max<int64_t>(due, 0);
}

}  // namespace ludo
