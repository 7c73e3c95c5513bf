#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "progression/CloudDataPawnix.h"

using namespace ludo;

namespace {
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
      R"({"PlayerLevelXp":4294967296})",
      R"({"DeemCode":[0,1,1]})",
      R"({"DeemCode":[0,"1"]})",
  };
  for (const char* text : cases) {
    std::string why;
    EXPECT_FALSE(CloudDataPawnixFromJson(text, &why).has_value()) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}
