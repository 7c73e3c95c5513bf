// The listing server, two game servers and scripted clients on loopback in one
// process, pumped step by step; every wait is bounded (5 s). The servers' clock
// is stepped by hand, so heartbeats and grace times pass only when a test says.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "protoclient/ProtoClient.h"
#include "server/gameserver/GameServer.h"
#include "server/listing/ListingServer.h"

namespace ludo::server {
namespace {

using proto::ProtoClient;
using enum MessageId;
// Both kinds of server and the scripted clients meet on this address, and the private room's URL
// is expected to begin with it.
constexpr const char* kLoopback = "127.0.0.1";

// The fixture runs the servers and clients on one thread, so a message only moves while PumpAll
// runs. A test sends, then waits with Until for something that must happen, or runs Settle before
// checking that nothing more happened. Clients reach a match in two hops: they ask the listing
// server for a game server, drop that connection and repeat the request on the port they were
// given. Two clocks are in use: real time bounds the waits, and now drives the servers.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ListingConfig lc;
    // Port 0 lets the system pick a free port, so the tests read the real ones back through port()
    // and fleetPort().
    lc.port = 0;
    lc.fleetPort = 0;
    listing = std::make_unique<ListingServer>(lc);
    // The clock is set before Start, so the server runs on the test's time from its first moment.
    listing->SetClock([this] { return now; });
    ASSERT_TRUE(listing->Start());
    AddGameServer(64);
    AddGameServer(64);
    // Game servers make themselves known over the network, which takes some rounds of pumping.
    // Waiting for both here means that no test searches before there is a choice of servers.
    ASSERT_TRUE(Until([&] { return listing->liveServers() == games.size(); }));
  }
  // Tears down in the reverse order of SetUp: clients go before the servers they talk to, and the
  // game servers before the listing server they report to.
  void TearDown() override {
    clients.clear();
    games.clear();
    listing.reset();
  }
  // Needs a started listing server, because it reads the fleet port that server was given. The
  // returned reference stays good when more servers are added, since the vector holds pointers and
  // not the servers themselves.
  GameServer& AddGameServer(int capacity) {
    GameServerConfig gc;
    gc.capacity = capacity;
    gc.listingHost = kLoopback;
    gc.listingPort = listing->fleetPort();
    // Tests of away seats depend on this value: Step(30) stays within it and Step(91) goes just
    // past it.
    gc.disconnectGraceSeconds = 90;
    games.push_back(std::make_unique<GameServer>(gc));
    games.back()->SetClock([this] { return now; });
    EXPECT_TRUE(games.back()->Start());
    // Keeps polled as long as games; PumpAll reads both with the same index.
    polled.push_back(true);
    return *games.back();
  }
  // One round for everybody. A request and its answer may need several rounds, so callers repeat
  // this and don't count on a single call.
  void PumpAll() {
    listing->Poll(0);
    for (size_t i = 0; i < games.size(); ++i) {
      if (polled[i]) games[i]->Poll(0);
    }
    for (auto& c : clients) c->Pump();
  }
  // Pumps until the condition holds and returns false if it still doesn't after five real seconds.
  // The servers' clock stands still meanwhile, so waiting here never uses up a heartbeat or grace
  // time. The condition is called many times and should only look at state.
  bool Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      PumpAll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return done();
  }
  // Used where a test expects silence: there is no event to wait for, so it pumps for a fixed real
  // time and gives unwanted messages the chance to arrive before they are counted.
  void Settle(int ms = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      PumpAll();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  // The client is only created here, not connected. Its reference stays valid until TearDown, as
  // the vector owns it through a pointer.
  ProtoClient& NewClient(int seats) {
    clients.push_back(std::make_unique<ProtoClient>());
    clients.back()->info.gameType = static_cast<int16_t>(seats);
    return *clients.back();
  }
  bool ConnectTo(ProtoClient& c, uint16_t port) {
    // Being connected is not enough: own() is null until the client's own object has arrived, and
    // the tests read the identity and net id from it.
    return c.Connect(kLoopback, port) && Until([&] { return c.connected() && c.own() != nullptr; });
  }
  // Returns null for a port that no game server here uses. The callers dereference the result at
  // once, so they pass a port the listing server has named.
  GameServer* GameOn(uint16_t port) {
    for (auto& g : games) {
      if (g->port() == port) return g.get();
    }
    return nullptr;
  }
  // Search on the listing server, then the same setup on the game server it names.
  bool Search(ProtoClient& c, int seats, const std::string& privateString) {
    if (!ConnectTo(c, listing->port())) return false;
    c.Send(CmdStartIntialSetup, {int32_t{seats}, privateString});
    // Either answer ends the wait. The second look at notFound then tells a refusal from a found
    // server, so a timeout and a refusal both return false.
    if (!Until([&] { return c.gameServerPort != 0 || c.notFound; }) || c.notFound) return false;
    // The same client object is used for both hops, so the connection to the listing server is
    // closed before the one to the game server is opened.
    c.Stop();
    if (!ConnectTo(c, c.gameServerPort)) return false;
    // True means only that the request was sent. The seat and the match arrive later, and callers
    // wait for them.
    return c.Send(CmdStartIntialSetup, {int32_t{seats}, privateString});
  }
  // Fills one public match and returns its clients in seat order, so that m[2] is the client in
  // seat 2 for the rest of the test.
  std::vector<ProtoClient*> StartPublicMatch(int seats) {
    std::vector<ProtoClient*> out;
    for (int i = 0; i < seats; ++i) {
      ProtoClient& c = NewClient(seats);
      EXPECT_TRUE(Search(c, seats, ""));
      // Each client must have been answered by the game server before the next one searches, so
      // the searches reach the waiting match one at a time.
      EXPECT_TRUE(Until([&] { return c.seat >= 0 || c.Count(TargetSendPlayerProfileData) > 0; }));
      out.push_back(&c);
    }
    // The match arrives only after the last seat is taken, so the clients that came first are
    // checked again here together with the last.
    EXPECT_TRUE(Until([&] {
      for (ProtoClient* c : out) {
        if (!c->match || c->seat < 0) return false;
      }
      return true;
    }));
    std::sort(out.begin(), out.end(), [](ProtoClient* a, ProtoClient* b) { return a->seat < b->seat; });
    return out;
  }
  // Looks the room up by the client's connection, so the client must have come through Search and
  // still be connected; tests ask through a player who stayed. The result is the server's live
  // room, whose contents can change with each pump.
  const Room& RoomOf(ProtoClient& c) {
    const Room* r = GameOn(c.gameServerPort)->RoomOf(c.net().connectionId());
    EXPECT_NE(r, nullptr);
    return *r;
  }
  // Moves the servers' clock in half seconds with one round after each, so that reports keep
  // flowing in between. Step(30) makes 60 rounds. One big jump would make a healthy server look as
  // if it had been silent all that time.
  void Step(double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      now += 0.5;
      PumpAll();
    }
  }

  // Read by each server through the function given to SetClock. Only Step changes it.
  double now = 1000;
  std::unique_ptr<ListingServer> listing;
  std::vector<std::unique_ptr<GameServer>> games;
  // False leaves a game server started but no longer run, which is how a test makes it go silent
  // without a clean stop.
  std::vector<bool> polled;
  std::vector<std::unique_ptr<ProtoClient>> clients;
};

