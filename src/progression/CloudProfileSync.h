#pragma once
// The secondary profile: gems, gold and name under "profile_key", kept in the
// stored preferences and in the cloud save.
//
// Choices made where the design left them open:
//   - ResolveConflits starts from the local profile, so a field both copies agree on
//     keeps that agreed value (never a blank 0 or "");
//   - SaveProfile writes the cloud copy at every save, not only before the first
//     login: otherwise a logged-in player's resolved profile would be read back
//     from a stale cloud copy and the resolution lost.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "progression/CloudDataPawnix.h"
#include "progression/ProgressionViews.h"

namespace ludo {

struct PlayerProfile {
  int32_t gems = 0;
  int32_t gold = 0;
  std::string name;

  static PlayerProfile playerProfileStaticInstance;  // the last resolved profile

  // The local profile with the cloud's gems (and name) when the gem counts differ
  // and the cloud's gold (and name) when the gold counts differ.
  static PlayerProfile ResolveConflits(const PlayerProfile& local, const PlayerProfile& cloud);

  std::string ToJson() const;
  // None for an empty or unreadable text (wrong types, not JSON).
  static std::optional<PlayerProfile> FromJson(std::string_view text);

  bool operator==(const PlayerProfile&) const = default;
};

class CloudProfileSync : public Component {
 public:
  static constexpr const char* kProfileKey = "profile_key";

  PlayerProfile m_loadedProfile;
  int m_cloudLoginState = -1;  // -1 undetermined, 1 logged in
  TextView text;               // "Gems : <gems>", every frame

  bool IsLoggedIn() const { return m_cloudLoginState == 1; }
  void Synchronize();
  // The cloud text under kProfileKey if not empty, else the stored preference's.
  void LoadProfile();
  Routine LoadProfileAfterAWhile();  // waits 11 s of game time, then LoadProfile
  void SaveProfile(const PlayerProfile& profile);
  // The profile of a player record (its gems and gold as whole numbers, its name):
  // saved with SaveProfile when it differs from the stored profile, and loaded.
  // The game calls it where the record's balances and name settle (the main menu).
  void SaveRecordProfile(const CloudDataPawnix& record);
  static PlayerProfile ProfileOf(const CloudDataPawnix& record);

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  std::vector<int> listeners_;
};

}  // namespace ludo
