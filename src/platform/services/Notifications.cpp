/*
 * Schedules local notifications, keeps the pending ones in a JSON file and shows them once they
 * are due. Schedule offers a notification to the backend's outside scheduler first; if that
 * declines, the service holds it in pending_ with an absolute due time, and FrameBegin shows it
 * later. Load fills pending_ at construction and Save rewrites the file after changes, so waiting
 * entries outlive the process. The recording backend stands in for a real one by noting its calls
 * under a mutex.
 */
#include "platform/services/Notifications.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/ServiceTasks.h"
#include "platform/storage/DataFolder.h"

namespace ludo {

const char* ToString(NotificationPermission p) {
  switch (p) {
    case NotificationPermission::NotDetermined: return "NotDetermined";
    case NotificationPermission::Denied: return "Denied";
    case NotificationPermission::Authorized: return "Authorized";
    case NotificationPermission::Provisional: return "Provisional";
  }
  // Reached only by a value outside the four enumerators.
  return "?";
}

// --- the recording backend

RecordingNotificationBackend::Records RecordingNotificationBackend::records() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made while the lock is held, so the caller can read it while other threads go
  // on recording.
  return records_;
}

void RecordingNotificationBackend::SetPermission(NotificationPermission p) {
  std::lock_guard lock(mutex_);
  permission_ = p;
}

NotificationPermission RecordingNotificationBackend::RequestPermission(unsigned options) {
  std::lock_guard lock(mutex_);
  // Noted on every call, even when the permission is already settled.
  records_.permissionRequests.push_back(options);
  // As on a phone: the user is asked once; later requests return the standing answer.
  if (permission_ == NotificationPermission::NotDetermined) permission_ = answer;
  return permission_;
}

NotificationPermission RecordingNotificationBackend::Permission() const {
  std::lock_guard lock(mutex_);
  return permission_;
}

bool RecordingNotificationBackend::Show(const LocalNotification& n) {
  std::lock_guard lock(mutex_);
  records_.shown.push_back(n);
  return true;
}

bool RecordingNotificationBackend::ScheduleOutside(const LocalNotification& n) {
  std::lock_guard lock(mutex_);
  // False tells Schedule to keep the notification itself and show it from FrameBegin.
  if (!outsideScheduler) return false;
  records_.scheduledOutside.push_back(n);
  return true;
}

void RecordingNotificationBackend::OpenSettings() {
  std::lock_guard lock(mutex_);
  ++records_.settingsOpened;
}

bool RecordingNotificationBackend::RegisterForPush() {
  std::lock_guard lock(mutex_);
  ++records_.pushRegistrations;
  return pushRegisters;
}

void RecordingNotificationBackend::UnregisterForPush() {
  std::lock_guard lock(mutex_);
  ++records_.pushUnregistrations;
}

// --- the service

