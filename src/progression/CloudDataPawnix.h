#pragma once
// The player record: everything the player owns or has chosen outside a match.
// Saved whole as one JSON object whose keys are the eleven field names below, in
// this order (see CloudSave2). A plain record without behaviour.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ludo {

// The ranges a record read from text is clamped into, so a hand-edited or damaged
// save can never drive the arithmetic and conversions that use these fields out of
// range. No player reaches them in play.
inline constexpr double kMaxBalance = 999'999'999;        // gemsClient, goldClient: 0..
inline constexpr int32_t kMaxPlayerLevel = 9'999;         // PlayerLevel: 0..
inline constexpr int32_t kMaxPlayerLevelXp = 1'000'000;   // PlayerLevelXp: 0..

struct CloudDataPawnix {
  double gemsClient = 0;   // whole numbers in practice
  double goldClient = 0;   // whole numbers in practice
  std::string nameClient = "Guest";
  std::vector<std::string> playerUnlocked_Items;  // asset addresses, order of purchase
  std::string playerIcon = "IconsButton (150";   // avatar icon address (no closing parenthesis)
  std::string playerSelectedDice = "Dices/default";
  std::string playerSelectedPiece = "Pieces/G_Default";
  int32_t PlayerLevel = 0;
  int32_t PlayerLevelXp = 0;  // experience inside the current level
  std::array<int32_t, 2> DeemCode{0, 0};  // 1 once that reward code was redeemed
  std::vector<std::string> Rockets;       // "<count>#<rocket key>", one per kind

  bool operator==(const CloudDataPawnix&) const = default;
};

// The saved text. Non-finite balances (never produced by the game) are written as 0
// and logged, so the text always reads back; the balances, the level and the XP are
// written clamped into the ranges above.
std::string CloudDataPawnixToJson(const CloudDataPawnix& record);

// Reads a saved text. Accepts integral and fractional numbers for the balances and
// whole numbers (either form, any size) for the integers; keys it does not know are
// ignored and absent keys keep their new-record values (older saves). Numbers are
// clamped into the ranges above (a warning names the field); a DeemCode flag other
// than 0 reads as 1. Anything else - not JSON, not an object, a value of the wrong
// type (a string, null, a fraction for an integer), more than two DeemCode flags -
// gives none, with the reason in `error`.
std::optional<CloudDataPawnix> CloudDataPawnixFromJson(std::string_view text,
                                                       std::string* error = nullptr);

}  // namespace ludo
