// The game server under load, on loopback.
//
// 1. Relay latency through the game server: in a started two-seat match, seat 0
//    throws the dice (CmdPlrsThrowDice -> TargetThrowDice to the other seat),
//    seat 1 answers with its own throw, and seat 0 times the round trip. In the
//    same run: the smallest relay on the layer (a forwarder), the same relay on
//    raw ENet, and a raw ENet ping-pong. Every host is pumped from this one
//    thread without waiting, as in bench_net. The rate cap is off for this part
//    only (the forwarder runs without it too): a bench sends far past 60 a second.
//
// 2. Capacity of one game-server process: the real `ludo-gameserver` binary as a
//    child process, set up as a deployment would (`--capacity 4000`, the most it
//    takes; its rate cap and timeouts as shipped), and scripted clients
//    (ProtoClient, in this process) filling four-seat public matches in steps.
//    Each match plays one turn every `turn-seconds`: the arbiter's
//    CmdUpdatePlayerTurn, the seat on turn's CmdPlrsThrowDice and
//    CmdMoveSelectedLudoPiece, a CmdServerEndTurn from each other seat, the
//    arbiter's CmdSetPieceGlobalPositionOnServer. The server's CPU (utime +
//    stime from /proc/PID/stat) is measured over a window at each step.
//
//   ./build/bench/net/bench_gameserver [rounds] [max-matches] [turn-seconds] [window-seconds] [time-limit-seconds]
//   defaults:                           5000      1000          1.0            5                240
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "RelayBench.h"
#include "platform/core/Log.h"
#include "protoclient/ProtoClient.h"
#include "server/gameserver/GameServer.h"

extern char** environ;

using namespace ludo;
using namespace ludo::bench;
using proto::ProtoClient;
using enum MessageId;

namespace {

const Vector3 kV{1, 2, 3};
const Quaternion kQ(1, 0, 0, 0);
std::vector<FieldValue> ThrowArgs() { return {int32_t{1}, kV, kQ, kV, 5.0f, kV, kV}; }

// --- 1. relay latency through the game server

std::vector<double> GameServerRelay(int rounds) {
  server::GameServerConfig config;
  config.messagesPerSecond = 0;
  server::GameServer game(config);
  if (!game.Start()) std::exit(1);
  ProtoClient a, b;
  a.info.gameType = b.info.gameType = 2;
  a.Connect("127.0.0.1", game.port());
  b.Connect("127.0.0.1", game.port());
  auto pumpAll = [&] {
    game.Poll(0);
    b.Pump();
    a.Pump();
  };
  const auto deadline = SteadyClock::now() + std::chrono::seconds(5);
  bool asked[2] = {false, false};
  while (SteadyClock::now() < deadline && !(a.match && b.match && a.seat >= 0 && b.seat >= 0)) {
    pumpAll();
    ProtoClient* cs[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
      if (!asked[i] && cs[i]->own()) asked[i] = cs[i]->Send(CmdStartIntialSetup, {int32_t{2}, std::string()});
    }
  }
  if (!a.match || !b.match) {
    std::fprintf(stderr, "game-server match did not start\n");
    std::exit(1);
  }
  ProtoClient& first = a.seat == 0 ? a : b;
  ProtoClient& second = a.seat == 0 ? b : a;
  // The second seat answers every throw with its own; the first counts the answers.
  second.net().SetHandler(TargetThrowDice, [&](const NetCall&) { second.Send(CmdPlrsThrowDice, ThrowArgs()); });
  int answers = 0;
  first.net().SetHandler(TargetThrowDice, [&](const NetCall&) { ++answers; });
  return bench::Time(
      rounds,
      [&] {
        first.Send(CmdPlrsThrowDice, ThrowArgs());
        first.Pump();
      },
      [&] {
        const int before = answers;
        pumpAll();
        return answers > before;
      });
}

void Latency(int rounds) {
  std::printf("== relay latency: %d round trips each, loopback, one thread, hosts pumped without waiting\n", rounds);
  RawPingPong(rounds / 10);
  LayerRelay(rounds / 10);
  GameServerRelay(rounds / 10);
  const Figures ping = Summarise(RawPingPong(rounds));
  const Figures raw = Summarise(RawRelay(rounds));
  const Figures layer = Summarise(LayerRelay(rounds));
  const Figures game = Summarise(GameServerRelay(rounds));
  Print("raw ENet ping-pong (1 hop each way)", ping);
  Print("raw ENet relay (A->S->B->S->A)", raw);
  Print("layer relay (A->S->B->S->A)", layer);
  Print("game-server relay (dice throw)", game);
  std::printf("ratio game-server relay / smallest relay (layer): median %.2f, mean %.2f\n",
              game.median / layer.median, game.mean / layer.mean);
  std::printf("ratio game-server relay / raw ENet relay:         median %.2f, mean %.2f\n",
              game.median / raw.median, game.mean / raw.mean);
  std::printf("ratio game-server relay / raw ping-pong:          median %.2f, mean %.2f\n",
              game.median / ping.median, game.mean / ping.mean);
}

// --- 2. capacity of one process

double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // Fields after the command name in parentheses; utime and stime are 14 and 15.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double SelfCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct BenchMatch {
  std::array<ProtoClient*, 4> seat{};
  int32_t turn = 0;
  double nextTurn = 0;
};

