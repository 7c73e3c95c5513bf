// The record manager: start-up, load and save of the whole record, the service
// events (reload on synchronise, merge of a cloud-side change), and the small
// components that save on pause/quit, synchronise from a button, add the default
// items and hold the start-up flags.
#include "progression/CloudSave2.h"

#include <algorithm>
#include <cstdlib>

#include "match/NetworkManagerLink.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

// Each callback looks the record up again when it runs, because a reload swaps in a new object and
// a stored pointer would go stale. read and write dereference the result directly, so they rely on
// available having returned true.
void BindRocketStockToRecord(NetworkManagerLink& manager) {
  auto record = []() -> CloudDataPawnix* {
    return CloudSave2::instance && CloudSave2::instance->myCloudDataLudo ? CloudSave2::instance->myCloudDataLudo.get()
                                                                          : nullptr;
  };
  manager.rocketRecord.available = [record] { return record() != nullptr; };
  manager.rocketRecord.read = [record] { return record()->Rockets; };
  // This changes the record in memory only; the list reaches the store when saveToCloud is called.
  manager.rocketRecord.write = [record](std::vector<std::string> list) { record()->Rockets = std::move(list); };
  manager.rocketRecord.saveToCloud = [] {
    if (CloudSave2::instance) CloudSave2::instance->SaveLiveRecord();
  };
}


// ------------------------------------------------------------------ lifecycle

CloudSaveService& CloudSave2::service() const { return CloudSaveService::Of(runtime()); }

void CloudSave2::OnCreate() {
  if (instance && instance != this) {
    // Set before the removal so that OnEnable, if it still runs for this component, registers no
    // listeners.
    duplicate_ = true;
    Log::Info("CloudSave2: a manager exists already; the duplicate removes itself");
    runtime().Destroy(this);
    return;
  }
  instance = this;
  runtime().DontDestroyOnLoad(gameObject());
  if (service().IsAvailable()) service().Synchronize();
  // Does not wait for the synchronisation: its completion reloads the record.
  IntializePlayerCloudData();
}

void CloudSave2::OnEnable() {
  if (duplicate_) return;
  CloudSaveService& s = service();
  // The lambdas capture this, so every id is kept for OnDisable to remove; a listener left behind
  // would call into a destroyed manager.
  listeners_.push_back(s.AddUserChangedListener(
      [this](int result, const std::string& error) { OnUserChange(result, error); }));
  listeners_.push_back(s.AddSavedDataChangedListener(
      [this](const CloudSavedDataChange& change) { OnSavedDataChange(change); }));
  listeners_.push_back(
      s.AddSynchronizeCompletedListener([this](bool success) { OnSynchronizeComplete(success); }));
}

void CloudSave2::OnDisable() {
  // Empty for a duplicate, which never registered, so the service is not touched.
  if (listeners_.empty()) return;
  CloudSaveService& s = service();
  for (int id : listeners_) s.RemoveListener(id);
  listeners_.clear();
}

void CloudSave2::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the first manager.
  if (instance == this) instance = nullptr;
}

// ------------------------------------------------------------------ load and save

bool CloudSave2::KeepUnreadable(const std::string& key, const std::string& text) {
  CloudSaveService& s = service();
  const std::string prefix = key + kUnreadableSuffix;
  int used = 0;
  for (const auto& k : s.Keys()) {
    // A match at position 0 means that the key starts with the prefix; other keys are skipped.
    if (k.rfind(prefix, 0) != 0) continue;
    // Identical text counts as kept, so loading the same broken save at each start does not pile
    // up copies.
    if (s.GetString(k) == text) return true;  // kept already
    // The highest number in use decides the next one, and gaps are not filled: with copies 1 and 3
    // present, used ends as 3 and the new copy gets 4. A suffix that is not a number counts as 0.
    used = std::max(used, std::atoi(k.c_str() + prefix.size()));
  }
  const std::string backup = prefix + std::to_string(used + 1);
  if (!s.SetString(backup, text)) {
    Log::Error("CloudSave2: the unreadable text under '", key, "' could not be kept aside");
    return false;
  }
  Log::Error("CloudSave2: the text under '", key, "' is unreadable; kept as '", backup, "'");
  return true;
}

