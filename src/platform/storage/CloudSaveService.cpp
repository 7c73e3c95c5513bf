/*
 * Keeps string values in a local KeyValueStore and plays the events of a cloud service on top of
 * it. Reads and writes go straight to the store, while a synchronisation is only counted when
 * requested and completes in FrameBegin, which tells the listeners. The three listener lists share
 * one id counter, so a single RemoveListener serves them all. Events go out over a copy of the
 * list, which lets a handler add or remove listeners while it runs.
 */
#include "platform/storage/CloudSaveService.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/KeyValueStore.h"

namespace ludo {

CloudSaveService& CloudSaveService::Of(Runtime& runtime) {
  if (auto* s = runtime.GetSystem<CloudSaveService>()) return *s;
  return *runtime.AddSystem<CloudSaveService>(DataFolder::File(kFileName));
}

CloudSaveService::CloudSaveService(const std::filesystem::path& file)
    : store_(std::make_unique<KeyValueStore>(file)) {
  if (!store_->ok()) Log::Error("cloud save: local store unavailable; nothing will be kept");
}

// Defined here because the header only forward-declares KeyValueStore, and unique_ptr needs the
// complete type to delete it.
CloudSaveService::~CloudSaveService() = default;

bool CloudSaveService::IsAvailable() const { return store_->ok(); }

bool CloudSaveService::SetString(const std::string& key, const std::string& value) {
  return store_->SetString(key, value);
}

std::string CloudSaveService::GetString(const std::string& key) const {
  // An absent key and a stored empty string look the same here; HasKey tells them apart.
  return store_->GetString(key).value_or(std::string());
}

bool CloudSaveService::HasKey(const std::string& key) const { return store_->Has(key); }

std::vector<std::string> CloudSaveService::Keys() const { return store_->Keys(); }

const std::filesystem::path& CloudSaveService::file() const { return store_->file(); }

void CloudSaveService::Synchronize() {
  ++pending_;
  ++requests_;
}

void CloudSaveService::FrameBegin(Runtime&) {
  // Requests made while these completions run belong to the next frame.
  int due = pending_;
  // Cleared before any handler runs, so a handler that calls Synchronize() again is counted for
  // the next frame and cannot keep this loop going.
  pending_ = 0;
  for (int i = 0; i < due; ++i) {
    // Evaluated for each completion: an outcome scripted by a handler already applies to the next
    // one due in this frame.
    bool success = scriptedOutcome_ >= 0 ? scriptedOutcome_ == 1 : store_->ok();
    auto listeners = synchronizeCompleted_;  // a handler may add or remove listeners
    for (auto& l : listeners) l.handler(success);
  }
}

int CloudSaveService::AddUserChangedListener(UserChangedHandler handler) {
  userChanged_.push_back({nextListenerId_, std::move(handler)});
  return nextListenerId_++;
}
int CloudSaveService::AddSavedDataChangedListener(SavedDataChangedHandler handler) {
  savedDataChanged_.push_back({nextListenerId_, std::move(handler)});
  return nextListenerId_++;
}
int CloudSaveService::AddSynchronizeCompletedListener(SynchronizeCompletedHandler handler) {
  synchronizeCompleted_.push_back({nextListenerId_, std::move(handler)});
  return nextListenerId_++;
}

void CloudSaveService::RemoveListener(int id) {
  // Ids are unique across the lists, so at most one entry goes; an unknown id changes nothing.
  auto drop = [id](auto& list) {
    std::erase_if(list, [id](const auto& l) { return l.id == id; });
  };
  drop(userChanged_);
  drop(savedDataChanged_);
  drop(synchronizeCompleted_);
}

int CloudSaveService::listenerCount() const {
  return static_cast<int>(userChanged_.size() + savedDataChanged_.size() +
                          synchronizeCompleted_.size());
}

void CloudSaveService::RaiseUserChanged(int result, const std::string& error) {
  auto listeners = userChanged_;
  for (auto& l : listeners) l.handler(result, error);
}

void CloudSaveService::RaiseSavedDataChanged(const CloudSavedDataChange& change) {
  auto listeners = savedDataChanged_;
  for (auto& l : listeners) l.handler(change);
}

void CloudSaveService::ApplyRemoteChange(const std::map<std::string, std::string>& values,
                                         int reason) {
  CloudSavedDataChange change{reason, {}};
  for (const auto& [key, value] : values) {
    if (store_->SetString(key, value)) {
      change.changedKeys.push_back(key);
    } else {
      Log::Error("cloud save: remote value for '", key, "' could not be stored");
    }
  }
  // Raised once, after the whole map is written, so handlers can read all the new values together.
  // When no write succeeded there is no event.
  if (!change.changedKeys.empty()) RaiseSavedDataChanged(change);
}

}  // namespace ludo