double Seconds() { return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count(); }

class Capacity {
 public:
  Capacity(int maxMatches, double turnSeconds, double window, double limit)
      : maxMatches_(maxMatches), turnSeconds_(turnSeconds), window_(window), end_(Seconds() + limit) {}
  ~Capacity() { StopServer(); }

  bool StartServer() {
    log_ = "/tmp/bench_gameserver." + std::to_string(getpid()) + ".log";
    std::string bin = LUDO_GAMESERVER_BIN;
    std::vector<std::string> args = {bin, "--port", "0", "--capacity", "4000"};
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid_, bin.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    // The port it picked is in its first log line.
    for (int i = 0; i < 500 && port_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream in(log_);
      std::string line;
      while (std::getline(in, line)) {
        const auto at = line.find("listening on 127.0.0.1:");
        if (at != std::string::npos) port_ = static_cast<uint16_t>(std::stoi(line.substr(at + 23)));
      }
    }
    return port_ != 0;
  }
  void StopServer() {
    if (pid_ <= 0) return;
    clients_.clear();
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        if (!keepLog_) std::remove(log_.c_str());
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }

  void PumpClients() {
    for (auto& c : clients_) c->Pump();
  }

  // Adds matches until there are about `target`: clients connect in batches of
  // 100 and search as soon as they are admitted, as the game's client does
  // (every connection not yet seated sees every other one: holding hundreds
  // there costs the server a spawn to each of them per arrival). A match counts once all four seats hold a started
  // match; the clients of one that does not start within 30 s stay connected
  // but play no turns (reported). False when nothing new started.
  bool Grow(int target) {
    std::vector<ProtoClient*> fresh;
    std::vector<bool> asked;
    const double deadline = Seconds() + 30;
    auto askAll = [&] {
      for (size_t i = 0; i < fresh.size(); ++i) {
        if (!asked[i] && fresh[i]->own()) asked[i] = fresh[i]->Send(CmdStartIntialSetup, {int32_t{4}, std::string()});
      }
    };
    for (int i = static_cast<int>(matches_.size()) * 4; i < target * 4; ++i) {
      clients_.push_back(std::make_unique<ProtoClient>());
      ProtoClient& c = *clients_.back();
      c.info.gameType = 4;
      c.Connect("127.0.0.1", port_);
      fresh.push_back(&c);
      asked.push_back(false);
      if (fresh.size() % 100 == 0 || i + 1 == target * 4) {
        while (Seconds() < deadline && Seconds() < end_) {
          PumpClients();
          askAll();
          bool all = true;
          for (ProtoClient* f : fresh) all = all && f->own();
          if (all) break;
        }
      }
    }
    size_t started = 0;
    while (Seconds() < deadline && Seconds() < end_) {
      PumpClients();
      askAll();
      started = 0;
      for (ProtoClient* c : fresh) started += c->match && c->seat >= 0;
      if (started == fresh.size()) break;
    }
    if (started != fresh.size()) {
      size_t lost = 0;
      for (ProtoClient* c : fresh) lost += !c->connected();
      std::printf("(%zu of %zu new clients reached a started match; %zu lost their connection)\n", started,
                  fresh.size(), lost);
      stuck_ += fresh.size() - started;
    }
    std::map<int32_t, BenchMatch> byIndex;
    for (ProtoClient* c : fresh) {
      if (c->match && c->seat >= 0 && c->connected()) byIndex[c->match->matchIndex].seat[static_cast<size_t>(c->seat)] = c;
    }
    const double now = Seconds();
    size_t added = 0;
    for (auto& [index, m] : byIndex) {
      bool whole = true;
      for (ProtoClient* c : m.seat) whole = whole && c;
      if (!whole) continue;
      for (ProtoClient* c : m.seat) c->Clear();
      // Spread the turns over the period, as matches that began at different times would.
      m.nextTurn = now + turnSeconds_ * static_cast<double>(matches_.size() % 97) / 97.0;
      matches_.push_back(m);
      ++added;
    }
    return added > 0;
  }

  void PlayTurn(BenchMatch& m) {
    const int onTurn = m.turn % 4;
    const int32_t dice = 1 + m.turn % 6;
    ProtoClient& arbiter = *m.seat[0];
    ProtoClient& player = *m.seat[static_cast<size_t>(onTurn)];
    // What the arbiter got of the last turn: one end-of-turn report from each other seat.
    reports_ += arbiter.Count(TargetSudoServerEndTurn);
    for (ProtoClient* c : m.seat) c->Clear();
    arbiter.Send(CmdUpdatePlayerTurn, {int32_t{onTurn}, dice});
    player.Send(CmdPlrsThrowDice, ThrowArgs());
    player.Send(CmdMoveSelectedLudoPiece, {int32_t{m.turn % 4}});
    for (int s = 1; s < 4; ++s) m.seat[static_cast<size_t>(s)]->Send(CmdServerEndTurn, {m.turn % 1000});
    const int32_t key = onTurn * 4 + m.turn % 4;
    arbiter.Send(CmdSetPieceGlobalPositionOnServer,
                 {IntList(std::vector<int32_t>{key}), IntList(std::vector<int32_t>{m.turn % 50})});
    ++m.turn;
    ++turns_;
  }