TEST_F(ServerTest, PublicSearchesFillMatchesOfTwoThreeAndFourSeats) {
  // The three matches are played in one fixture and none is ended, so each later search also has
  // to cope with the full matches before it.
  for (int seats : {2, 3, 4}) {
    SCOPED_TRACE(seats);
    std::vector<ProtoClient*> match = StartPublicMatch(seats);
    ASSERT_EQ(match.size(), static_cast<size_t>(seats));
    int arbiters = 0;
    // A new set for each match: a token that two seats shared would fail to insert the second
    // time.
    std::set<std::string> tokens;
    for (int s = 0; s < seats; ++s) {
      ProtoClient& c = *match[s];
      EXPECT_EQ(c.seat, s);
      EXPECT_EQ(c.gameServerPort, match[0]->gameServerPort);  // one game server, one match
      ASSERT_TRUE(c.match);
      EXPECT_TRUE(c.match->bMatchStarted);
      EXPECT_EQ(c.match->gameType, seats);
      EXPECT_FALSE(c.match->bPrivateMatch);
      // A public match has no password, and its record holds this word in that place.
      EXPECT_EQ(c.match->privateMatchPass, "Unknown");
      ASSERT_TRUE(c.match->PlayerConnected);
      ASSERT_EQ(c.match->PlayerConnected->size(), static_cast<size_t>(seats));
      // Position s in the record must be the client that was told it has seat s, or the clients
      // would disagree about who is who.
      EXPECT_EQ((*c.match->PlayerConnected)[s], c.own()->identity());
      // The lists are as long as the match has seats, not always four: a two-seat match gets {0,
      // 0}.
      EXPECT_EQ(c.match->DiceSumTotal, std::vector<int32_t>(seats, 0));
      EXPECT_EQ(c.match->DisconnectedTime, std::vector<int32_t>(seats, 0));
      // The record carries this seat's own token, which nobody else got.
      EXPECT_EQ(c.match->ConnectedPass, c.token);
      EXPECT_TRUE(tokens.insert(c.token).second);
      // Before the start: every seat's profile, resources and index.
      const proto::Received* profiles = c.Last(TargetSendPlayerProfileData);
      ASSERT_NE(profiles, nullptr);
      EXPECT_EQ(profiles->message.Profiles(0)->size(), static_cast<size_t>(seats));
      EXPECT_EQ(profiles->message.Int(1), s);
      // One message for each seat, the client's own included, so a client in a three-seat match
      // counts three.
      EXPECT_EQ(c.Count(TargetRecieveCustomResources), seats);
      EXPECT_EQ(c.Count(RpcSetPlayerIndex), seats);
      // Summed over the seats to show that exactly one client was made arbiter. The check after
      // the loop shows that it is seat 0.
      arbiters += c.arbiter;
    }
    EXPECT_EQ(arbiters, 1);
    EXPECT_TRUE(match[0]->arbiter);
  }
}

