/*
 * Runs CloudSave2 against the service's real file through first launch, restart, synchronise,
 * remote change, failed write and unreadable text. Live() is the record in memory and
 * RecordOnDisk() the stored one; comparing them shows which steps save and which only change
 * memory. A completed synchronise replaces the live record, while a remote change is merged into
 * it and saved. Restart() ends the run and clears CloudSave2::instance, so AddManager() has to
 * follow before the live record is used again. Text that cannot be read must be copied to a
 * numbered ".unreadable-" key before anything overwrites it.
 */
#include <signal.h>
#include <sys/resource.h>

#include <map>

#include "ProgressionTestSupport.h"

using namespace ludo;
using ludo::testing::ProgressionTest;

using CloudSave2Test = ProgressionTest;

namespace {
// Files this process writes cannot grow past `bytes` while it lives: the disk is
// "full" for them (writes fail with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so anything else that writes a file during the guard's
  // life meets it too. Keep the scope down to the call under test.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // Ignoring the signal comes before lowering the limit; otherwise a write in between could end
    // the process, which is the default action of SIGXFSZ.
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
    // limit, but could not undo a lowered hard limit in the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // Reverse order of the constructor: the limit is lifted while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};
}  // namespace

TEST_F(CloudSave2Test, FirstLaunchCreatesSavesAndCompletesTheDefaultRecord) {
  CloudSave2* manager = AddManager();
  ASSERT_EQ(CloudSave2::instance, manager);
  EXPECT_TRUE(manager->gameObject()->persistent());
  EXPECT_EQ(Live(), CloudDataPawnix{});
  EXPECT_EQ(Live().nameClient, "Guest");
  EXPECT_EQ(Live().playerIcon, "IconsButton (150");
  EXPECT_EQ(RecordOnDisk(), CloudDataPawnix{}) << "saved at once";
  EXPECT_EQ(Service().synchronizeRequests(), 1);

  std::map<std::string, std::string> resources;
  // AddingDefaultItems completes a record that owns nothing yet. Its two items bring one
  // synchronise each on top of the start-up one, hence the count of 3 below.
  rt->CreateObject("Defaults")->AddComponentWith<AddingDefaultItems>([&](AddingDefaultItems& d) {
    d.setCustomResource = [&](const std::string& k, const std::string& v) { resources[k] = v; };
  });
  Frame();
  const std::vector<std::string> defaults{"Pieces/G_Default", "Dices/default"};
  EXPECT_EQ(Live().playerUnlocked_Items, defaults);
  EXPECT_EQ(RecordOnDisk().playerUnlocked_Items, defaults);
  EXPECT_EQ(resources, (std::map<std::string, std::string>{{"Dice", "Dices/default"},
                                                          {"LudoPieces", "Pieces/G_Default"}}));
  EXPECT_EQ(Service().synchronizeRequests(), 3) << "one synchronise per added item";
  EXPECT_EQ(errors(), 0);
}

TEST_F(CloudSave2Test, NextRunLoadsTheSavedRecordAndKeepsTheFirstManager) {
  AddManager();
  Live().goldClient = 320;
  Live().Rockets = {"2#Nuke1"};
  // Without this save the two edits would exist only in memory and be lost at Restart().
  ASSERT_TRUE(CloudSave2::instance->SaveLiveRecord());
  Restart();
  EXPECT_EQ(CloudSave2::instance, nullptr);

  CloudSave2* first = AddManager();
  EXPECT_EQ(Live().goldClient, 320);
  EXPECT_EQ(Live().Rockets, std::vector<std::string>{"2#Nuke1"});
  // The duplicate is gone after the next frame, so this pointer must not be dereferenced from then
  // on.
  CloudSave2* second = AddManager("AnotherCloudSave2");
  Frame();
  EXPECT_EQ(CloudSave2::instance, first);
  EXPECT_EQ(rt->FindObjectsOfType<CloudSave2>().size(), 1u) << "the duplicate removed itself";
  (void)second;
}

