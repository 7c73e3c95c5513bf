#pragma once
// A key-value store in one SQLite file. Every write is its own transaction, so
// a crash or a full disk leaves either the old value or the new one, never half.
// A file that cannot be opened or fails its integrity check is moved aside
// (renamed "<file>.corrupt-<n>", never deleted), logged, and a fresh store used.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace ludo {

class KeyValueStore {
 public:
  explicit KeyValueStore(std::filesystem::path file);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  bool ok() const { return db_ != nullptr; }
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
  std::vector<std::string> Keys() const;

 private:
  enum Kind { kInt = 0, kFloat = 1, kString = 2 };
  bool Open();
  bool Put(const std::string& key, int kind, const void* value);
  void MoveAside();

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::optional<std::filesystem::path> movedAside_;
};

}  // namespace ludo
