// A client that dies without a word (SIGKILL of its process) is noticed only
// through ENet's peer timeout; its seat must then count down like one that left,
// and its token must still bring it back. The game server runs in this process
// with its peer timeout set low; the doomed client runs in a forked child.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/Log.h"
#include "protoclient/ProtoClient.h"
#include "server/gameserver/GameServer.h"

namespace ludo::server {
namespace {

using proto::ProtoClient;
using enum MessageId;
using Steady = std::chrono::steady_clock;
constexpr const char* kLoopback = "127.0.0.1";

// The child: joins a two-seat public match, writes "matchIndex seat token" to
// `out`, then pumps until it is killed (or gives up after 20 s).
[[noreturn]] void RunDoomedClient(uint16_t port, int out) {
  ProtoClient c;
  c.info.gameType = 2;
  c.Connect(kLoopback, port);
  bool asked = false, told = false;
  const auto end = Steady::now() + std::chrono::seconds(20);
  while (Steady::now() < end) {
    c.Pump();
    if (!asked && c.own()) asked = c.Send(CmdStartIntialSetup, {int32_t{2}, std::string()});
    if (!told && c.match && c.seat >= 0) {
      const std::string line =
          std::to_string(c.match->matchIndex) + " " + std::to_string(c.seat) + " " + c.token + "\n";
      told = write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  _exit(0);
}

class KilledClientTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (pipeRead >= 0) close(pipeRead);
  }
  bool Until(const std::function<bool()>& done, double seconds = 5) {
    const auto deadline = Steady::now() + std::chrono::duration<double>(seconds);
    while (Steady::now() < deadline) {
      game->Poll(0);
      for (ProtoClient* c : clients) c->Pump();
      ReadChild();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }
  void ReadChild() {
    char buf[256];
    ssize_t n;
    while (pipeRead >= 0 && (n = read(pipeRead, buf, sizeof buf)) > 0) fromChild.append(buf, static_cast<size_t>(n));
  }

  std::unique_ptr<GameServer> game;
  std::vector<ProtoClient*> clients;
  pid_t child = -1;
  int pipeRead = -1;
  std::string fromChild;
};

TEST_F(KilledClientTest, AKilledClientsSeatCountsDownAfterTheTimeoutAndItsTokenBringsItBack) {
  GameServerConfig config;
  config.timeoutMinMs = 300;
  config.timeoutMaxMs = 1000;
  game = std::make_unique<GameServer>(config);
  ASSERT_TRUE(game->Start());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    Log::SetEchoLevel(LogLevel::Error);
    RunDoomedClient(game->port(), fds[1]);
  }
  close(fds[1]);
  pipeRead = fds[0];
  fcntl(pipeRead, F_SETFL, O_NONBLOCK);

  ProtoClient other;
  other.info.gameType = 2;
  clients = {&other};
  ASSERT_TRUE(other.Connect(kLoopback, game->port()));
  ASSERT_TRUE(Until([&] { return other.own() != nullptr; }));
  other.Send(CmdStartIntialSetup, {int32_t{2}, std::string()});
  ASSERT_TRUE(Until([&] { return other.match && other.seat >= 0 && fromChild.find('\n') != std::string::npos; }));
  int32_t index = -1;
  int seat = -1;
  std::string token;
  std::istringstream(fromChild) >> index >> seat >> token;
  ASSERT_EQ(index, other.match->matchIndex);
  ASSERT_EQ(seat, 1 - other.seat);
  ASSERT_FALSE(token.empty());

  // Nothing tells the server: the process is gone mid-match.
  ASSERT_EQ(kill(child, SIGKILL), 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  child = -1;
  const auto killedAt = Steady::now();
  EXPECT_EQ(other.Count(TargetStartPlayerDisconnectCoolDown), 0);
  ASSERT_TRUE(Until([&] { return other.Count(TargetStartPlayerDisconnectCoolDown) == 1; }, 5));
  const double after = std::chrono::duration<double>(Steady::now() - killedAt).count();
  EXPECT_EQ(other.Last(TargetStartPlayerDisconnectCoolDown)->message.Int(0), seat);
  const Room* room = game->RoomOf(other.net().connectionId());
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->seats[static_cast<size_t>(seat)].state, EPlayerState::Disconnected);
  EXPECT_GT((*room->record.DisconnectedTime)[static_cast<size_t>(seat)], 0);
  EXPECT_GE(after, 0.2) << "noticed before any timeout could pass";
  EXPECT_TRUE(other.arbiter);  // seat 0 or not, the seat still here arbitrates now

  // The dead process's token brings its seat back.
  ProtoClient back;
  back.info.gameType = 2;
  clients = {&other, &back};
  ASSERT_TRUE(back.Connect(kLoopback, game->port()));
  ASSERT_TRUE(Until([&] { return back.own() != nullptr; }));
  back.Send(CmdStartReconnectingSetup, {index, token, int32_t{seat}});
  ASSERT_TRUE(Until([&] { return back.seat == seat && other.Count(TargetGetGameStateInfo) == 1; }));
  EXPECT_EQ(game->RoomOf(back.net().connectionId()), room);
}

}  // namespace
}  // namespace ludo::server
