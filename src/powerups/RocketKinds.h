#pragma once
// The six rocket kinds, where their assets are found, what they cost, and the
// arsenal string in which a seat's rockets reach the match: entries of the count,
// "#", the key and ";" ("3#Grenade1;2#Nuke1;").
//
// Only the six keys below are rockets. Anything else that reaches the match (a
// record, another player's custom resources, a selection message) is refused
// where it comes in: an unknown key has no model, icon, flight or blast of its own
// and must not borrow another kind's.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "match/NetworkManagerLink.h"

namespace ludo {

struct RocketAndIconPaths {
  std::string RocketAddress;  // asset address of the rocket model (a Template)
  std::string IconAddress;    // asset address of its button icon (a Sprite)
};

// The data asset naming every kind's model and icon, filled with the six rows when it
// is created.
class RocketAndIconAddresses {
 public:
  RocketAndIconAddresses();
  std::map<std::string, RocketAndIconPaths> RocketAndIcons;
  // Null for a key that is not a rocket.
  const RocketAndIconPaths* Find(std::string_view key) const;
  static const RocketAndIconAddresses& Default();
};

struct RocketKindInfo {
  const char* key;
  const char* rocketAddress;
  const char* iconAddress;
  int price;          // gold per rocket in the shop
  const char* title;  // what a player calls it
};
// The kinds in shop order.
const std::array<RocketKindInfo, 6>& RocketKinds();
const RocketKindInfo* FindRocketKind(std::string_view key);
bool IsRocketKey(std::string_view key);
int RocketPrice(std::string_view key);  // 0 for a key that is not a rocket

// Counts a seat or a stock can hold of one kind.
inline constexpr int kMaxRocketsOfAKind = 999;

struct ArsenalEntry {
  int index = 0;  // position in the arsenal string (0, 1, 2, ...)
  int count = 0;
  std::string key;
  bool operator==(const ArsenalEntry&) const = default;
};

// The entries of an arsenal string: split at ";" and then "#", empty parts dropped,
// spaces round a part ignored. An entry whose count is not a whole number in
// 0..kMaxRocketsOfAKind or whose key is not a rocket is refused (logged, left out,
// its index not reused); `refused` counts them.
std::vector<ArsenalEntry> ParseArsenalString(std::string_view text, int* refused = nullptr);
// The arsenal string of a stock, every entry in stock order.
std::string BuildArsenalString(const std::vector<PlayersRocketInfo>& stock);

}  // namespace ludo
