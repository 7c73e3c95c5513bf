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
#include "platform/storage/StorageTestSupport.h"
#include "progression/CloudDataPawnix.h"
#include "progression/CloudSave2.h"

namespace ludo::testing {

// The storage tests' data folder and restartable runtime, plus the record manager,
// the record on disk and a count of error lines.
class ProgressionTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    Random::Global().Seed(11);
    logId_ = Log::AddListener([this](LogLevel level, std::string_view) {
      errors_ += level == LogLevel::Error;
    });
  }
  void TearDown() override {
    Log::RemoveListener(logId_);
    StorageTest::TearDown();
  }

  CloudSave2* AddManager(const char* name = "CloudSave2") {
    return rt->CreateObject(name)->AddComponent<CloudSave2>();
  }
  CloudDataPawnix& Live() { return *CloudSave2::instance->myCloudDataLudo; }
  CloudDataPawnix RecordOnDisk() {
    auto record = CloudDataPawnixFromJson(OnDisk(CloudSave2::PROFILE_KEY));
    EXPECT_TRUE(record.has_value()) << "no readable record on disk";
    return record.value_or(CloudDataPawnix{});
  }
  int errors() const { return errors_; }

 private:
  int logId_ = 0;
  int errors_ = 0;
};

}  // namespace ludo::testing
