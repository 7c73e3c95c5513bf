#pragma once
// The device log file: every line of the game's Log, appended to
// <data folder>/PawnixLogFiles/PawnixLogFile.log, as "<seconds since start-up>  === <text>".
//
// - Kept in the game's own data folder on every platform (never in shared storage), file
//   mode 0600.
// - Secrets are redacted before a line reaches the disk (Redact, below).
// - Thread-safe: lines may come from any thread; one lock keeps each line whole and the
//   rotation atomic with respect to writers.
// - Size-capped: a line that would take the file past `maxBytes` first moves it to
//   "PawnixLogFile.log.1" (replacing an older one) and starts a fresh file.
// - Each start begins the file afresh with a line holding a space.
// - Write failures never log (a listener must not): they are counted and reported
//   on stderr once.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"

namespace ludo {

class DeviceLogFile {
 public:
  static constexpr const char* kFolder = "PawnixLogFiles";
  static constexpr const char* kFileName = "PawnixLogFile.log";
  static constexpr uintmax_t kDefaultMaxBytes = 1u << 20;

  // <data folder>/PawnixLogFiles/PawnixLogFile.log
  static std::filesystem::path DefaultPath();

  // Opens (truncates) the file; listens to the Log when `listen` is set.
  explicit DeviceLogFile(std::filesystem::path path = DefaultPath(), uintmax_t maxBytes = kDefaultMaxBytes,
                         bool listen = true);
  ~DeviceLogFile();
  DeviceLogFile(const DeviceLogFile&) = delete;
  DeviceLogFile& operator=(const DeviceLogFile&) = delete;

  bool isOpen() const;
  const std::filesystem::path& path() const { return path_; }
  // Appends one line (redacted). Safe from any thread.
  void Append(std::string_view text);
  int writeFailures() const;

  // The text with every secret replaced by "[redacted]":
  //   access_token / refresh_token / id_token / code / code_verifier / client_secret values
  //     (key=value and "key":"value"), "Bearer <token>",
  //   an 8-character code after "pass" or "password" (room passwords, any case),
  //   "#" and 8 capitals or digits (an invitation's "#<password>"),
  //   everything after the first "%" of an invitation URL (address, port, match, password).
  static std::string Redact(std::string_view text);

 private:
  void OpenFresh();
  void RotateLocked();
  std::filesystem::path path_;
  uintmax_t maxBytes_;
  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  uintmax_t size_ = 0;
  int failures_ = 0;
  bool reported_ = false;
  int listener_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The runtime's log file (a runtime system, so it ends with the runtime): the app
// installs it at start-up.
class DeviceLog : public RuntimeSystem {
 public:
  static DeviceLogFile& Install(Runtime& runtime);
  DeviceLogFile& file() { return file_; }
  bool WantsFrame(Runtime&) const override { return false; }

 private:
  DeviceLogFile file_;
};

}  // namespace ludo
