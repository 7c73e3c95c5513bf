// The rocket stock kept in the record's "Rockets" list, and the advert pacing
// count kept in the stored preferences.
#include "ProgressionTestSupport.h"
#include "match/NetworkManagerLink.h"

using namespace ludo;
using ludo::testing::ProgressionTest;

namespace {

class RocketStockTest : public ProgressionTest {
 protected:
  // Binding is a separate step after the component is added: the loads and saves in these tests
  // then work on the Rockets list of the live record.
  NetworkManagerLink* AddNetworkManager() {
    auto* nm = rt->CreateObject(NetworkManagerLink::kObjectName)->AddComponent<NetworkManagerLink>();
    BindRocketStockToRecord(*nm);
    return nm;
  }
  // Live() dereferences both pointers, so they are checked here. A failed ASSERT leaves only this
  // helper, not the test that called it.
  void StartRecord() {
    AddManager();
    Frame(3);
    ASSERT_NE(CloudSave2::instance, nullptr);
    ASSERT_NE(CloudSave2::instance->myCloudDataLudo, nullptr);
  }
};

using Stock = std::vector<PlayersRocketInfo>;

}  // namespace

TEST_F(RocketStockTest, AnEmptyListGivesANewPlayerThreeGrenadesOnly) {
  StartRecord();
  auto* nm = AddNetworkManager();
  // The lone Nuke1 shows what a load does to memory: at level 5 an empty saved list leaves it
  // alone, at level 0 the starting stock replaces it.
  nm->MyRocketsInfo = {{1, "Nuke1"}};
  nm->playerLevel = 5;
  nm->LoadRocketsFromCloudSave();
  EXPECT_EQ(nm->MyRocketsInfo, (Stock{{1, "Nuke1"}}));
  nm->playerLevel = 0;
  nm->LoadRocketsFromCloudSave();
  EXPECT_EQ(nm->MyRocketsInfo, (Stock{{3, "Grenade1"}}));
}

TEST_F(RocketStockTest, StoredEntriesAreReadAndBrokenOnesSkipped) {
  StartRecord();
  // Extra leading separators are tolerated, so "##4#Rocket1" gives 4. Dropped are a count that is
  // no number, a missing name, a bare separator and 1000, which is over the limit of 999.
  Live().Rockets = {"2#Grenade1", "##4#Rocket1", "x#Nuke1", "5#", "#", "1000#Barrel1", "7#Molotov1"};
  auto* nm = AddNetworkManager();
  nm->LoadRocketsFromCloudSave();
  EXPECT_EQ(nm->MyRocketsInfo, (Stock{{2, "Grenade1"}, {4, "Rocket1"}, {7, "Molotov1"}}));
}

TEST_F(RocketStockTest, SavingKeepsOnlyKindsStillHeldAndSurvivesARestart) {
  StartRecord();
  auto* nm = AddNetworkManager();
  nm->MyRocketsInfo = {{0, "Rocket1"}, {2, "Grenade1"}};
  nm->SaveRocketsToCloudSave(true);
  EXPECT_EQ(Live().Rockets, (std::vector<std::string>{"2#Grenade1"}));
  EXPECT_EQ(RecordOnDisk().Rockets, (std::vector<std::string>{"2#Grenade1"}));

  // The spent kind stays in memory (with 0); only the saved list leaves it out.
  EXPECT_EQ(nm->BuyRocket(5, "Nuke1"), 2);
  // The result is the entry's position, not its count: Nuke1 was appended at 2, and Grenade1 at 1
  // now holds 2 + 1 = 3.
  EXPECT_EQ(nm->BuyRocket(1, "Grenade1"), 1);
  EXPECT_TRUE(nm->SpendRocket("Nuke1"));
  EXPECT_FALSE(nm->SpendRocket("Barrel1"));
  nm->SaveRocketsToCloudSave(true);

  Restart();
  StartRecord();
  nm = AddNetworkManager();
  nm->playerLevel = 3;
  nm->LoadRocketsFromCloudSave();
  // Grenade1 is 2 + 1 and Nuke1 is 5 - 1.
  EXPECT_EQ(nm->MyRocketsInfo, (Stock{{3, "Grenade1"}, {4, "Nuke1"}}));
}

TEST_F(RocketStockTest, SpendingStopsAtZero) {
  StartRecord();
  auto* nm = AddNetworkManager();
  nm->MyRocketsInfo = {{1, "Grenade1"}};
  EXPECT_TRUE(nm->SpendRocket("Grenade1"));
  EXPECT_FALSE(nm->SpendRocket("Grenade1"));
  EXPECT_EQ(nm->RocketCount("Grenade1"), 0);
}

TEST_F(RocketStockTest, AnAdvertIsDueAfterEnoughGamesAndCountingStartsAgainWhenShown) {
  auto* nm = AddNetworkManager();
  int shown = 0;
  nm->showRewardedAdvert = [&shown] { ++shown; };
  struct Case {
    int stored;
    bool due;    // whatever 3 or 4 is drawn
    int after;   // stored count after the decision
  };
  // A stored count of 4 is left out because its outcome depends on the draw. The count grows only
  // when no advert is due.
  for (const Case& c : {Case{0, false, 1}, Case{3, false, 4}, Case{5, true, 5}, Case{9, true, 9}}) {
    Preferences::SetInt(NetworkManagerLink::kGamesSinceAdKey, c.stored);
    // One manager serves all rows, so clearing this flag is what makes the next ask count as a new
    // game.
    nm->bCheckingCanShowAdsAfterGame = false;
    nm->CanShowAds();
    EXPECT_EQ(nm->bShowAdsAfterGame, c.due) << "stored " << c.stored;
    EXPECT_EQ(Preferences::GetInt(NetworkManagerLink::kGamesSinceAdKey), c.after) << "stored " << c.stored;
    nm->CanShowAds();  // a second ask in the same game changes nothing
    EXPECT_EQ(Preferences::GetInt(NetworkManagerLink::kGamesSinceAdKey), c.after) << "stored " << c.stored;
    const int before = shown;
    nm->ShowAdsAfterGame();
    EXPECT_EQ(shown - before, c.due ? 1 : 0);
    if (c.due) {
      EXPECT_EQ(Preferences::GetInt(NetworkManagerLink::kGamesSinceAdKey), 0);
    }
    EXPECT_FALSE(nm->bShowAdsAfterGame);
  }
}
