#pragma once
// The phone's cloud key-value save, as this desktop build has it: string values
// by key in a local SQLite store ("cloudsave.db" in the persistent data folder).
// There is no cloud account behind it, so:
//   - every SetString is one transaction: a crash or a full disk leaves the old
//     value or the new one, never half of one; a failed write returns false;
//   - Synchronize() completes at the start of a later frame (never inside the
//     call) and raises SynchronizeCompleted with the store's health, unless a
//     test scripted another outcome;
//   - UserChanged and SavedDataChanged exist for the game to listen to; they are
//     raised by tests and tools (RaiseSavedDataChanged, ApplyRemoteChange), as a
//     cloud-side change would raise them on a phone.
// Events are delivered on the main thread, inside the frame loop or the raising call.
// A platform facility (library ludo_cloudsave): it knows nothing of the game.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Runtime.h"

namespace ludo {

class KeyValueStore;

// What a cloud-side change reports: the service's reason code and the changed keys.
struct CloudSavedDataChange {
  int reason = 0;
  std::vector<std::string> changedKeys;
};

class CloudSaveService final : public RuntimeSystem {
 public:
  static constexpr const char* kFileName = "cloudsave.db";

  // The service of this runtime, opened over DataFolder::File(kFileName) on first use.
  static CloudSaveService& Of(Runtime& runtime);

  explicit CloudSaveService(const std::filesystem::path& file);
  ~CloudSaveService() override;

  // --- values
  bool IsAvailable() const;  // the local store is open
  // Local, atomic write. False when nothing was written (the old value stays).
  bool SetString(const std::string& key, const std::string& value);
  std::string GetString(const std::string& key) const;  // "" when absent
  bool HasKey(const std::string& key) const;
  std::vector<std::string> Keys() const;  // sorted
  const std::filesystem::path& file() const;

  // --- synchronisation
  // Queues one synchronisation; each request completes once, on a later frame.
  void Synchronize();
  int pendingSynchronizations() const { return pending_; }
  int synchronizeRequests() const { return requests_; }  // since the service opened
  // Outcome of the synchronisations completing from now on (tests: a failing cloud).
  // Without it a synchronisation succeeds while the store is open.
  void ScriptSynchronizeOutcome(bool success) { scriptedOutcome_ = success ? 1 : 0; }

  // --- events: Add* returns an id for RemoveListener
  using UserChangedHandler = std::function<void(int result, const std::string& error)>;
  using SavedDataChangedHandler = std::function<void(const CloudSavedDataChange&)>;
  using SynchronizeCompletedHandler = std::function<void(bool success)>;
  int AddUserChangedListener(UserChangedHandler handler);
  int AddSavedDataChangedListener(SavedDataChangedHandler handler);
  int AddSynchronizeCompletedListener(SynchronizeCompletedHandler handler);
  void RemoveListener(int id);
  int listenerCount() const;

  void RaiseUserChanged(int result, const std::string& error);
  void RaiseSavedDataChanged(const CloudSavedDataChange& change);
  // Stores the values as the cloud would deliver them, then raises SavedDataChanged
  // with their keys (in the map's order). Keys whose write failed are not reported.
  void ApplyRemoteChange(const std::map<std::string, std::string>& values, int reason = 0);

  // RuntimeSystem: completes the synchronisations requested before this frame.
  void FrameBegin(Runtime&) override;

 private:
  template <typename H>
  struct Listener {
    int id;
    H handler;
  };
  std::unique_ptr<KeyValueStore> store_;
  std::vector<Listener<UserChangedHandler>> userChanged_;
  std::vector<Listener<SavedDataChangedHandler>> savedDataChanged_;
  std::vector<Listener<SynchronizeCompletedHandler>> synchronizeCompleted_;
  int nextListenerId_ = 1;
  int pending_ = 0;
  int requests_ = 0;
  int scriptedOutcome_ = -1;  // -1: the store's health
};

}  // namespace ludo
