// Reminder and notification manager: the rules for asking, refusing and scheduling.
#include "frontend/Notifications.h"

#include "platform/core/Log.h"

namespace ludo {

// Asks for notification permission at start, schedules a one-off reminder when the app quits, and
// keeps push registration in step with the manager component's lifecycle. Both components look up
// the runtime's notification service at each use and keep no handle to it. The manager stores the
// service's last settings and its own registration flag, which OnEnable, Start and OnDisable
// share, so that unregistering happens only while registered.
void CreateNotification::Start() {
  using namespace NotificationOption;
  NotificationService::Of(runtime()).RequestPermission(
      Badge | Sound | Alert | ProvidesAppNotificationSettings,
      [](NotificationPermission p) { Log::Info("CreateNotification: permission ", ToString(p)); });
}

void CreateNotification::OnApplicationQuit() { CreateNotificationPawnix(); }

void CreateNotification::CreateNotificationPawnix() {
  LocalNotification reminder{kIdentifier, kTitle, "", timeInterval, false};
  auto scheduled = NotificationService::Of(runtime()).Schedule(reminder);
  Log::Info("CreateNotification: reminder ", scheduled == NotificationService::Scheduled::Refused ? "not scheduled" : "scheduled");
}

void NotificationsLudo::Start() {
  instance = this;
  auto& service = NotificationService::Of(runtime());
  settings = service.GetSettings();
  // Push switched off in the settings undoes a registration; clearing the flag as well keeps
  // OnDisable from unregistering a second time.
  if (!settings.pushEnabled) {
    service.UnregisterForPush();
    isRegistered = false;
  }
}

void NotificationsLudo::OnEnable() {
  isRegistered = NotificationService::Of(runtime()).RegisterForPush();
  Log::Info("NotificationsLudo: push ", isRegistered ? "registered" : "not registered");
}

void NotificationsLudo::OnDisable() {
  if (!isRegistered) return;
  NotificationService::Of(runtime()).UnregisterForPush();
  isRegistered = false;
}

void NotificationsLudo::OnDestroy() {
  // Cleared only by the current holder: a later Start may already have put another manager here.
  if (instance == this) instance = nullptr;
}

void NotificationsLudo::CreateLocalNotification(const std::string& notificationID, const std::string& notificationTitle,
                                                int64_t time, bool canRepeat) {
  using namespace NotificationOption;
  auto& service = NotificationService::Of(runtime());
  // Read once, before asking. Even if the player agrees straight away, this call still sees
  // NotDetermined and returns below without scheduling.
  NotificationPermission status = service.permission();
  // A request still waiting for its answer is not repeated when several notifications are created
  // in a row.
  if (status == NotificationPermission::NotDetermined && !service.permissionRequestUnderway())
    service.RequestPermission(Badge | Sound | Alert);
  if (status == NotificationPermission::Denied) service.OpenSettings();
  settings = service.GetSettings();
  if (status != NotificationPermission::Authorized) {
    Log::Info("NotificationsLudo: '", notificationID, "' not scheduled (", ToString(status), ")");
    return;
  }
  service.Schedule({notificationID, notificationTitle, "", time, canRepeat});
}

}  // namespace ludo
