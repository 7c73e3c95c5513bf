// Two listing servers sharing one fleet through a real redis-server on a free loopback
// port (started in a temp dir, stopped at the end; skipped when redis-server is not
// installed). Game servers and scripted clients run in-process, pumped step by step;
// every wait is bounded.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "protoclient/ProtoClient.h"
#include "server/gameserver/GameServer.h"
#include "server/listing/ListingServer.h"

extern char** environ;

namespace ludo::server {
namespace {

using proto::ProtoClient;
using enum MessageId;
using Steady = std::chrono::steady_clock;
constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kSecret = "a-test-fleet-secret-0123456789";

std::string RedisServerPath() {
  for (const char* p : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"}) {
    if (access(p, X_OK) == 0) return p;
  }
  return {};
}

uint16_t FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

// A redis-server child: no persistence, loopback only, its files in a temp dir.
class RedisProcess {
 public:
  ~RedisProcess() {
    Stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  bool Start(uint16_t port = 0) {
    if (dir_.empty()) {
      char tmpl[] = "/tmp/pawnix-redis-XXXXXX";
      if (!mkdtemp(tmpl)) return false;
      dir_ = tmpl;
    }
    port_ = port ? port : FreeTcpPort();
    const std::string path = RedisServerPath(), portText = std::to_string(port_), log = dir_ + "/redis.log";
    std::vector<std::string> args = {path, "--save", "", "--appendonly", "no", "--port", portText, "--bind",
                                     kLoopback, "--dir", dir_, "--logfile", log, "--daemonize", "no"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Ready once it answers PING (at most 5 s).
    const auto deadline = Steady::now() + std::chrono::seconds(5);
    while (Steady::now() < deadline) {
      timeval tv{0, 200000};
      redisContext* c = redisConnectWithTimeout(kLoopback, port_, tv);
      if (c && !c->err) {
        auto* r = static_cast<redisReply*>(redisCommand(c, "PING"));
        const bool ok = r && r->type == REDIS_REPLY_STATUS;
        if (r) freeReplyObject(r);
        redisFree(c);
        if (ok) return true;
      } else if (c) {
        redisFree(c);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    const auto deadline = Steady::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Steady::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
  void Pause() { kill(pid_, SIGSTOP); }
  void Resume() { kill(pid_, SIGCONT); }
  uint16_t port() const { return port_; }
  // Every key and every hash value under `prefix`, for checking what is stored.
  std::vector<std::string> Dump(const std::string& prefix) const {
    std::vector<std::string> out;
    timeval tv{1, 0};
    redisContext* c = redisConnectWithTimeout(kLoopback, port_, tv);
    if (!c || c->err) {
      if (c) redisFree(c);
      return out;
    }
    auto* keys = static_cast<redisReply*>(redisCommand(c, "KEYS %s*", prefix.c_str()));
    for (size_t i = 0; keys && i < keys->elements; ++i) {
      std::string key(keys->element[i]->str, keys->element[i]->len);
      out.push_back(key);
      auto* h = static_cast<redisReply*>(redisCommand(c, "HGETALL %s", key.c_str()));
      for (size_t j = 0; h && h->type == REDIS_REPLY_ARRAY && j < h->elements; ++j) {
        out.emplace_back(h->element[j]->str, h->element[j]->len);
      }
      if (h) freeReplyObject(h);
    }
    if (keys) freeReplyObject(keys);
    redisFree(c);
    return out;
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

class RedisFleetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RedisServerPath().empty()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
    ASSERT_TRUE(redis.Start());
  }
  void TearDown() override {
    clients.clear();
    games.clear();
    listings.clear();
  }
  // Listing servers 0 and 1 on the Redis, one game server registered with listing 0.
  void StartFleet(double entryTtl = 30) {
    for (int i = 0; i < 2; ++i) {
      ListingConfig lc;
      lc.port = 0;
      lc.fleetPort = 0;
      lc.useRedis = true;
      lc.redis.port = redis.port();
      lc.redis.prefix = prefix;
      lc.redis.secret = kSecret;
      lc.redis.timeoutMs = 100;
      lc.redis.entryTtlSeconds = entryTtl;
      lc.redis.retrySeconds = 0.1;
      listings.push_back(std::make_unique<ListingServer>(lc));
      listings.back()->SetClock([this] { return now; });
      ASSERT_TRUE(listings.back()->Start());
      listingPolled.push_back(true);
    }
    GameServerConfig gc;
    gc.capacity = 64;
    gc.listingHost = kLoopback;
    gc.listingPort = listings[0]->fleetPort();
    games.push_back(std::make_unique<GameServer>(gc));
    games.back()->SetClock([this] { return now; });
    ASSERT_TRUE(games.back()->Start());
    ASSERT_TRUE(Until([&] { return listings[1]->store().CountServers() == 1; }));
  }
  void PumpAll() {
    for (size_t i = 0; i < listings.size(); ++i) {
      if (listingPolled[i]) listings[i]->Poll(0);
    }
    if (gamePolled) {
      for (auto& g : games) g->Poll(0);
    }
    for (auto& c : clients) c->Pump();
  }
  bool Until(const std::function<bool()>& done, int seconds = 5) {
    const auto deadline = Steady::now() + std::chrono::seconds(seconds);
    while (Steady::now() < deadline) {
      PumpAll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }
  void Step(double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      now += 0.5;
      PumpAll();
    }
  }
  ProtoClient& NewClient(int seats) {
    clients.push_back(std::make_unique<ProtoClient>());
    clients.back()->info.gameType = static_cast<int16_t>(seats);
    return *clients.back();
  }
  bool ConnectTo(ProtoClient& c, uint16_t port) {
    return c.Connect(kLoopback, port) && Until([&] { return c.connected() && c.own() != nullptr; });
  }
  // Asks listing `l`; true once it answered (found or not).
  bool Ask(ProtoClient& c, int l, MessageId cmd, std::vector<FieldValue> args) {
    if (!c.connected() && !ConnectTo(c, listings[static_cast<size_t>(l)]->port())) return false;
    c.notFound = false;
    c.gameServerPort = 0;
    c.Send(cmd, std::move(args));
    return Until([&] { return c.gameServerPort != 0 || c.notFound || !c.connected(); });
  }
  // Search on listing `l`, then the same setup on the game server it names.
  bool Search(ProtoClient& c, int l, int seats, const std::string& privateString) {
    if (!Ask(c, l, CmdStartIntialSetup, {int32_t{seats}, privateString}) || c.notFound) return false;
    c.Stop();
    if (!ConnectTo(c, c.gameServerPort)) return false;
    return c.Send(CmdStartIntialSetup, {int32_t{seats}, privateString});
  }

  RedisProcess redis;
  std::string prefix = "pawnix-test-" + std::to_string(getpid());
  double now = 1000;
  std::vector<std::unique_ptr<ListingServer>> listings;
  std::vector<bool> listingPolled;
  bool gamePolled = true;
  std::vector<std::unique_ptr<GameServer>> games;
  std::vector<std::unique_ptr<ProtoClient>> clients;
};

TEST_F(RedisFleetTest, AServerRegisteredWithOneListingIsFoundThroughTheOther) {
  StartFleet();
  EXPECT_EQ(listings[0]->liveServers(), 1u);
  EXPECT_EQ(listings[1]->liveServers(), 0u);  // nothing connected to it
  ProtoClient& a = NewClient(4);
  ASSERT_TRUE(Search(a, 1, 4, ""));
  EXPECT_EQ(a.gameServerPort, games[0]->port());
  // The answer is counted in the shared entry: a search through the other listing
  // server goes to the same waiting match.
  ProtoClient& b = NewClient(4);
  ASSERT_TRUE(Search(b, 0, 4, ""));
  EXPECT_EQ(b.gameServerPort, games[0]->port());
  ASSERT_TRUE(Until([&] { return games[0]->rooms().size() == 1 && games[0]->rooms().begin()->second.takenSeats() == 2; }));
}

TEST_F(RedisFleetTest, APrivateRoomMadeThroughOneListingIsJoinedThroughTheOther) {
  StartFleet();
  ProtoClient& owner = NewClient(3);
  ASSERT_TRUE(Search(owner, 0, 3, "Private"));
  ASSERT_TRUE(Until([&] { return !owner.privateUrl.empty() && listings[0]->rooms() == 1; }));
  const std::string named = owner.privateUrl.substr(owner.privateUrl.rfind('%') + 1);
  const std::string index = named.substr(0, named.find('#')), password = named.substr(named.find('#') + 1);

  // Redis holds the password's keyed hash, never the password.
  const std::vector<std::string> stored = redis.Dump(prefix);
  EXPECT_NE(std::find(stored.begin(), stored.end(), prefix + ":room:" + HmacSha256Hex(kSecret, password)),
            stored.end());
  for (const std::string& s : stored) EXPECT_EQ(s.find(password), std::string::npos) << s;

  ProtoClient& second = NewClient(3);
  ASSERT_TRUE(Search(second, 1, 3, named));  // index and password, through the other listing
  EXPECT_EQ(second.gameServerPort, owner.gameServerPort);
  ProtoClient& wrongIndex = NewClient(3);
  ASSERT_TRUE(Ask(wrongIndex, 1, CmdStartIntialSetup, {int32_t{3}, std::to_string(std::stoi(index) + 1) + "#" + password}));
  EXPECT_TRUE(wrongIndex.notFound);

  ProtoClient& third = NewClient(3);
  ASSERT_TRUE(Ask(third, 1, CmdJoinPrivateLobbyUsingPass, {password}));  // password alone
  ASSERT_EQ(third.gameServerPort, owner.gameServerPort);
  EXPECT_EQ(std::to_string(third.privateMatchIndex), index);
  third.Stop();
  ASSERT_TRUE(ConnectTo(third, third.gameServerPort));
  third.Send(CmdStartIntialSetup, {int32_t{3}, std::to_string(third.privateMatchIndex) + "#" + password});
  ASSERT_TRUE(Until([&] { return owner.match && second.match && third.match; }));
  for (ProtoClient* c : {&owner, &second, &third}) EXPECT_EQ(c->match->privateMatchPass, password);

  // A started room is unlisted in the shared store too.
  ASSERT_TRUE(Until([&] { return listings[0]->rooms() == 0; }));
  ProtoClient& late = NewClient(3);
  ASSERT_TRUE(Ask(late, 1, CmdJoinPrivateLobbyUsingPass, {password}));
  EXPECT_TRUE(late.notFound);
}

TEST_F(RedisFleetTest, AServerThatStopsReportingIsDroppedFromBoth) {
  StartFleet();
  gamePolled = false;  // the game server goes silent
  Step(4);             // past the listing server's 3 s timeout
  ASSERT_TRUE(Until([&] { return listings[0]->liveServers() == 0; }));
  for (int l : {0, 1}) {
    EXPECT_EQ(listings[static_cast<size_t>(l)]->store().CountServers(), 0u) << l;
    ProtoClient& c = NewClient(2);
    ASSERT_TRUE(Ask(c, l, CmdStartIntialSetup, {int32_t{2}, std::string()})) << l;
    EXPECT_TRUE(c.notFound) << l;
  }
}

TEST_F(RedisFleetTest, TheEntriesOfAListingServerThatDiesExpire) {
  StartFleet(0.5);
  ProtoClient& owner = NewClient(2);
  ASSERT_TRUE(Search(owner, 0, 2, "Private"));
  ASSERT_TRUE(Until([&] { return !owner.privateUrl.empty() && listings[0]->rooms() == 1; }));
  const std::string password = owner.privateUrl.substr(owner.privateUrl.rfind('#') + 1);
  listingPolled[0] = false;  // listing 0 hangs: nobody refreshes its game server's entry
  ASSERT_TRUE(Until([&] { return listings[1]->store().CountServers() == 0; }));
  EXPECT_TRUE(Until([&] { return redis.Dump(prefix).empty(); }));  // its rooms and the server set too
  ProtoClient& c = NewClient(2);
  ASSERT_TRUE(Ask(c, 1, CmdJoinPrivateLobbyUsingPass, {password}));
  EXPECT_TRUE(c.notFound);
}

TEST_F(RedisFleetTest, WithoutRedisSearchesFailCleanlyAndTheFleetComesBackWithIt) {
  StartFleet(2.0);
  ProtoClient& owner = NewClient(2);
  ASSERT_TRUE(Search(owner, 0, 2, "Private"));
  ASSERT_TRUE(Until([&] { return !owner.privateUrl.empty() && listings[0]->rooms() == 1; }));
  const std::string password = owner.privateUrl.substr(owner.privateUrl.rfind('#') + 1);
  ProtoClient& searcher = NewClient(2);
  ASSERT_TRUE(Ask(searcher, 1, CmdStartIntialSetup, {int32_t{2}, std::string()}));  // fleet read
  ASSERT_FALSE(searcher.notFound);

  // A Redis that does not answer: each call gives up after its timeout.
  redis.Pause();
  const auto t0 = Steady::now();
  ASSERT_TRUE(Ask(searcher, 1, CmdJoinPrivateLobbyUsingPass, {password}));
  EXPECT_TRUE(searcher.notFound);
  EXPECT_LT(Steady::now() - t0, std::chrono::seconds(2));
  redis.Resume();

  redis.Stop();
  // Public searches are answered from the fleet last read while it is recent...
  ASSERT_TRUE(Ask(searcher, 1, CmdStartIntialSetup, {int32_t{2}, std::string()}));
  EXPECT_EQ(searcher.gameServerPort, games[0]->port());
  // ...room lookups are refused, and they cost the client no password guesses.
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(Ask(searcher, 1, CmdJoinPrivateLobbyUsingPass, {password})) << i;
    EXPECT_TRUE(searcher.notFound) << i;
    EXPECT_TRUE(searcher.connected()) << i;
  }
  Step(2);  // reports to listing 0 while Redis is away
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  ASSERT_TRUE(Ask(searcher, 1, CmdStartIntialSetup, {int32_t{2}, std::string()}));
  EXPECT_TRUE(searcher.notFound);  // what it last knew is too old now

  // Redis back (empty): the next reports write the whole fleet again, rooms included.
  ASSERT_TRUE(redis.Start(redis.port()));
  const auto deadline = Steady::now() + std::chrono::seconds(5);
  while (listings[1]->store().CountServers() == 0 && Steady::now() < deadline) {
    Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ProtoClient& joiner = NewClient(2);
  ASSERT_TRUE(Ask(joiner, 1, CmdJoinPrivateLobbyUsingPass, {password}));
  EXPECT_EQ(joiner.gameServerPort, games[0]->port());
}

}  // namespace
}  // namespace ludo::server
