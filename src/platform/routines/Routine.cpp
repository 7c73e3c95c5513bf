/*
 * Runs coroutines frame by frame against a Clock. Start runs a routine to its first wait; each
 * wait's await_suspend records in the current entry what it waits for and which coroutine to
 * resume. ResumeDue later checks the entries and passes those that are due to Run. Finished or
 * stopped routines lose their coroutine frame in Kill, but their entries stay in the list until
 * Compact removes them, so indices hold during a pass.
 */
#include "platform/routines/Routine.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "platform/core/Log.h"
#include "platform/routines/Time.h"
#include "platform/scene/Component.h"

namespace ludo {
namespace {
// Set only while Run is resuming a routine; this is how an awaiter finds its scheduler.
thread_local RoutineScheduler* tCurrent = nullptr;
constexpr double kTimeEpsilon = 1e-9;

WaitState& Wait() {
  auto* s = RoutineScheduler::Current();
  if (!s) {
    Log::Error("a routine wait was awaited outside a running routine");
    std::terminate();
  }
  return s->CurrentWait();
}
}  // namespace

// The exception goes no further than the log. The routine then reaches its final suspend, so a
// parent awaiting it carries on as if the child had ended normally.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("routine ended by exception: ", e.what());
  } catch (...) {
    Log::Error("routine ended by an unknown exception");
  }
}

// The handle is that of the coroutine that awaited, perhaps a nested child, so resuming goes
// straight to it and not to the root. At game time 2.0, a wait of 0.5 stores 2.5.
void WaitSeconds::await_suspend(std::coroutine_handle<> h) const {
  auto& w = Wait();
  w.kind = WaitKind::GameTime;
  w.until = RoutineScheduler::Current()->clock().time() + seconds;
  w.resume = h;
}
void WaitRealSeconds::await_suspend(std::coroutine_handle<> h) const {
  auto& w = Wait();
  w.kind = WaitKind::RealTime;
  w.until = RoutineScheduler::Current()->clock().realTime() + seconds;
  w.resume = h;
}
void NextFrame::await_suspend(std::coroutine_handle<> h) const {
  auto& w = Wait();
  w.kind = WaitKind::NextFrame;
  w.resume = h;
}
void AmbientFrame::await_suspend(std::coroutine_handle<> h) const {
  auto& w = Wait();
  w.kind = WaitKind::AmbientFrame;
  w.resume = h;
}
void WaitUntil::await_suspend(std::coroutine_handle<> h) {
  auto& w = Wait();
  w.kind = WaitKind::Until;
  w.predicate = std::move(predicate);
  w.resume = h;
}
void WaitWhile::await_suspend(std::coroutine_handle<> h) {
  auto& w = Wait();
  w.kind = WaitKind::Until;
  // Waiting while p holds is waiting until it fails, so both share WaitKind::Until.
  w.predicate = [p = std::move(predicate)] { return !p(); };
  w.resume = h;
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& e : entries_) {
    if (e && e->root) e->root.destroy();
  }
}

RoutineScheduler* RoutineScheduler::Current() { return tCurrent; }
WaitState& RoutineScheduler::CurrentWait() { return current_->wait; }

// Returns 0 for an empty routine. One that finishes before its first wait still gets an id, but
// IsRunning is already false for it.
RoutineId RoutineScheduler::Start(Component* owner, Routine routine, std::string_view name) {
  if (!routine.valid()) return 0;
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->owner = owner;
  e->name = std::string(name);
  // Takes the coroutine frame over from the parameter, whose destructor would otherwise destroy
  // it.
  e->root = routine.Release();
  // The entry lives on the heap, so this reference survives the list growing when the routine
  // starts others inside Run.
  Entry& ref = *e;
  if (owner) ++owner->liveRoutines_;
  entries_.push_back(std::move(e));
  Run(ref, ref.root);
  return ref.id;
}

void RoutineScheduler::Run(Entry& e, std::coroutine_handle<> h) {
  // A running routine may start another, so the outer entry and scheduler are saved here and put
  // back afterwards.
  Entry* prevEntry = current_;
  RoutineScheduler* prevSched = tCurrent;
  current_ = &e;
  tCurrent = this;
  e.running = true;
  // Cleared before resuming, because the resumed code writes its next wait into the same state.
  e.wait.kind = WaitKind::None;
  e.wait.predicate = nullptr;
  h.resume();
  e.running = false;
  // Stamping the frame in which it suspended lets Due hold the routine back until a later one.
  e.wait.frame = clock_.frameCount();
  current_ = prevEntry;
  tCurrent = prevSched;
  if (e.root.done() || e.stopped) Kill(e);
}

