// The secondary profile: its JSON form, conflict resolution, and the component that
// loads it from the cloud save (or the stored preferences) and saves it to both.
#include "progression/CloudProfileSync.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "platform/storage/CloudSaveService.h"
#include "platform/storage/Preferences.h"

namespace ludo {

// Keeps a small profile of gems, gold and name as one JSON text under the same key in the
// preferences and the cloud save. Start asks for a synchronization and loads the profile into
// m_loadedProfile, which serves as the local side of later merges. When the cloud reports that the
// key changed, the two sides are merged, saved to both places and loaded again. A player record
// enters through SaveRecordProfile, which writes only when the stored text differs.
PlayerProfile PlayerProfile::playerProfileStaticInstance;

// The cloud wins on any difference, even with the smaller count, and its name comes along. Local 5
// gems, 10 gold, "A" against cloud 5, 20, "B" gives 5, 20, "B"; if only the names differ, "A"
// stays.
PlayerProfile PlayerProfile::ResolveConflits(const PlayerProfile& local, const PlayerProfile& cloud) {
  PlayerProfile resolved = local;
  if (local.gems != cloud.gems) {
    resolved.gems = cloud.gems;
    resolved.name = cloud.name;
  }
  if (local.gold != cloud.gold) {
    resolved.gold = cloud.gold;
    resolved.name = cloud.name;
  }
  return resolved;
}

std::string PlayerProfile::ToJson() const {
  // The ordered form fixes the key order, which SaveRecordProfile relies on when it compares
  // texts.
  nlohmann::ordered_json j;
  j["gems"] = gems;
  j["gold"] = gold;
  j["name"] = name;
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<PlayerProfile> PlayerProfile::FromJson(std::string_view text) {
  auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  PlayerProfile p;
  // An absent key counts as success and leaves the default of 0. A value such as 5.0 or 3000000000
  // fails, and the whole profile is then refused.
  auto readInt = [&j](const char* key, int32_t& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number_integer()) return false;
    auto v = it->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
  };
  if (!readInt("gems", p.gems) || !readInt("gold", p.gold)) return std::nullopt;
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) return std::nullopt;
    p.name = it->get<std::string>();
  }
  return p;
}

void CloudProfileSync::OnEnable() {
  CloudSaveService& s = CloudSaveService::Of(runtime());
  listeners_.push_back(s.AddSynchronizeCompletedListener([this](bool success) {
    // Only the first successful synchronization moves the state; a failed one leaves it
    // undetermined, and nothing here sets it back.
    if (m_cloudLoginState == -1 && success) m_cloudLoginState = 1;
  }));
  listeners_.push_back(s.AddSavedDataChangedListener([this](const CloudSavedDataChange& change) {
    for (const auto& key : change.changedKeys) {
      if (key != kProfileKey) continue;
      auto cloud = PlayerProfile::FromJson(CloudSaveService::Of(runtime()).GetString(kProfileKey));
      if (!cloud) {
        Log::Error("CloudProfileSync: the changed cloud profile cannot be read; local one kept");
        continue;
      }
      PlayerProfile::playerProfileStaticInstance = PlayerProfile::ResolveConflits(m_loadedProfile, *cloud);
      // Saved before loading, because LoadProfile prefers the cloud text and would otherwise bring
      // back the unmerged copy.
      SaveProfile(PlayerProfile::playerProfileStaticInstance);
      LoadProfile();
    }
  }));
}

void CloudProfileSync::OnDisable() {
  CloudSaveService& s = CloudSaveService::Of(runtime());
  // The callbacks capture this, and OnEnable adds new ones each time, so the old ids must be
  // removed and forgotten here.
  for (int id : listeners_) s.RemoveListener(id);
  listeners_.clear();
}

void CloudProfileSync::Start() {
  runtime().DontDestroyOnLoad(gameObject());
  Synchronize();
  LoadProfile();
}

void CloudProfileSync::Update() { text.text = "Gems : " + std::to_string(m_loadedProfile.gems); }

void CloudProfileSync::Synchronize() { CloudSaveService::Of(runtime()).Synchronize(); }

void CloudProfileSync::LoadProfile() {
  std::string saved = CloudSaveService::Of(runtime()).GetString(kProfileKey);
  const char* from = "cloud save";
  if (saved.empty()) {
    saved = Preferences::GetString(kProfileKey);
    from = "preferences";
  }
  // With both places empty, m_loadedProfile stays as it is.
  if (saved.empty()) return;
  if (auto profile = PlayerProfile::FromJson(saved)) {
    m_loadedProfile = std::move(*profile);
  } else {
    Log::Error("CloudProfileSync: the profile in the ", from, " cannot be read; kept as it was");
  }
}

PlayerProfile CloudProfileSync::ProfileOf(const CloudDataPawnix& record) {
  // The record keeps its balances within 0 .. 999,999,999, which int32 holds.
  auto whole = [](double v) {
    // Infinity and NaN give 0, like negative balances; 12.9 becomes 12. The cap in the next line
    // comes before the conversion, since a double beyond int32 cannot be converted with a defined
    // result.
    if (!std::isfinite(v) || v <= 0) return int32_t{0};
    return static_cast<int32_t>(std::min(std::floor(v), 2147483647.0));
  };
  return PlayerProfile{whole(record.gemsClient), whole(record.goldClient), record.nameClient};
}

void CloudProfileSync::SaveRecordProfile(const CloudDataPawnix& record) {
  PlayerProfile profile = ProfileOf(record);
  std::string stored = CloudSaveService::Of(runtime()).GetString(kProfileKey);
  // Looks in the same order as LoadProfile, so the comparison is with the text a load would read.
  if (stored.empty()) stored = Preferences::GetString(kProfileKey);
  // Comparing texts also replaces a stored profile that cannot be read, while an unchanged record
  // causes no write and no synchronization.
  if (stored != profile.ToJson()) SaveProfile(profile);
  m_loadedProfile = std::move(profile);
}

Routine CloudProfileSync::LoadProfileAfterAWhile() {
  co_await WaitSeconds(11);
  LoadProfile();
}

void CloudProfileSync::SaveProfile(const PlayerProfile& profile) {
  const std::string json = profile.ToJson();
  // The preferences are written first, so a local copy exists even if the cloud write fails.
  Preferences::SetString(kProfileKey, json);
  // Only a notice: the cloud copy is still written below.
  if (m_cloudLoginState == -1) {
    Log::Info("Didn't login to cloud account yet! You need to call Syncronize again");
  }
  CloudSaveService& s = CloudSaveService::Of(runtime());
  if (!s.SetString(kProfileKey, json)) Log::Error("CloudProfileSync: cloud copy not written");
  s.Synchronize();
}

}  // namespace ludo
