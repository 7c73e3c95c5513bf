/*
 * Gives each test an empty data folder and a fixed random seed, so that nothing stored or drawn by
 * one test affects another. A derived fixture calls SetUp here before its own work and TearDown
 * after it, so the folder outlives whatever still writes to it.
 */
#pragma once
// A fresh data folder per test and helpers to restart the game over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/Random.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Preferences.h"

namespace ludo::testing {

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's full name keep parallel runs apart.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() / ("pawnix-front-" + std::to_string(getpid())) /
              (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    DataFolder::Set(folder_);
    Preferences::Reset();
    Random::Global().Seed(7);
  }
  void TearDown() override {
    Preferences::Reset();
    std::filesystem::remove_all(folder_);
    std::error_code ec;
    // This removes the shared parent only once it is empty; the error code keeps a refusal from
    // throwing.
    std::filesystem::remove(folder_.parent_path(), ec);
  }
  std::filesystem::path folder_;
};

}  // namespace ludo::testing
