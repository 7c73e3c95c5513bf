/*
 * Checks saved preferences and the naming rule of the data folder. The preference tests point
 * DataFolder at an emptied folder and then call Reset, so that the store opens there and not in a
 * folder used before. Calling Reset again stands for a restart: what is read next comes from disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/storage/DataFolder.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/Preferences.h"

using namespace ludo;
namespace fs = std::filesystem;

namespace {
fs::path FreshFolder(const char* name) {
  // The process id keeps test programs running side by side out of each other's folders.
  fs::path p = fs::temp_directory_path() / ("pawnix-test-" + std::to_string(getpid())) / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}
}  // namespace

TEST(Preferences, SurviveARestartOfTheStore) {
  DataFolder::Set(FreshFolder("restart"));
  Preferences::Reset();
  EXPECT_EQ(Preferences::GetInt("GraphicQualityIndex", 2), 2);
  Preferences::SetInt("GraphicQualityIndex", 1);
  Preferences::SetFloat("AudioLvlSave", -12.5f);
  // Quotes and a semicolon would break a statement built by joining text.
  Preferences::SetString("name", "Ria \"the\" 'quick'; DROP TABLE kv;");
  Preferences::Reset();  // as after a process restart
  EXPECT_EQ(Preferences::GetInt("GraphicQualityIndex", 2), 1);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("AudioLvlSave", 0), -12.5f);
  EXPECT_EQ(Preferences::GetString("name"), "Ria \"the\" 'quick'; DROP TABLE kv;");
  EXPECT_EQ(Preferences::GetInt("AudioLvlSave", 7), 7) << "another type reads as the default";
  Preferences::DeleteKey("GraphicQualityIndex");
  EXPECT_FALSE(Preferences::HasKey("GraphicQualityIndex"));
}

TEST(Preferences, CorruptStoreIsKeptAsideAndReplaced) {
  fs::path dir = FreshFolder("corrupt");
  {
    // The stream closes with this block, which hands over the bytes before the store opens the
    // file.
    std::ofstream f(dir / "preferences.db", std::ios::binary);
    f << "this is not a database, just some bytes that used to be one";
  }
  DataFolder::Set(dir);
  Preferences::Reset();
  Preferences::SetInt("_User2D", 1);
  EXPECT_EQ(Preferences::GetInt("_User2D"), 1);
  ASSERT_TRUE(Preferences::Store().movedAside().has_value());
  EXPECT_TRUE(fs::exists(*Preferences::Store().movedAside())) << "the damaged file is never deleted";
  Preferences::Reset();
}

TEST(DataFolder, RefusesNamesLeavingTheFolder) {
  DataFolder::Set(FreshFolder("names"));
  // One leading slash is dropped; a separator further in gives an empty path.
  EXPECT_EQ(DataFolder::File("/Playergo.dat").filename(), "Playergo.dat");
  EXPECT_TRUE(DataFolder::File("../escape.dat").empty());
  EXPECT_TRUE(DataFolder::File("a/b.dat").empty());
}
