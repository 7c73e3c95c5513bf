#pragma once
// Driving a runtime without a window: fixed frame deltas, as fast as the CPU
// allows, real time advancing in step with the frames.
#include <functional>

#include "platform/scene/Runtime.h"

namespace ludo {

class HeadlessLoop {
 public:
  explicit HeadlessLoop(Runtime& runtime, double frameDelta = 1.0 / 60.0)
      : runtime_(runtime), frameDelta_(frameDelta) {}

  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) runtime_.Tick(frameDelta_);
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
  // real frames, for a time scale of 0).
  void RunGameSeconds(double gameSeconds, int maxFrames = 10'000'000) {
    double end = runtime_.clock().time() + gameSeconds;
    for (int i = 0; i < maxFrames && runtime_.clock().time() + 1e-9 < end; ++i) {
      runtime_.Tick(frameDelta_);
    }
  }
  double frameDelta() const { return frameDelta_; }

 private:
  Runtime& runtime_;
  double frameDelta_;
};

}  // namespace ludo