TEST_F(CloudSave2Test, SynchronizeCompletionReplacesTheLiveRecord) {
  AddManager();
  // Keeps hold of the record object from before the synchronise. The later checks need it to tell
  // a replacement from an edit in place: it must differ from the new object and still read 0 gems.
  auto before = CloudSave2::instance->myCloudDataLudo;
  CloudDataPawnix fromCloud;
  fromCloud.gemsClient = 77;
  fromCloud.nameClient = "Other device";
  ASSERT_TRUE(Service().SetString(CloudSave2::PROFILE_KEY, CloudDataPawnixToJson(fromCloud)));
  CloudSave2::instance->Synchronize();
  EXPECT_EQ(Live().gemsClient, 0) << "not before the completion";
  Frame();
  EXPECT_EQ(Live(), fromCloud);
  EXPECT_NE(CloudSave2::instance->myCloudDataLudo, before) << "replaced, not edited";
  EXPECT_EQ(before->gemsClient, 0) << "an old reference is left alone";

  // A failed outcome still goes through the reload, which yields the same record because the local
  // store already holds fromCloud.
  Service().ScriptSynchronizeOutcome(false);
  CloudSave2::instance->Synchronize();
  Frame();
  EXPECT_EQ(Live(), fromCloud) << "a failed synchronise reloads the local copy";
}

TEST_F(CloudSave2Test, CloudChangeMergesEveryFieldButSameLengthOwnedItems) {
  AddManager();
  Live().playerUnlocked_Items = {"Pieces/G_Default", "Dices/default"};
  Live().goldClient = 10;
  CloudSave2::instance->SaveLiveRecord();

  // The owned-items list has two entries on both sides but different contents. The merge decides
  // by length alone, so the local pair stays while the other fields come from the cloud; the later
  // push makes it three against two, and then the cloud list is taken.
  CloudDataPawnix cloud;
  cloud.gemsClient = 5;
  cloud.goldClient = 900;
  cloud.nameClient = "Cloud";
  cloud.playerIcon = "IconsButton (151";
  cloud.playerSelectedDice = "Dices/red";
  cloud.playerSelectedPiece = "Pieces/G_Red";
  cloud.playerUnlocked_Items = {"Pieces/G_Red", "Dices/red"};
  cloud.PlayerLevel = 4;
  cloud.PlayerLevelXp = 9;
  cloud.DeemCode = {1, 1};
  cloud.Rockets = {"1#Rocket1"};
  Service().ApplyRemoteChange({{CloudSave2::PROFILE_KEY, CloudDataPawnixToJson(cloud)}});

  CloudDataPawnix expected = cloud;
  expected.playerUnlocked_Items = {"Pieces/G_Default", "Dices/default"};
  EXPECT_EQ(Live(), expected);
  EXPECT_EQ(RecordOnDisk(), expected) << "the merged record is saved";

  cloud.playerUnlocked_Items.push_back("Dices/blue");
  Service().ApplyRemoteChange({{CloudSave2::PROFILE_KEY, CloudDataPawnixToJson(cloud)}});
  EXPECT_EQ(Live().playerUnlocked_Items, cloud.playerUnlocked_Items) << "a new length is taken";

  // Makes memory and disk differ on purpose. If the handler reacted to the foreign key by saving,
  // the stored gold would turn from 900 into 1.
  Live().goldClient = 1;  // in memory only
  Service().ApplyRemoteChange({{"profile_key", "{}"}});
  EXPECT_EQ(RecordOnDisk().goldClient, 900) << "another key is ignored: nothing saved";
  EXPECT_EQ(Service().synchronizeRequests(), 1) << "a merge never synchronises";
}

TEST_F(CloudSave2Test, PauseResumeAndQuitEachSaveAndSynchronise) {
  AddManager();
  auto* hooks = rt->CreateObject("Hooks")->AddComponent<CloudSavePauseExit>();
  Live().gemsClient = 3;
  hooks->OnApplicationPause(true);
  hooks->OnApplicationPause(false);
  EXPECT_EQ(RecordOnDisk().gemsClient, 3);
  EXPECT_EQ(Service().synchronizeRequests(), 3);  // start-up + two state changes
  Live().gemsClient = 4;
  hooks->OnApplicationQuit();
  EXPECT_EQ(RecordOnDisk().gemsClient, 4);
  EXPECT_EQ(Service().synchronizeRequests(), 4);

  rt->CreateObject("Button")->AddComponent<CloudSync>()->GoogleCloudSync();
  EXPECT_EQ(Service().synchronizeRequests(), 5);
}

