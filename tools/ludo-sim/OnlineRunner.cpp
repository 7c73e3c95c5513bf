// The online run. Single-threaded: one loop polls the servers, pumps the proxy at
// the real clock, reads the clients' printed lines and their growing event files,
// and acts on the scenario (the arbiter's death) as the clients report turns.
//
// Seats: the game server seats a public match's players lowest seat first, in the
// order they come. With drops in the scenario (they name seats) the clients are
// started one at a time, each once the one before holds its seat, so client k plays
// seat k; else all at once (a slow link takes longer to seat four one by one than a
// lobby waits), and each client's seat is the one it reports.
#include "OnlineRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "faultproxy/FaultProxy.h"
#include "platform/core/Log.h"
#include "server/gameserver/GameServer.h"
#include "server/listing/ListingServer.h"

namespace ludo::sim {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Steady = std::chrono::steady_clock;
constexpr const char* kLoopback = "127.0.0.1";

volatile std::sig_atomic_t gStopAsked = 0;
void AskStop(int) { gStopAsked = 1; }

double Since(Steady::time_point t) { return std::chrono::duration<double>(Steady::now() - t).count(); }

std::vector<int> Numbers(const std::string& text) {
  std::vector<int> v;
  std::istringstream in(text);
  for (int n; in >> n;) v.push_back(n);
  return v;
}

// How long a silent connection is kept over a faulty link, on both sides. ENet gives
// up on a reliable message not acknowledged within this time; it resends after about
// a round trip and then at doubling intervals, so a one-second delay leaves only three
// or four tries in the layer's 10 s, each lost with the link's loss both ways.
uint32_t PeerTimeoutMs(const Scenario::Link& link) {
  return 10000 + 50 * static_cast<uint32_t>(link.delayMs + link.jitterMs);
}

struct Client {
  int index = 0;  // in order of start
  int seat = -1;  // the seat it reported (the match's local seat)
  std::string name;
  fs::path dir;
  pid_t pid = -1;
  int out = -1, events = -1;
  std::ofstream stdoutFile;  // what it printed, kept beside its stderr
  std::string text, eventText;  // what came so far, unfinished last lines included
  size_t textLine = 0, eventLine = 0;
  bool ended = false, killed = false;
  int exitCode = -1;  // once ended by itself
  bool arbitrating = false;  // its last event line was written as the arbiter
  bool leftForGood = false;
  std::map<int, std::string> turns;  // "turn N: ..." -> positions
  std::optional<std::string> finalPositions;
  int finalTurn = 0;  // the turn its match ended at (a seat that finished ends there; the others play on)
  std::optional<int> droppedAt;
};

class OnlineRun {
 public:
  OnlineRun(const Scenario& s, std::ostream& out, const OnlineOptions& o) : s_(s), out_(out), o_(o) {}
  ~OnlineRun() { Shutdown(); }
  OnlineResult Run();

 private:
  bool StartServers(std::string& why);
  bool StartClient(int index, std::string& why);
  void Pump();
  bool Until(const std::function<bool()>& done, double seconds);
  void ReadClient(Client& c);
  void ClientLine(Client& c, const std::string& line);
  void EventLine(Client& c, const std::string& line);
  void KillArbiterIfDue();
  int TakenSeats() const;
  void Shutdown();
  Json Summary();
  bool Over() const { return gStopAsked || Since(start_) > s_.maxRealSeconds; }