TEST_F(ServerTest, PublicSearchesGoToTheLeastLoadedServerWithAFreeSeat) {
  ProtoClient& a = NewClient(4);
  ASSERT_TRUE(Search(a, 4, ""));
  ProtoClient& b = NewClient(4);
  ASSERT_TRUE(Search(b, 4, ""));
  EXPECT_EQ(a.gameServerPort, b.gameServerPort);  // the waiting match, not a new one
  // No two-seat match is waiting, so load decides: one server holds two clients and the other
  // none.
  ProtoClient& c = NewClient(2);
  ASSERT_TRUE(Search(c, 2, ""));
  EXPECT_NE(c.gameServerPort, a.gameServerPort);  // the empty server
}

TEST_F(ServerTest, AServerThatStopsReportingIsDropped) {
  polled[1] = false;  // game server 1 goes silent
  // Eight half-second steps move the clock four seconds. Server 0 is polled throughout and keeps
  // reporting, so only server 1 falls behind.
  for (int i = 0; i < 8; ++i) Step(0.5);
  EXPECT_TRUE(Until([&] { return listing->liveServers() == 1; }));
  // Searches now only go to the server that still reports.
  ProtoClient& c = NewClient(2);
  ASSERT_TRUE(Search(c, 2, ""));
  EXPECT_EQ(c.gameServerPort, games[0]->port());
  // A server that stops cleanly is dropped at once.
  games[0]->Stop();
  // The count reaches zero and not one, because server 1 was dropped earlier and has not been
  // polled since.
  EXPECT_TRUE(Until([&] { return listing->liveServers() == 0; }));
  ProtoClient& d = NewClient(2);
  // Search also returns false on a timeout. The check of notFound after it shows that the listing
  // server really answered.
  EXPECT_FALSE(Search(d, 2, ""));
  EXPECT_TRUE(d.notFound);
}

TEST_F(ServerTest, PrivateRoomIsJoinedByIndexAndPasswordThenByPasswordAlone) {
  ProtoClient& owner = NewClient(3);
  // The word Private in place of a password asks for a new private room, and the owner is then
  // sent its URL.
  ASSERT_TRUE(Search(owner, 3, "Private"));
  ASSERT_TRUE(Until([&] { return !owner.privateUrl.empty(); }));
  // ip % port % index # password
  const std::string url = owner.privateUrl;
  // Searching backwards from position 0 can only match at the very start, so this is a test for
  // the prefix.
  ASSERT_EQ(url.rfind(std::string(kLoopback) + "%" + std::to_string(owner.gameServerPort) + "%", 0), 0u) << url;
  const std::string named = url.substr(url.rfind('%') + 1);
  const std::string password = named.substr(named.find('#') + 1);
  EXPECT_EQ(password.size(), 8u);
  // The listing server learns of the room from the game server, some rounds after the owner has
  // its URL. A search before that could miss the room.
  ASSERT_TRUE(Until([&] { return listing->rooms() == 1; }));

  ProtoClient& second = NewClient(3);
  ASSERT_TRUE(Search(second, 3, named));
  EXPECT_EQ(second.gameServerPort, owner.gameServerPort);

  ProtoClient& third = NewClient(3);
  ASSERT_TRUE(ConnectTo(third, listing->port()));
  // This client knows only the password. The listing server's answer has to supply both the port
  // and the room's index.
  third.Send(CmdJoinPrivateLobbyUsingPass, {password});
  ASSERT_TRUE(Until([&] { return third.gameServerPort != 0; }));
  EXPECT_EQ(third.gameServerPort, owner.gameServerPort);
  EXPECT_EQ(std::to_string(third.privateMatchIndex), named.substr(0, named.find('#')));
  third.Stop();
  ASSERT_TRUE(ConnectTo(third, third.gameServerPort));
  // The game server is given index and password together, in the same form the second client used.
  third.Send(CmdStartIntialSetup, {int32_t{3}, std::to_string(third.privateMatchIndex) + "#" + password});

  // The third client fills the last seat, and only then do the match records arrive.
  ASSERT_TRUE(Until([&] { return owner.match && second.match && third.match; }));
  for (ProtoClient* c : {&owner, &second, &third}) {
    EXPECT_TRUE(c->match->bPrivateMatch);
    EXPECT_EQ(c->match->privateMatchPass, password);  // the room's own clients only
  }
  // A started room is no longer listed.
  EXPECT_TRUE(Until([&] { return listing->rooms() == 0; }));
}

