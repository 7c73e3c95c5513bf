/*
 * Runs work on a small pool of threads and hands the results back to the frame loop. A job moves
 * from the queue through Loop to the ready list, and FrameBegin calls its result in a later frame.
 * One mutex guards both lists and the outstanding count, and is released while work or deliveries
 * run.
 */
#include "platform/services/ServiceTasks.h"

#include <chrono>

#include "platform/core/Log.h"

namespace ludo {

ServiceTasks& ServiceTasks::Of(Runtime& runtime) {
  if (auto* t = runtime.GetSystem<ServiceTasks>()) return *t;
  return *runtime.AddSystem<ServiceTasks>(runtime);
}

// The flag is raised under the lock so that a thread about to wait cannot miss the wake-up.
// Joining waits for running work to return, so long work has to watch its cancel flag.
ServiceTasks::~ServiceTasks() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void ServiceTasks::Post(Work work) {
  std::lock_guard lock(mutex_);
  // Threads start with the first job; they block on the mutex until Post returns.
  if (threads_.empty()) {
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Loop(); });
  }
  queue_.emplace_back(runtime_.frameCount(), std::move(work));
  ++outstanding_;
  wake_.notify_one();
}

void ServiceTasks::Deliver(std::function<void()> deliver) {
  std::lock_guard lock(mutex_);
  ready_.push_back({runtime_.frameCount(), std::move(deliver)});
  ++outstanding_;
}

int ServiceTasks::outstanding() const {
  std::lock_guard lock(mutex_);
  return outstanding_;
}

void ServiceTasks::Loop() {
  for (;;) {
    std::pair<int64_t, Work> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return cancelled_ || !queue_.empty(); });
      if (cancelled_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    std::function<void()> deliver;
    // A std::exception leaves the delivery empty, and the job still counts down below.
    try {
      deliver = job.second(cancelled_);
    } catch (const std::exception& e) {
      // Logging from a service thread is allowed (listeners are thread-safe).
      Log::Error("service task failed: ", e.what());
    }
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    // An empty function becomes a no-op, so FrameBegin can call it and lower the count; otherwise
    // DrainFor would run to its time limit.
    ready_.push_back({job.first, deliver ? std::move(deliver) : [] {}});
  }
}

void ServiceTasks::FrameBegin(Runtime& runtime) {
  std::vector<Ready> due;
  {
    std::lock_guard lock(mutex_);
    if (ready_.empty()) return;
    const int64_t now = runtime.frameCount();
    std::vector<Ready> later;
    // A job posted in frame 7 is held back during frame 7 and is due from frame 8 on.
    for (auto& r : ready_) (r.frame < now ? due : later).push_back(std::move(r));
    ready_.swap(later);
  }
  // Called without the lock, so a delivery may itself Post or Deliver. The count drops only after
  // the call.
  for (auto& r : due) {
    r.deliver();
    std::lock_guard lock(mutex_);
    --outstanding_;
  }
}

bool ServiceTasks::DrainFor(double realSeconds, double dt) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (outstanding() > 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    runtime_.Tick(dt);
    // The short sleep gives the service threads time to work between frames.
    if (outstanding() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace ludo
