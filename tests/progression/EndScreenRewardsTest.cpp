/*
 * Follows the end-of-match reward from draw to payout. RewardDrop sets gold by finishing place and
 * now and then gems, ClaimRewardAfterAd doubles what the next claim pays, and ClaimReward adds
 * gold, gems and XP to the saved record and returns to the menu a second later. Tests that claim
 * need a CloudSave2 manager first, while drawing alone works without one. The last test covers how
 * balances are shown as text.
 */
#include "ProgressionTestSupport.h"
#include "platform/scene/Headless.h"
#include "progression/EndScreenRewards.h"
#include "progression/XpManager.h"

using namespace ludo;
using ludo::testing::ProgressionTest;

using EndScreenRewardsTest = ProgressionTest;

namespace {
// menuLoads counts calls of the goToMainMenu hook, so a test can check when and how often the
// screen would leave without loading a scene.
struct Screen {
  EndScreenRewards* rewards = nullptr;
  GameObject* adButton = nullptr;
  int menuLoads = 0;
};
}  // namespace

class EndScreenRewardsClaim : public ProgressionTest {
 protected:
  // The record manager is added before the XpManager and the end screen, and the closing frame
  // lets all of them start before a test claims. The hook captures this fixture, whose screen
  // member holds the counter.
  void SetUp() override {
    ProgressionTest::SetUp();
    AddManager();
    rt->CreateObject("XpManager")->AddComponent<XpManager>();
    screen.adButton = rt->CreateObject("AdButton");
    screen.rewards = rt->CreateObject("EndScreen")->AddComponentWith<EndScreenRewards>(
        [this](EndScreenRewards& r) {
          r._adButton = screen.adButton;
          r.goToMainMenu = [this] { ++screen.menuLoads; };
        });
    Frame();
  }
  Screen screen;
};

TEST_F(EndScreenRewardsTest, GoldByFinishingPlaceAndGemsOneTimeInTen) {
  struct Case {
    int32_t index, low, high;  // gold in [low, high]
  } cases[] = {{0, 20, 39}, {1, 80, 99}, {2, 60, 79}, {3, 40, 59}, {4, 20, 20}};
  auto* rewards = rt->CreateObject("EndScreen")->AddComponent<EndScreenRewards>();
  for (const auto& c : cases) {
    int low = 1000, high = -1, withGems = 0;
    const int draws = 2000;
    // Exact equality with both ends of the range is reasonable at this number of draws: with 20
    // equally likely amounts, the chance of missing one of them 2000 times is (19/20)^2000,
    // practically zero. Gems are expected about 200 times, and the checks accept anything between
    // 100 and 300.
    for (int i = 0; i < draws; ++i) {
      rewards->gemEarned = 0;  // a fresh end screen each time
      rewards->RewardDrop(c.index);
      low = std::min(low, rewards->goldEarned);
      high = std::max(high, rewards->goldEarned);
      if (rewards->gemEarned != 0) {
        ++withGems;
        EXPECT_TRUE(rewards->gemEarned == 1 || rewards->gemEarned == 2);
      }
    }
    EXPECT_EQ(low, c.low) << c.index;
    EXPECT_EQ(high, c.high) << c.index;
    EXPECT_GT(withGems, draws / 20) << c.index;
    EXPECT_LT(withGems, draws * 3 / 20) << c.index;
    EXPECT_EQ(rewards->_goldText.text, std::to_string(rewards->goldEarned));
  }
  rewards->goldEarned = 33;
  rewards->RewardDrop(5);
  EXPECT_EQ(rewards->goldEarned, 33) << "an unknown index pays no new gold";
}

