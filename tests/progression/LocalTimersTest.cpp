// The gold pot, the local timer files and the gold advert's block, on a wall clock
// the tests move.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EconomyTestSupport.h"
#include "platform/scene/GameObject.h"
#include "platform/services/AdvertService.h"
#include "progression/Adverts.h"
#include "progression/LocalTimers.h"

using namespace ludo;
using namespace std::chrono_literals;

namespace {

class LocalTimersTest : public ludo::testing::EconomyTest {
 protected:
  void StorePot(int gold, WallTime since) {
    ASSERT_TRUE(SaveManagerB::WriteInt(SaveManagerB::kPotFile, gold));
    ASSERT_TRUE(SaveManagerB::WriteDateTime(SaveManagerB::kPotTimeFile, DateTime::From(since)));
  }
  DateTimeManager* StartMenuPot() {
    auto* pot = rt->CreateObject("DateTimeManager")->AddComponent<DateTimeManager>();
    pot->fullIndicator = rt->CreateObject("Full");
    Frame(1);
    return pot;
  }
  RewarededVidAdsLudo* StartMenuAdvert() {
    AdvertService& ads = AdvertService::Of(*rt);
    ads.RegisterPlacement(AdvertPlacements::Rewarded, AdvertFormat::Rewarded);
    auto* advert = rt->CreateObject("RewarededVidAdsLudo")->AddComponent<RewarededVidAdsLudo>();
    Frame(2);
    return advert;
  }
  // Real seconds for the advert overlay's countdown.
  void Seconds(double s) {
    for (double t = 0; t < s; t += 0.1) rt->Tick(0.1);
  }
};

}  // namespace

