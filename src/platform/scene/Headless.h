#pragma once
// Driving a runtime without a window: fixed frame deltas, as fast as the CPU
// allows, real time advancing in step with the frames.
//
// The fast clock (off unless asked for; docs/runtime.md): Step() passes over the frames in
// which nothing would happen (Runtime::NextFrameIdle) up to the frame in which the earliest
// wait of a routine ends, and runs that one. Every frame keeps its place and length, so the
// clock, the waits and everything the game does come out exactly as without it.
#include <cstdint>
#include <functional>
#include <limits>

#include "platform/scene/Runtime.h"

namespace ludo {

class HeadlessLoop {
 public:
  explicit HeadlessLoop(Runtime& runtime, double frameDelta = 1.0 / 60.0)
      : runtime_(runtime), frameDelta_(frameDelta) {}

  void SetFastClock(bool on) { fastClock_ = on; }
  bool fastClock() const { return fastClock_; }
  // Frames passed over by the fast clock so far (they count in the clock's frameCount).
  int64_t passedFrames() const { return passed_; }

  // Exactly `frames` frames, each run in full.
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) runtime_.Tick(frameDelta_);
  }
  // One frame run in full; with the fast clock on, the idle frames before it are passed over
  // first: up to the frame in which a wait ends, and never a frame after which
  // `time + epsilon >= gameTimeLimit` (the caller's own stop test), nor more than `maxPassed`.
  // Returns the number of frames the clock advanced.
  int64_t Step(double gameTimeLimit = std::numeric_limits<double>::infinity(), double epsilon = 0.0,
               int64_t maxPassed = int64_t{1} << 24) {
    int64_t n = 0;
    double gameDeadline = 0, realDeadline = 0;
    if (fastClock_ && runtime_.NextFrameIdle(gameDeadline, realDeadline)) {
      const uint64_t components = runtime_.componentSerial();
      while (n < maxPassed) {
        Clock next = runtime_.clock();
        next.BeginFrame(frameDelta_);
        if (RoutineScheduler::Reached(next.time(), gameDeadline) ||
            RoutineScheduler::Reached(next.realTime(), realDeadline) ||
            next.time() + epsilon >= gameTimeLimit)
          break;
        runtime_.PassIdleFrame(frameDelta_);
        ++n;
        // Not for ambient work (docs/runtime.md); should it happen, the next frame runs in full.
        if (runtime_.HasQueuedDestroys() || runtime_.componentSerial() != components) break;
      }
    }
    passed_ += n;
    runtime_.Tick(frameDelta_);
    return n + 1;
  }
  // Runs frames until `done` holds (checked after each frame) or `realSeconds`
  // of frame time have passed. Returns whether `done` held.
  bool RunUntil(const std::function<bool()>& done, double realSeconds) {
    double start = runtime_.clock().realTime();
    while (runtime_.clock().realTime() - start < realSeconds) {
      runtime_.Tick(frameDelta_);
      if (done()) return true;
    }
    return done();
  }
  // Runs frames until `gameSeconds` of game time have passed (or a safety cap of
  // real frames, for a time scale of 0). With the fast clock on, idle frames are passed over.
  void RunGameSeconds(double gameSeconds, int maxFrames = 10'000'000) {
    double end = runtime_.clock().time() + gameSeconds;
    for (int64_t i = 0; i < maxFrames && runtime_.clock().time() + 1e-9 < end;) {
      i += Step(end, 1e-9, maxFrames - i - 1);
    }
  }
  double frameDelta() const { return frameDelta_; }

 private:
  Runtime& runtime_;
  double frameDelta_;
  bool fastClock_ = false;
  int64_t passed_ = 0;
};

}  // namespace ludo
