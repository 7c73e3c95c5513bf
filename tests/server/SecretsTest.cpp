// Room passwords, rejoin tokens, the fleet messages and the address checks.
#include <gtest/gtest.h>

#include <set>

#include "server/common/Fleet.h"
#include "server/common/Secrets.h"
#include "server/common/ServerMain.h"

namespace ludo::server {
namespace {

TEST(Secrets, PasswordsAreEightUnambiguousLettersAndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 500; ++i) {
    std::string p = RandomSecret(kRoomPasswordLength);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p.find_first_of("01OIL"), std::string::npos) << p;
    seen.insert(p);
  }
  EXPECT_EQ(seen.size(), 500u);
}

TEST(Secrets, EqualityIsExact) {
  struct Case { const char* a; const char* b; bool equal; };
  for (const Case& c : {Case{"ABCDEFGH", "ABCDEFGH", true}, Case{"ABCDEFGH", "ABCDEFGX", false},
                        Case{"ABCDEFGH", "XBCDEFGH", false}, Case{"ABCDEFGH", "ABCDEFG", false},
                        Case{"", "", true}, Case{"", "A", false}, Case{"ABCDEFG", "ABCDEFGH", false}}) {
    EXPECT_EQ(SecretEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

TEST(Secrets, GuessesRunOutPerConnection) {
  GuessLimiter limiter(3);
  EXPECT_TRUE(limiter.Fail(1));
  EXPECT_TRUE(limiter.Fail(1));
  EXPECT_FALSE(limiter.Fail(1));
  EXPECT_TRUE(limiter.Exhausted(1));
  EXPECT_FALSE(limiter.Exhausted(2));
  limiter.Forget(1);
  EXPECT_FALSE(limiter.Exhausted(1));
}

TEST(Fleet, MessagesRoundTripAndMalformedOnesAreRefused) {
  FleetMessage hello;
  hello.kind = FleetKind::Hello;
  hello.ip = "127.0.0.1";
  hello.port = 7000;
  hello.capacity = 64;
  FleetMessage load;
  load.players = 5;
  load.openSeats = {1, 2, 3};
  FleetMessage open;
  open.kind = FleetKind::RoomOpen;
  open.matchIndex = 9;
  open.password = "ABCDEFGH";
  open.gameType = 3;
  for (const FleetMessage& m : {hello, load, open}) {
    std::vector<uint8_t> bytes = EncodeFleet(m);
    FleetMessage back;
    std::string why;
    ASSERT_TRUE(DecodeFleet(bytes, back, why)) << why;
    EXPECT_EQ(EncodeFleet(back), bytes);
    // Cut short or with a byte left over: refused.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1), extra = bytes;
    extra.push_back(0);
    EXPECT_FALSE(DecodeFleet(cut, back, why));
    EXPECT_FALSE(DecodeFleet(extra, back, why));
  }
  FleetMessage bad = open;
  bad.gameType = 5;
  FleetMessage back;
  std::string why;
  EXPECT_FALSE(DecodeFleet(EncodeFleet(bad), back, why));
  bad = hello;
  bad.port = 0;
  EXPECT_FALSE(DecodeFleet(EncodeFleet(bad), back, why));
  EXPECT_FALSE(DecodeFleet(std::vector<uint8_t>{9}, back, why));
}

TEST(ServerMain, BindAddressesAndHostPorts) {
  EXPECT_EQ(CheckBindAddress("127.0.0.1", false), "");
  EXPECT_EQ(CheckBindAddress("::1", false), "");
  EXPECT_NE(CheckBindAddress("0.0.0.0", false), "");
  EXPECT_EQ(CheckBindAddress("0.0.0.0", true), "");
  std::string host;
  uint16_t port = 0;
  EXPECT_TRUE(ParseHostPort("127.0.0.1:5122", host, port));
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_EQ(port, 5122);
  for (const char* bad : {"127.0.0.1", "127.0.0.1:", ":5122", "h:0", "h:65536", "h:12a"}) {
    EXPECT_FALSE(ParseHostPort(bad, host, port)) << bad;
  }
}

}  // namespace
}  // namespace ludo::server