TEST_F(ServerTest, WrongRoomPasswordsAreNotFoundAndRunOutPerConnection) {
  ProtoClient& owner = NewClient(2);
  ASSERT_TRUE(Search(owner, 2, "Private"));
  // With the room already listed, a not-found answer below means a wrong password and not a room
  // that is still unknown.
  ASSERT_TRUE(Until([&] { return listing->rooms() == 1; }));
  ProtoClient& guesser = NewClient(2);
  ASSERT_TRUE(ConnectTo(guesser, listing->port()));
  // Four wrong passwords, AAAAAAAA to AAAAAAAD, each as long as a real one, and each of them still
  // gets an answer.
  for (int i = 0; i < 4; ++i) {
    // Cleared before each guess, or the wait below would be satisfied by the answer to the guess
    // before.
    guesser.notFound = false;
    guesser.Send(CmdJoinPrivateLobbyUsingPass, {std::string("AAAAAAA") + char('A' + i)});
    ASSERT_TRUE(Until([&] { return guesser.notFound; })) << i;
  }
  // The fifth wrong guess ends the connection.
  guesser.Send(CmdJoinPrivateLobbyUsingPass, {std::string("BBBBBBBB")});
  EXPECT_TRUE(Until([&] { return !guesser.connected(); }));
  // The game server counts guesses at named rooms the same way.
  GameServer& game = *GameOn(owner.gameServerPort);
  // Goes straight to the game server without asking the listing server, so its wrong guesses are
  // counted by the game server from nothing.
  ProtoClient& direct = NewClient(2);
  ASSERT_TRUE(ConnectTo(direct, game.port()));
  const std::string index = std::to_string(RoomOf(owner).record.matchIndex);
  for (int i = 0; i < 4; ++i) {
    direct.notFound = false;
    // For room 3 the first guess reads 3#WRONGPWA: the right index, so only the password can be at
    // fault.
    direct.Send(CmdStartIntialSetup, {int32_t{2}, index + "#WRONGPW" + char('A' + i)});
    ASSERT_TRUE(Until([&] { return direct.notFound; })) << i;
  }
  direct.Send(CmdStartIntialSetup, {int32_t{2}, index + "#WRONGPWZ"});
  EXPECT_TRUE(Until([&] { return !direct.connected(); }));
  // Only the owner is seated: none of the wrong guesses took a place in the room.
  EXPECT_EQ(RoomOf(owner).takenSeats(), 1);
}

