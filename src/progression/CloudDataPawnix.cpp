#include "progression/CloudDataPawnix.h"

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace ludo {
namespace {

using nlohmann::json;

double Finite(double v, const char* field) {
  if (std::isfinite(v)) return v;
  Log::Error("player record: ", field, " is not a number; written as 0");
  return 0;
}

// Each reader leaves `out` alone and returns false on a wrong type.
bool ReadNumber(const json& v, double& out) {
  if (!v.is_number()) return false;
  out = v.get<double>();
  return std::isfinite(out);
}

bool ReadInt(const json& v, int32_t& out) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      auto u = v.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
      out = static_cast<int32_t>(u);
      return true;
    }
    auto i = v.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
      return false;
    out = static_cast<int32_t>(i);
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int32_t>::min() ||
        d > std::numeric_limits<int32_t>::max())
      return false;
    out = static_cast<int32_t>(d);
    return true;
  }
  return false;
}

bool ReadString(const json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool ReadStrings(const json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  std::vector<std::string> items;
  items.reserve(v.size());
  for (const auto& e : v) {
    if (!e.is_string()) return false;
    items.push_back(e.get<std::string>());
  }
  out = std::move(items);
  return true;
}

// Fewer flags than two (an older save) leave the missing ones 0; more would drop
// flags on the next save, so they make the text unreadable instead.
bool ReadDeemCode(const json& v, std::array<int32_t, 2>& out) {
  if (!v.is_array() || v.size() > out.size()) return false;
  std::array<int32_t, 2> flags{0, 0};
  for (size_t i = 0; i < v.size(); ++i) {
    if (!ReadInt(v[i], flags[i])) return false;
  }
  out = flags;
  return true;
}

}  // namespace

std::string CloudDataPawnixToJson(const CloudDataPawnix& r) {
  nlohmann::ordered_json j;
  j["gemsClient"] = Finite(r.gemsClient, "gemsClient");
  j["goldClient"] = Finite(r.goldClient, "goldClient");
  j["nameClient"] = r.nameClient;
  j["playerUnlocked_Items"] = r.playerUnlocked_Items;
  j["playerIcon"] = r.playerIcon;
  j["playerSelectedDice"] = r.playerSelectedDice;
  j["playerSelectedPiece"] = r.playerSelectedPiece;
  j["PlayerLevel"] = r.PlayerLevel;
  j["PlayerLevelXp"] = r.PlayerLevelXp;
  j["DeemCode"] = r.DeemCode;
  j["Rockets"] = r.Rockets;
  // A name typed on a device may hold invalid UTF-8; it is replaced rather than
  // letting the whole save fail.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<CloudDataPawnix> CloudDataPawnixFromJson(std::string_view text, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<CloudDataPawnix> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return fail("not JSON");
  if (!j.is_object()) return fail("not a JSON object");

  CloudDataPawnix r;
  struct Field {
    const char* key;
    std::function<bool(const json&)> read;
  };
  const Field fields[] = {
      {"gemsClient", [&](const json& v) { return ReadNumber(v, r.gemsClient); }},
      {"goldClient", [&](const json& v) { return ReadNumber(v, r.goldClient); }},
      {"nameClient", [&](const json& v) { return ReadString(v, r.nameClient); }},
      {"playerUnlocked_Items", [&](const json& v) { return ReadStrings(v, r.playerUnlocked_Items); }},
      {"playerIcon", [&](const json& v) { return ReadString(v, r.playerIcon); }},
      {"playerSelectedDice", [&](const json& v) { return ReadString(v, r.playerSelectedDice); }},
      {"playerSelectedPiece", [&](const json& v) { return ReadString(v, r.playerSelectedPiece); }},
      {"PlayerLevel", [&](const json& v) { return ReadInt(v, r.PlayerLevel); }},
      {"PlayerLevelXp", [&](const json& v) { return ReadInt(v, r.PlayerLevelXp); }},
      {"DeemCode", [&](const json& v) { return ReadDeemCode(v, r.DeemCode); }},
      {"Rockets", [&](const json& v) { return ReadStrings(v, r.Rockets); }},
  };
  for (const auto& f : fields) {
    auto it = j.find(f.key);
    if (it == j.end()) continue;
    if (!f.read(*it)) return fail(std::string("wrong value for \"") + f.key + "\"");
  }
  return r;
}

}  // namespace ludo
