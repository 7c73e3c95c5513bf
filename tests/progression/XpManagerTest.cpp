/*
 * Checks how experience points become levels, and how level and remaining points are kept in the
 * saved record. The record manager comes first and the test's values are saved; a level manager
 * added afterwards reads them in its first frame. AddXP() then works on the manager's own numbers
 * and writes them to the live record and to disk. The target for the next level is not saved, so a
 * new manager begins at 199 whatever the level. Further tests cover extreme values, the main menu
 * display, duplicate managers and overlays that hide at a given level.
 */
#include <limits>

#include "ProgressionTestSupport.h"
#include "progression/XpManager.h"

using namespace ludo;
using ludo::testing::ProgressionTest;

using XpManagerTest = ProgressionTest;

namespace {
// The runtime is passed in so that the scene builders below can use this too, as they receive
// their own.
XpManager* AddXpManager(Runtime& rt) { return rt.CreateObject("XpManager")->AddComponent<XpManager>(); }
}  // namespace

TEST_F(XpManagerTest, AddXPClimbsTheCurveAndKeepsLevelAndXpInTheRecord) {
  struct Case {
    // Here level is the number of levels gained on top of the starting 3, and target is what the
    // next level will need.
    int32_t startXp, add, level, xp, target, levelUps;
  } cases[] = {
      {190, 20, 1, 11, 208, 1},   // one level-up with a remainder
      {0, 500, 2, 93, 218, 2},    // 199 and 208 consumed by one call
      {0, 198, 0, 198, 199, 0},
      {0, 199, 1, 0, 208, 1},     // reaching the target is enough
      {0, 1342, 6, 0, 262, 6},    // 199+208+218+228+239+250
  };
  for (const auto& c : cases) {
    Restart();
    AddManager();
    Live().PlayerLevel = 3;
    Live().PlayerLevelXp = c.startXp;
    CloudSave2::instance->SaveLiveRecord();  // as every change is saved
    XpManager* xp = AddXpManager(*rt);
    Frame();  // Start reads the record
    // Reading the count here leaves out requests made during set-up. A gain without a level-up is
    // still saved to disk but asks for no synchronisation.
    int syncsBefore = Service().synchronizeRequests();
    xp->AddXP(c.add);
    EXPECT_EQ(xp->Level(), 3 + c.level) << c.add;
    EXPECT_EQ(xp->currentXP, c.xp) << c.add;
    EXPECT_EQ(xp->TargetXP(), c.target) << c.add;
    EXPECT_EQ(Service().synchronizeRequests() - syncsBefore, c.levelUps) << "one per level-up";
    CloudDataPawnix disk = RecordOnDisk();
    EXPECT_EQ(disk.PlayerLevel, 3 + c.level) << c.add;
    EXPECT_EQ(disk.PlayerLevelXp, c.xp) << c.add;
  }
}

