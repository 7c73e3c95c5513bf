#pragma once
// One running game per data folder: an exclusive flock on "instance.lock" in the
// folder, held while this object lives. The kernel drops it when the process ends
// in any way, so a crashed game never leaves the folder locked. The file holds the
// owner's process id (for people; nothing reads it) and is never removed.
//
// A second lock on the same folder, from this process or another, is refused.
#include <filesystem>
#include <string>

namespace ludo {

class DataFolderLock {
 public:
  enum class State {
    Held,        // this object holds the folder
    HeldByOther, // another holder has it; nothing in the folder was changed
    Unavailable, // the lock file cannot be opened (read-only folder, ...)
  };
  static constexpr const char* kFileName = "instance.lock";

  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  State state() const { return state_; }
  bool held() const { return state_ == State::Held; }
  const std::filesystem::path& file() const { return file_; }
  const std::string& error() const { return error_; }  // why it is Unavailable

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  State state_ = State::Unavailable;
  std::string error_;
};

}  // namespace ludo