TEST_F(LocalTimersTest, TheGoldPotFillsOneGoldEveryTenMinutesUpTo144) {
  const WallTime t0 = clock.Now();
  struct Row {
    const char* what;
    int stored;
    std::chrono::seconds away;
    int pot;
    bool full;
  };
  const Row rows[] = {
      {"just stored", 0, 0s, 0, false},
      {"half a day", 0, 12h, 72, false},
      {"a whole day", 0, 24h, 144, true},
      {"two days", 0, 48h, 144, true},
      {"three hours ten minutes", 20, 3h + 10min, 39, false},
      {"nearly full, topped up", 140, 1h, 144, true},
      {"the clock went back five hours", 30, -5h, 30, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    StartRecord();
    clock.Set(t0);
    StorePot(row.stored, t0);
    clock.Set(t0 + row.away);
    DateTimeManager* pot = StartMenuPot();
    EXPECT_EQ(pot->accumulatedGoldOnClosedApp, row.pot);
    EXPECT_EQ(pot->piggybankGold_txt.text, std::to_string(row.pot));
    EXPECT_EQ(pot->fullIndicator->activeSelf(), row.full);
  }
  // After the clock went back the pot fills again from the new time.
  clock.Advance(30min);
  Frame(1);
  EXPECT_EQ(rt->FindObjectOfType<DateTimeManager>()->accumulatedGoldOnClosedApp, 33);
  // What is left of ten minutes carries on: 25 minutes give 2 gold, the next 5 one more.
  EXPECT_EQ(AccrueGoldPot({0, t0}, t0 + 25min).gold, 2);
  EXPECT_EQ(AccrueGoldPot(AccrueGoldPot({0, t0}, t0 + 25min), t0 + 30min).gold, 3);
}

TEST_F(LocalTimersTest, PayingOutAddsThePotOnceAndStoresItEmpty) {
  StartRecord();
  const WallTime t0 = clock.Now();
  StorePot(37, t0);
  DateTimeManager* pot = StartMenuPot();
  const int synchronisations = Service().synchronizeRequests();
  pot->GiveGoldAtAppClosed();
  pot->GiveGoldAtAppClosed();  // empty: nothing
  EXPECT_DOUBLE_EQ(Live().goldClient, 37);
  EXPECT_DOUBLE_EQ(RecordOnDisk().goldClient, 37);
  EXPECT_EQ(Service().synchronizeRequests(), synchronisations + 1);
  EXPECT_EQ(pot->piggybankGold_txt.text, "0");
  EXPECT_EQ(pot->coinSoundPlays, 1);
  EXPECT_EQ(SaveManagerB::ReadInt(SaveManagerB::kPotFile, 0, 144), 0);
  EXPECT_EQ(SaveManagerB::ReadDateTime(SaveManagerB::kPotTimeFile), DateTime::From(t0));
  // A restart one hour later: six gold, not the paid 37 again.
  Restart();
  StartRecord();
  clock.Advance(1h);
  EXPECT_EQ(StartMenuPot()->accumulatedGoldOnClosedApp, 6);
}

TEST_F(LocalTimersTest, TimerFilesSurviveARestartAndADamagedOneIsSetAside) {
  StartRecord();
  Live().goldClient = 77;
  CloudSave2::instance->SaveLiveRecord();
  const DateTime when = DateTime::From(clock.Now());
  ASSERT_TRUE(SaveManagerB::WriteInt(SaveManagerB::kPotFile, 12));
  ASSERT_TRUE(SaveManagerB::WriteFloat(SaveManagerB::kAdBlockFile, 1234.5f));
  ASSERT_TRUE(SaveManagerB::WriteDateTime(SaveManagerB::kAdBlockTimeFile, when));
  Restart();
  SaveManagerB files;
  EXPECT_EQ(files.LoadAccumilatedGoldonAppClosed(), 12);
  EXPECT_EQ(files.LoadMainMenuADBlocktime(), 1234.5f);
  EXPECT_EQ(files.LoadDateTimeMMADs(), when);
  EXPECT_EQ(files.LoadDateTimeAccumilatedGold(), std::nullopt) << "never written: absent";

  struct Damage {
    const char* what;
    std::string bytes;
  };
  const Damage damages[] = {{"empty", ""},
                            {"cut short", std::string("\x0c\x00", 2)},
                            {"trailing bytes", std::string("\x0c\x00\x00\x00\x01", 5)},
                            {"out of range", std::string("\xff\xff\xff\x7f", 4)}};
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    const auto path = folder() / SaveManagerB::kPotFile;
    std::filesystem::remove(folder() / (std::string(SaveManagerB::kPotFile) + ".corrupt-1"));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << d.bytes;
    EXPECT_EQ(files.LoadAccumilatedGoldonAppClosed(), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(folder() / (std::string(SaveManagerB::kPotFile) + ".corrupt-1")));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // A damaged time stamp is a first run for the pot (nothing accrues), and the
  // player record is untouched.
  std::ofstream(folder() / SaveManagerB::kPotTimeFile, std::ios::binary | std::ios::trunc) << "garbage!";
  StartRecord();
  clock.Advance(30h);
  EXPECT_EQ(StartMenuPot()->accumulatedGoldOnClosedApp, 0);
  EXPECT_DOUBLE_EQ(Live().goldClient, 77);
  EXPECT_DOUBLE_EQ(RecordOnDisk().goldClient, 77);
}

TEST_F(LocalTimersTest, TheGoldAdvertPaysOncePerWatchedAdvertThenBlocksTwoHours) {
  StartRecord();
  // First run: no stored block, the whole block remains.
  RewarededVidAdsLudo* advert = StartMenuAdvert();
  EXPECT_EQ(advert->timeSpan.text, "01:59:59");
  clock.Advance(1h);
  Frame(1);
  EXPECT_EQ(advert->timeSpan.text, "00:59:59");
  advert->ShowRewardedADLudo();
  EXPECT_FALSE(AdvertService::Of(*rt).showing()) << "blocked: nothing happens";
  clock.Advance(1h);
  Frame(1);
  EXPECT_FALSE(advert->blocked());

  // Closed early: no gold. Watched to the end: 100 gold, once.
  advert->ShowRewardedADLudo();
  ASSERT_TRUE(AdvertService::Of(*rt).showing());
  Seconds(2);
  AdvertService::Of(*rt).Close();
  EXPECT_DOUBLE_EQ(Live().goldClient, 0);
  Frame(2);  // the next advert loads
  advert->ShowRewardedADLudo();
  advert->ShowRewardedADLudo();  // a second tap while it shows
  Seconds(6);
  AdvertService::Of(*rt).Close();
  EXPECT_DOUBLE_EQ(Live().goldClient, 100);
  EXPECT_DOUBLE_EQ(RecordOnDisk().goldClient, 100);
  EXPECT_EQ(LastInfo(), "You got 100 gold");
  EXPECT_EQ(advert->timeSpan.text, "01:59:59");

  // The block is stored at once: a game ended from anywhere and started again an
  // hour later has an hour left; a clock put back never lengthens it.
  Restart();
  StartRecord();
  clock.Advance(1h);
  advert = StartMenuAdvert();
  EXPECT_NEAR(advert->timeForBlock, 3600.0f, 2.0f);
  clock.Advance(-5h);
  Frame(1);
  EXPECT_LE(advert->timeForBlock, RewarededVidAdsLudo::kBlockSeconds);
  clock.Advance(8h);
  Frame(1);
  EXPECT_FALSE(advert->blocked());
  // An advert this button did not show pays nothing; with none to show, the
  // player is told.
  AdvertService::Of(*rt).ScriptLoadFailures(AdvertPlacements::Rewarded, 5);
  ASSERT_TRUE(AdvertService::Of(*rt).Show(AdvertPlacements::Rewarded));
  Seconds(6);
  AdvertService::Of(*rt).Close();
  Frame(2);
  infos.clear();
  advert->ShowRewardedADLudo();
  Frame(2);
  EXPECT_EQ(infos, (std::vector<std::string>{"Ad not Loaded, try Later", "Ad not Loaded, try Later"}));
  EXPECT_DOUBLE_EQ(Live().goldClient, 100);
}

TEST(AdBlockCaption, CountsDownInHoursMinutesAndSeconds) {
  EXPECT_EQ(FormatAdBlock(7200), "01:59:59");
  EXPECT_EQ(FormatAdBlock(3600.5f), "00:59:59");
  EXPECT_EQ(FormatAdBlock(61), "00:01:00");
  EXPECT_EQ(FormatAdBlock(0.5f), "00:00:00");
  EXPECT_EQ(FormatAdBlock(-10), "00:00:00");
}
