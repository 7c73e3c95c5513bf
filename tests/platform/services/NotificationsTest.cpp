// Local notifications through the recording backend: permission states, scheduling that
// needs Authorized, the outside scheduler, and a notification recorded in the data folder
// and shown when due, in this run or at the next start.
#include <gtest/gtest.h>

#include <optional>

#include "platform/services/Notifications.h"
#include "platform/services/ServiceTestSupport.h"

namespace ludo {
namespace {

class NotificationsTest : public testing::ServiceTest {
 protected:
  // Installs a fresh recording backend (the device) with the given standing permission.
  NotificationService& Start(NotificationPermission permission, bool outside = false) {
    auto backend = std::make_unique<RecordingNotificationBackend>();
    backend->SetPermission(permission);
    backend->outsideScheduler = outside;
    device = backend.get();
    auto& service = NotificationService::Install(*rt, std::move(backend));
    service.now = [this] { return clock; };
    return service;
  }
  const LocalNotification reminder{"Pawnix Plus", "Dice is Ready to Rock and Roll.", "", 11000, false};
  RecordingNotificationBackend* device = nullptr;
  int64_t clock = 1'800'000'000;
};

TEST_F(NotificationsTest, PermissionIsAskedOnceAndSchedulingNeedsAuthorized) {
  struct Case {
    NotificationPermission answer;
    NotificationService::Scheduled scheduled;
  };
  const Case cases[] = {{NotificationPermission::Authorized, NotificationService::Scheduled::Recorded},
                        {NotificationPermission::Denied, NotificationService::Scheduled::Refused},
                        {NotificationPermission::Provisional, NotificationService::Scheduled::Refused}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.answer));
    Restart();
    auto& service = Start(NotificationPermission::NotDetermined);
    device->answer = c.answer;
    EXPECT_EQ(service.Schedule(reminder), NotificationService::Scheduled::Refused);
    std::optional<NotificationPermission> got;
    service.RequestPermission(NotificationOption::Badge | NotificationOption::Sound | NotificationOption::Alert,
                              [&](NotificationPermission p) { got = p; });
    EXPECT_FALSE(got.has_value()) << "answers come in a later frame";
    ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, c.answer);
    EXPECT_EQ(service.GetSettings().authorizationStatus, c.answer);
    EXPECT_EQ(service.Schedule(reminder), c.scheduled);
    // The user is asked once: a later request gets the standing answer.
    device->answer = NotificationPermission::Authorized;
    got.reset();
    service.RequestPermission(NotificationOption::Alert, [&](NotificationPermission p) { got = p; });
    ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, c.answer);
    EXPECT_EQ(device->records().permissionRequests.size(), 2u);
    EXPECT_EQ(device->records().permissionRequests[0], 7u);
  }
}

TEST_F(NotificationsTest, ARecordedReminderIsShownWhenDueInThisRunOrAtTheNextStart) {
  auto& service = Start(NotificationPermission::Authorized);
  ASSERT_EQ(service.Schedule(reminder), NotificationService::Scheduled::Recorded);
  ASSERT_EQ(service.pending().size(), 1u);
  EXPECT_EQ(service.pending()[0].fireAt, clock + 11000);
  EXPECT_TRUE(std::filesystem::exists(folder() / NotificationService::kFileName));

  // Quit before it is due; the next start, still early, keeps it pending.
  clock += 10'000;
  Restart();
  auto& early = Start(NotificationPermission::Authorized);
  RunUntil([] { return false; }, 0.05);
  EXPECT_TRUE(device->records().shown.empty());
  ASSERT_EQ(early.pending().size(), 1u);

  // The start after it fell due shows it in its first frame, once.
  clock += 5'000;
  Restart();
  auto& late = Start(NotificationPermission::Authorized);
  rt->Tick(1.0 / 60.0);
  ASSERT_EQ(device->records().shown.size(), 1u);
  EXPECT_EQ(device->records().shown[0].identifier, "Pawnix Plus");
  EXPECT_EQ(device->records().shown[0].title, "Dice is Ready to Rock and Roll.");
  EXPECT_TRUE(late.pending().empty());
  Restart();
  Start(NotificationPermission::Authorized);
  RunUntil([] { return false; }, 0.05);
  EXPECT_TRUE(device->records().shown.empty());
}

TEST_F(NotificationsTest, ScheduleReplacesBySameIdentifierRepeatsAndUsesTheOutsideScheduler) {
  auto& service = Start(NotificationPermission::Authorized);
  service.Schedule(reminder);
  LocalNotification sooner = reminder;
  sooner.timeIntervalSeconds = 60;
  service.Schedule(sooner);
  ASSERT_EQ(service.pending().size(), 1u);
  EXPECT_EQ(service.pending()[0].fireAt, clock + 60);

  LocalNotification daily{"daily", "Spin the wheel", "", 100, true};
  service.Schedule(daily);
  clock += 250;
  rt->Tick(1.0 / 60.0);
  EXPECT_EQ(device->records().shown.size(), 2u);  // the reminder and the daily one, once each
  ASSERT_EQ(service.pending().size(), 1u);
  EXPECT_EQ(service.pending()[0].fireAt, clock - 250 + 300);

  // With a scheduler outside the game nothing is left pending here.
  Restart();
  auto& outside = Start(NotificationPermission::Authorized, /*outside=*/true);
  EXPECT_EQ(outside.Schedule(reminder), NotificationService::Scheduled::Outside);
  EXPECT_EQ(outside.pending().size(), 1u);  // the repeating one from before
  ASSERT_EQ(device->records().scheduledOutside.size(), 1u);
  EXPECT_EQ(device->records().scheduledOutside[0].timeIntervalSeconds, 11000);
}

}  // namespace
}  // namespace ludo
