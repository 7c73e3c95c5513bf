// The reliable channel on an in-memory link at a stepped clock: seeded loss,
// duplicates, delay and jitter, then the frames a broken peer could send.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <span>
#include <vector>

#include "platform/net/ReliableStream.h"

namespace ludo {
namespace {

using Bytes = std::vector<uint8_t>;

struct LinkCase {
  const char* name;
  double loss, duplicate;
  int delayMs, jitterMs;
};

// Two streams joined by a link that loses, duplicates and delays each frame
// (both ways), stepped a millisecond at a time.
struct Pair {
  explicit Pair(const LinkCase& c, uint64_t seed = 7) : link(c), rng(seed), a(64 * 1024, 100), b(64 * 1024, 100) {}
  LinkCase link;
  std::mt19937_64 rng;
  ReliableStream a, b;
  std::multimap<int64_t, std::pair<bool, Bytes>> inFlight;  // due -> (to b?, frame)
  std::vector<Bytes> atB, atA;
  bool cut = false;  // everything is lost while set
  int64_t now = 0;

  double U() { return std::uniform_real_distribution<double>(0, 1)(rng); }
  void Carry(bool toB, std::span<const uint8_t> f) {
    if (cut || U() < link.loss) return;
    const int copies = U() < link.duplicate ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      const int jitter = link.jitterMs ? static_cast<int>(U() * (2 * link.jitterMs + 1)) - link.jitterMs : 0;
      inFlight.emplace(now + std::max(1, link.delayMs + jitter), std::make_pair(toB, Bytes(f.begin(), f.end())));
    }
  }
  void Step() {
    ++now;
    for (auto it = inFlight.begin(); it != inFlight.end() && it->first <= now; it = inFlight.erase(it)) {
      auto& [toB, f] = it->second;
      ReliableStream& to = toB ? b : a;
      auto& out = toB ? atB : atA;
      ASSERT_TRUE(to.OnFrame(f, now, [&](Bytes&& m) { out.push_back(std::move(m)); }));
    }
    a.Poll(now, [&](std::span<const uint8_t> f) { Carry(true, f); });
    b.Poll(now, [&](std::span<const uint8_t> f) { Carry(false, f); });
  }
  bool RunUntil(const std::function<bool()>& done, int64_t maxMs) {
    for (const int64_t end = now + maxMs; now < end;) {
      Step();
      if (done()) return true;
    }
    return false;
  }
};

Bytes Message(int i) {
  // Mostly small; every tenth spans several frames.
  Bytes m(i % 10 == 9 ? 3 * ReliableStream::kFragmentBytes + 17 : 1 + i % 50);
  for (size_t k = 0; k < m.size(); ++k) m[k] = static_cast<uint8_t>(i * 31 + k);
  return m;
}

TEST(ReliableStream, EveryMessageArrivesOnceInOrderWholeOverEachLink) {
  const LinkCase cases[] = {
      {"clean", 0, 0, 1, 0},
      {"lossy", 0.25, 0.25, 30, 10},
      {"soak", 0.25, 0.25, 1000, 100},
      {"awful", 0.5, 0.3, 200, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p(c);
    std::vector<Bytes> sentA, sentB;
    for (int i = 0; i < 200; ++i) {
      sentA.push_back(Message(i));
      sentB.push_back(Message(i + 1000));
      ASSERT_TRUE(p.a.Send(sentA.back()));
      ASSERT_TRUE(p.b.Send(sentB.back()));
      if (i % 20 == 0) p.Step();
    }
    ASSERT_TRUE(p.RunUntil([&] { return p.atB.size() == sentA.size() && p.atA.size() == sentB.size(); }, 600'000));
    EXPECT_EQ(p.atB, sentA);
    EXPECT_EQ(p.atA, sentB);
    // Every frame is acknowledged in the end, so nothing is left to resend.
    EXPECT_TRUE(p.RunUntil([&] { return !p.a.awaitingAcks() && !p.b.awaitingAcks(); }, 60'000));
  }
}

TEST(ReliableStream, ResendsKeepASteadyPaceSoALongOutageCostsOnlyItsLength) {
  Pair p({"delayed", 0, 0, 100, 0});
  // The round trip is learnt from the acknowledgements' echoes.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(p.a.Send(Message(i)));
  ASSERT_TRUE(p.RunUntil([&] { return p.atB.size() == 20; }, 5'000));
  p.RunUntil([] { return false; }, 2'000);
  EXPECT_NEAR(p.a.roundTripMs(), 200, 20);
  const int64_t interval = p.a.resendIntervalMs();
  EXPECT_NEAR(interval, 100, 10);  // half the round trip

  // Thirty seconds of total loss: a backed-off sender would now wait longer
  // than the outage lasted; this one is due again within one interval.
  p.cut = true;
  ASSERT_TRUE(p.a.Send(Message(99)));
  p.RunUntil([] { return false; }, 30'000);
  p.cut = false;
  const int64_t healed = p.now;
  ASSERT_TRUE(p.RunUntil([&] { return p.atB.size() == 21; }, 5'000));
  EXPECT_LE(p.now - healed, interval + 100 + 1);  // the next resend, then the link's delay
  EXPECT_EQ(p.atB.back(), Message(99));
}

TEST(ReliableStream, HeartbeatsGoOutWhenThereIsNothingToSay) {
  Pair p({"clean", 0, 0, 1, 0});
  p.RunUntil([] { return false; }, 1'000);
  EXPECT_GE(p.b.lastHeardMs(), p.now - 101);
  EXPECT_GE(p.a.lastHeardMs(), p.now - 101);
  EXPECT_FALSE(p.a.awaitingAcks());
}

TEST(ReliableStream, FramesOutOfStepAreRefused) {
  auto data = [](uint32_t seq, uint8_t flags, size_t payload) {
    Bytes f{1, static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq >> 16),
            static_cast<uint8_t>(seq >> 24), flags};
    f.resize(f.size() + payload, 0xAB);
    return f;
  };
  Bytes ackOfUnsent(23, 0);
  ackOfUnsent[0] = 2;
  ackOfUnsent[1] = 5;  // acknowledges up to frame 5 of a stream that sent none
  const struct {
    const char* name;
    Bytes frame;
  } refused[] = {
      {"empty", {}},
      {"unknown kind", {9, 0, 0, 0, 0, 0}},
      {"data without its header", {1, 0, 0}},
      {"unknown flags", data(0, 0x80, 4)},
      {"payload past a frame", data(0, 0, ReliableStream::kFragmentBytes + 1)},
      {"acknowledgement of the wrong size", {2, 0, 0, 0, 0}},
      {"acknowledgement of frames never sent", ackOfUnsent},
  };
  for (const auto& r : refused) {
    ReliableStream s(64 * 1024, 100);
    EXPECT_FALSE(s.OnFrame(r.frame, 0, [](Bytes&&) { FAIL() << "nothing is delivered"; })) << r.name;
  }
  // A message that grows past the limit, fragment by fragment.
  ReliableStream s(2 * ReliableStream::kFragmentBytes, 100);
  EXPECT_TRUE(s.OnFrame(data(0, 1, ReliableStream::kFragmentBytes), 0, [](Bytes&&) {}));
  EXPECT_TRUE(s.OnFrame(data(1, 1, ReliableStream::kFragmentBytes), 0, [](Bytes&&) {}));
  EXPECT_FALSE(s.OnFrame(data(2, 0, 1), 0, [](Bytes&&) {}));
}

}  // namespace
}  // namespace ludo
