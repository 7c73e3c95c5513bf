#pragma once
// Local notifications with permission states, the desktop stand-in for a phone's
// notification service.
//
// The backend is what the device offers: the permission answer, showing a notification
// now, a scheduler outside the game, the settings page, push registration. The desktop
// backend (DesktopNotificationBackend) shows freedesktop notifications through libnotify
// (loaded at run time: no daemon, no library, no failure) and schedules through the
// user's systemd timers with notify-send; the recording backend (tests, headless runs and
// PAWNIX_NOTIFICATIONS=record) records every call and answers as scripted.
//
// Schedule() needs Authorized. It hands the notification to the outside scheduler when the
// backend has one (the notification then comes whether or not the game runs); otherwise
// it is recorded in the data folder ("notifications.json") and the game shows it when it
// is due: while running, or at the next start if it fell due while the game was closed.
// A notification replaces a pending one with the same identifier.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/scene/Runtime.h"

namespace ludo {

// The service's values.
enum class NotificationPermission { NotDetermined = 0, Denied = 1, Authorized = 2, Provisional = 3 };
const char* ToString(NotificationPermission permission);

namespace NotificationOption {
constexpr unsigned Badge = 1, Sound = 2, Alert = 4, ProvidesAppNotificationSettings = 8;
}

struct LocalNotification {
  std::string identifier;
  std::string title;
  std::string body;
  int64_t timeIntervalSeconds = 0;  // fires this long after scheduling
  bool repeats = false;
};

struct NotificationSettings {
  NotificationPermission authorizationStatus = NotificationPermission::NotDetermined;
  bool pushEnabled = false;
};

class NotificationBackend {
 public:
  virtual ~NotificationBackend() = default;
  // The user's (or the desktop's) answer. May block: the service calls it on a service thread.
  virtual NotificationPermission RequestPermission(unsigned options) = 0;
  virtual NotificationPermission Permission() const = 0;
  // Shows it now; false when it cannot be shown.
  virtual bool Show(const LocalNotification& notification) = 0;
  // Hands it to a scheduler outside the game; false when there is none.
  virtual bool ScheduleOutside(const LocalNotification& notification) = 0;
  virtual void OpenSettings() = 0;
  virtual bool PushEnabled() const = 0;
  virtual bool RegisterForPush() = 0;  // whether the device is now registered
  virtual void UnregisterForPush() = 0;
};

class RecordingNotificationBackend : public NotificationBackend {
 public:
  // --- the script
  NotificationPermission answer = NotificationPermission::Authorized;  // what a request gets
  bool outsideScheduler = false;  // a systemd-like scheduler exists
  bool pushEnabled = false;
  bool pushRegisters = false;

  // --- what was asked (copies, taken under the lock)
  struct Records {
    std::vector<unsigned> permissionRequests;
    std::vector<LocalNotification> shown;
    std::vector<LocalNotification> scheduledOutside;
    int settingsOpened = 0;
    int pushRegistrations = 0;
    int pushUnregistrations = 0;
  };
  Records records() const;
  void SetPermission(NotificationPermission p);

  NotificationPermission RequestPermission(unsigned options) override;
  NotificationPermission Permission() const override;
  bool Show(const LocalNotification& n) override;
  bool ScheduleOutside(const LocalNotification& n) override;
  void OpenSettings() override;
  bool PushEnabled() const override { return pushEnabled; }
  bool RegisterForPush() override;
  void UnregisterForPush() override;

 private:
  mutable std::mutex mutex_;
  NotificationPermission permission_ = NotificationPermission::NotDetermined;
  Records records_;
};

// freedesktop notifications (libnotify) and the user's systemd timers.
std::unique_ptr<NotificationBackend> MakeDesktopNotificationBackend();

class NotificationService : public RuntimeSystem {
 public:
  static constexpr const char* kFileName = "notifications.json";

  // The runtime's service (with a recording backend unless one was installed).
  static NotificationService& Of(Runtime& runtime);
  static NotificationService& Install(Runtime& runtime, std::unique_ptr<NotificationBackend> backend);
  // The backend a run of the game uses: the desktop one in a window, the recording one
  // headless or when PAWNIX_NOTIFICATIONS=record.
  static std::unique_ptr<NotificationBackend> BackendFor(bool headless);

  NotificationService(Runtime& runtime, std::unique_ptr<NotificationBackend> backend);

  NotificationBackend& backend() { return *backend_; }
  NotificationPermission permission() const { return backend_->Permission(); }
  NotificationSettings GetSettings() const;
  // Asks on a service thread; `done` gets the answer on the main thread in a later frame.
  void RequestPermission(unsigned options, std::function<void(NotificationPermission)> done = {});
  bool permissionRequestUnderway() const { return asking_; }

  enum class Scheduled { Refused, Outside, Recorded };
  Scheduled Schedule(const LocalNotification& notification);
  void OpenSettings() { backend_->OpenSettings(); }
  bool RegisterForPush() { return backend_->RegisterForPush(); }
  void UnregisterForPush() { backend_->UnregisterForPush(); }

  struct Pending {
    LocalNotification notification;
    int64_t fireAt = 0;  // Unix seconds
  };
  const std::vector<Pending>& pending() const { return pending_; }
  // The wall clock in Unix seconds (tests move it).
  std::function<int64_t()> now;

  void FrameBegin(Runtime& runtime) override;
  bool WantsFrame(Runtime&) const override;

 private:
  void Load();
  void Save() const;
  Runtime& runtime_;
  std::shared_ptr<NotificationBackend> backend_;  // shared with a permission request under way
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  std::vector<Pending> pending_;
  bool asking_ = false;
};

}  // namespace ludo
