/*
 * Advances game, real and fixed-step time, and forwards the Time functions to the current
 * runtime's clock, which must exist. Each frame starts with BeginFrame, after which
 * ConsumeFixedStep is called until it returns false.
 */
#include "platform/routines/Time.h"

#include <algorithm>

#include "platform/scene/Runtime.h"

namespace ludo {

void Clock::BeginFrame(double realDelta) {
  if (realDelta < 0) realDelta = 0;
  unscaledDelta_ = static_cast<float>(realDelta);
  realTime_ += realDelta;
  // The cap comes after scaling: 0.5 s at scale 2 adds only 1/3 s of game time, but 0.5 s of real
  // time.
  double scaled = std::min<double>(realDelta * timeScale_ * userTimeScale_, maxDelta_);
  delta_ = static_cast<float>(scaled);
  time_ += scaled;
  fixedAccumulator_ += scaled;
  ++frame_;
}

bool Clock::ConsumeFixedStep() {
  // A tiny tolerance keeps 0.02 steps from slipping a frame through rounding.
  if (fixedAccumulator_ + 1e-9 < fixedDelta_) return false;
  // The remainder carries over: 0.05 s yields two 0.02 steps and leaves 0.01.
  fixedAccumulator_ -= fixedDelta_;
  fixedTime_ += fixedDelta_;
  return true;
}

namespace Time {
static Clock& C() { return Runtime::Current()->clock(); }
float deltaTime() { return C().inFixedStep() ? C().fixedDeltaTime() : C().deltaTime(); }
float unscaledDeltaTime() { return C().unscaledDeltaTime(); }
float fixedDeltaTime() { return C().fixedDeltaTime(); }
double time() { return C().inFixedStep() ? C().fixedTime() : C().time(); }
double realtimeSinceStartup() { return C().realTime(); }
float timeScale() { return C().timeScale(); }
void SetTimeScale(float scale) { C().SetTimeScale(scale); }
float userTimeScale() { return C().userTimeScale(); }
void SetUserTimeScale(float scale) { C().SetUserTimeScale(scale); }
int64_t frameCount() { return C().frameCount(); }
}  // namespace Time

}  // namespace ludo
