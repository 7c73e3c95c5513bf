/*
 * Stores typed values by key in one SQLite table, and decides at opening whether the file can be
 * used. The constructor runs Open(), which checks the file's integrity and the table's columns; a
 * damaged file is renamed by MoveAside() and a fresh one opened, while a locked or inaccessible
 * file is left alone. After a refusal `db_` is null, and the reads and writes then report no value
 * or failure. Writes all pass through Put(), which records the kind of the value, and a getter
 * sees only rows of its own kind.
 */
#include "platform/storage/KeyValueStore.h"

#include <sqlite3.h>
#include <strings.h>

#include <iterator>
#include <string_view>

#include "platform/core/Log.h"

namespace ludo {
namespace {
// Owns one prepared statement and finalises it at the end of its scope. Test it as a bool before
// use; `rc` keeps the reason when the prepare failed, which Open() needs to tell damage from a
// lock.
struct Statement {
  sqlite3_stmt* s = nullptr;
  int rc = SQLITE_OK;  // of the prepare
  Statement(sqlite3* db, const char* sql) {
    rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(s);
      s = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(s); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return s != nullptr; }
};

// The low byte of an SQLite result is its primary code, the rest only refines it: 526 (8 + 2 * 256
// + 6) gives 14, which is SQLITE_CANTOPEN.
int Primary(int rc) { return rc & 0xff; }
bool IsDamage(int rc) { return Primary(rc) == SQLITE_CORRUPT || Primary(rc) == SQLITE_NOTADB; }

// Column text, or null for a NULL cell.
const char* Text(sqlite3_stmt* s, int column) {
  return reinterpret_cast<const char*>(sqlite3_column_text(s, column));
}

int Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  // SQLite may leave `err` null, so the text for the code stands in. The message is SQLite's
  // allocation and has to go back through sqlite3_free, which accepts null.
  if (rc != SQLITE_OK) Log::Warning("store: '", sql, "' failed: ", err ? err : sqlite3_errstr(rc));
  sqlite3_free(err);
  return rc;
}

// The table every store writes. Files made by any version of the game have exactly
// these columns; anything else cannot take this store's writes.
constexpr const char* kCreateTable =
    "CREATE TABLE kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL, "
    "sval TEXT)";
struct Column {
  const char* name;
  const char* type;
  int notNull;
  int primaryKey;
};
// Must stay in step with kCreateTable: Open() compares an existing table with this list, so a
// difference between the two would make the store reject its own files at the next start.
constexpr Column kColumns[] = {{"key", "TEXT", 0, 1},
                               {"kind", "INTEGER", 1, 0},
                               {"ival", "INTEGER", 0, 0},
                               {"fval", "REAL", 0, 0},
                               {"sval", "TEXT", 0, 0}};
}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file, std::chrono::milliseconds lockWait)
    : file_(std::move(file)), lockWait_(lockWait) {
  Opening opening = Open();
  // Only damage leads to a replacement, and only once. A refused file may be perfectly good,
  // merely locked or out of reach, so it is never moved.
  if (opening == Opening::Damaged && MoveAside()) opening = Open();
  if (opening == Opening::Damaged) {
    status_ = Status::Failed;
    Log::Error("store: ", file_.string(), " is damaged and could not be replaced; nothing will be kept");
  }
}

KeyValueStore::~KeyValueStore() {
  if (db_) sqlite3_close_v2(db_);  // closes once the statements still open are finalised
}

KeyValueStore::Opening KeyValueStore::Refuse(int rc, const char* what) {
  // Copied before the connection closes, because the message text belongs to the connection.
  const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  if (db_) sqlite3_close_v2(db_);  // closes once the statements still open are finalised
  db_ = nullptr;
  switch (Primary(rc)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      status_ = Status::Locked;
      Log::Error("store: ", file_.string(), " is still locked by another connection after ",
                 lockWait_.count(), " ms; left as it is, nothing will be kept this run");
      break;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      status_ = Status::NoAccess;
      Log::Error("store: no access to ", file_.string(), " (", why,
                 "; check its permissions); left as it is, nothing will be kept this run");
      break;
    default:
      status_ = Status::Failed;
      Log::Error("store: ", file_.string(), " cannot be used (", what, ": ", why,
                 "); left as it is, nothing will be kept this run");
      break;
  }
  return Opening::Refused;
}

