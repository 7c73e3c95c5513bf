#pragma once
// Shared by the service tests: a fresh data folder per test, a runtime, frames run
// until a condition holds (bounded in wall time), and the log's lines collected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"
#include "platform/storage/DataFolder.h"

namespace ludo::testing {

class LogCapture {
 public:
  LogCapture() {
    id_ = Log::AddListener([this](LogLevel, std::string_view text) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(text);
    });
  }
  ~LogCapture() { Log::RemoveListener(id_); }
  std::string All() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& l : lines_) out += l + "\n";
    return out;
  }

 private:
  int id_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() / ("pawnix-services-" + std::to_string(getpid())) /
              (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    DataFolder::Set(folder_);
    rt = std::make_unique<Runtime>();
  }
  void TearDown() override {
    rt.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    std::filesystem::remove(folder_.parent_path(), ec);
  }
  // Ends this run of the game and starts the next over the same data folder.
  void Restart() {
    rt.reset();
    rt = std::make_unique<Runtime>();
  }
  // Frames of 1/60 s until `done`, for at most `seconds` of wall time.
  bool RunUntil(const std::function<bool()>& done, double seconds = 10.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      rt->Tick(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  const std::filesystem::path& folder() const { return folder_; }

  std::unique_ptr<Runtime> rt;

 private:
  std::filesystem::path folder_;
};

}  // namespace ludo::testing
