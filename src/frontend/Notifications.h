#pragma once
// The reminder notification and the notification manager, on the runtime's notification
// service (platform/services/Notifications.h). Every outcome is logged only: the player
// sees no message from these.
#include <cstdint>
#include <string>

#include "platform/scene/Component.h"
#include "platform/services/Notifications.h"

namespace ludo {

// Asks for permission when its scene starts; schedules the reminder when the app quits.
class CreateNotification : public Component {
 public:
  static constexpr const char* kIdentifier = "Pawnix Plus";
  static constexpr const char* kTitle = "Dice is Ready to Rock and Roll.";
  int64_t timeInterval = 11000;  // seconds: 3 h 3 min 20 s

  void Start() override;
  // The app's quit hook.
  void OnApplicationQuit();
  // Builds the reminder (not repeating, after timeInterval seconds) and schedules it.
  void CreateNotificationPawnix();
};

class NotificationsLudo : public Component {
 public:
  static inline NotificationsLudo* instance = nullptr;
  NotificationSettings settings;  // as the service last reported them
  bool isRegistered = false;      // for push notifications

  // Undetermined permission: asks and schedules nothing (the next call after a yes does);
  // denied: opens the settings page and schedules nothing; authorised: schedules.
  void CreateLocalNotification(const std::string& notificationID, const std::string& notificationTitle,
                               int64_t time, bool canRepeat);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace ludo
