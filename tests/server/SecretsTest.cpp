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
    // The length comes from kRoomPasswordLength but is checked against a literal 8, so changing
    // the constant fails here.
    std::string p = RandomSecret(kRoomPasswordLength);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p.find_first_of("01OIL"), std::string::npos) << p;
    seen.insert(p);
  }
  // The set drops duplicates, so a single repeat among the 500 draws would leave 499.
  EXPECT_EQ(seen.size(), 500u);
}

TEST(Secrets, EqualityIsExact) {
  struct Case { const char* a; const char* b; bool equal; };
  // The unequal pairs differ in the last character, in the first, or only in length. Length is
  // tried both ways round, so a comparison that stops at the end of the shorter string would fail.
  for (const Case& c : {Case{"ABCDEFGH", "ABCDEFGH", true}, Case{"ABCDEFGH", "ABCDEFGX", false},
                        Case{"ABCDEFGH", "XBCDEFGH", false}, Case{"ABCDEFGH", "ABCDEFG", false},
                        Case{"", "", true}, Case{"", "A", false}, Case{"ABCDEFG", "ABCDEFGH", false}}) {
    EXPECT_EQ(SecretEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

TEST(Secrets, GuessesRunOutPerConnection) {
  // With a limit of 3, Fail returns true while guesses remain and false on the third. The count
  // belongs to one connection id, so 2 is untouched, and Forget clears it.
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
  // No kind is set here, so this message goes out under FleetMessage's default kind.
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
    // Comparing re-encoded bytes checks every encoded field without comparing structs. A field the
    // encoder left out would go unnoticed.
    EXPECT_EQ(EncodeFleet(back), bytes);
    // Cut short or with a byte left over: refused.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1), extra = bytes;
    extra.push_back(0);
    EXPECT_FALSE(DecodeFleet(cut, back, why));
    EXPECT_FALSE(DecodeFleet(extra, back, why));
  }
  // Each bad message starts as a copy of one that decoded above, so the changed field alone causes
  // the refusal. EncodeFleet still writes it; the range check is in DecodeFleet.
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
  // In turn: no colon, empty port, empty host, port zero, one above the uint16_t maximum (it would
  // wrap to 0 if narrowed unchecked), and trailing text after digits.
  for (const char* bad : {"127.0.0.1", "127.0.0.1:", ":5122", "h:0", "h:65536", "h:12a"}) {
    EXPECT_FALSE(ParseHostPort(bad, host, port)) << bad;
  }
}

}  // namespace
}  // namespace ludo::server

// The programs themselves: a non-loopback bind is refused, and SIGTERM stops cleanly.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace ludo::server {
namespace {

// The argv pointers refer to the child's own copy of args, which lives until execv replaces the
// process.
pid_t Spawn(std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process, and 127 matches no expected code, so a missing program fails the
    // test.
    _exit(127);
  }
  return pid;
}
// The exit code, or -1 when the process has not ended within 5 s (it is then killed).
int WaitExit(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    // Death by signal gives 128, so a program that SIGTERM simply kills is not mistaken for one
    // that exits with 0.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(Programs, RefuseAPublicBindAndStopOnSigterm) {
  const std::string bin = LUDO_BIN_DIR;
  EXPECT_EQ(WaitExit(Spawn({bin + "/ludo-gameserver", "--bind", "0.0.0.0"})), 2);
  EXPECT_EQ(WaitExit(Spawn({bin + "/ludo-listing", "--bind", "0.0.0.0", "--port", "0", "--fleet-port", "0"})), 2);
  EXPECT_EQ(WaitExit(Spawn({bin + "/ludo-gameserver", "--listing", "nohost"})), 2);
  for (std::vector<std::string> args : {std::vector<std::string>{bin + "/ludo-gameserver", "--port", "0"},
                                        std::vector<std::string>{bin + "/ludo-listing", "--port", "0", "--fleet-port", "0"}}) {
    pid_t pid = Spawn(args);
    // Gives the program time to install its SIGTERM handling; a signal arriving earlier would kill
    // it and yield 128.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid), 0) << args[0];
  }
}

// --redis needs the fleet's secret; without a reachable Redis the listing server still
// runs (it refuses what it cannot answer) and stops cleanly.
TEST(Programs, ListingOnRedisNeedsAFleetSecretAndRunsWithoutRedis) {
  const std::string bin = LUDO_BIN_DIR, listing = bin + "/ludo-listing";
  // Children inherit this environment through execv, so a value set outside would reach the run
  // that expects no secret.
  unsetenv("LUDO_REDIS_SECRET");
  char shortFile[] = "/tmp/pawnix-secret-XXXXXX", goodFile[] = "/tmp/pawnix-secret-XXXXXX";
  for (auto [path, text] : {std::pair{shortFile, "short\n"}, std::pair{goodFile, "0123456789abcdef-fleet\n"}}) {
    // mkstemp replaces the X's in place, so shortFile and goodFile hold the real paths from here
    // on.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text, strlen(text)), static_cast<ssize_t>(strlen(text)));
    close(fd);
  }
  const std::vector<std::string> base = {listing, "--port", "0", "--fleet-port", "0"};
  // Copies base on each call, so one run's options do not carry over into the next.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  EXPECT_EQ(WaitExit(Spawn(with({"--redis", "127.0.0.1:1"}))), 2);  // no secret
  EXPECT_EQ(WaitExit(Spawn(with({"--redis", "127.0.0.1:1", "--redis-secret-file", shortFile}))), 2);
  EXPECT_EQ(WaitExit(Spawn(with({"--redis", "127.0.0.1:1", "--redis-secret-file", "/nonexistent/secret"}))), 2);
  EXPECT_EQ(WaitExit(Spawn(with({"--redis", "127.0.0.1", "--redis-secret-file", goodFile}))), 2);  // no port
  pid_t pid = Spawn(with({"--redis", "127.0.0.1:1", "--redis-secret-file", goodFile, "--redis-timeout-ms", "50"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid), 0);
  std::remove(shortFile);
  std::remove(goodFile);
}

}  // namespace
}  // namespace ludo::server
