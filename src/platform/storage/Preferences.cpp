/*
 * Serves typed preference calls from one process-wide KeyValueStore, opened on first use and kept
 * until Reset. Every call fetches it through Store(), and the reads turn an absent value into the
 * caller's default. The set and delete functions drop the store's result, so a caller is not told
 * when a write fails.
 */
#include "platform/storage/Preferences.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/storage/DataFolder.h"
#include "platform/storage/KeyValueStore.h"

namespace ludo::Preferences {
namespace {
std::mutex gMutex;
std::unique_ptr<KeyValueStore> gStore;
}  // namespace

// The lock covers only creating and reading gStore. The reference is used after it is released, so
// Reset must not run while another thread still works with the store.
KeyValueStore& Store() {
  std::lock_guard lock(gMutex);
  if (!gStore) gStore = std::make_unique<KeyValueStore>(DataFolder::Path() / "preferences.db");
  return *gStore;
}

void Reset() {
  std::lock_guard lock(gMutex);
  gStore.reset();
}

// A stored number beyond what the caller's type holds (a file edited by hand, or
// written by another program) is clamped, never converted out of range.
int GetInt(const std::string& key, int d) {
  auto v = Store().GetInt(key);
  if (!v) return d;
  return static_cast<int>(std::clamp<long long>(*v, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}
float GetFloat(const std::string& key, float d) {
  auto v = Store().GetFloat(key);
  // NaN is tested first because clamp's comparisons are all false for it and would let it through.
  if (!v || std::isnan(*v)) return d;
  const double limit = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(*v, -limit, limit));
}
std::string GetString(const std::string& key, const std::string& d) {
  auto v = Store().GetString(key);
  return v ? *v : d;
}
void SetInt(const std::string& key, int value) { Store().SetInt(key, value); }
void SetFloat(const std::string& key, float value) { Store().SetFloat(key, value); }
void SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
bool HasKey(const std::string& key) { return Store().Has(key); }
void DeleteKey(const std::string& key) { Store().Delete(key); }
void DeleteAll() { Store().DeleteAll(); }

}  // namespace ludo::Preferences
