#pragma once
// Whole `ludo --headless --online` clients, each its own process with its own
// data folder, against a listing server and a game server run in the test
// process on loopback, and what their printed lines say.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
// GCC 12 warns of an uninitialised std::function inside <regex> when sanitizing (a false
// alarm in the library's own code).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/gameserver/GameServer.h"
#include "platform/core/Log.h"
#include "server/listing/ListingServer.h"

extern char** environ;

namespace ludo::online_test {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
inline constexpr const char* kLoopback = "127.0.0.1";
inline constexpr int kAwayLimit = 25;  // seconds an away player keeps its seat, here and in the clients

// The "turn N: ..." lines a client printed, by turn.
inline std::map<int, std::string> Turns(const std::string& text) {
  std::map<int, std::string> turns;
  std::istringstream in(text);
  static const std::regex line(R"(^turn (\d+): (.*)$)");
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_match(l, m, line)) turns[std::stoi(m[1])] = m[2];
  return turns;
}
inline std::string GameEnd(const std::string& text) {
  std::smatch m;
  static const std::regex end(R"(game_end after \d+ turns; positions ([-\d ]+))");
  return std::regex_search(text, m, end) ? std::string(m[1]) : std::string();
}

// The turn count of a client's "game_end after N turns" line (-1 without one).
inline int EndTurn(const std::string& text) {
  std::smatch m;
  static const std::regex end(R"(game_end after (\d+) turns)");
  return std::regex_search(text, m, end) ? std::stoi(m[1]) : -1;
}

struct Client {
  pid_t pid = -1;
  int out = -1;
  std::string text;
  int status = -1;  // exit status once it ended
  bool ended = false;
  std::string name;
};

