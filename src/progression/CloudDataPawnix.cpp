#include "progression/CloudDataPawnix.h"

#include <algorithm>
#include <charconv>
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

std::string Shortest(double v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Each reader leaves `out` alone and returns false on a wrong type.
bool ReadBalance(const json& v, double& out, const char* field) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  // JSON holds no NaN or infinity; a NaN reads as 0, an infinity as its end of the range.
  double clamped = std::isnan(d) ? 0.0 : std::clamp(d, 0.0, kMaxBalance);
  if (clamped != d) Log::Warning("player record: ", field, " ", Shortest(d), " read as ", Shortest(clamped));
  out = clamped;
  return true;
}

// A whole number of any size, clamped into lo..hi.
bool ReadWhole(const json& v, int32_t& out, int32_t lo, int32_t hi, const char* field) {
  int64_t value = 0;
  bool clamped = false;
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    clamped = u > static_cast<uint64_t>(hi);
    value = clamped ? hi : static_cast<int64_t>(u);
  } else if (v.is_number_integer()) {
    value = v.get<int64_t>();
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d)) return false;
    // Within int32 after the clamp, so the conversion is exact.
    value = static_cast<int64_t>(std::clamp(d, static_cast<double>(lo), static_cast<double>(hi)));
    clamped = value != d;
  } else {
    return false;
  }
  const int64_t inRange = std::clamp<int64_t>(value, lo, hi);
  if (clamped || inRange != value) Log::Warning("player record: ", field, " ", v.dump(), " read as ", inRange);
  out = static_cast<int32_t>(inRange);
  return true;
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
// A flag is 0 or 1; any other whole number reads as 1, since the game treats every
// non-zero flag as redeemed and clamping it to 0 would hand the reward out again.
bool ReadDeemCode(const json& v, std::array<int32_t, 2>& out) {
  if (!v.is_array() || v.size() > out.size()) return false;
  std::array<int32_t, 2> flags{0, 0};
  for (size_t i = 0; i < v.size(); ++i) {
    int32_t flag = 0;
    if (!ReadWhole(v[i], flag, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                   "DeemCode")) {
      return false;
    }
    flags[i] = flag != 0 ? 1 : 0;
  }
  out = flags;
  return true;
}

}  // namespace

std::string CloudDataPawnixToJson(const CloudDataPawnix& r) {
  nlohmann::ordered_json j;
  // Written within the ranges a reader clamps into, so a balance the game pushed
  // past its cap is stored at the cap rather than warned about at every load.
  j["gemsClient"] = std::clamp(Finite(r.gemsClient, "gemsClient"), 0.0, kMaxBalance);
  j["goldClient"] = std::clamp(Finite(r.goldClient, "goldClient"), 0.0, kMaxBalance);
  j["nameClient"] = r.nameClient;
  j["playerUnlocked_Items"] = r.playerUnlocked_Items;
  j["playerIcon"] = r.playerIcon;
  j["playerSelectedDice"] = r.playerSelectedDice;
  j["playerSelectedPiece"] = r.playerSelectedPiece;
  j["PlayerLevel"] = std::clamp<int32_t>(r.PlayerLevel, 0, kMaxPlayerLevel);
  j["PlayerLevelXp"] = std::clamp<int32_t>(r.PlayerLevelXp, 0, kMaxPlayerLevelXp);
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
      {"gemsClient", [&](const json& v) { return ReadBalance(v, r.gemsClient, "gemsClient"); }},
      {"goldClient", [&](const json& v) { return ReadBalance(v, r.goldClient, "goldClient"); }},
      {"nameClient", [&](const json& v) { return ReadString(v, r.nameClient); }},
      {"playerUnlocked_Items", [&](const json& v) { return ReadStrings(v, r.playerUnlocked_Items); }},
      {"playerIcon", [&](const json& v) { return ReadString(v, r.playerIcon); }},
      {"playerSelectedDice", [&](const json& v) { return ReadString(v, r.playerSelectedDice); }},
      {"playerSelectedPiece", [&](const json& v) { return ReadString(v, r.playerSelectedPiece); }},
      {"PlayerLevel",
       [&](const json& v) { return ReadWhole(v, r.PlayerLevel, 0, kMaxPlayerLevel, "PlayerLevel"); }},
      {"PlayerLevelXp",
       [&](const json& v) { return ReadWhole(v, r.PlayerLevelXp, 0, kMaxPlayerLevelXp, "PlayerLevelXp"); }},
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
