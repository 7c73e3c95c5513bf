/*
 * Keeps the fixed table of rocket kinds and answers from it: lookup by key, price, asset addresses
 * and the check on arsenal text. Key tests and prices go through FindRocketKind, so they follow
 * the table's rows. ParseArsenalString splits text into entries and keeps those with a valid count
 * and a known key, while BuildArsenalString writes a stock out without checking it. The table and
 * the default addresses are made on first use and then shared.
 */
#include "powerups/RocketKinds.h"

#include <charconv>

#include "platform/core/Log.h"

namespace ludo {

const std::array<RocketKindInfo, 6>& RocketKinds() {
  static const std::array<RocketKindInfo, 6> kinds = {{
      {"Rocket1", "RocketPrefeb", "FireCRocket Icon", 2, "Firecracker rocket"},
      {"Barrel1", "Rocket Barrel1", "Barrel1 Icon", 4, "Blast barrel"},
      {"Grenade1", "Rocket Granade1", "Grenade Icon", 2, "Grenade"},
      {"Moltov1", "Rocket Moltov1", "Moltov1 Icon", 2, "Fire bottle"},
      {"Nuke1", "Rocket Nuke1", "Nuke1 Icon", 8, "Nuke"},
      {"Wings1", "Rocket Wings", "Wings1 Icon", 4, "Winged rocket"},
  }};
  return kinds;
}

// The pointer leads into the static table, so it stays valid and must not be freed.
const RocketKindInfo* FindRocketKind(std::string_view key) {
  for (const auto& k : RocketKinds())
    if (key == k.key) return &k;
  return nullptr;
}

bool IsRocketKey(std::string_view key) { return FindRocketKind(key) != nullptr; }

int RocketPrice(std::string_view key) {
  const RocketKindInfo* k = FindRocketKind(key);
  return k ? k->price : 0;
}

RocketAndIconAddresses::RocketAndIconAddresses() {
  for (const auto& k : RocketKinds()) RocketAndIcons[k.key] = RocketAndIconPaths{k.rocketAddress, k.iconAddress};
}

const RocketAndIconPaths* RocketAndIconAddresses::Find(std::string_view key) const {
  auto it = RocketAndIcons.find(std::string(key));
  return it == RocketAndIcons.end() ? nullptr : &it->second;
}

const RocketAndIconAddresses& RocketAndIconAddresses::Default() {
  static const RocketAndIconAddresses addresses;
  return addresses;
}

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The non-empty parts of `s` between separators.
std::vector<std::string_view> Split(std::string_view s, char separator) {
  std::vector<std::string_view> out;
  size_t from = 0;
  // With <=, text ending in a separator gives one last empty part, which is dropped; from = size +
  // 1 then ends the loop.
  while (from <= s.size()) {
    size_t at = s.find(separator, from);
    if (at == std::string_view::npos) at = s.size();
    std::string_view part = Trim(s.substr(from, at - from));
    if (!part.empty()) out.push_back(part);
    from = at + 1;
  }
  return out;
}

}  // namespace

std::vector<ArsenalEntry> ParseArsenalString(std::string_view text, int* refused) {
  std::vector<ArsenalEntry> out;
  int index = 0;
  for (std::string_view entry : Split(text, ';')) {
    // Taken before the checks, so a refused entry leaves a gap: in "3#Grenade1;x#Nuke1;2#Wings1"
    // the kept entries have indices 0 and 2.
    const int i = index++;
    std::vector<std::string_view> parts = Split(entry, '#');
    int count = -1;
    bool countOk = false;
    if (parts.size() >= 2) {
      auto [end, ec] = std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), count);
      // Comparing `end` refuses "3x", and `ec` refuses a number too large for int.
      countOk = ec == std::errc{} && end == parts[0].data() + parts[0].size() && count >= 0 &&
                count <= kMaxRocketsOfAKind;
    }
    // countOk is tested first because it also proves that parts[1] exists.
    if (!countOk || !IsRocketKey(parts[1])) {
      Log::Warning("rockets: arsenal entry '", entry, "' refused (a count 0..", kMaxRocketsOfAKind,
                   " and a rocket key are needed)");
      // Added to, not reset, so the caller sets it to zero beforehand.
      if (refused) ++*refused;
      continue;
    }
    out.push_back(ArsenalEntry{i, count, std::string(parts[1])});
  }
  return out;
}

std::string BuildArsenalString(const std::vector<PlayersRocketInfo>& stock) {
  std::string out;
  for (const auto& r : stock) out += std::to_string(r.NumberOfRockets) + "#" + r.ResourcePath + ";";
  return out;
}

}  // namespace ludo
