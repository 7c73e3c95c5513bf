#pragma once
// The simulation clock of one runtime. Game time advances by the scaled frame
// delta (capped at maxDelta per frame); real time by the unscaled delta. The scale is the
// game's own (timeScale: the die's throw sets 2, the pause panel 0) times the user's
// multiplier (userTimeScale: the app's --time-scale), which the game never overwrites.
#include <cstdint>

namespace ludo {

class Clock {
 public:
  // Advances one frame by `realDelta` seconds of real time.
  void BeginFrame(double realDelta);

  double time() const { return time_; }           // game seconds since start-up
  double realTime() const { return realTime_; }   // real seconds since start-up
  float deltaTime() const { return delta_; }      // scaled, capped
  float unscaledDeltaTime() const { return unscaledDelta_; }
  int64_t frameCount() const { return frame_; }

  float timeScale() const { return timeScale_; }  // the game's own
  void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  float userTimeScale() const { return userTimeScale_; }
  void SetUserTimeScale(float s) { userTimeScale_ = s < 0 ? 0 : s; }

  float fixedDeltaTime() const { return fixedDelta_; }
  void SetFixedDeltaTime(float s) { fixedDelta_ = s > 1e-4f ? s : 1e-4f; }
  float maximumDeltaTime() const { return maxDelta_; }
  void SetMaximumDeltaTime(float s) { maxDelta_ = s; }

  // Fixed steps due this frame; the runtime consumes them one by one.
  bool ConsumeFixedStep();
  double fixedTime() const { return fixedTime_; }
  bool inFixedStep() const { return inFixedStep_; }
  void SetInFixedStep(bool v) { inFixedStep_ = v; }

 private:
  double time_ = 0.0;
  double realTime_ = 0.0;
  double fixedTime_ = 0.0;
  double fixedAccumulator_ = 0.0;
  float delta_ = 0.0f;
  float unscaledDelta_ = 0.0f;
  float timeScale_ = 1.0f;
  float userTimeScale_ = 1.0f;
  float fixedDelta_ = 0.02f;
  float maxDelta_ = 1.0f / 3.0f;
  int64_t frame_ = 0;
  bool inFixedStep_ = false;
};

// Game code reads the running runtime's clock through these.
namespace Time {
float deltaTime();  // inside FixedUpdate this is the fixed step
float unscaledDeltaTime();
float fixedDeltaTime();
double time();
double realtimeSinceStartup();
float timeScale();  // the game's own scale, as last set (the user's multiplier is apart)
void SetTimeScale(float scale);
float userTimeScale();
void SetUserTimeScale(float scale);
int64_t frameCount();
}  // namespace Time

}  // namespace ludo
