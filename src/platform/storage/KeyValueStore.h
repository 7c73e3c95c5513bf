#pragma once
// A key-value store in one SQLite file. Every write is its own transaction, so
// a crash or a full disk leaves either the old value or the new one, never half.
//
// Opening: a lock held by another connection is waited out (up to `lockWait`);
// a file SQLite reports corrupt or not a database, that fails its quick check, or
// whose kv table has other columns than this store writes is damaged: it is moved
// aside (renamed "<file>.corrupt-<n>", never deleted), logged, and a fresh store
// used. Any other failure (still locked, no permission, I/O error) is logged and
// leaves the file as it is; the store then holds nothing and refuses writes.
//
// Rows written by someone else are read defensively: a NULL key is skipped, a NULL
// value reads as absent.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace ludo {

class KeyValueStore {
 public:
  enum class Status {
    Open,      // reads and writes work
    ReadOnly,  // the file is write-protected: reads work, writes fail
    Locked,    // another connection kept it locked for longer than the wait
    NoAccess,  // no permission to open it (or the path is not a file)
    Failed,    // any other error (I/O, out of memory, a damaged file that could not be replaced)
  };
  static constexpr std::chrono::milliseconds kDefaultLockWait{10000};

  explicit KeyValueStore(std::filesystem::path file,
                         std::chrono::milliseconds lockWait = kDefaultLockWait);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  bool ok() const { return db_ != nullptr; }
  Status status() const { return status_; }
  const std::filesystem::path& file() const { return file_; }
  // The file moved aside at opening, if any.
  const std::optional<std::filesystem::path>& movedAside() const { return movedAside_; }

  bool SetInt(const std::string& key, long long value);
  bool SetFloat(const std::string& key, double value);
  bool SetString(const std::string& key, const std::string& value);
  std::optional<long long> GetInt(const std::string& key) const;
  std::optional<double> GetFloat(const std::string& key) const;
  std::optional<std::string> GetString(const std::string& key) const;
  bool Has(const std::string& key) const;
  bool Delete(const std::string& key);
  bool DeleteAll();
  std::vector<std::string> Keys() const;  // sorted; rows without a key are left out

 private:
  enum Kind { kInt = 0, kFloat = 1, kString = 2 };
  enum class Opening { Opened, Damaged, Refused };
  Opening Open();
  Opening Refuse(int rc, const char* what);
  bool SchemaMatches(bool& exists);
  bool Put(const std::string& key, int kind, const void* value);
  bool MoveAside();

  std::filesystem::path file_;
  std::chrono::milliseconds lockWait_;
  sqlite3* db_ = nullptr;
  Status status_ = Status::Failed;
  std::optional<std::filesystem::path> movedAside_;
};

}  // namespace ludo
