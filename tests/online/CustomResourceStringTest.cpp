/*
 * Checks both directions of the resource text: a map and a rocket stock become key%value^ entries,
 * and such text is read back into a map. The two are not exact inverses, because the reader keeps
 * the rocket entry as one raw value, 3#Grenade1;, without splitting it.
 */
#include <gtest/gtest.h>

#include "online/CustomResourceString.h"

namespace ludo {
namespace {

TEST(CustomResourceString, BuildsEntriesInKeyOrderAndOnlyTheFirstRocket) {
  std::map<std::string, std::string> mine = {{"LudoPieces", "Pieces/G_Default"}, {"Dice", "Dices/default"},
                                             {"Rockets", "left out"}};
  // The first stock entry alone is written, as count#name;, and it replaces the Rockets value in
  // the map. With an empty stock there is no Rockets entry.
  std::vector<RocketStockEntry> rockets = {{3, "Grenade1"}, {2, "Rocket1"}};
  EXPECT_EQ(BuildCustomResourceString(mine, rockets),
            "Dice%Dices/default^LudoPieces%Pieces/G_Default^Rockets%3#Grenade1;^");
  EXPECT_EQ(BuildCustomResourceString(mine, {}), "Dice%Dices/default^LudoPieces%Pieces/G_Default^");
  // A value that would break the string's separators is left out, not sent.
  EXPECT_EQ(BuildCustomResourceString({{"Dice", "a%b"}, {"LudoPieces", "p"}}, {}), "LudoPieces%p^");
}

TEST(CustomResourceString, ReadsEntriesSkippingEmptyAndBrokenParts) {
  struct Case {
    const char* text;
    std::map<std::string, std::string> want;
  } cases[] = {
      {"Dice%Dices/default^^LudoPieces%Pieces/G_Default^",
       {{"Dice", "Dices/default"}, {"LudoPieces", "Pieces/G_Default"}}},
      {"Rockets%3#Grenade1;^", {{"Rockets", "3#Grenade1;"}}},
      {"Dice^%x^LudoPieces%p", {{"LudoPieces", "p"}}},  // no value, no key
      {"Dice%a^Dice%b^", {{"Dice", "a"}}},              // a repeated key keeps its first value
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::map<std::string, std::string> got;
    ReadCustomResourceString(c.text, got);
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace ludo
