// The store over real SQLite files made the way other programs, crashes and
// hand edits leave them: rows without keys, locks, missing permissions, damaged
// files, tables with other columns.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <thread>

#include "StorageTestSupport.h"

using namespace ludo;
namespace fs = std::filesystem;
using Status = KeyValueStore::Status;
using StoreTest = ludo::testing::StorageTest;

namespace {

// The table as every version of the game has created it.
constexpr const char* kTable =
    "CREATE TABLE kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL, sval TEXT)";

// Runs SQL through a connection of its own and closes it, so no lock is left for the store under
// test to meet. A failed open ends only this helper, as ASSERT returns from the function it stands
// in, not from the test.
void Sql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// The whole file as raw bytes. A file that cannot be opened gives empty text, so callers must make
// it readable first.
std::string Bytes(const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

fs::path Aside(const fs::path& file) {
  // The += joins the suffix to the name, as in cloudsave.db.corrupt-1; the / operator would add a
  // path component instead. Each test starts with an empty folder, so the number is 1.
  fs::path p = file;
  p += ".corrupt-1";
  return p;
}

// Another connection in an open write transaction on `file`. BEGIN EXCLUSIVE, so
// readers have to wait as well, until Release().
class LockHolder {
 public:
  explicit LockHolder(const fs::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    // The table kv must already exist, since the UPDATE names it. It sets each value to itself, so
    // the data stays the same.
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE; UPDATE kv SET sval = sval", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  ~LockHolder() { Release(); }
  // May be called twice: the first call clears db_, so the one from the destructor does nothing.
  void Release() {
    if (!db_) return;
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

TEST_F(StoreTest, RowsWithoutKeyOrValueReadAsAbsent) {
  const fs::path file = folder() / "cloudsave.db";
  {
    // The store makes the table itself; the block closes it before the raw rows go in.
    KeyValueStore store(file);
    ASSERT_TRUE(store.SetString("morvanePawnix070", "{}"));
    ASSERT_TRUE(store.SetInt("n", 3));
  }
  // SQLite lets a TEXT PRIMARY KEY hold NULL unless the column is declared NOT NULL, so the orphan
  // row goes in. The second column is the kind: 0 reads ival, 1 reads fval and 2 reads sval. Kind
  // 9 matches none of them, so that row is left out though its values are filled.
  Sql(file,
      "INSERT INTO kv VALUES (NULL, 2, NULL, NULL, 'orphan');"
      "INSERT INTO kv VALUES ('s', 2, NULL, NULL, NULL);"
      "INSERT INTO kv VALUES ('i', 0, NULL, NULL, NULL);"
      "INSERT INTO kv VALUES ('f', 1, NULL, NULL, NULL);"
      "INSERT INTO kv VALUES ('odd', 9, 1, 1.0, 'x');");
  KeyValueStore store(file);
  ASSERT_TRUE(store.ok());
  EXPECT_EQ(store.Keys(), (std::vector<std::string>{"morvanePawnix070", "n"}));
  EXPECT_FALSE(store.GetString("s").has_value()) << "a NULL value is no value";
  EXPECT_FALSE(store.GetInt("i").has_value());
  EXPECT_FALSE(store.GetFloat("f").has_value());
  EXPECT_FALSE(store.Has("s"));
  EXPECT_EQ(store.GetInt("n"), 3);

  // The same file through the two users of the store.
  EXPECT_EQ(Service().Keys(), (std::vector<std::string>{"morvanePawnix070", "n"}));
  EXPECT_EQ(Service().GetString("s"), "");
  // The same rows under the name Preferences opens; Reset follows so that the next read opens this
  // copy.
  fs::copy_file(file, folder() / "preferences.db");
  Preferences::Reset();
  EXPECT_EQ(Preferences::GetInt("i", 5), 5);
  EXPECT_EQ(Preferences::GetString("s", "d"), "d");
  EXPECT_FALSE(Preferences::HasKey("s"));
}

TEST_F(StoreTest, StoredNumbersBeyondTheCallersTypeAreClamped) {
  // Stored integers have 64 bits and reals are doubles, while the callers take int and float. The
  // largest 64-bit value must read as 2147483647 rather than lose its upper bits, and 1e308, far
  // above the float limit of about 3.4e38, must not turn into infinity.
  Sql(folder() / "preferences.db", std::string(kTable) +
                                       ";INSERT INTO kv VALUES ('big', 0, 9223372036854775807, NULL, NULL);"
                                       "INSERT INTO kv VALUES ('low', 0, -9223372036854775808, NULL, NULL);"
                                       "INSERT INTO kv VALUES ('huge', 1, NULL, 1e308, NULL);"
                                       "INSERT INTO kv VALUES ('tiny', 1, NULL, -1e308, NULL);");
  Preferences::Reset();
  EXPECT_EQ(Preferences::GetInt("big"), std::numeric_limits<int>::max());
  EXPECT_EQ(Preferences::GetInt("low"), std::numeric_limits<int>::min());
  EXPECT_EQ(Preferences::GetFloat("huge"), std::numeric_limits<float>::max());
  // The lower bound is minus max(); min() of a float is its smallest positive normal value.
  EXPECT_EQ(Preferences::GetFloat("tiny"), -std::numeric_limits<float>::max());
}

// A file is set aside only when SQLite finds it damaged or its table is not the
// one this store writes; anything else leaves it where and as it is.
TEST_F(StoreTest, OnlyADamagedFileIsSetAside) {
  // One way of leaving the file before the store opens it. A damaged case expects Open, because
  // the store then runs on a fresh file.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool damaged;
    Status status;  // after opening
    bool needsNonRoot = false;
  };
  const std::string healthy = std::string(kTable) + ";INSERT INTO kv VALUES ('k', 2, NULL, NULL, 'kept')";
  // A file of no bytes is a valid empty database to SQLite, so the store opens it in place. The
  // lambdas that use healthy hold a reference, so it must outlive this array.
  const Case cases[] = {
      {"healthy store of an earlier run", [&](const fs::path& f) { Sql(f, healthy); }, false, Status::Open},
      {"empty file", [](const fs::path& f) { std::ofstream{f}; }, false, Status::Open},
      {"garbage bytes",
       [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "not a database, just bytes"; }, true,
       Status::Open},
      {"kv with other columns",
       [](const fs::path& f) { Sql(f, "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT)"); }, true, Status::Open},
      {"kv without its primary key",
       [](const fs::path& f) {
         Sql(f, "CREATE TABLE kv (key TEXT, kind INTEGER NOT NULL, ival INTEGER, fval REAL, sval TEXT)");
       },
       true, Status::Open},
      {"kv with a value column that refuses NULL",
       [](const fs::path& f) {
         // A text row leaves ival NULL, which this table would refuse.
         Sql(f, "CREATE TABLE kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER NOT NULL, "
                "fval REAL, sval TEXT)");
       },
       true, Status::Open},
      {"kv as a view",
       [](const fs::path& f) {
         // The column names match, but SQLite does not allow plain writes to a view.
         Sql(f, "CREATE TABLE t (key TEXT, kind INTEGER, ival INTEGER, fval REAL, sval TEXT);"
                "CREATE VIEW kv AS SELECT * FROM t");
       },
       true, Status::Open},
      {"a folder in the file's place", [](const fs::path& f) { fs::create_directories(f / "inside"); }, false,
       Status::NoAccess},
      {"unreadable (chmod 000)",
       [&](const fs::path& f) {
         Sql(f, healthy);
         fs::permissions(f, fs::perms::none);
       },
       false, Status::NoAccess, true},
      {"write-protected (chmod 444)",
       [&](const fs::path& f) {
         Sql(f, healthy);
         fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       false, Status::ReadOnly, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && geteuid() == 0) {
      std::cout << "[ SKIPPED  ] '" << c.name << "': root ignores file permissions\n";
      continue;
    }
    const fs::path file = folder() / ("case" + std::to_string(++n) + ".db");
    c.make(file);
    const bool isFile = fs::is_regular_file(file);
    fs::perms mode = fs::status(file).permissions();
    // Read permission is added just long enough to take the copy. The chmod 000 case goes from
    // none to owner-read and back to none, so the store meets the mode the case asked for.
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
    const std::string before = isFile ? Bytes(file) : "";
    fs::permissions(file, mode);
    {
      KeyValueStore store(file);
      EXPECT_EQ(store.movedAside().has_value(), c.damaged);
      EXPECT_EQ(store.status(), c.status);
      if (c.damaged) {
        EXPECT_TRUE(store.SetString("k", "fresh")) << "a fresh store takes writes";
        EXPECT_EQ(store.GetString("k"), "fresh");
      } else if (c.status == Status::Open) {
        // This write changes the file, which is why the byte comparison below leaves out the Open
        // cases.
        EXPECT_TRUE(store.SetString("k2", "v"));
      } else if (c.status == Status::ReadOnly) {
        EXPECT_EQ(store.GetString("k"), "kept") << "still read";
        EXPECT_FALSE(store.SetString("k", "lost"));
      } else {
        EXPECT_FALSE(store.ok());
        EXPECT_FALSE(store.SetString("k", "lost"));
      }
    }
    if (c.damaged) {
      EXPECT_TRUE(fs::exists(Aside(file)));
      EXPECT_TRUE(Bytes(Aside(file)) == before) << "kept byte for byte";
    } else {
      EXPECT_FALSE(fs::exists(Aside(file)));
      EXPECT_TRUE(fs::exists(file)) << "left where it was";
      EXPECT_EQ(fs::is_regular_file(file), isFile);
      // Gives the owner access again, so that the protected files can be read and opened below.
      fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
      if (isFile && c.status != Status::Open) {
        EXPECT_TRUE(Bytes(file) == before) << "left as it was";
        KeyValueStore again(file);  // permissions restored: everything is still there
        EXPECT_EQ(again.GetString("k"), "kept");
      }
    }
  }
}

// Both stores of the game check their table at opening.
TEST_F(StoreTest, BothStoresReplaceATableWithOtherColumns) {
  for (const char* name : {"preferences.db", CloudSaveService::kFileName}) {
    Sql(folder() / name, "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT, changed INTEGER)");
  }
  Preferences::Reset();
  Preferences::SetInt("GraphicQualityIndex", 1);
  EXPECT_EQ(Preferences::GetInt("GraphicQualityIndex", 2), 1);
  EXPECT_TRUE(Service().SetString("morvanePawnix070", "{}"));
  EXPECT_TRUE(Service().IsAvailable());
  // Both stores are dropped, so the reads below come from the files and not from memory.
  Preferences::Reset();
  Restart();
  EXPECT_EQ(Preferences::GetInt("GraphicQualityIndex", 2), 1) << "the save reached the disk";
  EXPECT_EQ(Service().GetString("morvanePawnix070"), "{}");
  for (const char* name : {"preferences.db", CloudSaveService::kFileName}) {
    EXPECT_TRUE(fs::exists(Aside(folder() / name))) << name;
  }
}

// Real time passes here: SQLite waits on the other connection's lock in real time.
TEST_F(StoreTest, ALockHeldForMoreThanTwoSecondsIsWaitedOut) {
  const fs::path file = folder() / "cloudsave.db";
  Sql(file, std::string(kTable) + ";INSERT INTO kv VALUES ('morvanePawnix070', 2, NULL, NULL, 'gold')");
  // Must have the lock before the store opens, or there would be nothing to wait for.
  LockHolder holder(file);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    holder.Release();
  });
  // The constructor blocks here for about 2.3 seconds, until the thread commits.
  KeyValueStore store(file);
  // Joined before holder goes out of scope, so two threads never release it at once.
  release.join();
  EXPECT_EQ(store.status(), Status::Open);
  EXPECT_FALSE(store.movedAside().has_value());
  EXPECT_EQ(store.GetString("morvanePawnix070"), "gold");
  EXPECT_FALSE(fs::exists(Aside(file)));
}

TEST_F(StoreTest, ALockHeldPastTheWaitIsReportedAndTheFileLeftAlone) {
  const fs::path file = folder() / "cloudsave.db";
  Sql(file, std::string(kTable) + ";INSERT INTO kv VALUES ('morvanePawnix070', 2, NULL, NULL, 'gold')");
  const std::string before = Bytes(file);
  {
    LockHolder holder(file);
    // The wait is 50 milliseconds and the lock lasts to the end of the block, so this opening
    // cannot succeed.
    KeyValueStore store(file, std::chrono::milliseconds(50));
    EXPECT_EQ(store.status(), Status::Locked);
    EXPECT_FALSE(store.ok());
    EXPECT_FALSE(store.SetString("morvanePawnix070", "zero"));
  }
  EXPECT_FALSE(fs::exists(Aside(file)));
  EXPECT_TRUE(Bytes(file) == before) << "left as it was";
  KeyValueStore later(file);
  EXPECT_EQ(later.GetString("morvanePawnix070"), "gold");
}
