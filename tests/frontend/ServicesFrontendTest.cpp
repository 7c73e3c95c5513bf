// The reminder, the notification manager and the update check as the game runs them:
// the recording notification backend, the stand-in provider on loopback for the update,
// and the app's blocking update panel tapped through like a player would.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "Provider.h"
#include "app/GameApp.h"
#include "frontend/FrontendFixture.h"
#include "frontend/InAppUpdate.h"
#include "frontend/Notifications.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "platform/services/Notifications.h"
#include "platform/services/ServiceTasks.h"

namespace ludo {
namespace {

// Frames until `done`, bounded in wall time.
bool RunUntil(Runtime& rt, const std::function<bool()>& done, double seconds = 10.0) {
  // The limit is wall time, while each pass moves the game on by a fixed sixtieth of a second, so
  // game seconds and real seconds differ here. The condition is tested before the clock: one that
  // already holds returns true without a single tick, even with no time left.
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    rt.Tick(1.0 / 60.0);
    // Replies from the loopback provider take real time, which the ticks alone do not grant; the
    // pause also keeps the loop from spinning through frames at full speed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ServicesFrontendTest : public testing::DataFolderTest {
 protected:
  // The standing permission is what the device reports before anyone asks, and the answer is what
  // a request then gets.
  RecordingNotificationBackend& Device(Runtime& rt, NotificationPermission standing,
                                       NotificationPermission answer = NotificationPermission::Authorized) {
    auto backend = std::make_unique<RecordingNotificationBackend>();
    backend->SetPermission(standing);
    backend->answer = answer;
    // The pointer has to be read before the move empties the unique_ptr. The service owns the
    // backend afterwards, so the returned reference must not be used once the Runtime is gone.
    auto* raw = backend.get();
    NotificationService::Install(rt, std::move(backend));
    return *raw;
  }
};

TEST_F(ServicesFrontendTest, QuittingSchedulesExactlyOneReminderOnceAllowed) {
  struct Case {
    NotificationPermission answer;
    size_t reminders;
  };
  for (const Case& c : {Case{NotificationPermission::Authorized, 1}, Case{NotificationPermission::Denied, 0}}) {
    SCOPED_TRACE(ToString(c.answer));
    // A fresh Runtime and backend for each answer, so the records of the allowed case cannot count
    // towards the denied one.
    Runtime rt;
    auto& device = Device(rt, NotificationPermission::NotDetermined, c.answer);
    device.outsideScheduler = true;
    auto* reminder = rt.CreateObject("NotificationsLudo")->AddComponent<CreateNotification>();
    // Both halves are needed: before the first request nothing is underway either, so the record
    // of a request is what proves that one was made and answered.
    ASSERT_TRUE(RunUntil(rt, [&] { return !NotificationService::Of(rt).permissionRequestUnderway() &&
                                          !device.records().permissionRequests.empty(); }));
    using namespace NotificationOption;
    // Equality on the whole mask: a missing option fails, and so does an extra one.
    EXPECT_EQ(device.records().permissionRequests[0], Badge | Sound | Alert | ProvidesAppNotificationSettings);
    reminder->OnApplicationQuit();
    auto scheduled = device.records().scheduledOutside;
    // An assert, because the reads of the first entry below need it to exist.
    ASSERT_EQ(scheduled.size(), c.reminders);
    if (c.reminders) {
      EXPECT_EQ(scheduled[0].identifier, "Pawnix Plus");
      EXPECT_EQ(scheduled[0].title, "Dice is Ready to Rock and Roll.");
      // 11000 seconds is 3 hours, 3 minutes and 20 seconds after the quit.
      EXPECT_EQ(scheduled[0].timeIntervalSeconds, 11000);
      EXPECT_FALSE(scheduled[0].repeats);
    }
  }
}

TEST_F(ServicesFrontendTest, TheManagerAsksFirstOpensSettingsWhenDeniedAndRegistersForPush) {
  Runtime rt;
  auto& device = Device(rt, NotificationPermission::NotDetermined, NotificationPermission::Authorized);
  device.pushEnabled = true;
  device.pushRegisters = true;
  auto* manager = rt.CreateObject("NotificationsLudo")->AddComponent<NotificationsLudo>();
  rt.Tick(1.0 / 60.0);
  EXPECT_EQ(NotificationsLudo::instance, manager);
  EXPECT_TRUE(manager->isRegistered);

  // The first call on an undetermined device asks and schedules nothing; the next one does.
  manager->CreateLocalNotification("gold", "Your gold pot is full", 600, false);
  EXPECT_TRUE(NotificationService::Of(rt).pending().empty());
  // The second call must wait for the answer; made earlier, it would still find the permission
  // undetermined.
  ASSERT_TRUE(RunUntil(rt, [&] { return NotificationService::Of(rt).permission() == NotificationPermission::Authorized; }));
  EXPECT_EQ(device.records().permissionRequests.size(), 1u);
  manager->CreateLocalNotification("gold", "Your gold pot is full", 600, false);
  ASSERT_EQ(NotificationService::Of(rt).pending().size(), 1u);
  EXPECT_EQ(manager->settings.authorizationStatus, NotificationPermission::Authorized);

  // Denied: the settings page opens on every attempt and nothing is scheduled.
  device.SetPermission(NotificationPermission::Denied);
  manager->CreateLocalNotification("later", "x", 60, false);
  manager->CreateLocalNotification("later", "x", 60, false);
  // Two attempts, two openings; the one notification still pending is the gold one from before.
  EXPECT_EQ(device.records().settingsOpened, 2);
  EXPECT_EQ(NotificationService::Of(rt).pending().size(), 1u);

  manager->gameObject()->SetActive(false);
  EXPECT_FALSE(manager->isRegistered);
  EXPECT_EQ(device.records().pushUnregistrations, 1);

  // Where push is off (the desktop), the manager unregisters when it starts.
  Runtime other;
  // The two push switches set on the first device are left alone here, and that is the difference
  // this half tests.
  auto& desk = Device(other, NotificationPermission::Authorized);
  auto* off = other.CreateObject("NotificationsLudo")->AddComponent<NotificationsLudo>();
  other.Tick(1.0 / 60.0);
  EXPECT_FALSE(off->isRegistered);
  EXPECT_EQ(desk.records().pushUnregistrations, 1);
}

TEST_F(ServicesFrontendTest, TheUpdateCheckProbesAsksAndOnlyANewerVersionOpensThePanel) {
  provider::StandInProvider p;  // reports 0.2.0
  ASSERT_TRUE(p.Start(0));
  struct Case {
    const char* name;
    std::string probe;
    const char* current;
    InAppUpdate::UpdateState end;
    // How many version requests the case adds: none when the probe fails, since the probe comes
    // first.
    int asked;
  };
  const Case cases[] = {
      {"newer", p.BaseUrl() + "/", "0.1", InAppUpdate::UpdateState::Showing, 1},
      {"same", p.BaseUrl() + "/", "0.2.0", InAppUpdate::UpdateState::NoUpdate, 1},
      {"no internet", p.BaseUrl() + "/offline", "0.1", InAppUpdate::UpdateState::NoInternet, 0},
      {"no probe address", "", "0.1", InAppUpdate::UpdateState::NoInternet, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One provider serves all the cases and its count keeps growing, so each case compares against
    // the count at its own start. The first two add one request each, and the offline case must
    // then add nothing to that.
    const int before = p.requestsServed("/latest-version");
    Runtime rt;
    auto* panel = rt.CreateObject("UpdatePanel");
    // The callback runs inside the call, so the addresses and the version are in place before the
    // first tick.
    auto* update = rt.CreateObject("InAppUpdate")->AddComponentWith<InAppUpdate>([&](InAppUpdate& u) {
      u.updatePanel = panel;
      u.probeUrl = c.probe;
      u.updateUrl = p.BaseUrl() + "/latest-version";
      u.currentVersion = c.current;
      u.timeoutSeconds = 2;
    });
    ASSERT_TRUE(RunUntil(rt, [&] { return update->state == c.end; }, 5.0));
    // Extra frames after the end state is reached, to catch a state that moves on or a request
    // that comes late.
    for (int i = 0; i < 5; ++i) rt.Tick(1.0 / 60.0);
    EXPECT_EQ(update->state, c.end);
    EXPECT_EQ(panel->activeSelf(), c.end == InAppUpdate::UpdateState::Showing);
    EXPECT_EQ(p.requestsServed("/latest-version") - before, c.asked);
  }
}

TEST_F(ServicesFrontendTest, TheUpdatePanelBlocksTheTitleUntilThePlayerAnswers) {
  provider::StandInProvider p;
  ASSERT_TRUE(p.Start(0));
  // The app gets the provider's address through the environment, so it is set before the app is
  // built and cleared once Boot has returned, to keep it from later tests.
  ASSERT_EQ(setenv("PAWNIX_PROVIDER", p.BaseUrl().c_str(), 1), 0);
  {
    // The inner block destroys the app before the last check, which looks for the file its quit
    // leaves behind.
    app::GameApp game(app::GameAppConfig{});
    game.Boot();
    unsetenv("PAWNIX_PROVIDER");
    auto* canvas = game.runtime().Find("UpdatePanelCanvas");
    ASSERT_NE(canvas, nullptr);
    auto* update = canvas->GetComponent<InAppUpdate>();
    std::vector<std::string> opened;
    // Records the address in place of opening it, and returns true to report success.
    update->openLink = [&](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    ASSERT_TRUE(RunUntil(game.runtime(), [&] { return update->state == InAppUpdate::UpdateState::Showing; }));
    game.Frames(2);
    EXPECT_TRUE(game.runtime().Find("UpdatePanel")->activeInHierarchy());
    EXPECT_NE(update->versionText->text.find("0.2.0"), std::string::npos);
    EXPECT_NE(update->whereText->text.find(p.BaseUrl() + "/download"), std::string::npos);

    // A tap on the title lands on the panel: the game does not start behind it.
    EXPECT_TRUE(game.TapWidget("TapToStartButton"));
    // The tap itself returns true even with the panel in the way, so the scene name after some
    // frames is what shows that the title did not get it.
    game.Frames(10);
    EXPECT_EQ(game.runtime().activeSceneName(), "LoginTapToStart");

    EXPECT_TRUE(game.TapWidget("UpdatePanelOpenButton"));
    // Comparing the whole list also proves that one tap opens the link once. Opening it does not
    // close the panel: the Later button is still there to tap.
    EXPECT_EQ(opened, std::vector<std::string>{p.BaseUrl() + "/download"});
    EXPECT_TRUE(game.TapWidget("UpdatePanelLaterButton"));
    EXPECT_EQ(update->state, InAppUpdate::UpdateState::Finished);
    EXPECT_FALSE(game.runtime().Find("UpdatePanel")->activeInHierarchy());
    // The same tap that was blocked above now reaches the title and leads to the main menu.
    EXPECT_TRUE(game.TapWidget("TapToStartButton"));
    EXPECT_TRUE(game.RunUntilScene("MainMenu"));
  }
  // The app quit scheduled the reminder (the headless device said yes): recorded for later.
  EXPECT_TRUE(std::filesystem::exists(folder_ / NotificationService::kFileName));
}

}  // namespace
}  // namespace ludo
