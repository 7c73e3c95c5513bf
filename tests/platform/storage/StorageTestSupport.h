#pragma once
// Shared set-up for the storage tests: a fresh data folder per test, a runtime that
// can be restarted over it (as the app restarts), and a direct look at the files
// through connections of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/scene/Runtime.h"
#include "platform/storage/CloudSaveService.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/Preferences.h"

namespace ludo::testing {

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() / ("pawnix-storage-" + std::to_string(getpid())) /
              (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    DataFolder::Set(folder_);
    Preferences::Reset();
    rt = std::make_unique<Runtime>();
  }
  void TearDown() override {
    rt.reset();
    Preferences::Reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    std::filesystem::remove(folder_.parent_path(), ec);  // only once empty
  }

  // Ends this run of the game and starts the next one over the same data folder.
  void Restart() {
    rt.reset();
    rt = std::make_unique<Runtime>();
  }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) rt->Tick(1.0 / 60.0);
  }
  CloudSaveService& Service() { return CloudSaveService::Of(*rt); }
  // The text under `key` in the cloud-save file on disk, read through its own connection.
  std::string OnDisk(const std::string& key) {
    KeyValueStore store(folder_ / CloudSaveService::kFileName);
    return store.GetString(key).value_or("");
  }
  const std::filesystem::path& folder() const { return folder_; }

  std::unique_ptr<Runtime> rt;

 private:
  std::filesystem::path folder_;
};

}  // namespace ludo::testing
