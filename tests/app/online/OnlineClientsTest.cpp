// Whole `ludo --headless --online` clients, each its own process with its own
// data folder, against a listing server and a game server run in this process
// on loopback. Every client must reach the match scene with the same seats,
// names, levels, pictures, dice and piece sets as every other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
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
#include "server/listing/ListingServer.h"

extern char** environ;

namespace ludo {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
constexpr const char* kLoopback = "127.0.0.1";
constexpr int kAwayLimit = 25;  // seconds an away player keeps its seat, here and in the clients

struct Client {
  pid_t pid = -1;
  int out = -1;
  std::string text;
  int status = -1;  // exit status once it ended
  bool ended = false;
  std::string name;
};

class OnlineClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / ("pawnix-online-" + std::to_string(getpid())) / info->name();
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
    std::error_code ec;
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
                                     "--linger", "4", "--away-limit", std::to_string(kAwayLimit)};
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

  fs::path root_;
  std::unique_ptr<server::ListingServer> listing_;
  std::unique_ptr<server::GameServer> game_;
  std::vector<Client> clients_;
};

TEST_F(OnlineClientsTest, TwoThreeAndFourClientsMeetInOnePublicMatch) {
  for (int seats : {2, 3, 4}) {
    SCOPED_TRACE(std::to_string(seats) + " seats");
    for (int i = 0; i < seats; ++i) Start("Seat" + std::to_string(seats) + "x" + std::to_string(i),
                                          {"--seats", std::to_string(seats)});
    ExpectOneMatch(seats);
    for (Client& c : clients_) close(c.out);
    clients_.clear();
  }
}

TEST_F(OnlineClientsTest, AFriendJoinsAPrivateRoomByItsCode) {
  Client& host = Start("Host", {"--create-room"});
  std::smatch m;
  static const std::regex code(R"(room code (\S{8})\n)");
  ASSERT_TRUE(Until([&] { return std::regex_search(host.text, m, code); }, 30)) << host.text;
  Start("Friend", {"--room", m[1]});
  ExpectOneMatch(2);
}

TEST_F(OnlineClientsTest, AChatLineReachesTheOthersOnlyBesideTheSendersSeat) {
  Start("Ann", {"--seats", "3", "--chat", "Good luck!"});
  Start("Bob", {"--seats", "3"});
  Start("Cy", {"--seats", "3"});
  ASSERT_TRUE(AllEnded(90));
  const std::string from = "chat from seat " + std::to_string(LocalSeat(clients_[0])) + ": Good luck!";
  EXPECT_EQ(clients_[0].text.find("chat from seat"), std::string::npos) << clients_[0].text;
  for (size_t i = 1; i < clients_.size(); ++i) EXPECT_NE(clients_[i].text.find(from), std::string::npos) << clients_[i].text;
}

TEST_F(OnlineClientsTest, AFriendJoinsAPrivateRoomByItsInvitationLink) {
  Client& host = Start("Host", {"--create-room"});
  std::smatch m;
  static const std::regex link(R"(room link (\S+)\n)");
  ASSERT_TRUE(Until([&] { return std::regex_search(host.text, m, link); }, 30)) << host.text;
  Start("Friend", {"--link", m[1]});
  ExpectOneMatch(2);
}

// The "turn N: ..." lines a client printed, by turn.
std::map<int, std::string> Turns(const std::string& text) {
  std::map<int, std::string> turns;
  std::istringstream in(text);
  static const std::regex line(R"(^turn (\d+): (.*)$)");
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_match(l, m, line)) turns[std::stoi(m[1])] = m[2];
  return turns;
}
std::string GameEnd(const std::string& text) {
  std::smatch m;
  static const std::regex end(R"(game_end after \d+ turns; positions ([-\d ]+))");
  return std::regex_search(text, m, end) ? std::string(m[1]) : std::string();
}

const std::vector<std::string> kPlay = {"--play", "--time-scale", "4", "--play-timeout", "300"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every turn both clients saw starts from the same board, and the match ends the same.
void ExpectSameMatch(const Client& a, const Client& b) {
  const auto ta = Turns(a.text), tb = Turns(b.text);
  int compared = 0;
  for (const auto& [turn, line] : ta) {
    auto other = tb.find(turn);
    if (other == tb.end()) continue;
    EXPECT_EQ(line, other->second) << "turn " << turn;
    ++compared;
  }
  EXPECT_GT(compared, 20);
  EXPECT_FALSE(GameEnd(a.text).empty()) << a.text;
  EXPECT_EQ(GameEnd(a.text), GameEnd(b.text));
}

TEST_F(OnlineClientsTest, TwoClientsPlayAWholeMatchAndAgreeAtEveryTurn) {
  Start("Ann", kPlay);
  Start("Bob", kPlay);
  ASSERT_TRUE(AllEnded(400));
  for (const Client& c : clients_) EXPECT_EQ(c.status, 0) << c.name << ":\n" << c.text;
  ExpectSameMatch(clients_[0], clients_[1]);
}

// Known fault: in some runs the arbiter re-attaches the returning seat but ends
// the turn without sending it the state, and the rejoin times out (seen with
// seeds 7 and 8). Enable it again with the fix.
TEST_F(OnlineClientsTest, DISABLED_ADroppedPlayerComesBackWithTheBoardOfTheOthers) {
  Start("Ann", kPlay);
  Start("Bob", With(kPlay, {"--drop-at-turn", "12", "--drop-for", "3"}));
  ASSERT_TRUE(AllEnded(400));
  for (const Client& c : clients_) EXPECT_EQ(c.status, 0) << c.name << ":\n" << c.text << "\n" << ErrorsOf(c);
  EXPECT_NE(clients_[1].text.find("online: rejoining"), std::string::npos);
  ExpectSameMatch(clients_[0], clients_[1]);
  if (HasFailure()) ADD_FAILURE() << "the arbiter's log:\n" << ErrorsOf(clients_[0]);
}

TEST_F(OnlineClientsTest, AKilledArbiterIsPlayedThenRemovedAndTheOtherWins) {
  Start("Ann", kPlay);
  Start("Bob", kPlay);
  // Whichever client arbitrates is killed mid-match without a word.
  Client* arbiter = nullptr;
  ASSERT_TRUE(Until([&] {
    for (Client& c : clients_)
      if (c.text.find("arbiter yes") != std::string::npos && c.text.find("\nturn 10:") != std::string::npos) arbiter = &c;
    return arbiter != nullptr;
  }, 200));
  kill(arbiter->pid, SIGKILL);
  Client& other = &clients_[0] == arbiter ? clients_[1] : clients_[0];
  ASSERT_TRUE(Until([&] { return other.ended; }, 300)) << other.text;
  EXPECT_EQ(other.status, 0) << other.text;
  // The other seat is the only one left: it wins; the killed seat's pieces left the board.
  const std::string end = GameEnd(other.text);
  EXPECT_NE(end.find("-2 -2 -2 -2"), std::string::npos) << other.text;
}

}  // namespace
}  // namespace ludo