TEST_F(CloudSave2Test, AFailedWriteKeepsThePreviousRecordWhole) {
  AddManager();
  Live().goldClient = 250;
  Live().playerUnlocked_Items = {"Pieces/G_Default", "Dices/default"};
  ASSERT_TRUE(CloudSave2::instance->SaveLiveRecord());
  // A copy by value, since the live record is changed right after and this one must stay as the
  // reference for the disk and for the next run.
  const CloudDataPawnix saved = Live();

  Live().goldClient = 999;
  Live().nameClient.assign(200'000, 'n');  // needs pages the full disk cannot give
  {
    // The limit equals the file's present size, so pages already there can be rewritten but the
    // file cannot grow, and the 200,000-byte name does not fit. The guard ends before the record
    // is read back and the runtime restarted, so those steps run without it.
    FileSizeLimit full(std::filesystem::file_size(Service().file()));
    EXPECT_FALSE(CloudSave2::instance->SaveLiveRecord()) << "a failure is reported";
  }
  EXPECT_GE(errors(), 1);
  EXPECT_EQ(Live().goldClient, 999) << "the change is still held in memory";
  EXPECT_EQ(RecordOnDisk(), saved);
  Restart();
  AddManager();
  EXPECT_EQ(Live(), saved) << "the next run reads the old record, not half of the new one";
}

TEST_F(CloudSave2Test, UnreadableTextIsKeptAsideBeforeANewRecordReplacesIt) {
  const std::string key = CloudSave2::PROFILE_KEY;
  // The first text is cut off and does not parse; the second parses but holds gold as a string.
  // Both count as unreadable.
  const char* bad[] = {"{\"goldClient\": 1200, \"gemsClient\": ", R"({"goldClient":"1200"})"};
  // The store survives Restart(), so the second pass finds "-1" already taken and must use "-2".
  // The bad text goes in before AddManager() because start-up is what reads it.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Service().SetString(key, bad[i]));
    int errorsBefore = errors();
    AddManager();
    EXPECT_EQ(Live(), CloudDataPawnix{}) << bad[i];
    EXPECT_EQ(OnDisk(key + ".unreadable-" + std::to_string(i + 1)), bad[i]);
    EXPECT_EQ(RecordOnDisk(), CloudDataPawnix{});
    EXPECT_GT(errors(), errorsBefore) << "reported in the log";
    Restart();
  }

  // Text that turns unreadable while the game runs is kept before the next save.
  AddManager();
  Live().goldClient = 40;
  // Matches the text kept under "-1", so the save may overwrite it without making a third copy.
  ASSERT_TRUE(Service().SetString(key, bad[0]));  // the same text as an earlier backup
  CloudSave2::instance->Synchronize();
  Frame();
  EXPECT_EQ(Live().goldClient, 40) << "the live record stays";
  EXPECT_TRUE(CloudSave2::instance->SaveLiveRecord());
  EXPECT_EQ(RecordOnDisk().goldClient, 40);
  EXPECT_FALSE(Service().HasKey(key + ".unreadable-3")) << "a text kept once is not kept twice";

  // New text this time, so it gets number 3. It is set aside during the remote change, and the
  // live record with gold 40 is back under the main key afterwards.
  Service().ApplyRemoteChange({{key, "garbage"}});
  EXPECT_EQ(OnDisk(key + ".unreadable-3"), "garbage");
  EXPECT_EQ(RecordOnDisk().goldClient, 40);
}

TEST_F(CloudSave2Test, UnreadableTextIsNeverOverwrittenBeforeItIsKept) {
  const std::string key = CloudSave2::PROFILE_KEY;
  // An unterminated string makes the text unreadable, and its 200,000 characters make a second
  // copy far larger than the 16,384 spare bytes allowed below.
  const std::string bad = "{\"goldClient\": 98000, \"nameClient\": \"" + std::string(200'000, 'x');
  ASSERT_TRUE(Service().SetString(key, bad));
  {
    // Room to rewrite the key in place, none for a second copy of the text.
    FileSizeLimit full(std::filesystem::file_size(Service().file()) + 16 * 1024);
    AddManager();
  }
  EXPECT_EQ(Live(), CloudDataPawnix{}) << "the game goes on with a new record";
  EXPECT_EQ(OnDisk(key), bad) << "not overwritten while no copy exists";
  EXPECT_FALSE(Service().HasKey(key + ".unreadable-1"));

  // The guard is gone here. The save first retries the copy that failed at start-up and only then
  // replaces the main key, so both texts end up on disk.
  Live().goldClient = 5;
  EXPECT_TRUE(CloudSave2::instance->SaveLiveRecord()) << "with room again: kept, then saved";
  EXPECT_EQ(OnDisk(key + ".unreadable-1"), bad);
  EXPECT_EQ(RecordOnDisk().goldClient, 5);
}