KeyValueStore::Opening KeyValueStore::Open() {
  status_ = Status::Failed;
  // SQLite would take an empty name as a request for a private temporary database, and everything
  // written to it would vanish at closing.
  if (file_.empty()) return Opening::Refused;
  std::error_code ec;
  // A failure here is not reported on its own; the open below then fails and gives the reason.
  std::filesystem::create_directories(file_.parent_path(), ec);
  int rc = sqlite3_open_v2(file_.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  // A failed open can still leave a connection handle behind; Refuse() closes it.
  if (rc != SQLITE_OK) return Refuse(rc, "open");
  // A lock held elsewhere is waited out, at opening and at every write.
  sqlite3_busy_timeout(db_, static_cast<int>(lockWait_.count()));

  // Logs before closing, since `why` may point into the connection's message or a row of a
  // statement that is still open. Closing with sqlite3_close_v2 is needed for the same reason: the
  // caller's Statement is finalised only after this returns.
  auto damaged = [this](std::string_view why) {
    Log::Warning("store: ", file_.string(), " is damaged: ", why);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return Opening::Damaged;
  };

  {
    Statement check(db_, "PRAGMA quick_check");
    rc = check.rc;
    if (check) {
      rc = sqlite3_step(check.s);
      if (rc == SQLITE_ROW) {
        const char* verdict = Text(check.s, 0);
        // A sound file answers with the single row "ok"; otherwise the first row describes a
        // problem and becomes the logged reason.
        if (!verdict || std::string_view(verdict) != "ok") return damaged(verdict ? verdict : "no verdict");
        rc = SQLITE_OK;
      }
    }
    if (IsDamage(rc)) return damaged(sqlite3_errmsg(db_));
    if (rc != SQLITE_OK && rc != SQLITE_DONE) return Refuse(rc, "check");
  }

  bool exists = false;
  {
    // SQLite names ignore case, so a table called "KV" must be found too, or the CREATE below
    // would collide with it. A view or index of that name cannot take the writes and counts as
    // damage.
    Statement kind(db_, "SELECT type FROM sqlite_master WHERE lower(name) = 'kv'");
    rc = kind.rc;
    while (kind && (rc = sqlite3_step(kind.s)) == SQLITE_ROW) {
      const char* type = Text(kind.s, 0);
      if (!type || std::string_view(type) != "table") return damaged("'kv' is not a table");
      exists = true;
    }
    if (IsDamage(rc)) return damaged(sqlite3_errmsg(db_));
    if (rc != SQLITE_OK && rc != SQLITE_DONE) return Refuse(rc, "schema");
  }
  if (exists) {
    Statement info(db_, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('kv')");
    if (!info) return Refuse(info.rc, "schema");
    size_t seen = 0;
    while ((rc = sqlite3_step(info.s)) == SQLITE_ROW) {
      const char* name = Text(info.s, 0);
      const char* type = Text(info.s, 1);
      const Column* expected = nullptr;
      for (const Column& c : kColumns) {
        if (name && strcasecmp(name, c.name) == 0) expected = &c;
      }
      // Names and types are compared without regard to case. SQLite reports `pk` as a position
      // within the key, 0 for none, so only zero or non-zero is compared.
      if (!expected || !type || strcasecmp(type, expected->type) != 0 ||
          sqlite3_column_int(info.s, 2) != expected->notNull ||
          (sqlite3_column_int(info.s, 3) != 0) != (expected->primaryKey != 0)) {
        return damaged(std::string("the kv table has an unexpected column '") + (name ? name : "") + "'");
      }
      ++seen;
    }
    if (rc != SQLITE_DONE) return Refuse(rc, "schema");
    // Column names are unique within a table and unknown ones were rejected above, so a full count
    // means that each expected column is there.
    if (seen != std::size(kColumns)) return damaged("the kv table lacks columns");
  } else if ((rc = Exec(db_, kCreateTable)) != SQLITE_OK) {
    return Refuse(rc, "create");
  }
  // A setting of the connection, not of the file, so it is made at every opening. FULL makes
  // SQLite sync to disk at commit, before a write is reported as done.
  if ((rc = Exec(db_, "PRAGMA synchronous=FULL")) != SQLITE_OK) return Refuse(rc, "set-up");

  status_ = Status::Open;
  // SQLite falls back to read-only access when the file is write-protected, even though writing
  // was asked for. The connection stays open so the getters work. A protected file without the
  // table does not get this far: creating it fails and ends in Refuse().
  if (sqlite3_db_readonly(db_, "main") == 1) {
    status_ = Status::ReadOnly;
    Log::Error("store: ", file_.string(), " is write-protected; it is read, but changes will not be kept");
  }
  return Opening::Opened;
}

bool KeyValueStore::MoveAside() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return false;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path target = file_;
    target += ".corrupt-" + std::to_string(n);
    // Earlier copies are kept, as rename would replace an existing file: with "x.db.corrupt-1"
    // present, the next one becomes "x.db.corrupt-2".
    if (std::filesystem::exists(target, ec)) continue;
    std::filesystem::rename(file_, target, ec);
    if (ec) {
      Log::Error("store: cannot move ", file_.string(), " aside: ", ec.message());
      return false;
    }
    // The side files belong to the old database. A journal left under the old name could be
    // replayed into the fresh store, and the kept copy may need its own for recovery.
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
    return true;
  }
  Log::Error("store: no free name to move ", file_.string(), " aside");
  return false;
}

