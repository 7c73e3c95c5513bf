// The device log file: in the data folder, mode 0600, secrets redacted before they reach
// the disk, whole lines from many threads at once, and one rotation at the size cap.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/services/DeviceLogFile.h"
#include "platform/storage/DataFolder.h"
#include "platform/services/ServiceTestSupport.h"

namespace ludo {
namespace {

// Reads the file as it stands on disk, without the line ends; a file that can't be opened gives an
// empty list.
std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(DeviceLogRedaction, SecretsNeverReachTheDisk) {
  struct Case {
    const char* line;
    const char* expected;
  };
  // Each secret is replaced up to its own delimiter, such as & in a query or the closing quote in
  // JSON, and the text around it must survive. Invite links lose everything after the %, address
  // included, while a bare room address loses only the part after its #. The last four lines hold
  // words like code, password and pass, or a # between digits and words, and guard against
  // matching too much.
  const Case cases[] = {
      {"GET /me?access_token=EAAJZC0123abc&fields=id", "GET /me?access_token=[redacted]&fields=id"},
      {R"(token answer {"access_token":"tok-123","expires_in":60})", R"(token answer {"access_token":"[redacted]","expires_in":60})"},
      {"Authorization: Bearer abc.DEF-123_x", "Authorization: Bearer [redacted]"},
      {"exchange code=Zx81_-Q&code_verifier=abcDEF", "exchange code=[redacted]&code_verifier=[redacted]"},
      {"privateMatchPass=AB23CD45 for match 3", "privateMatchPass=[redacted] for match 3"},
      {"room password: qw23er45", "room password: [redacted]"},
      {"the room address '127.0.0.1%7001%3#AB23CD45' is not", "the room address '127.0.0.1%7001%3#[redacted]' is not"},
      {"invite https://pawnix.example/%10.0.0.7%7001%12#ZX98YU76 sent",
       "invite https://pawnix.example/%[redacted] sent"},
      {"invite pawnix://join/%10.0.0.7%7001%12#ZX98YU76", "invite pawnix://join/%[redacted]"},
      // Not secrets: kept as they are.
      {"stock 2#Grenade1 and 1#Nuke1", "stock 2#Grenade1 and 1#Nuke1"},
      {"password search: 3 rooms", "password search: 3 rooms"},
      {"error code 500 from the listing server", "error code 500 from the listing server"},
      {"seat 2 passes the block at 23", "seat 2 passes the block at 23"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceLogFile::Redact(c.line), c.expected) << c.line;
}

class DeviceLogFileTest : public testing::ServiceTest {};

TEST_F(DeviceLogFileTest, LivesInTheDataFolderPrivateAndFreshAtEachStart) {
  const auto path = folder() / "PawnixLogFiles" / "PawnixLogFile.log";
  EXPECT_EQ(DeviceLogFile::DefaultPath(), path);
  {
    DeviceLog::Install(*rt);
    Log::Info("first run, invite https://pawnix.example/%10.0.0.7%7001%12#ZX98YU76");
  }
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // st_mode also carries the file type, so the mask keeps just the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto first = Lines(path);
  // A fresh file opens with a line holding a single space, so one message makes two lines and
  // messages start at index 1.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], " ");
  // Searching for a part of the line leaves whatever stands before the === separator open.
  EXPECT_NE(first[1].find("  === first run, invite https://pawnix.example/%[redacted]"), std::string::npos);
  EXPECT_EQ(first[1].find("ZX98YU76"), std::string::npos);

  Restart();  // the runtime's log file ends with it; the next start begins afresh
  // No log file is installed at this moment, so this message must not turn up; the count of two
  // below also shows that the first run's lines are gone.
  Log::Info("between runs");
  DeviceLog::Install(*rt);
  Log::Info("second run");
  auto second = Lines(path);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(second[1].find("second run"), std::string::npos);
}

TEST_F(DeviceLogFileTest, LinesFromManyThreadsStayWhole) {
  const auto path = folder() / "threads.log";
  // The cap of 64 MiB is far above what 3200 short lines need, so no rotation disturbs the count.
  DeviceLogFile file(path, 64u << 20, /*listen=*/false);
  constexpr int kThreads = 8, kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&file, t] {
      // Each thread has its own letter and length, from 40 times a for thread 0 to 89 times h for
      // thread 7, so a torn or mixed line shows in its filler.
      const std::string filler(40 + t * 7, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) file.Append("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + filler);
    });
  }
  for (auto& th : threads) th.join();
  auto lines = Lines(path);
  // The opening line plus 8 * 400 messages makes 3201.
  ASSERT_EQ(lines.size(), 1u + kThreads * kLines);
  std::set<std::string> seen;
  for (size_t i = 1; i < lines.size(); ++i) {
    auto at = lines[i].find("  === thread ");
    ASSERT_NE(at, std::string::npos) << lines[i];
    // 13 is the length of the searched text "  === thread ", so parsing starts at the thread
    // number.
    std::istringstream in(lines[i].substr(at + 13));
    int t = -1, n = -1;
    std::string word, filler;
    in >> t >> word >> n >> filler;
    ASSERT_TRUE(t >= 0 && t < kThreads) << lines[i];
    EXPECT_EQ(filler, std::string(40 + t * 7, static_cast<char>('a' + t))) << lines[i];
    seen.insert(std::to_string(t) + "/" + std::to_string(n));
  }
  // The set merges duplicates, so reaching 3200 entries means that no line was lost or written
  // twice in place of another.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
  EXPECT_EQ(file.writeFailures(), 0);
}

TEST_F(DeviceLogFileTest, TheCapRotatesOnceAndKeepsBothFilesUnderIt) {
  const auto path = folder() / "capped.log";
  constexpr uintmax_t kCap = 4096;
  DeviceLogFile file(path, kCap, /*listen=*/false);
  // The messages alone come to 11290 bytes, more than the two files may hold together (8192), so
  // the earliest lines must be dropped.
  for (int i = 0; i < 300; ++i) file.Append("line " + std::to_string(i) + std::string(30, 'x'));
  auto old = path;
  // += extends the file name itself, giving capped.log.1, where /= would add a path component.
  old += ".1";
  ASSERT_TRUE(std::filesystem::exists(old));
  EXPECT_LE(std::filesystem::file_size(path), kCap);
  EXPECT_LE(std::filesystem::file_size(old), kCap);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".2"));
  // The newest line is in the current file, the one before its first in the rotated one.
  auto current = Lines(path), previous = Lines(old);
  EXPECT_NE(current.back().find("line 299x"), std::string::npos);
  ASSERT_GE(current.size(), 2u);
  // Index 0 is the opening line, so index 1 is the first message; + 5 skips "line " and stoi stops
  // at the first x.
  const std::string firstNew = current[1].substr(current[1].find("line ") + 5);
  const int n = std::stoi(firstNew);
  EXPECT_NE(previous.back().find("line " + std::to_string(n - 1) + "x"), std::string::npos);
}

}  // namespace
}  // namespace ludo
