/*
 * Checks the cloud-save service of the current runtime: values must outlive a restart, and
 * listeners must hear of synchronisation, changed data and a changed user. Synchronize only queues
 * a request; a later frame completes it and calls the listeners with the outcome. Data and user
 * changes are raised by hand and reach their listeners within the call.
 */
#include <vector>

#include "StorageTestSupport.h"

using namespace ludo;

using CloudSaveServiceTest = ludo::testing::StorageTest;

TEST_F(CloudSaveServiceTest, ValuesLiveInTheDataFolderAndSurviveARestart) {
  EXPECT_TRUE(Service().IsAvailable());
  EXPECT_EQ(Service().GetString("absent"), "") << "an absent key reads as empty text";
  ASSERT_TRUE(Service().SetString("morvanePawnix070", "{\"a\":1}"));
  ASSERT_TRUE(Service().SetString("profile_key", "quote \" and ' and ;"));
  Restart();
  EXPECT_EQ(Service().GetString("morvanePawnix070"), "{\"a\":1}");
  EXPECT_EQ(Service().GetString("profile_key"), "quote \" and ' and ;");
  // Reads through a second store on the same file while the service runs, so the value cannot come
  // from its memory.
  EXPECT_EQ(OnDisk("profile_key"), "quote \" and ' and ;");
}

TEST_F(CloudSaveServiceTest, SynchronizeCompletesOnALaterFrameOncePerRequest) {
  std::vector<std::pair<int64_t, bool>> completions;  // frame, success
  int id = Service().AddSynchronizeCompletedListener([&](bool ok) {
    completions.emplace_back(rt->frameCount(), ok);
    // The size check limits this to one extra request; without it each completion would ask for
    // another.
    if (completions.size() == 1) Service().Synchronize();  // asked again from the handler
  });
  Service().Synchronize();
  Service().Synchronize();
  EXPECT_TRUE(completions.empty()) << "never inside the call";
  EXPECT_EQ(Service().pendingSynchronizations(), 2);

  Frame();
  ASSERT_EQ(completions.size(), 2u);
  EXPECT_TRUE(completions[0].second);
  EXPECT_EQ(Service().pendingSynchronizations(), 1) << "the request from the handler waits";

  Service().ScriptSynchronizeOutcome(false);
  Frame();
  ASSERT_EQ(completions.size(), 3u);
  EXPECT_GT(completions[2].first, completions[0].first);
  EXPECT_FALSE(completions[2].second);
  // Two from the test and one from the handler.
  EXPECT_EQ(Service().synchronizeRequests(), 3);

  Service().RemoveListener(id);
  Service().Synchronize();
  Frame();
  EXPECT_EQ(completions.size(), 3u);
  EXPECT_EQ(Service().listenerCount(), 0);
}

TEST_F(CloudSaveServiceTest, ChangeEventsCanBeRaised) {
  std::vector<CloudSavedDataChange> changes;
  std::vector<int> users;
  Service().AddSavedDataChangedListener([&](const CloudSavedDataChange& c) { changes.push_back(c); });
  Service().AddUserChangedListener([&](int result, const std::string&) { users.push_back(result); });

  Service().ApplyRemoteChange({{"profile_key", "p"}, {"morvanePawnix070", "r"}}, 3);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].reason, 3);
  // The keys arrive sorted, though profile_key was passed first.
  EXPECT_EQ(changes[0].changedKeys, (std::vector<std::string>{"morvanePawnix070", "profile_key"}));
  EXPECT_EQ(Service().GetString("profile_key"), "p") << "stored before the event";

  Service().RaiseSavedDataChanged({1, {"other"}});
  Service().RaiseUserChanged(2, "signed out");
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(users, std::vector<int>{2});
}