// Values at the edge of int32 reach the level manager either from a saved text
// (clamped when read) or set in memory; neither may overflow.
TEST_F(XpManagerTest, ExtremeLevelsAndXpNeverOverflow) {
  // The text has to be in the store before the manager is added, since the manager reads it on
  // arrival.
  ASSERT_TRUE(Service().SetString(
      CloudSave2::PROFILE_KEY,
      R"({"goldClient":1e308,"PlayerLevel":2147483647,"PlayerLevelXp":2147483647})"));
  AddManager();
  EXPECT_EQ(Live().goldClient, 999'999'999) << "clamped when read";
  XpManager* xp = AddXpManager(*rt);
  Frame();
  xp->AddXP(40);
  EXPECT_EQ(xp->Level(), 9'999) << "at the top level";
  EXPECT_GE(xp->currentXP, 0);
  EXPECT_LT(xp->currentXP, xp->TargetXP());
  EXPECT_EQ(RecordOnDisk().PlayerLevel, 9'999);

  // These values are set in memory and so bypass the clamping done on reading. In the last row 100
  // + 2,147,483,647 passes the int32 maximum by 100.
  struct Case {
    int32_t level, currentXp, targetXp, add;
  } cases[] = {
      {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 199,
       std::numeric_limits<int32_t>::max()},
      {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), 199,
       std::numeric_limits<int32_t>::min()},
      {5, 100, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
  };
  for (const auto& c : cases) {
    xp->SetLevel(c.level);
    xp->currentXP = c.currentXp;
    xp->SetTargetXP(c.targetXp);
    xp->AddXP(c.add);
    // Whatever goes in, the level ends within 0 to 9,999 and the points stay at or above 0 and
    // below the target.
    EXPECT_GE(xp->Level(), 0) << c.level;
    EXPECT_LE(xp->Level(), 9'999) << c.level;
    EXPECT_GE(xp->currentXP, 0) << c.level;
    EXPECT_LT(xp->currentXP, xp->TargetXP()) << c.level;
    EXPECT_EQ(RecordOnDisk().PlayerLevelXp, xp->currentXP) << c.level;
  }
  Live().PlayerLevel = std::numeric_limits<int32_t>::max();
  Live().PlayerLevelXp = std::numeric_limits<int32_t>::max();
  // This static call works directly on the live record, so it needs the same limits as the
  // manager's AddXP().
  XpManager::AddXPToRecord(std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Live().PlayerLevel, 9'999);
  EXPECT_GE(Live().PlayerLevelXp, 0);
}

TEST_F(XpManagerTest, DisplayFollowsOnlyInTheMainMenu) {
  rt->RegisterScene("MainMenu", [](Runtime& r) { AddXpManager(r); });
  rt->RegisterScene("LudoScene1", [](Runtime& r) { AddXpManager(r); });
  AddManager();
  Live().PlayerLevel = 2;
  Live().PlayerLevelXp = 50;
  CloudSave2::instance->SaveLiveRecord();

  rt->LoadSceneImmediate("LudoScene1");
  Frame();
  XpManager* xp = XpManager::instance;
  ASSERT_NE(xp, nullptr);
  EXPECT_EQ(xp->_playerLevel.text, "Lvl 2") << "shown when the scene starts";
  // 50 + 160 - 199 leaves 11 points at level 3, while the text keeps the level it was given at the
  // start.
  xp->AddXP(160);
  EXPECT_EQ(xp->Level(), 3);
  EXPECT_EQ(xp->_playerLevel.text, "Lvl 2") << "no refresh outside the main menu";

  rt->LoadScene("MainMenu");
  Frame(2);
  // The new scene builds its own manager, so the pointer is fetched again.
  xp = XpManager::instance;
  ASSERT_NE(xp, nullptr);
  EXPECT_EQ(xp->Level(), 3) << "read back from the record";
  EXPECT_EQ(xp->TargetXP(), 199) << "the target is not kept";
  xp->AddXP(208);  // 11 + 208 - 199 (a new manager starts again at 199)
  EXPECT_EQ(xp->_playerLevel.text, "Lvl 4");
  // The bar uses the target after the level-up: 20 points out of 208, not out of 199.
  EXPECT_FLOAT_EQ(xp->_fillImage.fillAmount, 20.0f / 208.0f);
}

TEST_F(XpManagerTest, ASecondLevelManagerRemovesItself) {
  XpManager* first = AddXpManager(*rt);
  AddXpManager(*rt);
  // The duplicate is gone only after a frame; the first manager stays the instance.
  Frame();
  EXPECT_EQ(XpManager::instance, first);
  EXPECT_EQ(rt->FindObjectsOfType<XpManager>().size(), 1u);
}

TEST_F(XpManagerTest, LevelLockHidesFromItsLevelOn) {
  AddManager();
  // The levels surround the limit of 5 and show that reaching it exactly is enough to hide the
  // overlay.
  for (int32_t playerLevel : {4, 5, 6}) {
    Live().PlayerLevel = playerLevel;
    CloudSave2::instance->SaveLiveRecord();
    GameObject* overlay = rt->CreateObject("Lock");
    overlay->AddComponentWith<UnlockAtLevelUI>([](UnlockAtLevelUI& u) { u._levelToUnlock = 5; });
    Frame();
    const bool unlocked = playerLevel >= 5;
    EXPECT_EQ(overlay->activeSelf(), !unlocked) << playerLevel;
    // The level is checked each time the overlay is enabled, so a menu cannot bring it back for a
    // player who has reached the level.
    overlay->SetActive(true);  // shown again by its menu
    EXPECT_EQ(overlay->activeSelf(), !unlocked) << playerLevel;
    rt->Destroy(overlay);
    Frame();
  }
}