// `value` must point to the type that `kind` names: long long for kInt, double for kFloat,
// std::string for kString. The casts below rely on it. With no transaction open, each call commits
// by itself.
bool KeyValueStore::Put(const std::string& key, int kind, const void* value) {
  if (!db_) return false;
  // The key is the primary key, so REPLACE drops the old row whatever its kind: a string written
  // over an integer leaves no integer behind.
  Statement st(db_, "INSERT OR REPLACE INTO kv (key, kind, ival, fval, sval) VALUES (?, ?, ?, ?, ?)");
  if (!st) {
    Log::Error("store: writing '", key, "' failed: ", sqlite3_errmsg(db_));
    return false;
  }
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(st.s, 2, kind);
  // Parameters count from 1. All three value columns start as NULL and only the one for `kind` is
  // filled, which is what Has() and Keys() look for.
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
  // The kind numbers written into the queries (0, 1, 2) have to match kInt, kFloat and kString. No
  // conversion takes place: a key holding a float gives nullopt here.
  Statement st(db_, "SELECT ival FROM kv WHERE key = ? AND kind = 0");
  if (!st) return std::nullopt;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  // SQLite reads a NULL cell as 0, so without the type test a missing value would pass for a
  // stored zero.
  if (sqlite3_step(st.s) != SQLITE_ROW || sqlite3_column_type(st.s, 0) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(st.s, 0);
}

std::optional<double> KeyValueStore::GetFloat(const std::string& key) const {
  if (!db_) return std::nullopt;
  Statement st(db_, "SELECT fval FROM kv WHERE key = ? AND kind = 1");
  if (!st) return std::nullopt;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_ROW || sqlite3_column_type(st.s, 0) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(st.s, 0);
}

std::optional<std::string> KeyValueStore::GetString(const std::string& key) const {
  if (!db_) return std::nullopt;
  Statement st(db_, "SELECT sval FROM kv WHERE key = ? AND kind = 2");
  if (!st) return std::nullopt;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
  const char* text = Text(st.s, 0);
  if (!text) return std::nullopt;
  // Asked for after the text, so it is the length of that text in bytes. Using it keeps embedded
  // zero bytes, and an empty string comes back as a value, not as nullopt.
  int n = sqlite3_column_bytes(st.s, 0);
  return std::string(text, static_cast<size_t>(n));
}

// Has and Keys see a row only when the column its kind names holds a value, as the
// getters do: a NULL value (or an unknown kind) is no value.
bool KeyValueStore::Has(const std::string& key) const {
  if (!db_) return false;
  Statement st(db_, "SELECT 1 FROM kv WHERE key = ? AND "
                    "(CASE kind WHEN 0 THEN ival WHEN 1 THEN fval WHEN 2 THEN sval END) IS NOT NULL");
  if (!st) return false;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  // For a row of kind 0 whose `ival` is NULL the CASE yields NULL, the row is filtered out, and
  // the answer is false.
  return sqlite3_step(st.s) == SQLITE_ROW;
}

bool KeyValueStore::Delete(const std::string& key) {
  if (!db_) return false;
  Statement st(db_, "DELETE FROM kv WHERE key = ?");
  if (!st) return false;
  sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  // True also when the key was absent: the statement completes without removing a row.
  return sqlite3_step(st.s) == SQLITE_DONE;
}

// Removes the rows in one statement, so all go or none; the table stays ready for new writes.
bool KeyValueStore::DeleteAll() { return db_ && Exec(db_, "DELETE FROM kv") == SQLITE_OK; }

std::vector<std::string> KeyValueStore::Keys() const {
  std::vector<std::string> out;
  if (!db_) return out;
  // Sorted by SQLite's default byte order, in which "B" comes before "a".
  Statement st(db_,
               "SELECT key FROM kv WHERE (CASE kind WHEN 0 THEN ival WHEN 1 THEN fval "
               "WHEN 2 THEN sval END) IS NOT NULL ORDER BY key");
  while (st && sqlite3_step(st.s) == SQLITE_ROW) {
    const char* key = Text(st.s, 0);
    if (!key) continue;  // a row written without a key
    out.emplace_back(key, static_cast<size_t>(sqlite3_column_bytes(st.s, 0)));
  }
  return out;
}

}  // namespace ludo