bool CloudSave2::SaveCloudData(const std::string& key, const CloudDataPawnix& record) {
  CloudSaveService& s = service();
  // The key is in this set only when an earlier load found unreadable text and could not copy it
  // aside. The copy is tried again here, before the write that would destroy the text.
  if (unkeptUnreadable_.contains(key)) {
    // Never overwrite what the player had before it is kept somewhere.
    std::string old = s.GetString(key);
    // The text is read afresh, since it may have changed after that load. The save is refused only
    // if the text is still present, still unreadable and still cannot be copied; otherwise the key
    // is released and saving goes on.
    if (!old.empty() && !CloudDataPawnixFromJson(old) && !KeepUnreadable(key, old)) {
      Log::Error("CloudSave2: not saving over the unreadable text under '", key, "'");
      return false;
    }
    unkeptUnreadable_.erase(key);
  }
  if (!s.SetString(key, CloudDataPawnixToJson(record))) {
    Log::Error("CloudSave2: saving '", key, "' failed; the previous save stays");
    return false;
  }
  return true;
}

std::optional<CloudDataPawnix> CloudSave2::LoadCloudData(const std::string& key) {
  std::string text = service().GetString(key);
  // A missing save and an empty one are treated alike, and neither leaves a backup.
  if (text.empty()) return std::nullopt;
  std::string why;
  if (auto record = CloudDataPawnixFromJson(text, &why)) {
    // Readable text under the key ends any earlier block on saving over it.
    unkeptUnreadable_.erase(key);
    return record;
  }
  Log::Error("CloudSave2: saved text under '", key, "' cannot be read (", why, ")");
  // Both branches return no record; the set only tells the next SaveCloudData whether it may
  // overwrite the text.
  if (KeepUnreadable(key, text)) {
    unkeptUnreadable_.erase(key);
  } else {
    unkeptUnreadable_.insert(key);
  }
  return std::nullopt;
}

void CloudSave2::IntializePlayerCloudData() {
  if (auto record = LoadCloudData(PROFILE_KEY)) {
    myCloudDataLudo = std::make_shared<CloudDataPawnix>(std::move(*record));
    return;
  }
  auto fresh = std::make_shared<CloudDataPawnix>();
  // The result is ignored on purpose of play going on: if the write fails or is refused, the fresh
  // record still becomes the live one in memory, and a later save tries again.
  SaveCloudData(PROFILE_KEY, *fresh);
  myCloudDataLudo = std::move(fresh);
}

bool CloudSave2::SaveLiveRecord() {
  if (!myCloudDataLudo) {
    Log::Error("CloudSave2: no live record to save");
    return false;
  }
  return SaveCloudData(PROFILE_KEY, *myCloudDataLudo);
}

void CloudSave2::Synchronize() { service().Synchronize(); }

// ------------------------------------------------------------------ service events

void CloudSave2::OnUserChange(int result, const std::string& error) {
  Log::Info("CloudSave2: cloud user changed (result ", result, ") ", error);
}

// The reload puts a new object in place of the old one, so a pointer taken earlier keeps showing
// the old record, and changes not yet saved are dropped. If nothing can be loaded, the live record
// stays as it is.
void CloudSave2::OnSynchronizeComplete(bool /*success: the reload happens either way*/) {
  if (auto record = LoadCloudData(PROFILE_KEY)) {
    myCloudDataLudo = std::make_shared<CloudDataPawnix>(std::move(*record));
  }
}