// Each relay, from seat 1 of a four-seat match, reaches exactly the seats named.
TEST_F(ServerTest, RelaysReachExactlyTheirRecipients) {
  std::vector<ProtoClient*> m = StartPublicMatch(4);
  ASSERT_EQ(m.size(), 4u);
  ProtoClient& arbiter = *m[0];
  ASSERT_TRUE(arbiter.arbiter);
  const Vector3 v{1, 2, 3};
  const Quaternion q(1, 0, 0, 0);
  // One row says which seat sends which command with which arguments, which message must come out,
  // and at which seats.
  struct Case {
    const char* what;
    int from;
    MessageId cmd;
    std::vector<FieldValue> args;
    MessageId relay;
    std::vector<int> to;
  };
  // The rows run in order on one match, so what an early row changes is still there at the end. In
  // the timer row seat 1 sends {2, 3} and only seat 3 may hear of it: there the second argument
  // picks the recipient.
  const std::vector<Case> cases = {
      {"dice throw", 1, CmdPlrsThrowDice, {int32_t{1}, v, q, v, 5.0f, v, v}, TargetThrowDice, {0, 2, 3}},
      {"piece move", 1, CmdMoveSelectedLudoPiece, {int32_t{2}}, RpcMoveSelectedLudoPiece, {0, 1, 2, 3}},
      {"away seat's move", 1, CmdMoveDisconnectedPlayerTurnPiece, {int32_t{2}}, RpcMoveDisconnectedPlayerTurnPiece, {0, 2, 3}},
      {"turn end", 1, CmdServerEndTurn, {int32_t{0}}, TargetSudoServerEndTurn, {0}},
      {"initialised", 2, CmdGameInitialised, {}, TargetGameInitilised, {0}},
      {"init check", 0, CmdCheckPlayerGameInitialized, {}, RpcPlayerGameInitialized, {1, 2, 3}},
      {"next turn", 0, CmdUpdatePlayerTurn, {int32_t{2}, int32_t{5}}, TargetUpdatePlayerTurn, {1, 2, 3}},
      {"resend turn ends", 0, CmdCheckPlayerEndedTurn, {int32_t{1}}, RpcReSendServerEndTurn, {0, 1, 2, 3}},
      {"timer", 1, CmdTurnTimerEnded, {int32_t{2}, int32_t{3}}, TargetTurnTimerEnded, {3}},
      {"timer callback", 1, CmdTurnTimerEndedCallback, {int32_t{2}}, RpcTurnTimerEndedCallback, {0, 2, 3}},
      // The sender has shown its own line: the relay goes to the others only.
      {"chat", 1, CmdSendChatToOtherPlayers, {int32_t{1}, std::string("hi")}, RpcSendChatToAllPlayers, {0, 2, 3}},
      {"emoji", 1, CmdSendEmojiesToOtherPlayers, {int32_t{1}, std::string("s"), std::string("t")}, RpcSendEmojiesToAllPlayers, {0, 2, 3}},
      {"rocket", 1, CmdPlayerSelectRocket, {std::string("Rocket1")}, RpcSendRocketSelectionInfo, {0, 2, 3}},
      {"aim", 1, CmdPlayerSendRocketAimingInfo, {v}, RpcSendRocketAimingInfo, {0, 2, 3}},
      {"launch", 1, CmdPlayerSendRocketLaunchInfo, {v}, RpcSendRocketLaunchInfo, {0, 2, 3}},
      {"arbiter's command", 0, CmdMatchCommand, {int32_t{0}, int32_t{2}, int32_t{1}, int32_t{4}}, RpcMatchCommand, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> before;
    // Counts are compared with those before the send, so messages left from the start of the match
    // or from earlier rows don't matter.
    for (ProtoClient* p : m) before.push_back(p->Count(c.relay));
    ASSERT_TRUE(m[c.from]->Send(c.cmd, c.args));
    // Waits for the last seat in the row only. Settle then lets the other copies arrive, along
    // with any that should not have been sent.
    ASSERT_TRUE(Until([&] { return m[c.to.back()]->Count(c.relay) > before[c.to.back()]; }));
    Settle();
    for (int s = 0; s < 4; ++s) {
      bool named = std::find(c.to.begin(), c.to.end(), s) != c.to.end();
      EXPECT_EQ(m[s]->Count(c.relay) - before[s], named ? 1 : 0) << "seat " << s;
    }
  }
  // Each relay was called on the sender's object; chat and emoji carry the sender's seat.
  EXPECT_EQ(m[2]->Last(RpcMoveSelectedLudoPiece)->object, m[1]->own()->netId());
  // The command was sent with four values, at positions 0 to 3, so the one at position 4 was added
  // by the server.
  EXPECT_EQ(m[2]->Last(RpcMatchCommand)->message.Int(4), 2);  // stamped: the arbiter
  const Room& room = RoomOf(arbiter);
  // Left by the next turn row, which sent {2, 5}: the turn went to seat 2, and that seat's dice
  // total, 0 at the start, now reads 5.
  EXPECT_EQ(room.record.playerTurn, 2);
  EXPECT_EQ((*room.record.DiceSumTotal)[2], 5);
}

TEST_F(ServerTest, TheSenderIsTakenFromItsConnectionAndAnswersCountOncePerSeat) {
  std::vector<ProtoClient*> m = StartPublicMatch(3);
  ASSERT_EQ(m.size(), 3u);
  // Seat 1 claims to be seat 2 in chat and emoji: the relays name seat 1.
  m[1]->Send(CmdSendChatToOtherPlayers, {int32_t{2}, std::string("me")});
  m[1]->Send(CmdSendEmojiesToOtherPlayers, {int32_t{0}, std::string("s"), std::string("t")});
  ASSERT_TRUE(Until([&] { return m[0]->Count(RpcSendEmojiesToAllPlayers) == 1 && m[0]->Count(RpcSendChatToAllPlayers) == 1; }));
  // The first value is the speaker's seat. Seat 1 claimed 2 here and 0 in the emoji, and both
  // relays say 1.
  EXPECT_EQ(m[0]->Last(RpcSendChatToAllPlayers)->message.Int(0), 1);
  EXPECT_EQ(m[0]->Last(RpcSendEmojiesToAllPlayers)->message.Int(0), 1);
  // Answers and reports repeated by one seat reach the arbiter once; the arbiter's own are not passed on.
  for (int i = 0; i < 3; ++i) {
    m[1]->Send(CmdGameInitialised);
    m[1]->Send(CmdServerEndTurn, {int32_t{0}});
    m[0]->Send(CmdGameInitialised);
    m[0]->Send(CmdServerEndTurn, {int32_t{0}});
  }
  m[2]->Send(CmdGameInitialised);
  m[2]->Send(CmdServerEndTurn, {int32_t{0}});
  // Seven messages of each kind were sent: three by seat 1, three by the arbiter and one by seat
  // 2. Two of each are due, one for seat 1 and one for seat 2. The wait accepts more, so that the
  // exact checks after Settle can catch a surplus.
  ASSERT_TRUE(Until([&] { return m[0]->Count(TargetGameInitilised) >= 2 && m[0]->Count(TargetSudoServerEndTurn) >= 2; }));
  Settle(100);
  EXPECT_EQ(m[0]->Count(TargetGameInitilised), 2);
  EXPECT_EQ(m[0]->Count(TargetSudoServerEndTurn), 2);
  // After the arbiter asks for the reports again, each seat may report once more.
  m[0]->Send(CmdCheckPlayerEndedTurn, {int32_t{0}});
  // Seeing the request at seat 1 proves that the server has handled it, so the next report falls
  // into the new round.
  ASSERT_TRUE(Until([&] { return m[1]->Count(RpcReSendServerEndTurn) == 1; }));
  m[1]->Send(CmdServerEndTurn, {int32_t{0}});
  m[1]->Send(CmdServerEndTurn, {int32_t{0}});
  // Seat 1 reports twice but may add only one to the two already counted.
  ASSERT_TRUE(Until([&] { return m[0]->Count(TargetSudoServerEndTurn) == 3; }));
  Settle(100);
  EXPECT_EQ(m[0]->Count(TargetSudoServerEndTurn), 3);
}

TEST_F(ServerTest, ArbiterCommandsFromOthersAndOutOfRangeArgumentsChangeNothing) {
  std::vector<ProtoClient*> m = StartPublicMatch(2);
  ASSERT_EQ(m.size(), 2u);
  GameServer& game = *GameOn(m[0]->gameServerPort);
  // Taken before any command is sent, so that one comparison later covers the whole record and not
  // just the fields these commands aim at.
  const Match before = RoomOf(*m[0]).record;
  // Seat 1 is not the arbiter (the layer refuses rows that name the arbiter; the
  // server refuses CmdGameEnded, whose row names only the owner).
  m[1]->Send(CmdUpdatePlayerTurn, {int32_t{1}, int32_t{6}});
  m[1]->Send(CmdSetPieceGlobalPositionOnServer, {IntList(std::vector<int32_t>{0}), IntList(std::vector<int32_t>{9})});
  m[1]->Send(CmdGameEnded);
  m[1]->Send(CmdMatchCommand, {int32_t{0}, int32_t{0}, int32_t{1}, int32_t{3}});  // not its seat, not its turn
  // The arbiter, with a key past this two-seat match's pieces and a seat it does not have.
  m[0]->Send(CmdSetPieceGlobalPositionOnServer, {IntList(std::vector<int32_t>{3, 12}), IntList(std::vector<int32_t>{5, 7})});
  m[0]->Send(CmdUpdatePlayerTurn, {int32_t{3}, int32_t{6}});
  m[0]->Send(CmdTurnTimerEnded, {int32_t{2}, int32_t{3}});
  // None of these commands should produce anything to wait for, so the servers simply get time to
  // handle them all.
  Settle(200);
  const Room& room = RoomOf(*m[0]);
  EXPECT_EQ(room.record, before);
  EXPECT_FALSE(room.ended);
  EXPECT_EQ(m[0]->Count(TargetUpdatePlayerTurn) + m[1]->Count(TargetUpdatePlayerTurn), 0);
  EXPECT_EQ(m[0]->Count(RpcMatchCommand), 0);
  // Seat 1's turn update and piece positions are the two commands that the layer itself turns
  // away.
  EXPECT_GE(game.net().stats().refused, 2u);
  // The same from the arbiter, in range, is taken.
  m[0]->Send(CmdSetPieceGlobalPositionOnServer, {IntList(std::vector<int32_t>{3, 7}), IntList(std::vector<int32_t>{5, 61})});
  m[0]->Send(CmdGameEnded);
  ASSERT_TRUE(Until([&] { return RoomOf(*m[0]).ended; }));
  // Key 3 was also in the earlier message, next to key 12, and the record stayed as it was: one
  // key out of range made the whole message count for nothing. Two seats with four pieces each
  // have the keys 0 to 7.
  EXPECT_EQ((*RoomOf(*m[0]).record.PieceGlobalPositions)[3], 5);
  EXPECT_EQ((*RoomOf(*m[0]).record.PieceGlobalPositions)[7], 61);
}

TEST_F(ServerTest, AnAwaySeatCountsDownAndOnlyItsOwnTokenBringsItBack) {
  std::vector<ProtoClient*> m = StartPublicMatch(3);
  ASSERT_EQ(m.size(), 3u);
  const uint16_t port = m[0]->gameServerPort;
  const int32_t index = m[2]->match->matchIndex;
  // Copied while both players are still connected, because the tokens are presented later by new
  // clients.
  const std::string token2 = m[2]->token, token1 = m[1]->token;
  m[2]->Stop();
  ASSERT_TRUE(Until([&] { return m[0]->Count(TargetStartPlayerDisconnectCoolDown) == 1 && m[1]->Count(TargetStartPlayerDisconnectCoolDown) == 1; }));
  EXPECT_EQ(m[0]->Last(TargetStartPlayerDisconnectCoolDown)->message.Int(0), 2);
  // A time other than zero marks the seat as away; it must be zero again once the player is back.
  EXPECT_GT((*RoomOf(*m[0]).record.DisconnectedTime)[2], 0);
  Step(30);  // within the grace time

  // Seat 1's token does not open seat 2.
  ProtoClient& thief = NewClient(3);
  ASSERT_TRUE(ConnectTo(thief, port));
  // The token is a real one from this very match, but it belongs to seat 1 while the request names
  // seat 2.
  thief.Send(CmdStartReconnectingSetup, {index, token1, int32_t{2}});
  ASSERT_TRUE(Until([&] { return thief.notFound; }));
  EXPECT_EQ(RoomOf(*m[0]).seats[2].state, EPlayerState::Disconnected);

  ProtoClient& back = NewClient(3);
  ASSERT_TRUE(ConnectTo(back, port));
  back.Send(CmdStartReconnectingSetup, {index, token2, int32_t{2}});
  // Two things follow a good token: the client gets its old seat, and the arbiter is asked for the
  // state of the game.
  ASSERT_TRUE(Until([&] { return back.seat == 2 && m[0]->Count(TargetGetGameStateInfo) == 1; }));
  EXPECT_EQ(back.Count(TargetSetPlayerIndex), 2);  // the other seats' objects
  EXPECT_EQ((*RoomOf(*m[0]).record.DisconnectedTime)[2], 0);
  // The arbiter sends the state; the rejoiner confirms.
  m[0]->Send(CmdUpdateReconnectedPlayerGameState, {IntList(std::vector<int32_t>{2}), int32_t{5}, IntList(), int32_t{3}});
  ASSERT_TRUE(Until([&] { return back.Count(TargetUpdateGameState) == 1; }));
  EXPECT_EQ(back.match->ConnectedPass, token2);
  // Until this is sent the rejoiner has the state but has not confirmed it. The confirmation is
  // passed to the arbiter, and the seat is then back in the game.
  back.Send(CmdReconnectUpdateResolved);
  ASSERT_TRUE(Until([&] { return m[0]->Count(TargetReconnectingPlayerIsInGame) == 1; }));
  EXPECT_EQ(RoomOf(*m[0]).seats[2].state, EPlayerState::InGame);

  // Seat 1 leaves and stays away past the grace time: it is removed everywhere.
  m[1]->Stop();
  // Watched through the rejoined client, for whom this is the first countdown; the arbiter has
  // already seen one for seat 2.
  ASSERT_TRUE(Until([&] { return back.Count(TargetStartPlayerDisconnectCoolDown) == 1; }));
  Step(91);
  ASSERT_TRUE(Until([&] { return m[0]->Count(TargetRemovePlayer) == 1 && back.Count(TargetRemovePlayer) == 1; }));
  EXPECT_EQ(m[0]->Last(TargetRemovePlayer)->message.Int(0), 1);
  EXPECT_EQ(RoomOf(*m[0]).seats[1].state, EPlayerState::Abandoned);
  // Key 7 is the last of seat 1's pieces, 1 * 4 + 3, and -2 is what a removed player's piece
  // holds.
  EXPECT_EQ((*RoomOf(*m[0]).record.PieceGlobalPositions)[7], -2);
  ProtoClient& late = NewClient(3);
  ASSERT_TRUE(ConnectTo(late, port));
  // Token and seat belong together this time, but the seat has been given up, so the answer is the
  // same as for a wrong token.
  late.Send(CmdStartReconnectingSetup, {index, token1, int32_t{1}});
  EXPECT_TRUE(Until([&] { return late.notFound; }));
}

TEST_F(ServerTest, APlayerWhoFinishedAndLeftKeepsItsFinishedPieces) {
  std::vector<ProtoClient*> m = StartPublicMatch(3);
  ASSERT_EQ(m.size(), 3u);
  // Seat 2 finished (86 + its rank on the last piece), then its client leaves.
  m[0]->Send(CmdSetPieceGlobalPositionOnServer,
             {IntList(std::vector<int32_t>{8, 9, 10, 11}), IntList(std::vector<int32_t>{86, 86, 87, 86})});
  // Key 10 is seat 2's third piece, 2 * 4 + 2. The client must not leave before the record shows
  // it as finished.
  ASSERT_TRUE(Until([&] { return (*RoomOf(*m[0]).record.PieceGlobalPositions)[10] == 87; }));
  m[2]->Stop();
  ASSERT_TRUE(Until([&] { return m[1]->Count(TargetStartPlayerDisconnectCoolDown) == 1; }));
  Step(91);
  ASSERT_TRUE(Until([&] { return RoomOf(*m[0]).seats[2].state == EPlayerState::Abandoned; }));
  // The seat is abandoned as in the test before, but nobody is told to remove the player, and its
  // pieces are not set to -2.
  EXPECT_EQ(m[0]->Count(TargetRemovePlayer), 0);
  EXPECT_EQ(m[1]->Count(TargetRemovePlayer), 0);
  EXPECT_EQ((*RoomOf(*m[0]).record.PieceGlobalPositions)[10], 87);
}

TEST_F(ServerTest, TheArbiterRoleMovesWhenItsClientLeaves) {
  std::vector<ProtoClient*> m = StartPublicMatch(3);
  ASSERT_EQ(m.size(), 3u);
  m[0]->Stop();
  ASSERT_TRUE(Until([&] { return m[1]->Count(TargetSetSudoServerMatchUpdates) == 1; }));
  const NetMessage& handover = m[1]->Last(TargetSetSudoServerMatchUpdates)->message;
  ASSERT_TRUE(handover.Ints(1));
  // One time for each seat, so the new arbiter learns who is away and since when.
  EXPECT_EQ(handover.Ints(1)->size(), 3u);
  EXPECT_GT((*handover.Ints(1))[0], 0);       // seat 0 is away since then
  EXPECT_GE(handover.Int(0), (*handover.Ints(1))[0]);
  // Seat 2 stays an ordinary player and hears nothing of the handover.
  EXPECT_EQ(m[2]->Count(TargetSetSudoServerMatchUpdates), 0);
  // The new arbiter's commands are taken.
  m[1]->Send(CmdUpdatePlayerTurn, {int32_t{2}, int32_t{4}});
  ASSERT_TRUE(Until([&] { return m[2]->Count(TargetUpdatePlayerTurn) == 1; }));
  // The turn update goes to the others and not to its sender, which shows that seat 1 is now
  // treated as the arbiter.
  EXPECT_EQ(m[1]->Count(TargetUpdatePlayerTurn), 0);
  // Everyone leaves; the first to come back rebuilds the match from the record and arbitrates it.
  const int32_t index = m[1]->match->matchIndex;
  const std::string token = m[2]->token;
  const uint16_t port = m[1]->gameServerPort;
  m[1]->Stop();
  m[2]->Stop();
  // Gives the server time to notice that both clients have gone. The test's clock doesn't move, so
  // no grace time runs out and the seats can still be claimed.
  Settle(100);
  ProtoClient& back = NewClient(3);
  ASSERT_TRUE(ConnectTo(back, port));
  back.Send(CmdStartReconnectingSetup, {index, token, int32_t{2}});
  // No player is left who could send the state, so this message comes in place of the usual
  // exchange with the arbiter.
  ASSERT_TRUE(Until([&] { return back.Count(TargetUpdateFromEmptyGameState) == 1; }));
  EXPECT_TRUE(back.arbiter);
  // Seat 1 had set the turn to 2 before it left, so the value can only have come from the server's
  // record.
  EXPECT_EQ(back.match->playerTurn, 2);
}

}  // namespace
}  // namespace ludo::server
