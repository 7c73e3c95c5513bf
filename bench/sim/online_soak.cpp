// The online soak: four-seat online matches played by ludo-sim (a client process per
// seat, the servers in ludo-sim's process), through the fault proxy's lossy link and
// over a clean one, several at once. Prints each match as it ends (real time, turns,
// whether a board differed, whether the match hung or was cut off by its time limit
// while still playing), then the mean, median and most for
// each link. Every ludo-sim is stopped at its own "max_real_seconds"; this program
// waits for all of them.
//
//   bench_online_soak [--matches N] [--at-once K] [--links lossy,clean] [--time-scale S]
//                     [--max-real-seconds S] [--work-dir DIR] [--ludo-sim PATH]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

volatile sig_atomic_t gStop = 0;
void Stop(int) { gStop = 1; }

struct Match {
  std::string link;
  int index = 0;
  fs::path dir;
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;
  // The outcome, from ludo-sim's summary line.
  bool launched = false, ended = false, desync = false, hung = false, failed = false;
  bool cut = false;  // not ended, but a turn began within the last kStillPlayingSeconds
  bool serverDiffers = false;  // a client's board differed from the server's record
  double realSeconds = 0, matchSeconds = 0;
  int turns = 0;
  std::string note;
};

Json LinkOf(const std::string& name, int index) {
  if (name == "lossy")
    return {{"loss", 0.25}, {"duplicate", 0.25}, {"delay_ms", 1000}, {"jitter_ms", 100}, {"seed", index + 1}};
  return nullptr;
}

pid_t Launch(const std::string& ludoSim, Match& m, double timeScale, double maxReal) {
  fs::create_directories(m.dir);
  Json s = {{"online", true}, {"humans", 4}, {"ais", 0}, {"seed", 1000 + m.index}, {"time_scale", timeScale},
            {"max_real_seconds", maxReal}};
  if (Json link = LinkOf(m.link, m.index); !link.is_null()) s["link"] = link;
  std::ofstream(m.dir / "scenario.json") << s.dump() << '\n';
  const std::string scenario = (m.dir / "scenario.json").string(), out = (m.dir / "out.jsonl").string(),
                    err = (m.dir / "err").string(), clients = (m.dir / "clients").string();
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
    execl(ludoSim.c_str(), ludoSim.c_str(), "--work-dir", clients.c_str(), scenario.c_str(), nullptr);
    _exit(127);
  }
  m.pid = pid;
  m.launched = true;
  m.started = std::chrono::steady_clock::now();
  return pid;
}

// A match not ended whose last turn began this recently was still playing.
constexpr double kStillPlayingSeconds = 120.0;

void Read(Match& m) {
  std::ifstream in(m.dir / "out.jsonl");
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  Json s = Json::parse(last, nullptr, false);
  if (s.is_discarded() || s.value("ev", "") != "summary") {
    m.failed = true;
    m.note = "no summary";
    return;
  }
  m.ended = s.value("game_ended", false);
  m.realSeconds = s.value("real_seconds", 0.0);
  m.matchSeconds = s.value("match_seconds", 0.0);
  m.turns = s.value("turns", 0);
  for (const Json& c : s["clients"]) {
    if (c.value("turns_differing", 0) > 0) m.serverDiffers = true;
    if (!c.value("killed", false) && !c.value("agrees", false)) m.failed = true;
  }
  // A desync: two clients showed one turn start with different boards.
  m.desync = s.value("clients_differing_turns", 0) > 0;
  const Json since = s.value("seconds_since_last_turn", Json());
  m.cut = !m.ended && since.is_number() && since.get<double>() < kStillPlayingSeconds;
  m.hung = !m.ended && !m.cut;
  if (s.contains("error")) m.note = s["error"].get<std::string>();
}

