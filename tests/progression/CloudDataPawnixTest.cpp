/*
 * Checks the JSON text form of CloudDataPawnix in both directions. The writer is held to its key
 * order, value types and number ranges, and the reader to what it accepts, clamps or refuses. No
 * runtime, service or file takes part: each test builds a record or a text by hand and passes it
 * straight to CloudDataPawnixToJson or CloudDataPawnixFromJson. The reader returns an optional
 * record, and an optional second argument receives the reason for a refusal.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "progression/CloudDataPawnix.h"

using namespace ludo;

namespace {
// The values are picked to expose loss on a round trip: a dropped nameClient would come back as
// "Guest", and the repeated "Dices/default" would vanish if the list were treated as a set. The
// name mixes quotes, a backslash and characters outside ASCII to exercise escaping, and goldClient
// has a fraction so that rounding to an integer would show.
CloudDataPawnix Filled() {
  CloudDataPawnix r;
  r.gemsClient = 12;
  r.goldClient = 4500.5;
  r.nameClient = "Ría \"Quick\" \\ 🎲";
  r.playerUnlocked_Items = {"Pieces/G_Default", "Dices/default", "Dices/default", "Pieces/G_Star"};
  r.playerIcon = "IconsButton (152";
  r.playerSelectedDice = "Dices/gold";
  r.playerSelectedPiece = "Pieces/G_Star";
  r.PlayerLevel = 7;
  r.PlayerLevelXp = 150;
  r.DeemCode = {0, 1};
  r.Rockets = {"3#Grenade1", "1#Nuke1"};
  return r;
}
}  // namespace

TEST(CloudDataPawnix, SavedFormHasTheElevenKeysInOrderWithTheirTypes) {
  // ordered_json keeps the keys as they stand in the text. Plain nlohmann::json sorts them, so the
  // order comparison below would be meaningless with it.
  auto j = nlohmann::ordered_json::parse(CloudDataPawnixToJson(Filled()));
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"gemsClient", "goldClient", "nameClient",
                                            "playerUnlocked_Items", "playerIcon",
                                            "playerSelectedDice", "playerSelectedPiece",
                                            "PlayerLevel", "PlayerLevelXp", "DeemCode", "Rockets"}));
  EXPECT_TRUE(j["gemsClient"].is_number() && j["goldClient"].is_number());
  EXPECT_TRUE(j["PlayerLevel"].is_number_integer() && j["PlayerLevelXp"].is_number_integer());
  EXPECT_TRUE(j["nameClient"].is_string());
  EXPECT_EQ(j["DeemCode"], nlohmann::ordered_json::parse("[0,1]"));
  EXPECT_EQ(j["Rockets"][0], "3#Grenade1");
}

TEST(CloudDataPawnix, ReadsBackFieldByField) {
  auto back = CloudDataPawnixFromJson(CloudDataPawnixToJson(Filled()));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, Filled()) << "list order and both DeemCode flags included";
  auto fresh = CloudDataPawnixFromJson(CloudDataPawnixToJson(CloudDataPawnix{}));
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(*fresh, CloudDataPawnix{});
}

TEST(CloudDataPawnix, ReaderAcceptsTheFormsOtherWritersUse) {
  // Covers whole numbers written with a decimal point (3.0 for an integer field), a one-entry
  // DeemCode that is filled up with 0, and an unknown key that is skipped without failing the
  // read.
  auto r = CloudDataPawnixFromJson(
      R"({"gemsClient":5,"goldClient":20.0,"PlayerLevel":3.0,"PlayerLevelXp":11,)"
      R"("DeemCode":[1],"futureField":{"x":1}})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->gemsClient, 5);
  EXPECT_EQ(r->goldClient, 20);
  EXPECT_EQ(r->PlayerLevel, 3);
  EXPECT_EQ(r->DeemCode, (std::array<int32_t, 2>{1, 0})) << "an older, shorter flag list";
  EXPECT_EQ(r->nameClient, "Guest") << "absent keys keep new-record values";
  EXPECT_EQ(r->playerSelectedDice, "Dices/default");
}

// Ranges: balances 0..999,999,999, PlayerLevel 0..9,999, PlayerLevelXp 0..1,000,000,
// DeemCode flags 0 or 1 (any other value reads as redeemed).
TEST(CloudDataPawnix, NumbersAreClampedIntoTheirRangesOnRead) {
  struct Case {
    const char* text;
    double gems, gold;
    int32_t level, xp;
    std::array<int32_t, 2> deem;
  } cases[] = {
      {R"({"goldClient":1e308,"gemsClient":-5})", 0, 999'999'999, 0, 0, {0, 0}},
      {R"({"gemsClient":1e300,"goldClient":-1e308})", 999'999'999, 0, 0, 0, {0, 0}},
      {R"({"gemsClient":999999999.5,"goldClient":4500.5})", 999'999'999, 4500.5, 0, 0, {0, 0}},
      {R"({"PlayerLevel":2147483647,"PlayerLevelXp":2147483647})", 0, 0, 9'999, 1'000'000, {0, 0}},
      {R"({"PlayerLevel":-2147483648,"PlayerLevelXp":-1})", 0, 0, 0, 0, {0, 0}},
      {R"({"PlayerLevel":1e20,"PlayerLevelXp":4294967296})", 0, 0, 9'999, 1'000'000, {0, 0}},
      {R"({"PlayerLevel":-1e20,"PlayerLevelXp":18446744073709551615})", 0, 0, 0, 1'000'000, {0, 0}},
      {R"({"PlayerLevel":9999,"PlayerLevelXp":1000000})", 0, 0, 9'999, 1'000'000, {0, 0}},
      {R"({"DeemCode":[5,-2147483648]})", 0, 0, 0, 0, {1, 1}},
      {R"({"DeemCode":[0,1e30]})", 0, 0, 0, 0, {0, 1}},
  };
  // Two of the large XP values guard the order of clamping and narrowing. 4294967296 is 2^32,
  // which cut to 32 bits becomes 0, and 18446744073709551615 read as a signed 64-bit number
  // becomes -1, which would clamp to 0. Both must give 1,000,000, so the range has to be applied
  // before the value is narrowed.
  for (const auto& c : cases) {
    std::string why;
    auto r = CloudDataPawnixFromJson(c.text, &why);
    ASSERT_TRUE(r.has_value()) << c.text << ": " << why;
    EXPECT_EQ(r->gemsClient, c.gems) << c.text;
    EXPECT_EQ(r->goldClient, c.gold) << c.text;
    EXPECT_EQ(r->PlayerLevel, c.level) << c.text;
    EXPECT_EQ(r->PlayerLevelXp, c.xp) << c.text;
    EXPECT_EQ(r->DeemCode, c.deem) << c.text;
    EXPECT_EQ(r->nameClient, "Guest") << "the other fields are read as usual";
  }
}

// The writer applies the same limits as the reader, so a live record that has drifted out of
// range, such as gold at 1e12, is stored as 999,999,999.
TEST(CloudDataPawnix, WrittenWithinTheRanges) {
  CloudDataPawnix r;
  r.goldClient = 1e12;  // a reward added at the cap
  r.gemsClient = -3;
  r.PlayerLevel = std::numeric_limits<int32_t>::max();
  r.PlayerLevelXp = -1;
  auto j = nlohmann::json::parse(CloudDataPawnixToJson(r));
  EXPECT_EQ(j["goldClient"], 999'999'999.0);
  EXPECT_EQ(j["gemsClient"], 0.0);
  EXPECT_EQ(j["PlayerLevel"], 9'999);
  EXPECT_EQ(j["PlayerLevelXp"], 0);
}

// One bad field refuses the whole text instead of falling back to that field's default. The limits
// of the reader's tolerance show here: 1.5 is refused for a level although 3.0 is read, three
// flags are refused although one is padded, and null does not count as an absent key.
TEST(CloudDataPawnix, UnreadableTextsGiveNone) {
  const char* cases[] = {
      "",
      "not json at all",
      R"({"gemsClient":1,)",
      R"([1,2,3])",
      R"("just a string")",
      R"({"goldClient":"100"})",
      R"({"nameClient":42})",
      R"({"nameClient":null})",
      R"({"playerUnlocked_Items":["Dices/default",7]})",
      R"({"Rockets":"3#Grenade1"})",
      R"({"PlayerLevel":1.5})",
      R"({"DeemCode":[0,1,1]})",
      R"({"DeemCode":[0,"1"]})",
  };
  for (const char* text : cases) {
    std::string why;
    EXPECT_FALSE(CloudDataPawnixFromJson(text, &why).has_value()) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}
