// `ludo` as a program: a start never aborts (a damaged store, an exception at
// start-up), and one data folder serves one running game at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/storage/DataFolderLock.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // exit status, or -signal
  std::string out, err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class LudoStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / ("pawnix-start-" + std::to_string(getpid())) / info->name();
    fs::remove_all(root_);
    data_ = root_ / "data";
    fs::create_directories(data_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::remove(root_.parent_path(), ec);
  }

  // Runs `ludo <args>` (after `env`, e.g. "env -u HOME") to its end.
  Outcome Ludo(const std::string& args, const std::string& env = "") {
    const std::string out = (root_ / "out").string(), err = (root_ / "err").string();
    std::string cmd = env + " '" + LUDO_PATH + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    int raw = std::system(cmd.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? -WTERMSIG(raw) : -1;
    o.out = Slurp(out);
    o.err = Slurp(err);
    return o;
  }
  // A cloud-save file as the game makes it, with `rows` inserted.
  void WriteCloudSave(const std::string& rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data_ / "cloudsave.db").c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL, sval TEXT);" + rows;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  std::string DataDir() const { return "--data-dir '" + data_.string() + "'"; }
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(data_)) names.insert(e.path().filename().string());
    return names;
  }

  fs::path root_, data_;
};

// Ends a started game the test did not get to end itself.
struct ChildGuard {
  pid_t pid = -1;
  ~ChildGuard() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

TEST_F(LudoStartTest, ARowWithoutKeyInTheCloudSaveDoesNotStopTheGame) {
  // An unreadable record makes the start list the keys (to keep the text aside),
  // which reads the row without a key.
  WriteCloudSave(
      "INSERT INTO kv VALUES (NULL, 2, NULL, NULL, 'x');"
      "INSERT INTO kv VALUES ('morvanePawnix070', 2, NULL, NULL, '{\"goldClient\":');");
  Outcome o = Ludo("--headless " + DataDir());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("claimed: 20 gold"), std::string::npos) << o.out;
}

// Numbers no game writes, at the edges of their types: read clamped, the menus
// show them and a match's reward is added without overflow.
TEST_F(LudoStartTest, ARecordWithExtremeNumbersIsPlayable) {
  WriteCloudSave(
      "INSERT INTO kv VALUES ('morvanePawnix070', 2, NULL, NULL, "
      "'{\"goldClient\":1e308,\"gemsClient\":-1e308,\"PlayerLevel\":2147483647,\"PlayerLevelXp\":2147483647}')");
  Outcome o = Ludo("--headless " + DataDir());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("level 9999"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("balance 999999999 gold, 0 gems"), std::string::npos) << o.out;
}

TEST_F(LudoStartTest, AnExceptionAtStartUpEndsWithAnErrorLineNotAnAbort) {
  // No data folder given and nowhere to put one: the temporary folder is missing.
  Outcome o = Ludo("--headless", "env -u PAWNIX_DATA_DIR -u XDG_DATA_HOME -u HOME TMPDIR=/nonexistent/pawnix");
  EXPECT_EQ(o.status, 4) << o.err;
  EXPECT_NE(o.err.find("fatal error"), std::string::npos) << o.err;
}

TEST_F(LudoStartTest, ASecondGameOnTheSameFolderIsRefusedAndTouchesNothing) {
  {
    ludo::DataFolderLock first(data_);  // as a game running on the folder holds it
    ASSERT_TRUE(first.held());
    const std::string pid = Slurp(first.file());
    Outcome o = Ludo("--headless " + DataDir());
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("already running on this data folder"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "") << "it did not play";
    EXPECT_EQ(Listing(), std::set<std::string>{"instance.lock"}) << "no store was opened";
    EXPECT_EQ(Slurp(first.file()), pid);
    EXPECT_FALSE(ludo::DataFolderLock(data_).held()) << "refused in one process too";
  }
  // Released: each start now takes the folder and gives it back when it ends.
  for (int run = 0; run < 2; ++run) {
    Outcome o = Ludo("--headless " + DataDir());
    EXPECT_EQ(o.status, 0) << o.err;
  }
  EXPECT_TRUE(fs::exists(data_ / "cloudsave.db"));
  EXPECT_TRUE(ludo::DataFolderLock(data_).held()) << "released at exit";
}

// Two real games: the first in a window, the second started beside it.
TEST_F(LudoStartTest, TwoGamesOnOneFolderTheSecondIsRefused) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the first game needs a display (run under xvfb-run)";
  const std::string dir = data_.string(), log = (root_ / "first.log").string();
  const char* argv[] = {LUDO_PATH, "--scene", "MainMenu", "--data-dir", dir.c_str(), nullptr};
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&io, 1, 2);
  pid_t first = -1;
  ASSERT_EQ(posix_spawn(&first, LUDO_PATH, &io, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&io);
  ChildGuard guard{first};

  // The first game writes its process id into the lock file once it holds it.
  const fs::path lockFile = data_ / ludo::DataFolderLock::kFileName;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Slurp(lockFile) != std::to_string(first) + "\n" && std::chrono::steady_clock::now() < deadline &&
         waitpid(first, nullptr, WNOHANG) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(Slurp(lockFile), std::to_string(first) + "\n") << Slurp(log);

  Outcome second = Ludo("--headless " + DataDir());
  EXPECT_EQ(second.status, 3) << second.err;
  EXPECT_NE(second.err.find("already running on this data folder"), std::string::npos) << second.err;
  EXPECT_EQ(second.out, "");

  kill(first, SIGTERM);  // the window closes as when the player closes it
  int raw = 0;
  ASSERT_EQ(waitpid(first, &raw, 0), first);
  guard.pid = -1;
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << Slurp(log);

  Outcome third = Ludo("--headless " + DataDir());
  EXPECT_EQ(third.status, 0) << "the first game released the folder: " << third.err;
}

}  // namespace