  // Plays turns for `seconds`, returning the server's CPU seconds in that time.
  struct Window {
    double wall, serverCpu, clientCpu;
    long turns, reports;
  };
  Window Play(double seconds) {
    const double start = Seconds();
    const double cpu0 = ProcessCpuSeconds(pid_), self0 = SelfCpuSeconds();
    turns_ = reports_ = 0;
    while (Seconds() - start < seconds) {
      PumpClients();
      const double now = Seconds();
      for (BenchMatch& m : matches_) {
        if (now >= m.nextTurn) {
          PlayTurn(m);
          m.nextTurn += turnSeconds_;
          if (m.nextTurn < now) m.nextTurn = now + turnSeconds_;  // fell behind: no burst to catch up
        }
      }
    }
    const double wall = Seconds() - start;
    return {wall, ProcessCpuSeconds(pid_) - cpu0, SelfCpuSeconds() - self0, turns_, reports_};
  }

  int Run() {
    if (!StartServer()) {
      std::fprintf(stderr, "could not start %s\n", LUDO_GAMESERVER_BIN);
      return 1;
    }
    std::printf("== capacity: one ludo-gameserver process (pid %d, --capacity 4000), four-seat matches, one turn "
                "every %.2f s per match, %.0f s windows\n",
                static_cast<int>(pid_), turnSeconds_, window_);
    {
      // The server idle, for reference.
      const double c0 = ProcessCpuSeconds(pid_), t0 = Seconds();
      std::this_thread::sleep_for(std::chrono::seconds(2));
      std::printf("idle server: %.4f of a core\n", (ProcessCpuSeconds(pid_) - c0) / (Seconds() - t0));
    }
    std::printf("%8s %10s %12s %16s %14s %12s %12s\n", "matches", "turns/s", "reports ok", "server cores",
                "per match", "client cores", "at 0.5 core");
    double perMatch = 0;
    int reached = -1, last = 0;
    for (int step : {50, 100, 250, 500, 750, 1000}) {
      if (step > maxMatches_ || Seconds() + window_ + 5 > end_) break;
      if (!Grow(step)) break;
      Play(1.0);  // the new matches settle
      const Window w = Play(window_);
      const int playing = static_cast<int>(matches_.size());
      const double cores = w.serverCpu / w.wall;
      perMatch = cores / playing;
      last = playing;
      // Reports counted in the window are the previous turn's: 3 per turn.
      const double ok = w.turns ? static_cast<double>(w.reports) / (3.0 * static_cast<double>(w.turns)) : 0;
      std::printf("%8d %10.0f %11.1f%% %16.4f %14.6f %12.3f %12.0f\n", playing, static_cast<double>(w.turns) / w.wall,
                  100 * ok, cores, perMatch, w.clientCpu / w.wall, perMatch > 0 ? 0.5 / perMatch : 0.0);
      if (cores >= 0.5 && reached < 0) reached = playing;
    }
    if (last == 0) return 1;
    if (stuck_ > 0) std::printf("%zu clients sat in matches that never started (not counted above)\n", stuck_);
    if (reached > 0) {
      std::printf("the server reached half a core at %d matches (measured)\n", reached);
    } else {
      std::printf("the server stayed under half a core up to %d matches (measured); at %.6f cores per match, "
                  "half a core would be about %.0f matches (extrapolated)\n",
                  last, perMatch, 0.5 / perMatch);
    }
    return 0;
  }

 private:
  int maxMatches_;
  double turnSeconds_, window_, end_;
  pid_t pid_ = 0;
  uint16_t port_ = 0;
  std::string log_;
  bool keepLog_ = std::getenv("BENCH_VERBOSE") != nullptr;
  std::vector<std::unique_ptr<ProtoClient>> clients_;
  std::vector<BenchMatch> matches_;
  long turns_ = 0, reports_ = 0;
  size_t stuck_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(100, std::atoi(argv[1])) : 5000;
  const int maxMatches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
  const double turnSeconds = argc > 3 ? std::max(0.05, std::atof(argv[3])) : 1.0;
  const double window = argc > 4 ? std::max(1.0, std::atof(argv[4])) : 5.0;
  const double limit = argc > 5 ? std::max(10.0, std::atof(argv[5])) : 240.0;
  Log::SetEchoLevel(LogLevel::Error);
  if (enet_initialize() != 0) return 1;
  Latency(rounds);
  std::fflush(stdout);
  if (std::getenv("BENCH_VERBOSE")) Log::SetEchoLevel(LogLevel::Info);
  Capacity capacity(maxMatches, turnSeconds, window, limit);
  return capacity.Run();
}