// Destroying a coroutine that is executing is undefined, so a running one is only marked and Run
// calls back here once it suspends. The root check makes a second call harmless to both counts.
void RoutineScheduler::Kill(Entry& e) {
  if (e.running) {  // stopped from inside itself: finish when it suspends
    e.stopped = true;
    return;
  }
  if (e.root) {
    e.root.destroy();
    e.root = {};
    ++deadCount_;
    if (e.owner) --e.owner->liveRoutines_;
  }
  e.stopped = true;
  e.wait.predicate = nullptr;
}

// Summed frame times can fall just short: 0.1 added ten times gives slightly less than 1.0, which
// the tolerance still accepts.
bool RoutineScheduler::Reached(double now, double until) { return now + kTimeEpsilon >= until; }

// Waits ending at game times 3 and 5 and real time 10 give 3, 10 and true. After false the
// deadlines may cover only some entries, so they must not be used.
bool RoutineScheduler::IdleUntil(double& gameDeadline, double& realDeadline) const {
  gameDeadline = realDeadline = std::numeric_limits<double>::infinity();
  for (const auto& e : entries_) {
    if (!e || e->stopped || !e->root) continue;
    switch (e->wait.kind) {
      case WaitKind::GameTime: gameDeadline = std::min(gameDeadline, e->wait.until); break;
      case WaitKind::RealTime: realDeadline = std::min(realDeadline, e->wait.until); break;
      case WaitKind::AmbientFrame: break;
      case WaitKind::NextFrame:
      case WaitKind::Until:
      case WaitKind::None: return false;
    }
  }
  return true;
}

bool RoutineScheduler::Due(const Entry& e) const {
  if (e.stopped || e.running || !e.root) return false;
  // A routine that suspended in frame 7 is not due before frame 8, even with a zero-length wait.
  if (e.wait.frame >= clock_.frameCount()) return false;
  switch (e.wait.kind) {
    case WaitKind::NextFrame:
    case WaitKind::AmbientFrame: return true;
    case WaitKind::GameTime: return Reached(clock_.time(), e.wait.until);
    case WaitKind::RealTime: return Reached(clock_.realTime(), e.wait.until);
    case WaitKind::Until: return !e.wait.predicate || e.wait.predicate();
    case WaitKind::None: return false;
  }
  return false;
}

void RoutineScheduler::ResumeDue() {
  // Holds off Compact, which would shift entries under the index loop.
  resuming_ = true;
  // Routines started during this pass wait for the next frame (their wait frame
  // is this frame), so a snapshot of the count is enough.
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry* e = entries_[i].get();
    if (!e || !Due(*e)) continue;
    auto h = e->wait.resume;
    Run(*e, h);
  }
  resuming_ = false;
  Compact();
}

void RoutineScheduler::ResumeAmbient() {
  resuming_ = true;
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry* e = entries_[i].get();
    // Due still applies, so the clock must have begun a new frame since the routine suspended.
    if (!e || e->wait.kind != WaitKind::AmbientFrame || !Due(*e)) continue;
    auto h = e->wait.resume;
    Run(*e, h);
  }
  resuming_ = false;
  Compact();
}

void RoutineScheduler::Compact() {
  if (resuming_ || deadCount_ == 0) return;
  // Sweeps once a quarter of the entries are dead, or 64 of them: of 100 entries, 24 dead are left
  // and 25 are removed. The survivors keep their start order.
  if (deadCount_ * 4 < entries_.size() && deadCount_ < 64) return;
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->root; });
  deadCount_ = 0;
}

void RoutineScheduler::Stop(RoutineId id) {
  for (auto& e : entries_) {
    if (e->id == id && e->root) {
      Kill(*e);
      break;
    }
  }
}

void RoutineScheduler::Stop(Component* owner, std::string_view name) {
  // The owner's live count spares a search of the list; routines without an owner have no count
  // and are searched for.
  if (owner && owner->liveRoutines_ == 0) return;
  for (auto& e : entries_) {
    if (e->owner == owner && e->root && e->name == name) Kill(*e);
  }
}

void RoutineScheduler::StopAll(Component* owner) {
  if (owner && owner->liveRoutines_ == 0) return;
  for (auto& e : entries_) {
    if (e->owner == owner && e->root) Kill(*e);
  }
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
  for (auto& e : entries_) {
    // A routine stopped from inside itself counts as ended at once, though its frame lasts until
    // it suspends.
    if (e->id == id) return e->root && !e->stopped;
  }
  return false;
}

bool RoutineScheduler::IsRunning(const Component* owner, std::string_view name) const {
  if (owner && owner->liveRoutines_ == 0) return false;
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
    return e->owner == owner && e->root && !e->stopped && e->name == name;
  });
}

size_t RoutineScheduler::Count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                           [](const auto& e) { return e->root && !e->stopped; }));
}

}  // namespace ludo