// The cloud copy wins for every field except the owned items, which are taken only
// when their count changed.
void CloudSave2::OnSavedDataChange(const CloudSavedDataChange& result) {
  bool recordChanged = false;
  for (const auto& key : result.changedKeys) {
    if (key != PROFILE_KEY) continue;
    // Set before the load, so that even an unreadable cloud text leads to the save at the end,
    // which writes the live record back once that text is kept aside.
    recordChanged = true;
    auto cloud = LoadCloudData(PROFILE_KEY);
    if (!cloud) continue;
    if (!myCloudDataLudo) {
      myCloudDataLudo = std::make_shared<CloudDataPawnix>(*cloud);
      continue;
    }
    // The fields are copied into the existing object, so pointers to the live record stay valid
    // here, unlike after a synchronise.
    CloudDataPawnix& live = *myCloudDataLudo;
    live.gemsClient = cloud->gemsClient;
    live.goldClient = cloud->goldClient;
    live.nameClient = cloud->nameClient;
    live.playerIcon = cloud->playerIcon;
    live.playerSelectedDice = cloud->playerSelectedDice;
    live.playerSelectedPiece = cloud->playerSelectedPiece;
    // Only the sizes are compared: 3 live items against 5 in the cloud takes the cloud list, while
    // two different lists of 4 leave the live one.
    if (cloud->playerUnlocked_Items.size() != live.playerUnlocked_Items.size()) {
      live.playerUnlocked_Items = cloud->playerUnlocked_Items;
    }
    live.PlayerLevel = cloud->PlayerLevel;
    live.PlayerLevelXp = cloud->PlayerLevelXp;
    live.Rockets = cloud->Rockets;
    live.DeemCode = cloud->DeemCode;
  }
  // Saving after the loop writes the merged record once, however often the key is listed.
  if (recordChanged && myCloudDataLudo) SaveLiveRecord();
}

// ------------------------------------------------------------------ small components

void CloudSavePauseExit::SaveAndSync() {
  CloudSave2* manager = CloudSave2::instance;
  if (!manager || !manager->myCloudDataLudo) {
    Log::Warning("CloudSavePauseExit: no record manager");
    return;
  }
  // The save comes first because it only writes locally; the synchronise that follows then starts
  // from the current record.
  manager->SaveLiveRecord();
  manager->Synchronize();
}

void CloudSavePauseExit::OnApplicationPause(bool /*paused: either way*/) { SaveAndSync(); }
void CloudSavePauseExit::OnApplicationQuit() { SaveAndSync(); }

// Goes straight to the service, so it needs no manager, and it does not save the live record
// first.
void CloudSync::GoogleCloudSync() { CloudSaveService::Of(runtime()).Synchronize(); }

void AddingDefaultItems::Start() {
  CloudSave2* manager = CloudSave2::instance;
  const bool haveRecord = manager && manager->myCloudDataLudo;
  if (setCustomResource) {
    // Without a record the default addresses are published, so the online entries are set either
    // way.
    setCustomResource("Dice", haveRecord ? manager->myCloudDataLudo->playerSelectedDice
                                         : std::string("Dices/default"));
    setCustomResource("LudoPieces", haveRecord ? manager->myCloudDataLudo->playerSelectedPiece
                                               : std::string("Pieces/G_Default"));
  } else {
    Log::Warning("AddingDefaultItems: no custom resources to publish the equipped items to");
  }
  if (!haveRecord) return;
  for (const char* item : {"Pieces/G_Default", "Dices/default"}) {
    auto& items = manager->myCloudDataLudo->playerUnlocked_Items;
    // An item already owned is skipped without a save, so starting the scene again adds nothing.
    if (std::find(items.begin(), items.end(), item) != items.end()) continue;
    items.emplace_back(item);
    manager->SaveLiveRecord();
    manager->Synchronize();
  }
}

// The latest holder to start takes over the pointer; OnDestroy clears it only if it still points
// to this one.
void PersistantDataClassLudo::Start() { instance = this; }
void PersistantDataClassLudo::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace ludo