  const Scenario& s_;
  std::ostream& out_;
  const OnlineOptions& o_;
  Steady::time_point start_ = Steady::now();
  fs::path root_;
  bool ownRoot_ = false;
  std::unique_ptr<server::ListingServer> listing_;
  std::unique_ptr<server::GameServer> game_;
  std::unique_ptr<faultproxy::FaultProxy> proxy_;
  std::vector<Client> clients_;
  std::optional<int32_t> match_;
  std::map<int32_t, std::string> serverTurns_;
  std::optional<std::string> serverEnd_;
  std::optional<Steady::time_point> firstTurnAt_, lastTurnAt_, endAt_;
  double lastT_ = 0;
  int arbiterTurns_ = 0;
  std::optional<Json> ranks_;
  std::optional<int> killedSeat_, killedAtTurn_;
};

bool OnlineRun::StartServers(std::string& why) {
  server::ListingConfig lc;
  lc.port = 0;
  lc.fleetPort = 0;
  listing_ = std::make_unique<server::ListingServer>(lc);
  if (!listing_->Start()) return why = "the listing server did not start", false;
  server::GameServerConfig gc;
  gc.disconnectGraceSeconds = s_.awayLimitSeconds;
  if (s_.link) {
    gc.timeoutMaxMs = PeerTimeoutMs(*s_.link);
    gc.timeoutMinMs = gc.timeoutMaxMs * 3 / 10;
  } else {
    gc.timeoutMinMs = 1000;  // a killed client is noticed within seconds
    gc.timeoutMaxMs = 3000;
  }
  gc.listingHost = kLoopback;
  gc.listingPort = listing_->fleetPort();
  game_ = std::make_unique<server::GameServer>(gc);
  game_->SetBoardWatcher([this](int32_t match, int32_t turn, bool ended, const std::vector<int32_t>& positions) {
    if (!match_) match_ = match;
    if (match != *match_) return;
    std::string line;
    for (size_t i = 0; i < positions.size(); ++i) line += (i ? " " : "") + std::to_string(positions[i]);
    if (ended) {
      serverEnd_ = line;
      endAt_ = Steady::now();
    } else {
      serverTurns_[turn] = line;
      if (!firstTurnAt_) firstTurnAt_ = Steady::now();
      lastTurnAt_ = Steady::now();
    }
  });
  if (!game_->Start()) return why = "the game server did not start", false;
  if (s_.link) {
    faultproxy::FaultProxyConfig pc;
    pc.upstreamHost = kLoopback;
    pc.upstreamPort = game_->port();
    pc.link.loss = s_.link->loss;
    pc.link.duplicate = s_.link->duplicate;
    pc.link.reorder = s_.link->reorder;
    pc.link.delayMs = s_.link->delayMs;
    pc.link.jitterMs = s_.link->jitterMs;
    pc.link.seed = s_.link->seed;
    proxy_ = std::make_unique<faultproxy::FaultProxy>(pc);
    if (!proxy_->Start(why)) return false;
    game_->SetAdvertisePort(proxy_->port());  // the listing server sends the clients through the proxy
  }
  if (!Until([&] { return listing_->liveServers() == 1; }, 10)) return why = "the game server did not register", false;
  return true;
}

bool OnlineRun::StartClient(int index, std::string& why) {
  Client c;
  c.index = index;
  c.name = "Player" + std::to_string(index);
  c.dir = root_ / c.name;
  std::error_code ec;
  fs::create_directories(c.dir, ec);
  const unsigned seed = static_cast<unsigned>(s_.seed + 7919u * static_cast<unsigned>(index));
  std::ostringstream scale;
  scale << s_.timeScale;
  std::vector<std::string> args = {o_.ludoPath, "--headless", "--online", "--play", "--seats",
                                   std::to_string(s_.humans), "--name", c.name, "--data-dir", c.dir.string(),
                                   "--server", std::string(kLoopback) + ":" + std::to_string(listing_->port()),
                                   "--seed", std::to_string(seed), "--time-scale", scale.str(),
                                   "--online-timeout", s_.link ? "300" : "120", "--linger", "2", "--play-timeout",
                                   std::to_string(static_cast<int>(std::ceil(s_.maxRealSeconds))), "--away-limit",
                                   std::to_string(s_.awayLimitSeconds), "--events", (c.dir / "events").string()};
  if (s_.link) {
    // The clients keep a silent connection as long as the server keeps theirs.
    std::ostringstream t;
    t << PeerTimeoutMs(*s_.link) / 1000.0;
    args.insert(args.end(), {"--peer-timeout", t.str()});
  }
  for (const Scenario::Drop& d : s_.drops) {
    if (d.seat != index) continue;  // started in seat order
    args.insert(args.end(), {"--drop-at-turn", std::to_string(d.turn)});
    if (d.forSeconds) {
      std::ostringstream f;
      f << *d.forSeconds;
      args.insert(args.end(), {"--drop-for", f.str()});
    }
  }
  int fds[2];
  if (pipe(fds) != 0) return why = "no pipe for a client", false;
  const std::string errPath = (c.dir / "stderr").string();
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return why = "fork failed", false;
  }
  if (pid == 0) {
    // The client dies with this run, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(fds[1], STDOUT_FILENO);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, STDIN_FILENO);
    close(fds[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  c.pid = pid;
  c.out = fds[0];
  c.stdoutFile.open(c.dir / "stdout");
  clients_.push_back(std::move(c));
  return true;
}

void OnlineRun::ClientLine(Client& c, const std::string& line) {
  // "turn N: seat S draws D; positions ..." and "game_end after N turns; positions ..."
  if (line.rfind("turn ", 0) == 0) {
    const auto colon = line.find(':');
    const auto at = line.find("; positions ");
    if (colon == std::string::npos || at == std::string::npos) return;
    c.turns[std::atoi(line.c_str() + 5)] = line.substr(at + 12);
  } else if (line.rfind("game_end after ", 0) == 0) {
    const auto at = line.find("; positions ");
    c.finalTurn = std::atoi(line.c_str() + 15);
    if (at != std::string::npos) c.finalPositions = line.substr(at + 12);
  } else if (line.rfind("online: the connection drops at turn ", 0) == 0) {
    c.droppedAt = std::atoi(line.c_str() + 37);
  } else if (const auto at = line.find(", local seat "); line.rfind("scene ", 0) == 0 && at != std::string::npos) {
    c.seat = std::atoi(line.c_str() + at + 13);
  } else if (line == "online: left the match for good") {
    c.leftForGood = true;
  }
}

void OnlineRun::EventLine(Client& c, const std::string& line) {
  Json j = Json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return;
  c.arbitrating = j.value("arbiter", false);
  if (!c.arbitrating) return;
  // The arbiter's lines are the run's events: the offline lines with the client's seat.
  j.erase("arbiter");
  if (j.value("ev", "") == "turn") ++arbiterTurns_;
  if (j.value("ev", "") == "game_end" && j.contains("ranks")) ranks_ = j["ranks"];
  lastT_ = j.value("t", lastT_);
  out_ << j.dump() << '\n';
}

void OnlineRun::ReadClient(Client& c) {
  char buf[8192];
  ssize_t n;
  while (c.out >= 0 && (n = read(c.out, buf, sizeof buf)) > 0) {
    c.text.append(buf, static_cast<size_t>(n));
    if (c.stdoutFile) c.stdoutFile.write(buf, n).flush();
  }
  for (size_t nl; (nl = c.text.find('\n', c.textLine)) != std::string::npos; c.textLine = nl + 1)
    ClientLine(c, c.text.substr(c.textLine, nl - c.textLine));
  if (c.events < 0) c.events = open((c.dir / "events").c_str(), O_RDONLY | O_NONBLOCK);
  while (c.events >= 0 && (n = read(c.events, buf, sizeof buf)) > 0) c.eventText.append(buf, static_cast<size_t>(n));
  for (size_t nl; (nl = c.eventText.find('\n', c.eventLine)) != std::string::npos; c.eventLine = nl + 1)
    EventLine(c, c.eventText.substr(c.eventLine, nl - c.eventLine));
  int status = 0;
  if (!c.ended && waitpid(c.pid, &status, WNOHANG) == c.pid) {
    c.ended = true;
    c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
}

void OnlineRun::KillArbiterIfDue() {
  if (!s_.killArbiterAtTurn || killedSeat_) return;
  for (Client& c : clients_) {
    if (c.ended || !c.arbitrating || c.turns.empty() || c.turns.rbegin()->first < *s_.killArbiterAtTurn) continue;
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
    c.ended = c.killed = true;
    killedSeat_ = c.seat;  // (-1 if it never reported one)
    killedAtTurn_ = c.turns.rbegin()->first;
    return;
  }
}

void OnlineRun::Pump() {
  listing_->Poll(0);
  game_->Poll(0);
  if (proxy_) proxy_->Pump(faultproxy::FaultProxy::NowMs());
  for (Client& c : clients_) ReadClient(c);
  KillArbiterIfDue();
  out_.flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool OnlineRun::Until(const std::function<bool()>& done, double seconds) {
  const auto deadline = Steady::now() + std::chrono::duration<double>(seconds);
  while (Steady::now() < deadline && !Over()) {
    Pump();
    if (done()) return true;
  }
  return done();
}

int OnlineRun::TakenSeats() const {
  int taken = 0;
  for (const auto& [index, room] : game_->rooms()) taken += room.takenSeats();
  return taken;
}

void OnlineRun::Shutdown() {
  for (Client& c : clients_) {
    if (!c.ended && c.pid > 0) {
      kill(c.pid, SIGKILL);  // still running at the end: the run's limit or an error
      waitpid(c.pid, nullptr, 0);
      c.ended = true;
      c.exitCode = 128 + SIGKILL;
    }
    if (c.out >= 0) close(c.out);
    if (c.events >= 0) close(c.events);
    c.out = c.events = -1;
  }
  proxy_.reset();
  game_.reset();
  listing_.reset();
  if (ownRoot_ && !root_.empty()) {
    std::error_code ec;
    fs::remove_all(root_, ec);
    ownRoot_ = false;
  }
}

Json OnlineRun::Summary() {
  Json clients = Json::array();
  bool agree = serverEnd_.has_value();
  for (const Client& c : clients_) {
    int compared = 0, differing = 0;
    std::optional<int> firstDiffering;
    for (const auto& [turn, positions] : c.turns) {
      auto held = serverTurns_.find(turn);
      if (held == serverTurns_.end()) continue;
      ++compared;
      if (held->second != positions) {
        ++differing;
        if (!firstDiffering) firstDiffering = turn;
      }
    }
    // A client that was killed or left for good has no end to compare. A client whose
    // seat finished ends there while the others play on: its board is the one the
    // server held when the next turn started (or at the end).
    const bool expectsEnd = !c.killed && !c.leftForGood;
    auto next = serverTurns_.find(c.finalTurn + 1);
    const std::optional<std::string> held = next != serverTurns_.end() ? std::optional<std::string>(next->second) : serverEnd_;
    const bool endAgrees = !expectsEnd || (c.finalPositions && held && *c.finalPositions == *held);
    const bool agrees = differing == 0 && compared > 0 && endAgrees && (expectsEnd ? c.exitCode == 0 : true);
    agree = agree && agrees;
    Json j;
    j["seat"] = c.seat;
    j["client"] = c.index;
    j["name"] = c.name;
    j["exit"] = c.killed ? Json() : Json(c.exitCode);
    j["killed"] = c.killed;
    j["dropped_at_turn"] = c.droppedAt ? Json(*c.droppedAt) : Json();
    j["left_for_good"] = c.leftForGood;
    j["positions"] = c.finalPositions ? Json(Numbers(*c.finalPositions)) : Json();
    j["ended_at_turn"] = c.finalPositions ? Json(c.finalTurn) : Json();
    j["turns_shown"] = static_cast<int>(c.turns.size());
    j["turns_compared"] = compared;
    j["turns_differing"] = differing;
    j["first_differing_turn"] = firstDiffering ? Json(*firstDiffering) : Json();
    j["agrees"] = agrees;
    clients.push_back(j);
  }
  // The clients among themselves: a turn start two clients showed with different boards.
  int clientsDiffering = 0;
  std::optional<int> firstClientsDiffering;
  std::map<int, std::string> seen;
  for (const Client& c : clients_) {
    for (const auto& [turn, positions] : c.turns) {
      auto [it, fresh] = seen.emplace(turn, positions);
      if (fresh || it->second == positions || it->second.empty()) continue;
      it->second.clear();  // counted once
      ++clientsDiffering;
      if (!firstClientsDiffering || turn < *firstClientsDiffering) firstClientsDiffering = turn;
    }
  }
  Json s;
  s["t"] = lastT_;
  s["ev"] = "summary";
  s["online"] = true;
  s["game_ended"] = serverEnd_.has_value();
  s["agree"] = agree;
  s["clients_differing_turns"] = clientsDiffering;  // a desync between the clients themselves
  s["first_clients_differing_turn"] = firstClientsDiffering ? Json(*firstClientsDiffering) : Json();
  s["turns"] = serverTurns_.empty() ? 0 : serverTurns_.rbegin()->first;
  s["arbiter_turns"] = arbiterTurns_;
  s["server_positions"] = serverEnd_ ? Json(Numbers(*serverEnd_)) : Json();
  s["ranks"] = ranks_ ? *ranks_ : Json();
  s["clients"] = clients;
  s["killed_arbiter"] = killedSeat_ ? Json({{"seat", *killedSeat_}, {"turn", *killedAtTurn_}}) : Json();
  s["match_seconds"] = firstTurnAt_ && endAt_ ? std::chrono::duration<double>(*endAt_ - *firstTurnAt_).count() : 0.0;
  s["real_seconds"] = Since(start_);
  // How long ago the server saw the last turn begin: a match cut off by its time limit
  // while playing, or one that stopped.
  s["seconds_since_last_turn"] = lastTurnAt_ ? Json(Since(*lastTurnAt_)) : Json();
  if (proxy_) {
    s["link"] = faultproxy::ToJson(proxy_->link());
    s["proxy"] = faultproxy::ToJson(proxy_->stats());
  }
  return s;
}

OnlineResult OnlineRun::Run() {
  OnlineResult r;
  if (o_.workDir.empty()) {
    root_ = fs::temp_directory_path() / ("ludo-sim-" + std::to_string(getpid()));
    ownRoot_ = true;
  } else {
    root_ = o_.workDir;
  }
  std::error_code ec;
  fs::create_directories(root_, ec);
  std::string why;
  bool ok = StartServers(why);
  const bool inSeatOrder = !s_.drops.empty();
  for (int k = 0; ok && k < s_.humans; ++k) {
    ok = StartClient(k, why);
    if (!ok || !inSeatOrder) continue;
    ok = Until([&] { return TakenSeats() > k || clients_.back().ended; }, 120);
    if (ok && clients_.back().ended) ok = false, why = "client " + std::to_string(k) + " ended before it had a seat";
    else if (!ok && why.empty()) why = "client " + std::to_string(k) + " took no seat";
  }
  if (ok) {
    Until([&] {
      for (const Client& c : clients_)
        if (!c.ended) return false;
      return true;
    }, s_.maxRealSeconds);
  }
  r.timeLimitReached = Since(start_) > s_.maxRealSeconds;
  if (!why.empty()) Log::Error("ludo-sim: ", why);
  for (Client& c : clients_) ReadClient(c);
  Json summary = Summary();
  if (!why.empty()) summary["error"] = why;
  if (gStopAsked) summary["error"] = "stopped by a signal";
  if (r.timeLimitReached) summary["error"] = "max_real_seconds came before every client ended";
  r.gameEnded = summary["game_ended"].get<bool>();
  r.agree = summary["agree"].get<bool>();
  r.turns = summary["turns"].get<int>();
  for (const Client& c : clients_)
    r.clientFailed = r.clientFailed || (!c.killed && c.exitCode != 0);
  Shutdown();
  r.realSeconds = Since(start_);
  summary["real_seconds"] = r.realSeconds;
  out_ << summary.dump() << '\n';
  out_.flush();
  return r;
}

}  // namespace

OnlineResult RunOnlineScenario(const Scenario& scenario, std::ostream& out, const OnlineOptions& options) {
  gStopAsked = 0;
  struct sigaction stop {}, oldInt {}, oldTerm {};
  stop.sa_handler = AskStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGINT, &stop, &oldInt);
  sigaction(SIGTERM, &stop, &oldTerm);
  OnlineResult r;
  {
    OnlineRun run(scenario, out, options);
    r = run.Run();
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  return r;
}

}  // namespace ludo::sim
