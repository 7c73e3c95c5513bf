#pragma once
// Background work for the phone services (HTTP requests, the login's redirect wait,
// notification calls that may block on the session bus).
//
// Post(work, deliver): `work` runs on one of the runtime's service threads; `deliver`
// runs on the main thread, at the start (FrameBegin) of a frame after the one in which
// the work was posted, never inside the call. Work sees a cancel flag that is raised
// when the runtime ends; undelivered results are then dropped. Callers that may be gone
// by delivery time capture a weak reference of their own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/scene/Runtime.h"

namespace ludo {

class ServiceTasks : public RuntimeSystem {
 public:
  static constexpr int kThreads = 2;
  // The runtime's tasks (added on first use).
  static ServiceTasks& Of(Runtime& runtime);

  explicit ServiceTasks(Runtime& runtime) : runtime_(runtime) {}
  ~ServiceTasks() override;

  // `work` returns the function to deliver (it may capture the result by value).
  using Work = std::function<std::function<void()>(const std::atomic<bool>& cancelled)>;
  void Post(Work work);
  // A main-thread callback alone, delivered in the next frame (test doubles, results known at once).
  void Deliver(std::function<void()> deliver);

  // Work posted and not yet delivered.
  int outstanding() const;
  // Runs frames of `dt` until nothing is outstanding or `realSeconds` of wall time have
  // passed (tests and tools; the game just keeps ticking). Returns whether all was delivered.
  bool DrainFor(double realSeconds, double dt = 1.0 / 60.0);

  void FrameBegin(Runtime& runtime) override;
  bool WantsFrame(Runtime&) const override { return outstanding() > 0; }

 private:
  struct Ready {
    int64_t frame = 0;  // posted in this frame: delivered in a later one
    std::function<void()> deliver;
  };
  void Loop();
  Runtime& runtime_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<int64_t, Work>> queue_;
  std::vector<Ready> ready_;
  std::vector<std::thread> threads_;
  std::atomic<bool> cancelled_{false};
  int outstanding_ = 0;
};

}  // namespace ludo
