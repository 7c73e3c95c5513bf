// The fault proxy on real loopback sockets: its seeded draws at a clock the
// test steps, then a real ENet connection of the network layer and a real game
// server with scripted clients through it. Every wait is bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "faultproxy/FaultProxy.h"
#include "platform/net/NetEndpoint.h"
#include "platform/scene/Runtime.h"
#include "protoclient/ProtoClient.h"
#include "server/gameserver/GameServer.h"

namespace ludo::faultproxy {
namespace {

constexpr const char* kLoopback = "127.0.0.1";

// A plain UDP socket on 127.0.0.1 (a free port), non-blocking.
struct Udp {
  Udp() {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~Udp() { close(fd); }
  void SendTo(uint16_t to, uint32_t value) const {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(to);
    sendto(fd, &value, sizeof value, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  // Every datagram waiting: its value and the sender's port.
  std::vector<std::pair<uint32_t, uint16_t>> Drain() const {
    std::vector<std::pair<uint32_t, uint16_t>> out;
    uint32_t v = 0;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    while (recvfrom(fd, &v, sizeof v, 0, reinterpret_cast<sockaddr*>(&from), &len) == sizeof v) {
      out.emplace_back(v, ntohs(from.sin_port));
      len = sizeof from;
    }
    return out;
  }
  int fd = -1;
  uint16_t port = 0;
};

FaultProxyConfig ConfigTo(uint16_t upstream, const LinkFaults& link) {
  FaultProxyConfig c;
  c.upstreamPort = upstream;
  c.link = link;
  return c;
}

// `count` numbered datagrams from one client through the proxy, 50 at a time,
// one stepped millisecond apart; what the server got, in arrival order.
std::vector<uint32_t> Stream(const LinkFaults& link, int count, FaultProxyStats* stats = nullptr) {
  Udp server, client;
  FaultProxy proxy(ConfigTo(server.port, link));
  std::string why;
  EXPECT_TRUE(proxy.Start(why)) << why;
  std::vector<uint32_t> got;
  int64_t now = 0;
  auto collect = [&] {
    for (auto& [v, from] : server.Drain()) got.push_back(v);
  };
  for (int i = 0; i < count;) {
    for (int k = 0; k < 50 && i < count; ++k) client.SendTo(proxy.port(), static_cast<uint32_t>(i++));
    proxy.Pump(++now);
    collect();
  }
  for (int64_t end = now + link.delayMs + link.jitterMs + link.ReorderHoldMs() + 1; now <= end; now += 5) {
    proxy.Pump(now);
    collect();
  }
  if (stats) *stats = proxy.stats();
  return got;
}

TEST(FaultProxy, SameSeedSameFaultsAndRatesNearTheAskedOnes) {
  LinkFaults link;
  link.loss = 0.25;
  link.duplicate = 0.25;
  link.reorder = 0.1;
  link.seed = 7;
  constexpr int kCount = 4000;
  FaultProxyStats s;
  const std::vector<uint32_t> a = Stream(link, kCount, &s);
  EXPECT_EQ(Stream(link, kCount), a);
  link.seed = 8;
  EXPECT_NE(Stream(link, kCount), a);

  // What arrived agrees with the counts, and the counts with the rates (4000 draws: ±3 %).
  EXPECT_EQ(s.fromClients, uint64_t{kCount});
  EXPECT_EQ(s.sent, a.size());
  EXPECT_EQ(s.sent, kCount - s.dropped + s.duplicated);
  EXPECT_EQ(s.errors, 0u);
  EXPECT_NEAR(s.dropped / double(kCount), 0.25, 0.03);
  EXPECT_NEAR(s.duplicated / double(kCount - s.dropped), 0.25, 0.03);
  EXPECT_NEAR(s.reordered / double(kCount - s.dropped), 0.1, 0.03);
  std::set<uint32_t> distinct(a.begin(), a.end());
  EXPECT_EQ(distinct.size(), kCount - s.dropped);
  EXPECT_FALSE(std::is_sorted(a.begin(), a.end()));

  // The loss pattern is the seed's alone: the other rates do not move it.
  LinkFaults lossOnly;
  lossOnly.loss = 0.25;
  lossOnly.seed = 7;
  const std::vector<uint32_t> b = Stream(lossOnly, kCount);
  EXPECT_EQ(std::set<uint32_t>(b.begin(), b.end()), distinct);
  EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));  // no jitter, no reordering: the order holds
}

TEST(FaultProxy, DelayAndJitterHoldEachDatagramWithinTheirWindow) {
  struct Case { int delayMs, jitterMs; };
  for (Case c : {Case{1000, 0}, Case{1000, 100}, Case{0, 30}}) {
    SCOPED_TRACE(testing::Message() << c.delayMs << "±" << c.jitterMs);
    Udp server, client;
    LinkFaults link;
    link.delayMs = c.delayMs;
    link.jitterMs = c.jitterMs;
    FaultProxy proxy(ConfigTo(server.port, link));
    std::string why;
    ASSERT_TRUE(proxy.Start(why)) << why;
    for (uint32_t i = 0; i < 50; ++i) client.SendTo(proxy.port(), i);
    proxy.Pump(10'000);  // they arrive at 10 s
    size_t got = 0;
    for (int64_t t = 10'000; t <= 10'000 + c.delayMs + c.jitterMs; ++t) {
      proxy.Pump(t);
      const size_t now = server.Drain().size();
      if (t < 10'000 + c.delayMs - c.jitterMs) {
        ASSERT_EQ(now, 0u) << "at +" << t - 10'000 << " ms";
      }
      got += now;
    }
    EXPECT_EQ(got, 50u);
    if (c.delayMs > c.jitterMs) {
      EXPECT_EQ(proxy.stats().delayed, 50u);
    } else {  // the jitter below zero is clamped: some leave at once
      EXPECT_GT(proxy.stats().delayed, 0u);
      EXPECT_LT(proxy.stats().delayed, 50u);
    }
    EXPECT_EQ(proxy.NextDueInMs(20'000), -1);
  }
}

TEST(FaultProxy, EachClientIsItsOwnPeerAndAnswersGoBackToIt) {
  Udp server, first, second;
  FaultProxy proxy(ConfigTo(server.port, {}));
  std::string why;
  ASSERT_TRUE(proxy.Start(why)) << why;
  first.SendTo(proxy.port(), 1);
  second.SendTo(proxy.port(), 2);
  first.SendTo(proxy.port(), 3);
  proxy.Pump(0);
  auto got = server.Drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NE(got[0].second, got[1].second);  // two clients, two upstream peers
  EXPECT_EQ(got[0].second, got[2].second);  // one client, one peer
  EXPECT_EQ(proxy.flows(), 2u);
  for (auto& [v, from] : got) server.SendTo(from, v + 100);
  proxy.Pump(1);
  auto a = first.Drain(), b = second.Drain();
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].first, 101u);
  EXPECT_EQ(a[1].first, 103u);
  EXPECT_EQ(b[0].first, 102u);
  EXPECT_EQ(a[0].second, proxy.port());  // answers come from the address the client sent to

  // A quiet flow closes; the client's next datagram opens a new one.
  proxy.Pump(60'001);
  EXPECT_EQ(proxy.flows(), 0u);
  first.SendTo(proxy.port(), 4);
  proxy.Pump(60'002);
  EXPECT_EQ(proxy.flows(), 1u);
  EXPECT_EQ(server.Drain().size(), 1u);
}

TEST(FaultProxy, RefusesWhatIsNotLoopbackAndBadLinks) {
  struct Case { const char* listen; const char* upstream; bool ok; };
  for (Case c : {Case{"127.0.0.1", "127.0.0.1", true}, Case{"localhost", "127.0.0.2", true},
                 Case{"0.0.0.0", "127.0.0.1", false}, Case{"127.0.0.1", "192.168.1.10", false},
                 Case{"10.0.0.1", "127.0.0.1", false}, Case{"127.0.0.1", "example.org", false},
                 Case{"::1", "127.0.0.1", false}}) {
    SCOPED_TRACE(std::string(c.listen) + " -> " + c.upstream);
    FaultProxyConfig config;
    config.listenHost = c.listen;
    config.upstreamHost = c.upstream;
    config.upstreamPort = 9;
    FaultProxy proxy(config);
    std::string why;
    EXPECT_EQ(proxy.Start(why), c.ok) << why;
  }

  LinkFaults link;
  std::string why;
  ASSERT_TRUE(ParseLink(nlohmann::json::parse(R"({"loss": 0.25, "duplicate": 0.25, "delay_ms": 1000, "jitter_ms": 100})"),
                        link, why)) << why;
  EXPECT_EQ(link.loss, 0.25);
  EXPECT_EQ(link.duplicate, 0.25);
  EXPECT_EQ(link.delayMs, 1000);
  EXPECT_EQ(link.jitterMs, 100);
  LinkFaults back;
  ASSERT_TRUE(ParseLink(ToJson(link), back, why));
  EXPECT_EQ(ToJson(back), ToJson(link));
  for (const char* bad : {R"({"loss": 1.5})", R"({"delay_ms": -1})", R"({"delay_ms": 2.5})", R"({"los": 0.1})",
                          R"({"loss": "0.1"})", R"([0.1])"}) {
    LinkFaults l = link;
    EXPECT_FALSE(ParseLink(nlohmann::json::parse(bad), l, why)) << bad;
    EXPECT_EQ(ToJson(l), ToJson(link)) << bad;  // nothing half-applied
  }
}

// Pumps `steps` and the proxy at the real clock until `done`, at most `seconds`.
bool Until(FaultProxy& proxy, const std::function<void()>& steps, const std::function<bool()>& done,
           int seconds = 8) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    proxy.Pump(FaultProxy::NowMs());
    steps();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

LinkFaults Harsh() {
  LinkFaults link;
  link.loss = 0.25;
  link.duplicate = 0.25;
  link.reorder = 0.05;
  link.delayMs = 30;
  link.jitterMs = 20;
  link.seed = 11;
  return link;
}

TEST(FaultProxy, ReliableMessagesOfTheNetLayerArriveOnceAndInOrderThroughALossyLink) {
  NetLimits limits;
  limits.messagesPerSecond = 0;  // the burst below is the point, not the server's cap
  Runtime serverRuntime, clientRuntime;
  NetServer server(serverRuntime, limits);
  ASSERT_TRUE(server.Start(kLoopback, 0));
  FaultProxy proxy(ConfigTo(server.port(), Harsh()));
  std::string why;
  ASSERT_TRUE(proxy.Start(why)) << why;
  NetClient client(clientRuntime, limits);

  constexpr int kMessages = 300;
  std::vector<int32_t> atServer, atClient;
  server.SetHandler(MessageId::CmdMatchCommand, [&](const NetCall& c) {
    atServer.push_back(c.message.Int(2));
    c.object.SendRpc(NetMessage(MessageId::RpcMatchCommand, {0, 0, c.message.Int(2), 0, 1}));
  });
  client.SetHandler(MessageId::RpcMatchCommand, [&](const NetCall& c) { atClient.push_back(c.message.Int(2)); });
  auto steps = [&] {
    server.Service(0);
    client.Service(0);
  };
  ASSERT_TRUE(client.Connect(kLoopback, proxy.port()));
  ASSERT_TRUE(Until(proxy, steps, [&] { return client.localPlayer() != nullptr; })) << "no connection";
  for (int32_t i = 0; i < kMessages; ++i) {
    ASSERT_TRUE(client.localPlayer()->SendCommand(NetMessage(MessageId::CmdMatchCommand, {0, 0, i, 0})));
    if (i % 10 == 9) {  // bursts of ten, one pump between them
      proxy.Pump(FaultProxy::NowMs());
      steps();
    }
  }
  // A loaded machine services the link less often; the bound stays, only longer.
  EXPECT_TRUE(Until(proxy, steps, [&] { return atClient.size() >= size_t{kMessages}; }, 30));
  std::vector<int32_t> expected(kMessages);
  for (int32_t i = 0; i < kMessages; ++i) expected[i] = i;
  EXPECT_EQ(atServer, expected);
  EXPECT_EQ(atClient, expected);
  EXPECT_TRUE(client.isConnected());
  const FaultProxyStats& s = proxy.stats();
  EXPECT_GT(s.dropped, 0u);
  EXPECT_GT(s.duplicated, 0u);
  EXPECT_GT(s.reordered, 0u);
  EXPECT_EQ(s.flowsOpened, 1u);
  client.Stop();
  server.Stop();
}

TEST(FaultProxy, AConnectionOnALossyLinkOutlivesOtherClientsComingAndGoing) {
  // Each connection or disconnection on a host makes ENet send every peer a
  // reliable notice of its own (the bandwidth limits); on this link one of them
  // now and then goes unanswered past the timeout, which must not end the
  // connection while the peer still answers everything else.
  NetLimits limits;
  limits.timeoutMinMs = 1000;
  limits.timeoutMaxMs = 2000;
  Runtime serverRuntime, clientRuntime;
  NetServer server(serverRuntime, limits);
  ASSERT_TRUE(server.Start(kLoopback, 0));
  FaultProxy proxy(ConfigTo(server.port(), Harsh()));
  std::string why;
  ASSERT_TRUE(proxy.Start(why)) << why;
  NetClient lossy(clientRuntime, limits);
  std::vector<DisconnectReason> ended;
  lossy.onDisconnected = [&](DisconnectReason r) { ended.push_back(r); };
  ASSERT_TRUE(lossy.Connect(kLoopback, proxy.port()));
  ASSERT_TRUE(Until(proxy, [&] { server.Service(0); lossy.Service(0); }, [&] { return lossy.localPlayer() != nullptr; }));

  int echoes = 0;
  server.SetHandler(MessageId::CmdServerEndTurn, [](const NetCall& c) {
    c.object.SendTarget(NetMessage(MessageId::TargetSudoServerEndTurn, {c.message.Int(0)}));
  });
  lossy.SetHandler(MessageId::TargetSudoServerEndTurn, [&](const NetCall&) { ++echoes; });
  for (int round = 0; round < 40 && ended.empty(); ++round) {
    Runtime otherRuntime;
    NetClient other(otherRuntime, limits);  // straight to the server, no faults
    ASSERT_TRUE(other.Connect(kLoopback, server.port()));
    ASSERT_TRUE(Until(proxy, [&] { server.Service(0); lossy.Service(0); other.Service(0); },
                      [&] { return other.localPlayer() != nullptr; }));
    other.Stop();
    ASSERT_TRUE(lossy.localPlayer() && lossy.localPlayer()->SendCommand(NetMessage(MessageId::CmdServerEndTurn, {round})));
    Until(proxy, [&] { server.Service(0); lossy.Service(0); }, [&] { return echoes == round + 1 || !ended.empty(); }, 1);
  }
  // The rest of the echoes, and long enough for any ENet timeout to have fired.
  Until(proxy, [&] { server.Service(0); lossy.Service(0); }, [&] { return !ended.empty(); }, 3);
  EXPECT_TRUE(ended.empty()) << "the lossy client was dropped: " << DisconnectReasonName(ended.front());
  EXPECT_TRUE(lossy.isConnected());
  EXPECT_EQ(echoes, 40);
  lossy.Stop();
  server.Stop();
}

TEST(FaultProxy, TwoScriptedClientsReachAMatchStartOnAGameServerThroughIt) {
  server::GameServerConfig gc;  // alone: no listing server
  server::GameServer game(gc);
  ASSERT_TRUE(game.Start());
  FaultProxy proxy(ConfigTo(game.port(), Harsh()));
  std::string why;
  ASSERT_TRUE(proxy.Start(why)) << why;
  proto::ProtoClient a, b;
  for (proto::ProtoClient* c : {&a, &b}) c->info.gameType = 2;
  auto steps = [&] {
    game.Poll(0);
    a.Pump();
    b.Pump();
  };
  ASSERT_TRUE(a.Connect(kLoopback, proxy.port()) && b.Connect(kLoopback, proxy.port()));
  ASSERT_TRUE(Until(proxy, steps, [&] { return a.own() && b.own(); })) << "no connection";
  EXPECT_TRUE(a.Send(MessageId::CmdStartIntialSetup, {int32_t{2}, std::string()}));
  EXPECT_TRUE(b.Send(MessageId::CmdStartIntialSetup, {int32_t{2}, std::string()}));
  ASSERT_TRUE(Until(proxy, steps, [&] { return a.match && b.match && a.seat >= 0 && b.seat >= 0; }));
  EXPECT_EQ(std::set<int>({a.seat, b.seat}), std::set<int>({0, 1}));
  EXPECT_TRUE(a.match->bMatchStarted);
  EXPECT_EQ(a.match->gameType, 2);
  EXPECT_EQ(a.arbiter + b.arbiter, 1);
  EXPECT_EQ(a.Count(MessageId::TargetBeginMatch), 1);  // duplicates at the wire are not duplicates here
  EXPECT_EQ(b.Count(MessageId::TargetBeginMatch), 1);
  EXPECT_EQ(proxy.stats().flowsOpened, 2u);
  EXPECT_GT(proxy.stats().dropped, 0u);
}

}  // namespace
}  // namespace ludo::faultproxy
