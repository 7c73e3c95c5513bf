#pragma once
// Shared set-up for the progression tests: a fresh data folder per test, a
// runtime that can be restarted over it (as the app restarts), and a direct look
// at the cloud-save file on disk through a second store connection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Runtime.h"
#include "platform/storage/CloudSaveService.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/Preferences.h"
#include "progression/CloudDataPawnix.h"
#include "progression/CloudSave2.h"

namespace ludo::testing {

class ProgressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("pawnix-progression-" + std::to_string(getpid())) /
              (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    DataFolder::Set(folder_);
    Preferences::Reset();
    Random::Global().Seed(11);
    logId_ = Log::AddListener([this](LogLevel level, std::string_view) {
      errors_ += level == LogLevel::Error;
    });
    rt = std::make_unique<Runtime>();
  }
  void TearDown() override {
    rt.reset();
    Log::RemoveListener(logId_);
    Preferences::Reset();
    std::filesystem::remove_all(folder_);
    std::error_code ec;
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
  CloudSave2* AddManager(const char* name = "CloudSave2") {
    return rt->CreateObject(name)->AddComponent<CloudSave2>();
  }
  CloudDataPawnix& Live() { return *CloudSave2::instance->myCloudDataLudo; }

  // The text under `key` in the file on disk, read through its own connection.
  std::string OnDisk(const std::string& key) {
    KeyValueStore store(folder_ / CloudSaveService::kFileName);
    return store.GetString(key).value_or("");
  }
  CloudDataPawnix RecordOnDisk() {
    auto record = CloudDataPawnixFromJson(OnDisk(CloudSave2::PROFILE_KEY));
    EXPECT_TRUE(record.has_value()) << "no readable record on disk";
    return record.value_or(CloudDataPawnix{});
  }
  int errors() const { return errors_; }

  std::unique_ptr<Runtime> rt;

 private:
  std::filesystem::path folder_;
  int logId_ = 0;
  int errors_ = 0;
};

}  // namespace ludo::testing
