// The desktop's notifications: freedesktop notifications through libnotify, loaded at run
// time (no library or no session bus: nothing is shown and nothing fails), and the
// user's systemd timers with notify-send as the scheduler outside the game.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <thread>

#include "platform/core/Log.h"
#include "platform/services/Notifications.h"

#ifdef LUDO_HAVE_LIBNOTIFY
#include <libnotify/notify.h>
#endif

extern char** environ;

namespace ludo {
namespace {

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

// Runs a program with its output discarded; its exit status, or -1 when it could not run
// or took longer than `seconds` (it is then killed).
int RunBounded(std::vector<std::string> args, double seconds) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A session bus to reach a notification daemon on (without one libnotify is not loaded).
bool SessionBus() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  return run && *run && std::filesystem::exists(std::filesystem::path(run) / "bus");
}

// The user's systemd manager (systemd-run --user talks to it).
bool UserSystemd() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  return run && *run && std::filesystem::exists(std::filesystem::path(run) / "systemd" / "private") &&
         OnPath("systemd-run") && OnPath("systemctl") && OnPath("notify-send");
}

// "Pawnix Plus" -> "pawnix-reminder-pawnix-plus": one unit per identifier, so a later
// schedule replaces an earlier one as phones do.
std::string UnitName(const std::string& identifier) {
  std::string out = "pawnix-reminder-";
  for (unsigned char c : identifier) out.push_back(std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '-');
  return out;
}

class LibNotify {
 public:
  // Loads the library and registers the app; false when either fails.
  bool Load() {
#ifdef LUDO_HAVE_LIBNOTIFY
    if (tried_) return ready_;
    tried_ = true;
    handle_ = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return false;
    auto sym = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle_, name));
      return fn != nullptr;
    };
    ready_ = sym(init_, "notify_init") && sym(serverInfo_, "notify_get_server_info") &&
             sym(create_, "notify_notification_new") && sym(show_, "notify_notification_show") &&
             sym(unref_, "g_object_unref") && sym(errorFree_, "g_error_free") && sym(free_, "g_free") &&
             init_("Pawnix");
    return ready_;
#else
    return false;
#endif
  }
  bool ServerAnswers() {
#ifdef LUDO_HAVE_LIBNOTIFY
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *specVersion = nullptr;
    if (!ready_ || !serverInfo_(&name, &vendor, &version, &specVersion)) return false;
    Log::Info("notifications: desktop notification server ", name ? name : "?");
    free_(name), free_(vendor), free_(version), free_(specVersion);
    return true;
#else
    return false;
#endif
  }
  bool Show(const LocalNotification& n) {
#ifdef LUDO_HAVE_LIBNOTIFY
    if (!ready_) return false;
    NotifyNotification* note = create_(n.title.c_str(), n.body.empty() ? nullptr : n.body.c_str(), nullptr);
    if (!note) return false;
    GError* error = nullptr;
    bool ok = show_(note, &error);
    if (error) errorFree_(error);
    unref_(note);
    return ok;
#else
    (void)n;
    return false;
#endif
  }

 private:
#ifdef LUDO_HAVE_LIBNOTIFY
  bool tried_ = false, ready_ = false;
  void* handle_ = nullptr;
  decltype(&notify_init) init_ = nullptr;
  decltype(&notify_get_server_info) serverInfo_ = nullptr;
  decltype(&notify_notification_new) create_ = nullptr;
  decltype(&notify_notification_show) show_ = nullptr;
  decltype(&g_object_unref) unref_ = nullptr;
  decltype(&g_error_free) errorFree_ = nullptr;
  decltype(&g_free) free_ = nullptr;
#endif
};

class DesktopNotificationBackend : public NotificationBackend {
 public:
  DesktopNotificationBackend() : worker_([this] { Loop(); }) {}
  ~DesktopNotificationBackend() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }

  // A Linux desktop asks no one: notifications are allowed when a notification server
  // answers on the session bus. The answer holds for this run only.
  NotificationPermission RequestPermission(unsigned) override {
    std::lock_guard lock(libMutex_);
    bool yes = SessionBus() && lib_.Load() && lib_.ServerAnswers();
    std::lock_guard state(mutex_);
    permission_ = yes ? NotificationPermission::Authorized : NotificationPermission::Denied;
    return permission_;
  }
  NotificationPermission Permission() const override {
    std::lock_guard lock(mutex_);
    return permission_;
  }
  // Queued for the worker: a show may wait on the session bus.
  bool Show(const LocalNotification& n) override {
    std::lock_guard lock(mutex_);
    if (permission_ != NotificationPermission::Authorized) return false;
    queue_.push_back(n);
    wake_.notify_one();
    return true;
  }
  bool ScheduleOutside(const LocalNotification& n) override {
    if (!UserSystemd()) return false;
    const std::string unit = UnitName(n.identifier);
    RunBounded({"systemctl", "--user", "stop", unit + ".timer"}, 3.0);  // an earlier one, if any
    int rc = RunBounded({"systemd-run", "--user", "--quiet", "--collect", "--unit=" + unit,
                         "--on-active=" + std::to_string(n.timeIntervalSeconds), "--timer-property=AccuracySec=1s",
                         "notify-send", "--app-name=Pawnix", n.title, n.body},
                        5.0);
    if (rc != 0) Log::Warning("notifications: systemd-run could not schedule '", n.identifier, "'");
    return rc == 0;
  }
  void OpenSettings() override {
    Log::Info("notifications: this desktop has no notification server; Pawnix asks again at its next start");
  }
  bool PushEnabled() const override { return false; }  // no push service on the desktop
  bool RegisterForPush() override { return false; }
  void UnregisterForPush() override {}

 private:
  void Loop() {
    for (;;) {
      LocalNotification n;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        n = std::move(queue_.front());
        queue_.pop_front();
      }
      std::lock_guard lock(libMutex_);
      if (!lib_.Show(n)) Log::Warning("notifications: the desktop did not show '", n.identifier, "'");
    }
  }
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<LocalNotification> queue_;
  bool stopping_ = false;
  NotificationPermission permission_ = NotificationPermission::NotDetermined;
  std::mutex libMutex_;
  LibNotify lib_;
  std::thread worker_;
};

}  // namespace

std::unique_ptr<NotificationBackend> MakeDesktopNotificationBackend() {
  return std::make_unique<DesktopNotificationBackend>();
}

}  // namespace ludo
