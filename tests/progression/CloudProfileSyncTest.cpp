/*
 * Checks the small PlayerProfile record (gems, gold, name) and CloudProfileSync, the component
 * that keeps it in Preferences and in the cloud service under the same key, "profile_key". The
 * component loads on its first frame, and its start-up synchronise completes a frame later, which
 * settles IsLoggedIn. The tests therefore prepare both stores before adding the component, then
 * step frames or game time and compare the copies.
 */
#include "ProgressionTestSupport.h"
#include "platform/scene/Headless.h"
#include "progression/CloudProfileSync.h"

using namespace ludo;
using ludo::testing::ProgressionTest;

using CloudProfileSyncTest = ProgressionTest;

// Only gems and gold count as a disagreement. With 10 and 50 on both sides the local name "me"
// stays, but once either number differs the result equals the cloud profile, name included.
TEST(PlayerProfile, ResolveConflitsTakesTheCloudSideOfEachDisagreement) {
  struct Case {
    PlayerProfile local, cloud, expected;
  } cases[] = {
      {{10, 50, "me"}, {10, 50, "cloud"}, {10, 50, "me"}},    // agreement keeps the values
      {{10, 50, "me"}, {12, 50, "cloud"}, {12, 50, "cloud"}},
      {{10, 50, "me"}, {10, 70, "cloud"}, {10, 70, "cloud"}},
      {{10, 50, "me"}, {12, 70, "cloud"}, {12, 70, "cloud"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlayerProfile::ResolveConflits(c.local, c.cloud), c.expected) << c.cloud.gems;
  }
  for (const char* bad : {"", "nope", R"({"gems":"1"})", R"({"name":3})", R"({"gold":1.5})"}) {
    EXPECT_FALSE(PlayerProfile::FromJson(bad).has_value()) << bad;
  }
  auto back = PlayerProfile::FromJson(PlayerProfile{3, 4, "Zed"}.ToJson());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, (PlayerProfile{3, 4, "Zed"}));
}

TEST_F(CloudProfileSyncTest, LoadsCloudThenPreferencesAndSavesToBoth) {
  Preferences::SetString("profile_key", PlayerProfile{5, 6, "local"}.ToJson());
  auto* sync = rt->CreateObject("ProfileSync")->AddComponent<CloudProfileSync>();
  Frame();
  EXPECT_TRUE(sync->gameObject()->persistent());
  EXPECT_EQ(sync->m_loadedProfile, (PlayerProfile{5, 6, "local"})) << "no cloud copy yet";
  EXPECT_EQ(sync->text.text, "Gems : 5");
  EXPECT_FALSE(sync->IsLoggedIn());
  Frame();  // the start-up synchronise completes
  EXPECT_TRUE(sync->IsLoggedIn());

  // Saving writes both stores but leaves m_loadedProfile alone, which is why gems still read 5
  // further down and not 8.
  sync->SaveProfile({8, 9, "saved"});
  EXPECT_EQ(Preferences::GetString("profile_key"), (PlayerProfile{8, 9, "saved"}).ToJson());
  EXPECT_EQ(OnDisk("profile_key"), (PlayerProfile{8, 9, "saved"}).ToJson())
      << "logged in, the cloud copy is written too";

  Service().SetString("profile_key", PlayerProfile{20, 9, "cloud"}.ToJson());
  sync->StartRoutine(sync->LoadProfileAfterAWhile());
  HeadlessLoop loop(*rt);
  // The two runs bracket the routine's wait: nothing is loaded after 10.5 game seconds, and the
  // profile has arrived by 11.5.
  loop.RunGameSeconds(10.5);
  EXPECT_EQ(sync->m_loadedProfile.gems, 5);
  loop.RunGameSeconds(1.0);
  EXPECT_EQ(sync->m_loadedProfile, (PlayerProfile{20, 9, "cloud"})) << "the cloud copy comes first";
}

TEST_F(CloudProfileSyncTest, ACloudChangeIsResolvedSavedAndReloaded) {
  // The outcome has to be scripted before the component exists, because its start-up synchronise
  // is the request that must fail.
  Service().ScriptSynchronizeOutcome(false);
  Service().SetString("profile_key", PlayerProfile{10, 50, "me"}.ToJson());
  auto* sync = rt->CreateObject("ProfileSync")->AddComponent<CloudProfileSync>();
  Frame(2);
  EXPECT_FALSE(sync->IsLoggedIn()) << "a failed synchronise leaves the state undetermined";

  // The change is handled inside this call, so no frame is needed before the checks. Gold differs
  // (50 against 80), so the phone's profile wins and reaches the static instance, the component
  // and Preferences alike.
  Service().ApplyRemoteChange({{"profile_key", PlayerProfile{10, 80, "phone"}.ToJson()}});
  const PlayerProfile resolved{10, 80, "phone"};
  EXPECT_EQ(PlayerProfile::playerProfileStaticInstance, resolved);
  EXPECT_EQ(sync->m_loadedProfile, resolved);
  EXPECT_EQ(Preferences::GetString("profile_key"), resolved.ToJson());

  Service().ApplyRemoteChange({{"profile_key", "not a profile"}});
  EXPECT_EQ(sync->m_loadedProfile, resolved) << "an unreadable copy changes nothing";
  EXPECT_EQ(Preferences::GetString("profile_key"), resolved.ToJson());
}
