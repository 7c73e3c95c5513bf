#include "platform/storage/Preferences.h"

#include <mutex>

#include "platform/storage/DataFolder.h"
#include "platform/storage/KeyValueStore.h"

namespace ludo::Preferences {
namespace {
std::mutex gMutex;
std::unique_ptr<KeyValueStore> gStore;
}  // namespace

KeyValueStore& Store() {
  std::lock_guard lock(gMutex);
  if (!gStore) gStore = std::make_unique<KeyValueStore>(DataFolder::Path() / "preferences.db");
  return *gStore;
}

void Reset() {
  std::lock_guard lock(gMutex);
  gStore.reset();
}

int GetInt(const std::string& key, int d) {
  auto v = Store().GetInt(key);
  return v ? static_cast<int>(*v) : d;
}
float GetFloat(const std::string& key, float d) {
  auto v = Store().GetFloat(key);
  return v ? static_cast<float>(*v) : d;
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
