// Online clients meet in public matches and private rooms, chat, and play whole
// matches that every client (and the server) agree on, through drops and deaths.
#include "OnlineClients.h"

#include <csignal>

namespace ludo::online_test {
namespace {

using OnlineClientsTest = OnlineClients;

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

// The others show the line and the picture where a player sees them, and the sender
// reports its sends at once (not when it leaves, five seconds too late to look).
TEST_F(OnlineClientsTest, AChatLineAndAnEmojiReachTheOthersOnlyBesideTheSendersSeat) {
  Start("Ann", {"--seats", "3", "--chat", "Good luck!", "--emoji", "HeartEyes", "--linger", "20"});
  Start("Bob", {"--seats", "3"});
  Start("Cy", {"--seats", "3"});
  auto shownByAll = [&] {
    for (size_t i = 1; i < clients_.size(); ++i)
      if (clients_[i].text.find("emoji from seat") == std::string::npos) return false;
    return true;
  };
  ASSERT_TRUE(Until(shownByAll, 60)) << clients_[1].text << clients_[2].text;
  EXPECT_TRUE(Until([&] { return clients_[0].text.find("emoji sent: HeartEyes") != std::string::npos; }, 3))
      << clients_[0].text;
  kill(clients_[0].pid, SIGKILL);  // its linger is only for the check above
  ASSERT_TRUE(AllEnded(90));
  const std::string seat = std::to_string(LocalSeat(clients_[0]));
  EXPECT_EQ(clients_[0].text.find("chat from seat"), std::string::npos) << clients_[0].text;
  EXPECT_EQ(clients_[0].text.find("emoji from seat"), std::string::npos) << clients_[0].text;
  for (size_t i = 1; i < clients_.size(); ++i) {
    EXPECT_NE(clients_[i].text.find("chat from seat " + seat + ": Good luck! (on screen)"), std::string::npos)
        << clients_[i].text;
    EXPECT_NE(clients_[i].text.find("emoji from seat " + seat + ": HeartEyes (on screen)"), std::string::npos)
        << clients_[i].text;
  }
}

TEST_F(OnlineClientsTest, AFriendJoinsAPrivateRoomByItsInvitationLink) {
  Client& host = Start("Host", {"--create-room"});
  std::smatch m;
  static const std::regex link(R"(room link (\S+)\n)");
  ASSERT_TRUE(Until([&] { return std::regex_search(host.text, m, link); }, 30)) << host.text;
  Start("Friend", {"--link", m[1]});
  ExpectOneMatch(2);
}

TEST_F(OnlineClientsTest, TwoClientsPlayAWholeMatchAndAgreeAtEveryTurn) {
  Start("Ann", kPlay);
  Start("Bob", kPlay);
  ASSERT_TRUE(AllEnded(400));
  for (const Client& c : clients_) EXPECT_EQ(c.status, 0) << c.name << ":\n" << c.text;
  ExpectSameMatch(clients_[0], clients_[1]);
  for (const Client& c : clients_) ExpectServerAgrees(c);
}

// Three and four players at once: every client and the server hold the same board
// at every turn start and at the end. A player who finishes first sees its result
// and leaves (an arbiter too: the role moves on); the others play on. The game runs
// faster here, as these matches are long.
TEST_F(OnlineClientsTest, ThreeAndFourClientsPlayWholeMatchesAndAgreeWithTheServer) {
  for (int seats : {3, 4}) {
    SCOPED_TRACE(std::to_string(seats) + " seats");
    for (int i = 0; i < seats; ++i)
      Start("Seat" + std::to_string(seats) + "x" + std::to_string(i),
            {"--play", "--time-scale", "10", "--play-timeout", "700", "--seats", std::to_string(seats)});
    ASSERT_TRUE(AllEnded(720));
    for (const Client& c : clients_) EXPECT_EQ(c.status, 0) << c.name << ":\n" << c.text << "\n" << ErrorsOf(c);
    // Those who played to the last turn saw the server's final board; a player who
    // finished earlier saw the board of its own last turn.
    int last = 0;
    for (const Client& c : clients_) last = std::max(last, EndTurn(c.text));
    for (size_t i = 1; i < clients_.size(); ++i)
      ExpectSameMatch(clients_[0], clients_[i], EndTurn(clients_[0].text) == EndTurn(clients_[i].text));
    for (const Client& c : clients_) ExpectServerAgrees(c, EndTurn(c.text) == last);
    for (Client& c : clients_) close(c.out);
    clients_.clear();
    serverTurns_.clear();
    serverEnds_.clear();
  }
}

TEST_F(OnlineClientsTest, ADroppedPlayerComesBackWithTheBoardOfTheOthers) {
  Start("Ann", kPlay);
  Start("Bob", With(kPlay, {"--drop-at-turn", "12", "--drop-for", "3"}));
  ASSERT_TRUE(AllEnded(400));
  for (const Client& c : clients_) EXPECT_EQ(c.status, 0) << c.name << ":\n" << c.text << "\n" << ErrorsOf(c);
  EXPECT_NE(clients_[1].text.find("online: rejoining"), std::string::npos);
  ExpectSameMatch(clients_[0], clients_[1]);
  ExpectServerAgrees(clients_[0]);
  if (HasFailure())
    ADD_FAILURE() << "the first client's log:\n" << ErrorsOf(clients_[0]) << "the server's:\n" << serverLog_;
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
}  // namespace ludo::online_test
