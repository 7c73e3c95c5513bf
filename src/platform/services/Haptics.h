#pragma once
// Haptic feedback, the desktop stand-in for a phone's vibration motor.
//
// A feedback set is a vibration pattern plus, on desktop, a short sound and a
// small camera shake that follows the pattern's strength. The game plays one of
// four named sets (light, medium, hard, got-six) or a raw vibration pattern.
// Every play is recorded (the last kMaxRecords), so headless runs can assert it.
//
// The shake moves a transform the app registers (the camera's) by a small offset
// along its own right and up axes and puts it back where it was when the shake
// ends. It runs in real time (a paused or sped-up match shakes the same), in the
// AfterUpdate hook. If something else moves the target during a shake, that move
// wins and becomes the pose the shake returns to.
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Object.h"
#include "platform/scene/Runtime.h"

namespace ludo {

// A vibration in the phone convention: `timingsMs` alternates off and on
// durations in milliseconds, starting with an off delay; `amplitudes` gives each
// segment's strength 0-255 (off segments 0). Without amplitudes every on segment
// is full strength.
struct VibrationPattern {
  std::vector<int> timingsMs;
  std::vector<int> amplitudes;

  float Duration() const;  // seconds
  // Strength 0..1 at `seconds` from the start.
  float AmplitudeAt(float seconds) const;
};

struct HapticFeedbackSet {
  std::string name;
  VibrationPattern vibration;
  std::string soundClip;        // a clip of the audio library; empty: silent
  float soundVolume = 1.0f;
  float shakeDistance = 0.0f;   // camera offset at full strength, world units
  float shakeFrequency = 30.0f;  // Hz
  float shakeTail = 0.1f;       // seconds each pulse's shake takes to die away

  // The four sets the game names.
  static const HapticFeedbackSet& Light();
  static const HapticFeedbackSet& Medium();
  static const HapticFeedbackSet& Hard();
  static const HapticFeedbackSet& GotSix();
};

enum class HapticPreset { Light, Medium, Hard, GotSix };

struct HapticRecord {
  std::string name;  // "light", "medium", "hard", "got-six", a custom set's name, or "pattern"
  double time = 0.0;      // game time
  double realTime = 0.0;  // runtime real time
  float duration = 0.0f;  // seconds of shake
  bool sound = false;     // a sound was played
  bool shake = false;     // a shake target was there
};

class Haptics : public RuntimeSystem {
 public:
  static constexpr size_t kMaxRecords = 256;

  explicit Haptics(Runtime& runtime) : runtime_(runtime) {}
  // The runtime's haptics (added on first use).
  static Haptics& Of(Runtime& runtime);

  // The player's switch (settings bind it). Off: plays do nothing and a running
  // shake ends at once.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // The transform to shake (null: none). A running shake is ended on the old one.
  void SetShakeTarget(Transform* target);
  Transform* shakeTarget() const;

  // Plays the set the preset stands for: the game's named set (HapticFeedbackSet::Light()
  // ...) until SetPreset gives it another (the settings' haptic manager installs its own).
  void Play(HapticPreset preset);
  void Play(const HapticFeedbackSet& set);
  void SetPreset(HapticPreset preset, const HapticFeedbackSet& set);
  const HapticFeedbackSet& Preset(HapticPreset preset) const;
  // Vibration only: shakes by `shakeDistance` at full strength, no sound.
  void PlayPattern(const VibrationPattern& pattern, float shakeDistance = 0.6f);
  // Ends a running shake now, putting the target back.
  void Stop();
  bool shaking() const { return shaking_; }

  const std::deque<HapticRecord>& records() const { return records_; }
  void ClearRecords() { records_.clear(); }

  void AfterUpdate(Runtime& runtime) override;

 private:
  void StartShake(const VibrationPattern& pattern, float distance, float frequency, float tail);
  float Envelope(float t) const;
  void Record(std::string name, float duration, bool sound);

  Runtime& runtime_;
  bool enabled_ = true;
  Ref<GameObject> target_;
  // The running shake
  bool shaking_ = false;
  VibrationPattern pattern_;
  float distance_ = 0, frequency_ = 0, tail_ = 0, elapsed_ = 0, duration_ = 0;
  Vector3 rest_{0.0f};     // local position to return to
  Vector3 applied_{0.0f};  // local position the shake last set
  std::deque<HapticRecord> records_;
  std::array<HapticFeedbackSet, 4> presets_{HapticFeedbackSet::Light(), HapticFeedbackSet::Medium(),
                                            HapticFeedbackSet::Hard(), HapticFeedbackSet::GotSix()};
};

}  // namespace ludo
