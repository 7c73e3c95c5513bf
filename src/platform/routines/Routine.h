#pragma once
// Timed routines on C++20 coroutines.
//
//   Routine Blink(Light* l) {
//     for (;;) { l->Toggle(); co_await WaitSeconds(0.5f); }
//   }
//   component->StartRoutine(Blink(light), "blink");
//
// A routine runs synchronously up to its first wait when started, then resumes
// once per frame at most, after the frame's Update callbacks. A wait resumes on
// the first frame whose game time (or real time) has reached the time the wait
// began plus its length; a routine never resumes in the frame it suspended in.
// Routines may `co_await` another Routine, which runs to its end inside the parent.
// A routine belongs to the component that started it and is destroyed with it;
// it never resumes on a destroyed object.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ludo {

using RoutineId = uint64_t;  // 0 is never a valid id
class Component;
class Clock;

enum class WaitKind { None, NextFrame, AmbientFrame, GameTime, RealTime, Until };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0.0;
  std::function<bool()> predicate;
  std::coroutine_handle<> resume;  // the innermost suspended frame
  int64_t frame = 0;               // frame in which the wait began
};

class Routine {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;  // parent awaiting this routine
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto c = h.promise().continuation;
        return c ? c : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = o.handle_;
      o.handle_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  bool valid() const { return static_cast<bool>(handle_); }
  Handle Release() {
    auto h = handle_;
    handle_ = {};
    return h;
  }

  // Awaiting a routine runs it as a child of the awaiting one.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
    handle_.promise().continuation = parent;
    return handle_;
  }
  void await_resume() const noexcept {}

 private:
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// --- waits (each must be co_awaited inside a running routine)
struct WaitSeconds {  // game time, under the time scale
  explicit WaitSeconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};
struct WaitRealSeconds {  // real time, unaffected by the time scale
  explicit WaitRealSeconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};
// The next frame, for a routine whose work in every frame is ambient (FrameNeed::Ambient:
// a presentation that goes on by itself, such as the camera's idle drift). Resumes as
// NextFrame does; the fast clock also resumes it in the frames it passes over.
struct AmbientFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};
struct WaitUntil {  // checked once per frame from the next frame on
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

// Runs every routine of one runtime.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
  ~RoutineScheduler();

  RoutineId Start(Component* owner, Routine routine, std::string_view name);
  void Stop(RoutineId id);
  void Stop(Component* owner, std::string_view name);
  void StopAll(Component* owner);
  bool IsRunning(RoutineId id) const;
  bool IsRunning(const Component* owner, std::string_view name) const;
  size_t Count() const;

  // Resumes every routine whose wait is over. Called once per frame.
  void ResumeDue();

  // The fast clock: false when some routine may resume in the next frame whatever the clock
  // says (it waits for the next frame or for a condition); otherwise true, with the earliest
  // ends of the game-time and real-time waits (+infinity for none). A wait ending at `until`
  // is over in the first frame whose clock reads a time t with Reached(t, until).
  bool IdleUntil(double& gameDeadline, double& realDeadline) const;
  // Resumes the routines waiting for an AmbientFrame (a frame the fast clock passes over).
  void ResumeAmbient();
  static bool Reached(double now, double until);

  // The scheduler whose routine is running right now (for the wait awaiters).
  static RoutineScheduler* Current();
  WaitState& CurrentWait();
  const Clock& clock() const { return clock_; }

 private:
  struct Entry {
    RoutineId id = 0;
    Component* owner = nullptr;
    std::string name;
    Routine::Handle root;
    WaitState wait;
    bool stopped = false;
    bool running = false;
  };
  void Run(Entry& e, std::coroutine_handle<> h);
  bool Due(const Entry& e) const;
  void Kill(Entry& e);
  void Compact();

  const Clock& clock_;
  std::vector<std::unique_ptr<Entry>> entries_;
  Entry* current_ = nullptr;
  RoutineId nextId_ = 1;
  bool resuming_ = false;
  size_t deadCount_ = 0;
};

}  // namespace ludo
