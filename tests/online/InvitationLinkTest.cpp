// Invitation links: every form built reads back to the same room, every bad
// part is refused with its own reason, and the hosts a link may name.
#include "online/InvitationLink.h"

#include <gtest/gtest.h>

#include "server/common/Secrets.h"

namespace ludo {
namespace {

const InvitationLinkSettings kSettings;
// Four parts joined by %: prefix, address, port, and the match index with the password behind a #.
const std::string kGood = "https://pawnix.app/invite/%127.0.0.1%7001%3#K7QM2XPA";

TEST(InvitationLinkTest, EveryFormReadsBackToTheSameRoom) {
  const std::string url = BuildInvitationUrl(kSettings.invitationPrefix, "127.0.0.1", 7001, 3, "K7QM2XPA");
  EXPECT_EQ(url, kGood);
  // The invitation URL travels as a query value, so it is escaped whole: %7001 becomes %257001 and
  // # becomes %23. Unescaped, the # would cut the link off as a fragment and the % signs would be
  // read as escapes.
  const std::string dynamic = BuildDynamicLink(kSettings, url);
  EXPECT_EQ(dynamic,
            "https://pawnix.page.link/?link=https%3A%2F%2Fpawnix.app%2Finvite%2F%25127.0.0.1%257001%253%23K7QM2XPA"
            "&apn=com.Morvane.Pawnix");
  const std::string desktop = BuildDesktopLink(kSettings, url);
  EXPECT_EQ(desktop, "pawnix://join?link=https%3A%2F%2Fpawnix.app%2Finvite%2F%25127.0.0.1%257001%253%23K7QM2XPA");
  // The last two forms show what is tolerated around a link: white space at both ends, a scheme in
  // capitals, a slash before the query, and link= standing behind another parameter.
  for (const std::string& link : {url, dynamic, desktop, "  " + desktop + "\n", std::string("PAWNIX://join/?x=1&link=") +
                                                                                  PercentEncode(url)}) {
    SCOPED_TRACE(link);
    RoomLinkCheck r = ParseReceivedLink(kSettings, link);
    ASSERT_TRUE(r) << r.error;
    // Whichever form came in, the result carries the unwrapped invitation URL, so it can be
    // wrapped and passed on again.
    EXPECT_EQ(r.invitationUrl, url);
    EXPECT_EQ(r.room->prefix, kSettings.invitationPrefix);
    EXPECT_EQ(r.room->address, "127.0.0.1");
    EXPECT_EQ(r.room->port, 7001);
    EXPECT_EQ(r.room->matchIndex, 3);
    EXPECT_EQ(r.room->password, "K7QM2XPA");
    EXPECT_EQ(r.room->ConnectionInfo(), "3#K7QM2XPA");
    EXPECT_EQ(r.room->Segments(), (std::vector<std::string>{kSettings.invitationPrefix, "127.0.0.1", "7001", "3#K7QM2XPA"}));
  }
  // Other hosts, the ends of the ranges, a prefix of another kind.
  for (const std::string& good : {std::string("p%game-1.pawnix.app%65535%0#ABCDEFGH"), std::string("p%::1%1%1000000#23456789"),
                                  std::string("p%2001:db8::7%7001%12#ZZZZZZZZ"), std::string("p%LOCALHOST%7001%1#K7QM2XPA"),
                                  std::string("p%%%10.0.0.5%7001%3#K7QM2XPA%")}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(ParseReceivedLink(kSettings, good)) << ParseReceivedLink(kSettings, good).error;
  }
}

TEST(InvitationLinkTest, EveryBadPartIsRefusedWithItsReason) {
  // Builds a link in which the caller spoils one part and the rest stay valid, so the refusal has
  // to come from that part.
  auto with = [](const std::string& address, const std::string& port, const std::string& room) {
    return "https://pawnix.app/invite/%" + address + "%" + port + "%" + room;
  };
  struct Bad {
    std::string link;
    const char* reason;  // a word of the message
  } cases[] = {
      {"", "empty"},
      {"hello", "not an invitation"},
      {"%127.0.0.1%7001%3#K7QM2XPA", "4 parts"},  // no prefix
      {"p%127.0.0.1%7001%3#K7QM2XPA%extra", "4 parts"},
      {"p%127.0.0.1%7001", "4 parts"},
      {with("bad_host.com", "7001", "3#K7QM2XPA"), "host name"},
      {with("-a.com", "7001", "3#K7QM2XPA"), "host name"},
      {with("999.1.1.1", "7001", "3#K7QM2XPA"), "host name"},
      {with("1.2.3", "7001", "3#K7QM2XPA"), "host name"},
      {with("01.2.3.4", "7001", "3#K7QM2XPA"), "host name"},
      {with("1::2::3", "7001", "3#K7QM2XPA"), "host name"},
      {with(std::string(64, 'a') + ".com", "7001", "3#K7QM2XPA"), "host name"},
      {with("a b", "7001", "3#K7QM2XPA"), "spaces"},
      {with("127.0.0.1", "0", "3#K7QM2XPA"), "port"},
      {with("127.0.0.1", "65536", "3#K7QM2XPA"), "port"},
      {with("127.0.0.1", "123456", "3#K7QM2XPA"), "port"},
      {with("127.0.0.1", "7k01", "3#K7QM2XPA"), "port"},
      {with("127.0.0.1", "-1", "3#K7QM2XPA"), "port"},
      {with("127.0.0.1", "+7001", "3#K7QM2XPA"), "port"},
      {with("127.0.0.1", "0x1b", "3#K7QM2XPA"), "port"},
      {with("127.0.0.1", "7001", "3K7QM2XPA"), "index#password"},
      {with("127.0.0.1", "7001", "#K7QM2XPA"), "match index"},
      {with("127.0.0.1", "7001", "-1#K7QM2XPA"), "match index"},
      {with("127.0.0.1", "7001", "1000001#K7QM2XPA"), "match index"},
      {with("127.0.0.1", "7001", "3a#K7QM2XPA"), "match index"},
      {with("127.0.0.1", "7001", "3#K7QM2XP"), "8 characters; it has 7"},
      {with("127.0.0.1", "7001", "3#K7QM2XPAB"), "8 characters; it has 9"},
      {with("127.0.0.1", "7001", "3#"), "8 characters; it has 0"},
      {with("127.0.0.1", "7001", "3#k7qm2xpa"), "never have"},
      {with("127.0.0.1", "7001", "3#K7QM2XP0"), "never have"},  // 0 is not in the alphabet
      {with("127.0.0.1", "7001", "3#K7QM2X#A"), "never have"},
      {"https://pawnix.page.link/?apn=com.Morvane.Pawnix", "no ?link="},
      {"https://pawnix.page.link/?link=https%3A%2F%2Fx%2", "broken"},
      {"pawnix://join", "no ?link="},
      {"pawnix://join?link=" + PercentEncode("p%127.0.0.1%7001%3#K7QM2XP"), "8 characters"},
      {"https://evil.page.link/?link=" + PercentEncode(kGood), "4 parts"},  // not our domain: read as a raw URL
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.link);
    RoomLinkCheck r = ParseReceivedLink(kSettings, c.link);
    EXPECT_FALSE(r);
    // The reason is looked for as a fragment of the message, which leaves the rest of the wording
    // free to change.
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  }
  // Split parts as JoinGameRoom gets them: a missing address.
  EXPECT_NE(CheckRoomLinkParts({"p", "", "7001", "3#K7QM2XPA"}).error.find("no game server"), std::string::npos);
}

// A host passes if the listing server named it, if it is the main server itself, or if it is a
// loopback address while the main server is on loopback too. Case is ignored. A parent domain
// gains nothing from its subdomain: pawnix.app is refused although play.pawnix.app is the main
// server.
TEST(InvitationLinkTest, RoomLinksNameOnlyHostsTheListingServerNamed) {
  const std::vector<std::string> listed = {"game.pawnix.app", "10.0.0.5"};
  struct Case {
    const char* host;
    const char* main;
    bool allowed;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", true},       {"127.0.0.2", "127.0.0.1", true},
      {"::1", "127.0.0.1", true},             {"localhost", "127.0.0.1", true},
      {"::ffff:127.0.0.1", "127.0.0.1", true}, {"10.0.0.5", "127.0.0.1", true},
      {"GAME.pawnix.app", "127.0.0.1", true},  {"10.0.0.6", "127.0.0.1", false},
      {"evil.example", "127.0.0.1", false},    {"", "127.0.0.1", false},
      {"play.pawnix.app", "play.pawnix.app", true}, {"PLAY.PAWNIX.APP", "play.pawnix.app", true},
      {"127.0.0.1", "play.pawnix.app", false},  // loopback only while the main server is on it
      {"localhost", "play.pawnix.app", false},  {"game.pawnix.app", "play.pawnix.app", true},
      {"10.0.0.5", "play.pawnix.app", true},    {"pawnix.app", "play.pawnix.app", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " with the main server at " + c.main);
    EXPECT_EQ(IsRoomHostAllowed(c.host, c.main, listed), c.allowed);
  }
}

// The server makes the passwords and the game checks them, each with its own length constant. If
// the alphabet or the length changed on one side alone, the game would refuse links to real rooms.
TEST(InvitationLinkTest, TheGameServersPasswordsAreRoomPasswords) {
  for (int i = 0; i < 200; ++i) {
    const std::string pass = server::RandomSecret(server::kRoomPasswordLength);
    ASSERT_TRUE(IsRoomPassword(pass)) << pass;
  }
  EXPECT_EQ(server::kRoomPasswordLength, kRoomPasswordLength);
}

TEST(InvitationLinkTest, PercentEscapesRoundTripAndBrokenOnesAreRefused) {
  std::string all;
  // Covers the byte values 1 to 255. Those above 127 are negative where char is signed, so the
  // encoder has to treat them as unsigned to get two correct hex digits.
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(PercentDecode(PercentEncode(all)), all);
  EXPECT_EQ(PercentEncode("a-b_c.d~e f%#/"), "a-b_c.d~e%20f%25%23%2F");
  // One broken escape voids the whole result, even after a good start as in abc%4.
  for (const char* broken : {"%", "%2", "%zz", "abc%4"}) EXPECT_FALSE(PercentDecode(broken)) << broken;
}

}  // namespace
}  // namespace ludo