namespace {
int64_t WallClock() {
  // Wall-clock time, because due times are saved and compared in a later run; a steady clock has
  // no common start between runs.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

NotificationService& NotificationService::Of(Runtime& runtime) {
  if (auto* s = runtime.GetSystem<NotificationService>()) return *s;
  // Without an earlier Install the service only records, and nothing reaches the desktop.
  return *runtime.AddSystem<NotificationService>(runtime, std::make_unique<RecordingNotificationBackend>());
}

NotificationService& NotificationService::Install(Runtime& runtime, std::unique_ptr<NotificationBackend> backend) {
  if (auto* s = runtime.GetSystem<NotificationService>()) {
    // Swaps the backend but keeps the pending notifications. A permission request already under
    // way holds its own reference to the old backend.
    s->backend_ = std::move(backend);
    return *s;
  }
  return *runtime.AddSystem<NotificationService>(runtime, std::move(backend));
}

std::unique_ptr<NotificationBackend> NotificationService::BackendFor(bool headless) {
  const char* choice = std::getenv("PAWNIX_NOTIFICATIONS");
  // Headless wins over the environment variable. The null check must come first, as getenv returns
  // null for an unset name.
  if (headless || (choice && std::string(choice) == "record")) return std::make_unique<RecordingNotificationBackend>();
  return MakeDesktopNotificationBackend();
}

NotificationService::NotificationService(Runtime& runtime, std::unique_ptr<NotificationBackend> backend)
    : now(WallClock), runtime_(runtime), backend_(std::move(backend)) {
  // Entries that came due while the program was not running are loaded as they are; the next
  // FrameBegin shows them.
  Load();
}

NotificationSettings NotificationService::GetSettings() const { return {backend_->Permission(), backend_->PushEnabled()}; }

void NotificationService::RequestPermission(unsigned options, std::function<void(NotificationPermission)> done) {
  // Stays true until the answer has been handled, not just until the backend returns.
  asking_ = true;
  std::weak_ptr<int> life = life_;
  // Asking may block, so it runs as a service task. The task itself uses only its own copy of the
  // backend; changes to the service wait for the function it returns.
  ServiceTasks::Of(runtime_).Post([this, life, backend = backend_, options,
                                   done = std::move(done)](const std::atomic<bool>&) -> std::function<void()> {
    NotificationPermission answer = backend->RequestPermission(options);
    return [this, life, answer, done] {
      // Must stay ahead of any use of a member: the service may be gone by now, and `this` with
      // it. In that case `done` is not called.
      if (life.expired()) return;
      asking_ = false;
      Log::Info("notifications: permission ", ToString(answer));
      if (done) done(answer);
    };
  });
}

NotificationService::Scheduled NotificationService::Schedule(const LocalNotification& n) {
  // Only Authorized passes; Provisional is refused as well.
  if (backend_->Permission() != NotificationPermission::Authorized) {
    Log::Info("notifications: '", n.identifier, "' not scheduled: permission ", ToString(backend_->Permission()));
    return Scheduled::Refused;
  }
  // Scheduling an identifier again replaces the earlier entry. This comes before the outside
  // scheduler is tried, so an old copy held here can't fire beside the new one.
  std::erase_if(pending_, [&](const Pending& p) { return p.notification.identifier == n.identifier; });
  if (backend_->ScheduleOutside(n)) {
    // Needed although nothing was added, since the erase above may have removed an entry that is
    // still in the file.
    Save();
    Log::Info("notifications: '", n.identifier, "' handed to the system scheduler, in ", n.timeIntervalSeconds, " s");
    return Scheduled::Outside;
  }
  // The due time is absolute: at 1000 with an interval of 60 it is 1060. An interval of 0 is due
  // at the next FrameBegin.
  pending_.push_back({n, now() + n.timeIntervalSeconds});
  Save();
  Log::Info("notifications: '", n.identifier, "' recorded, due in ", n.timeIntervalSeconds, " s");
  return Scheduled::Recorded;
}

// Uses the same limit as FrameBegin (due at or before now), so a requested frame finds something
// to show.
bool NotificationService::WantsFrame(Runtime&) const {
  const int64_t t = now();
  for (const auto& p : pending_)
    if (p.fireAt <= t) return true;
  return false;
}

void NotificationService::FrameBegin(Runtime&) {
  if (pending_.empty()) return;
  // Read once, so the whole pass judges entries against the same moment.
  const int64_t t = now();
  bool changed = false;
  std::vector<Pending> keep;
  for (auto& p : pending_) {
    if (p.fireAt > t) {
      keep.push_back(std::move(p));
      continue;
    }
    // Set even if Show fails: a one-time notification is then dropped, not tried again.
    changed = true;
    if (!backend_->Show(p.notification)) Log::Warning("notifications: '", p.notification.identifier, "' could not be shown");
    // Missed repeats are shown once, not one by one. Due at 1000 with an interval of 60 and now at
    // 1130, the time steps through 1060 and 1120 to 1180. The check for an interval above 0 keeps
    // that loop from running forever.
    if (p.notification.repeats && p.notification.timeIntervalSeconds > 0) {
      while (p.fireAt <= t) p.fireAt += p.notification.timeIntervalSeconds;
      keep.push_back(std::move(p));
    }
  }
  pending_.swap(keep);
  if (changed) Save();
}

void NotificationService::Load() {
  std::ifstream in(DataFolder::File(kFileName));
  // No file is the normal state before the first save, so it gives no warning.
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON gives a discarded value, which fails the is_object test
  // below.
  auto j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_object() || !j.contains("pending") || !j["pending"].is_array()) {
    Log::Warning("notifications: ", kFileName, " is unreadable; no notification is pending");
    return;
  }
  for (const auto& e : j["pending"]) {
    // Caught per entry, so a bad one costs only itself. Fields read with at() are required; body
    // and repeats have defaults.
    try {
      Pending p;
      p.notification.identifier = e.at("identifier").get<std::string>();
      p.notification.title = e.at("title").get<std::string>();
      p.notification.body = e.value("body", "");
      p.notification.timeIntervalSeconds = e.at("interval").get<int64_t>();
      p.notification.repeats = e.value("repeats", false);
      p.fireAt = e.at("fire_at").get<int64_t>();
      // Added only after the required fields were read, so no half-filled entry gets in.
      pending_.push_back(std::move(p));
    } catch (const nlohmann::json::exception&) {
      Log::Warning("notifications: a malformed pending notification is dropped");
    }
  }
}

void NotificationService::Save() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& p : pending_)
    list.push_back({{"identifier", p.notification.identifier},
                    {"title", p.notification.title},
                    {"body", p.notification.body},
                    {"interval", p.notification.timeIntervalSeconds},
                    {"repeats", p.notification.repeats},
                    {"fire_at", p.fireAt}});
  const auto path = DataFolder::File(kFileName);
  // Written beside the real file and then renamed over it, so a failed write leaves the previous
  // list intact. Being in the same folder keeps the rename within one file system.
  const auto temp = path.string() + ".tmp";
  {
    // The inner block closes the stream, and so flushes it, before the rename.
    std::ofstream out(temp, std::ios::trunc);
    out << nlohmann::json{{"pending", list}}.dump(1) << "\n";
    if (!out) {
      Log::Error("notifications: cannot write ", temp);
      return;
    }
  }
  std::error_code ec;
  // The error-code form doesn't throw. After a failure pending_ is still whole in memory, and the
  // next Save writes it again.
  std::filesystem::rename(temp, path, ec);
  if (ec) Log::Error("notifications: cannot replace ", path.string(), ": ", ec.message());
}

}  // namespace ludo
