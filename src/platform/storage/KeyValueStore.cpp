#include "platform/storage/KeyValueStore.h"

#include <sqlite3.h>

#include "platform/core/Log.h"

namespace ludo {
namespace {
struct Statement {
  sqlite3_stmt* s = nullptr;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
  }
  ~Statement() { sqlite3_finalize(s); }
  explicit operator bool() const { return s != nullptr; }
};

bool Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    Log::Warning("store: '", sql, "' failed: ", err ? err : "?");
    sqlite3_free(err);
    return false;
  }
  return true;
}
}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file) : file_(std::move(file)) {
  if (Open()) return;
  MoveAside();
  if (!Open()) Log::Error("store: ", file_.string(), " cannot be opened; settings will not be kept");
}

KeyValueStore::~KeyValueStore() {
  if (db_) sqlite3_close(db_);
}

bool KeyValueStore::Open() {
  if (file_.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  if (sqlite3_open_v2(file_.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    Log::Warning("store: cannot open ", file_.string(), ": ", db_ ? sqlite3_errmsg(db_) : "?");
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  bool healthy = false;
  {
    Statement check(db_, "PRAGMA quick_check");
    if (check && sqlite3_step(check.s) == SQLITE_ROW) {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.s, 0));
      healthy = text && std::string(text) == "ok";
    }
  }
  if (healthy) {
    healthy = Exec(db_, "PRAGMA synchronous=FULL") &&
              Exec(db_,
                   "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, "
                   "ival INTEGER, fval REAL, sval TEXT)");
  }
  if (!healthy) {
    Log::Warning("store: ", file_.string(), " is damaged");
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

void KeyValueStore::MoveAside() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path target = file_;
    target += ".corrupt-" + std::to_string(n);
    if (std::filesystem::exists(target, ec)) continue;
    std::filesystem::rename(file_, target, ec);
    if (ec) {
      Log::Error("store: cannot move ", file_.string(), " aside: ", ec.message());
      return;
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      std::filesystem::path side = file_;
      side += suffix;
      if (std::filesystem::exists(side, ec)) {
        std::filesystem::path sideTarget = target;
        sideTarget += suffix;
        std::filesystem::rename(side, sideTarget, ec);
      }
    }
    movedAside_ = target;
    Log::Error("store: damaged file kept as ", target.string(), "; starting a fresh store");
    return;
  }
}

bool KeyValueStore::Put(const std::string& key, int kind, const void* value) {
  if (!db_) return false;
  Statement st(db_, "INSERT OR REPLACE INTO kv (key, kind, ival, fval, sval) VALUES (?, ?, ?, ?, ?)");
  if (!st) return false;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(st.s, 2, kind);
  sqlite3_bind_null(st.s, 3);
  sqlite3_bind_null(st.s, 4);
  sqlite3_bind_null(st.s, 5);
  if (kind == kInt) sqlite3_bind_int64(st.s, 3, *static_cast<const long long*>(value));
  if (kind == kFloat) sqlite3_bind_double(st.s, 4, *static_cast<const double*>(value));
  if (kind == kString) {
    auto* s = static_cast<const std::string*>(value);
    sqlite3_bind_text(st.s, 5, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  }
  int rc = sqlite3_step(st.s);
  if (rc != SQLITE_DONE) {
    Log::Error("store: writing '", key, "' failed: ", sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

bool KeyValueStore::SetInt(const std::string& key, long long v) { return Put(key, kInt, &v); }
bool KeyValueStore::SetFloat(const std::string& key, double v) { return Put(key, kFloat, &v); }
bool KeyValueStore::SetString(const std::string& key, const std::string& v) {
  return Put(key, kString, &v);
}

std::optional<long long> KeyValueStore::GetInt(const std::string& key) const {
  if (!db_) return std::nullopt;
  Statement st(db_, "SELECT ival FROM kv WHERE key = ? AND kind = 0");
  if (!st) return std::nullopt;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(st.s, 0);
}

std::optional<double> KeyValueStore::GetFloat(const std::string& key) const {
  if (!db_) return std::nullopt;
  Statement st(db_, "SELECT fval FROM kv WHERE key = ? AND kind = 1");
  if (!st) return std::nullopt;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_double(st.s, 0);
}

std::optional<std::string> KeyValueStore::GetString(const std::string& key) const {
  if (!db_) return std::nullopt;
  Statement st(db_, "SELECT sval FROM kv WHERE key = ? AND kind = 2");
  if (!st) return std::nullopt;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
  int n = sqlite3_column_bytes(st.s, 0);
  return text ? std::string(text, static_cast<size_t>(n)) : std::string();
}

bool KeyValueStore::Has(const std::string& key) const {
  if (!db_) return false;
  Statement st(db_, "SELECT 1 FROM kv WHERE key = ?");
  if (!st) return false;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  return sqlite3_step(st.s) == SQLITE_ROW;
}

bool KeyValueStore::Delete(const std::string& key) {
  if (!db_) return false;
  Statement st(db_, "DELETE FROM kv WHERE key = ?");
  if (!st) return false;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  return sqlite3_step(st.s) == SQLITE_DONE;
}

bool KeyValueStore::DeleteAll() { return db_ && Exec(db_, "DELETE FROM kv"); }

std::vector<std::string> KeyValueStore::Keys() const {
  std::vector<std::string> out;
  if (!db_) return out;
  Statement st(db_, "SELECT key FROM kv ORDER BY key");
  while (st && sqlite3_step(st.s) == SQLITE_ROW) {
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
  }
  return out;
}

}  // namespace ludo
