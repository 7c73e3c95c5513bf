#pragma once
// The record manager and the small components around it.
//
// CloudSave2 holds the one live player record (CloudDataPawnix) for the whole run:
// it loads it at start-up, creates and saves a default record for a new player,
// and writes it back whole whenever a component asks. Components change the live
// record in place (CloudSave2::instance->myCloudDataLudo) and then call
// SaveCloudData(PROFILE_KEY, ...) or SaveLiveRecord(); there are no per-field setters.
//
// Rules it keeps:
//   - the first manager stays `instance`; a later duplicate destroys its object;
//   - a save writes the whole record in one atomic store write; a failed write
//     returns false and leaves the previously saved record whole;
//   - a saved text that cannot be read is never overwritten before it has been kept
//     under "<key>.unreadable-<n>" (logged); the game then goes on with a new record;
//   - synchronise completes on a later frame; its completion reloads the record.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/storage/CloudSaveService.h"
#include "progression/CloudDataPawnix.h"

namespace ludo {

class NetworkManagerLink;

// Makes the record's "Rockets" list the network manager's rocket stock store.
void BindRocketStockToRecord(NetworkManagerLink& manager);

class CloudSave2 : public Component {
 public:
  static inline CloudSave2* instance = nullptr;  // the manager in use; null before start-up
  static constexpr const char* PROFILE_KEY = "morvanePawnix070";
  static constexpr const char* kUnreadableSuffix = ".unreadable-";

  // The live record, replaced wholesale by a reload: re-read it at every use.
  std::shared_ptr<CloudDataPawnix> myCloudDataLudo;

  // Serialises the record and stores it under the key. Local write only.
  bool SaveCloudData(const std::string& key, const CloudDataPawnix& record);
  // The record under the key; none when absent, empty or unreadable (kept aside).
  std::optional<CloudDataPawnix> LoadCloudData(const std::string& key);
  // Loads the record under PROFILE_KEY into the live record, or creates, saves and
  // uses a new default record.
  void IntializePlayerCloudData();

  // The three service events.
  void OnUserChange(int result, const std::string& error);
  void OnSavedDataChange(const CloudSavedDataChange& result);
  void OnSynchronizeComplete(bool success);

  // Shorthands for what every caller does.
  bool SaveLiveRecord();  // SaveCloudData(PROFILE_KEY, *myCloudDataLudo)
  void Synchronize();     // asks the service (completes on a later frame)
  CloudSaveService& service() const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool KeepUnreadable(const std::string& key, const std::string& text);
  bool duplicate_ = false;
  std::vector<int> listeners_;
  std::set<std::string> unkeptUnreadable_;  // unreadable texts not yet kept aside
};

// Saves and synchronises whenever the application's pause state changes (either
// way) and when it quits. The application shell calls these two hooks.
class CloudSavePauseExit : public Component {
 public:
  void OnApplicationPause(bool paused);
  void OnApplicationQuit();

 private:
  void SaveAndSync();
};

// A button hook.
class CloudSync : public Component {
 public:
  void GoogleCloudSync();
};

// When its scene starts: publishes the equipped die and piece set to the online
// custom resources and makes sure the default piece set and die are owned
// (appended in that order, each followed by a save and a synchronise).
class AddingDefaultItems : public Component {
 public:
  // Scene data: sets one entry of this player's online custom resources (the client
  // network manager's map). Unset, the entries are not published (logged).
  std::function<void(const std::string& key, const std::string& value)> setCustomResource;

  void Start() override;
};

// A persistent holder of two start-up flags nothing reads yet.
class PersistantDataClassLudo : public Component {
 public:
  static inline PersistantDataClassLudo* instance = nullptr;
  bool isDateTimeManagerLoadedOnce = true;
  bool isRewarededVidAdsLudoLoadedOnce = true;

  void Start() override;
  void OnDestroy() override;
};

}  // namespace ludo