class OnlineClients : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / ("pawnix-online-" + std::to_string(getpid())) / info->name();
    // The servers' own account, with the time since the start, for a failure's message.
    logListener_ = Log::AddListener([this, t0 = Steady::now()](LogLevel, std::string_view line) {
      if (line.rfind("gameserver", 0) != 0) return;
      const double at = std::chrono::duration<double>(Steady::now() - t0).count();
      serverLog_ += std::to_string(at).substr(0, std::to_string(at).find('.') + 2) + " " + std::string(line) + "\n";
    });
    fs::remove_all(root_);
    fs::create_directories(root_);
    server::ListingConfig lc;
    lc.port = 0;
    lc.fleetPort = 0;
    listing_ = std::make_unique<server::ListingServer>(lc);
    ASSERT_TRUE(listing_->Start());
    server::GameServerConfig gc;
    gc.disconnectGraceSeconds = kAwayLimit;
    gc.timeoutMinMs = 1000;  // a killed client is noticed within seconds
    gc.timeoutMaxMs = 3000;
    gc.listingHost = kLoopback;
    gc.listingPort = listing_->fleetPort();
    game_ = std::make_unique<server::GameServer>(gc);
    game_->SetBoardWatcher([this](int32_t match, int32_t turn, bool ended, const std::vector<int32_t>& positions) {
      std::string line;
      for (size_t i = 0; i < positions.size(); ++i) line += (i ? " " : "") + std::to_string(positions[i]);
      (ended ? serverEnds_ : serverTurns_[match])[ended ? match : turn] = line;
    });
    ASSERT_TRUE(game_->Start());
    ASSERT_TRUE(Until([&] { return listing_->liveServers() == 1; }, 10));
  }
  void TearDown() override {
    for (Client& c : clients_) {
      if (!c.ended && c.pid > 0) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
      }
      if (c.out >= 0) close(c.out);
    }
    game_.reset();
    listing_.reset();
    Log::RemoveListener(logListener_);
    std::error_code ec;
    if (HasFailure()) {
      std::cout << "the clients' folders are kept in " << root_ << "\n";
      return;
    }
    fs::remove_all(root_, ec);
    fs::remove(root_.parent_path(), ec);
  }

  // Starts `ludo --headless --online` as `name` with `extra` arguments.
  Client& Start(const std::string& name, std::vector<std::string> extra) {
    const fs::path data = root_ / name;
    fs::create_directories(data);
    std::vector<std::string> args = {LUDO_PATH, "--headless", "--online", "--name", name, "--data-dir", data.string(),
                                     "--server", std::string(kLoopback) + ":" + std::to_string(listing_->port()),
                                     "--seed", std::to_string(clients_.size() + 7), "--online-timeout", "40",
                                     "--away-limit", std::to_string(kAwayLimit)};
    if (std::find(extra.begin(), extra.end(), "--linger") == extra.end()) args.insert(args.end(), {"--linger", "4"});
    args.insert(args.end(), extra.begin(), extra.end());
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (data / "stderr").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Client c;
    c.name = name;
    EXPECT_EQ(posix_spawn(&c.pid, LUDO_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    c.out = fds[0];
    clients_.push_back(std::move(c));
    return clients_.back();
  }

  void Pump() {
    listing_->Poll(0);
    game_->Poll(0);
    for (Client& c : clients_) {
      char buf[4096];
      ssize_t n;
      while (c.out >= 0 && (n = read(c.out, buf, sizeof buf)) > 0) c.text.append(buf, static_cast<size_t>(n));
      int status = 0;
      if (!c.ended && waitpid(c.pid, &status, WNOHANG) == c.pid) {
        c.ended = true;
        c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bool Until(const std::function<bool()>& done, double seconds) {
    const auto deadline = Steady::now() + std::chrono::duration<double>(seconds);
    while (Steady::now() < deadline) {
      Pump();
      if (done()) return true;
    }
    return done();
  }
  bool AllEnded(double seconds) {
    return Until([&] {
      for (const Client& c : clients_)
        if (!c.ended) return false;
      return true;
    }, seconds);
  }

  // The "seat ..." lines a client printed, by seat.
  static std::map<int, std::string> Seats(const Client& c) {
    std::map<int, std::string> seats;
    std::istringstream in(c.text);
    static const std::regex line(R"(^seat (\d): (.*)$)");
    std::smatch m;
    for (std::string l; std::getline(in, l);)
      if (std::regex_match(l, m, line)) seats[std::stoi(m[1])] = m[2];
    return seats;
  }
  static int LocalSeat(const Client& c) {
    std::smatch m;
    static const std::regex local(R"(local seat (\d))");
    return std::regex_search(c.text, m, local) ? std::stoi(m[1]) : -1;
  }

  // Every client ended well and saw the same seats; each seat is one client's.
  void ExpectOneMatch(int seats) {
    ASSERT_TRUE(AllEnded(60));
    const std::map<int, std::string> first = Seats(clients_.front());
    ASSERT_EQ(static_cast<int>(first.size()), seats) << clients_.front().text;
    std::set<int> locals;
    for (const Client& c : clients_) {
      SCOPED_TRACE(c.name + ":\n" + c.text);
      EXPECT_EQ(c.status, 0);
      EXPECT_NE(c.text.find("\nready\n"), std::string::npos);
      EXPECT_EQ(Seats(c), first);
      const int own = LocalSeat(c);
      ASSERT_GE(own, 0);
      locals.insert(own);
      const std::string& mine = first.at(own);
      EXPECT_EQ(mine.rfind("name \"" + c.name + "\"", 0), 0u) << mine;
      EXPECT_NE(mine.find("badge \"" + c.name + "\""), std::string::npos) << mine;
      EXPECT_NE(mine.find("dice \"Dices/default\""), std::string::npos) << mine;
      EXPECT_NE(mine.find("pieces \"Pieces/G_Default\""), std::string::npos) << mine;
      EXPECT_NE(mine.find("4 pieces placed"), std::string::npos) << mine;
      EXPECT_EQ(mine.find("no player"), std::string::npos) << mine;
    }
    EXPECT_EQ(static_cast<int>(locals.size()), seats);
  }

  // The client's own log lines that matter (its stderr), for a failure's message.
  std::string ErrorsOf(const Client& c) const {
    std::ifstream in(root_ / c.name / "stderr");
    std::string out;
    for (std::string l; std::getline(in, l);)
      if (l.find("applied") == std::string::npos && l.find("[info] net:") == std::string::npos) out += l + "\n";
    return out;
  }

  // The client's board at the start of every turn it showed, and at the end, is the
  // one the server held then (the test's one match).
  void ExpectServerAgrees(const Client& c, bool sameEnd = true) const {
    ASSERT_EQ(serverTurns_.size(), 1u);
    const auto& boards = serverTurns_.begin()->second;
    int compared = 0;
    // A player who finished and left saw its last turn before its leaving was on the
    // board (its pieces are marked as gone then): that turn is not compared.
    const int upTo = sameEnd ? INT32_MAX : EndTurn(c.text);
    for (const auto& [turn, line] : Turns(c.text)) {
      const auto at = line.find("; positions ");
      auto held = boards.find(turn);
      if (at == std::string::npos || held == boards.end() || turn >= upTo) continue;
      EXPECT_EQ(line.substr(at + 12), held->second) << c.name << ", turn " << turn;
      ++compared;
    }
    EXPECT_GT(compared, 20) << c.name;
    ASSERT_EQ(serverEnds_.size(), 1u);
    if (sameEnd) {
      EXPECT_EQ(GameEnd(c.text), serverEnds_.begin()->second) << c.name;
    }
  }

  fs::path root_;
  int logListener_ = -1;
  std::string serverLog_;
  std::map<int32_t, std::map<int32_t, std::string>> serverTurns_;  // by match, by turn
  std::map<int32_t, std::string> serverEnds_;                      // by match
  std::unique_ptr<server::ListingServer> listing_;
  std::unique_ptr<server::GameServer> game_;
  std::vector<Client> clients_;
};

inline const std::vector<std::string> kPlay = {"--play", "--time-scale", "4", "--play-timeout", "300"};

inline std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every turn both clients saw starts from the same board, and the match ends the same.
inline void ExpectSameMatch(const Client& a, const Client& b, bool sameEnd = true) {
  const auto ta = Turns(a.text), tb = Turns(b.text);
  int compared = 0;
  const int upTo = sameEnd ? INT32_MAX : std::min(EndTurn(a.text), EndTurn(b.text));
  for (const auto& [turn, line] : ta) {
    auto other = tb.find(turn);
    if (other == tb.end() || turn >= upTo) continue;
    EXPECT_EQ(line, other->second) << "turn " << turn;
    ++compared;
  }
  EXPECT_GT(compared, 20);
  EXPECT_FALSE(GameEnd(a.text).empty()) << a.text;
  if (sameEnd) {
    EXPECT_EQ(GameEnd(a.text), GameEnd(b.text));
  }
}

}  // namespace ludo::online_test