TEST_F(EndScreenRewardsClaim, OfflineClaimPaysTwentyGoldAndTwentyXpThenLeaves) {
  screen.rewards->RewardDrop(4);
  // Whether gems drop is random, so the drawn amount is read here and compared with the record
  // instead of being fixed.
  const int32_t gems = screen.rewards->gemEarned;
  EXPECT_EQ(screen.rewards->goldEarned, 20);
  EXPECT_EQ(screen.rewards->_expText.text, "20");
  screen.rewards->ClaimReward();

  CloudDataPawnix disk = RecordOnDisk();
  EXPECT_EQ(disk.goldClient, 20);
  EXPECT_EQ(disk.gemsClient, gems);
  EXPECT_EQ(disk.PlayerLevelXp, 20);
  EXPECT_EQ(disk.PlayerLevel, 0);
  EXPECT_EQ(screen.rewards->_goldParticles.plays, 1);

  HeadlessLoop loop(*rt);
  // 0.9 and then 0.2 more seconds step across the one-second delay.
  loop.RunGameSeconds(0.9);
  EXPECT_EQ(screen.menuLoads, 0);
  loop.RunGameSeconds(0.2);
  EXPECT_EQ(screen.menuLoads, 1) << "one second after the claim";
}

TEST_F(EndScreenRewardsClaim, AdvertDoublesOnceThenSingleAmounts) {
  // Amounts are set directly to avoid the random draw. The first claim pays double (4 gems, 40
  // gold, 40 XP) and clears isAdSeen, so the second adds only 2, 20 and 20, giving totals of 6, 60
  // and 60.
  screen.rewards->gemEarned = 2;
  screen.rewards->goldEarned = 20;
  screen.rewards->ClaimRewardAfterAd();
  EXPECT_EQ(screen.rewards->_gemText.text, "4");
  EXPECT_EQ(screen.rewards->_goldText.text, "40");
  EXPECT_EQ(screen.rewards->_expText.text, "40");
  EXPECT_FALSE(screen.adButton->activeSelf());

  screen.rewards->ClaimReward();
  EXPECT_EQ(Live().goldClient, 40);
  EXPECT_EQ(Live().gemsClient, 4);
  EXPECT_EQ(XpManager::instance->currentXP, 40);
  EXPECT_EQ(screen.rewards->isAdSeen, 0);

  screen.rewards->ClaimReward();  // claiming twice pays twice, single amounts now
  CloudDataPawnix disk = RecordOnDisk();
  EXPECT_EQ(disk.goldClient, 60);
  EXPECT_EQ(disk.gemsClient, 6);
  EXPECT_EQ(disk.PlayerLevelXp, 60);
  // Long enough for the delays of both claims to run out, so a second return to the menu would be
  // counted.
  HeadlessLoop(*rt).RunGameSeconds(1.5);
  EXPECT_EQ(screen.menuLoads, 1) << "one return to the menu";
}

TEST_F(EndScreenRewardsTest, ClaimWithoutALevelManagerStillSavesEverything) {
  AddManager();
  // With no XpManager in the scene the claim still has to level up: 190 + 20 = 210 XP ends as
  // level 1 with 11 left, so the step up uses 199.
  Live().PlayerLevelXp = 190;
  auto* rewards = rt->CreateObject("EndScreen")->AddComponent<EndScreenRewards>();
  rewards->RewardDrop(4);
  rewards->ClaimReward();
  CloudDataPawnix disk = RecordOnDisk();
  EXPECT_EQ(disk.goldClient, 20);
  EXPECT_EQ(disk.PlayerLevel, 1);
  EXPECT_EQ(disk.PlayerLevelXp, 11);
}

TEST_F(EndScreenRewardsTest, BalancesShowAsPlainNumbers) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0, "0"}, {20, "20"}, {1500, "1500"}, {12.5, "12.5"}, {1234567890, "1234567890"}};
  // Whole numbers carry no decimal point and large ones no exponent; default stream formatting
  // would turn 1234567890 into 1.23457e+09.
  for (const auto& c : cases) EXPECT_EQ(FormatBalance(c.value), c.text) << c.value;

  // The display starts before any record exists and must stay empty without failing, then pick up
  // the balances on a later frame once a manager is there.
  auto* display = rt->CreateObject("Balances")->AddComponent<GemsAndGoldText>();
  Frame();
  EXPECT_EQ(display->gold_text.text, "") << "nothing without a record";
  AddManager();
  Live().goldClient = 2500;
  Live().gemsClient = 7;
  CloudSave2::instance->SaveLiveRecord();
  Frame();
  EXPECT_EQ(display->gold_text.text, "2500");
  EXPECT_EQ(display->gem_text.text, "7");
}