struct Stats {
  double mean = 0, median = 0, most = 0;
};
Stats Of(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  s.most = v.back();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Four-seat online matches through a lossy link and a clean one, several at once"};
  int matches = 20, atOnce = 6;
  std::string links = "lossy,clean", workDir, ludoSim;
  double timeScale = 4, maxReal = 3000;
  app.add_option("--matches", matches, "matches per link")->check(CLI::Range(1, 1000));
  app.add_option("--at-once", atOnce, "matches played at once (each is five processes)")->check(CLI::Range(1, 40));
  app.add_option("--links", links, "lossy (25 % loss, 25 % duplicates, 1000 +- 100 ms) and/or clean");
  app.add_option("--time-scale", timeScale, "the clients' game seconds per real second");
  app.add_option("--max-real-seconds", maxReal, "each match's limit, real seconds");
  app.add_option("--work-dir", workDir, "every match's scenario, output and client logs (kept)");
  app.add_option("--ludo-sim", ludoSim, "the ludo-sim executable (default: in the build root)");
  CLI11_PARSE(app, argc, argv);
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ludoSim.empty()) ludoSim = (self.parent_path().parent_path().parent_path() / "ludo-sim").string();
  if (workDir.empty()) workDir = (fs::temp_directory_path() / ("pawnix-soak-" + std::to_string(getpid()))).string();
  std::vector<Match> all;
  std::stringstream names(links);
  for (std::string link; std::getline(names, link, ',');) {
    if (link != "lossy" && link != "clean") {
      std::cerr << "online_soak: unknown link " << link << '\n';
      return 2;
    }
    for (int i = 0; i < matches; ++i) {
      Match m;
      m.link = link;
      m.index = i;
      m.dir = fs::path(workDir) / (link + "-" + std::to_string(i));
      all.push_back(m);
    }
  }
  std::cout << "online soak: " << all.size() << " matches, " << atOnce << " at once, time scale " << timeScale
            << ", logs in " << workDir << std::endl;
  const auto start = std::chrono::steady_clock::now();
  size_t next = 0;
  std::map<pid_t, size_t> running;
  // SIGINT or SIGTERM: the matches under way are stopped (each ludo-sim stops its
  // clients and writes its summary), none is started.
  struct sigaction stop {};
  stop.sa_handler = Stop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  bool stopping = false;
  while (next < all.size() || !running.empty()) {
    if (gStop && !stopping) {
      stopping = true;
      next = all.size();
      for (auto& [pid, index] : running) kill(pid, SIGTERM);
    }
    while (next < all.size() && static_cast<int>(running.size()) < atOnce) {
      running[Launch(ludoSim, all[next], timeScale, maxReal)] = next;
      ++next;
    }
    int status = 0;
    const pid_t done = waitpid(-1, &status, 0);  // a signal wakes it (no SA_RESTART)
    auto it = running.find(done);
    if (it == running.end()) continue;
    Match& m = all[it->second];
    running.erase(it);
    Read(m);
    std::printf("%-5s %2d  real %7.1f s  match %7.1f s  turns %4d  desync %-3s  server %-8s  %s%s\n", m.link.c_str(),
                m.index, m.realSeconds, m.matchSeconds, m.turns, m.desync ? "yes" : "no",
                m.serverDiffers ? "differs" : "agrees", m.hung ? "HUNG " : (m.cut ? "CUT OFF (still playing) " : (m.failed ? "FAILED " : "ok ")),
                m.note.c_str());
    std::fflush(stdout);
  }
  std::printf("\nlink   matches  ended  desync  hung  cut off   real s: mean  median    max   turns: mean  median  max\n");
  for (const std::string link : {"lossy", "clean"}) {
    std::vector<double> real, turns;
    int n = 0, ended = 0, desync = 0, hung = 0, cut = 0;
    for (const Match& m : all) {
      if (m.link != link || !m.launched) continue;
      ++n;
      ended += m.ended;
      desync += m.desync;
      hung += m.hung;
      cut += m.cut;
      if (m.ended) {
        real.push_back(m.matchSeconds);
        turns.push_back(m.turns);
      }
    }
    if (!n) continue;
    const Stats r = Of(real), t = Of(turns);
    std::printf("%-6s %7d %6d %7d %5d %8d   %11.1f %7.1f %6.1f   %11.1f %7.1f %4.0f\n", link.c_str(), n, ended,
                desync, hung, cut, r.mean, r.median, r.most, t.mean, t.median, t.most);
  }
  std::printf("(real s: from the first turn to the end, of the matches that ended; whole run %.0f s)\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
