/*
 * Turns vibration patterns into a fading shake of a target transform, with an optional sound, and
 * keeps a short record of what was played. Play and PlayPattern start the shake, AfterUpdate moves
 * the target each frame until the pattern and its tail are over, and Stop ends it early. They
 * share two positions: rest_, where the target belongs, and applied_, the last position written. A
 * target found anywhere other than applied_ was moved by other code, and that move is kept.
 */
#include "platform/services/Haptics.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/GameObject.h"

namespace ludo {
namespace {

// Segment k of a pattern is "on" when it has a positive amplitude (odd segments
// when the pattern gives no amplitudes).
float SegmentAmplitude(const VibrationPattern& p, size_t k) {
  if (p.amplitudes.empty()) return k % 2 == 1 ? 1.0f : 0.0f;
  // A pattern with fewer amplitudes than timings is still for the remaining segments. Otherwise 0
  // to 255 maps to 0 to 1, so 170 gives about 0.67.
  if (k >= p.amplitudes.size()) return 0.0f;
  return static_cast<float>(std::clamp(p.amplitudes[k], 0, 255)) / 255.0f;
}

// A negative timing counts as zero length. The caller must keep k below the number of timings.
float SegmentSeconds(const VibrationPattern& p, size_t k) {
  return static_cast<float>(std::max(p.timingsMs[k], 0)) / 1000.0f;
}

HapticFeedbackSet MakeSet(const char* name, VibrationPattern vibration, const char* clip, float volume,
                          float shake) {
  HapticFeedbackSet s;
  s.name = name;
  s.vibration = std::move(vibration);
  s.soundClip = clip;
  s.soundVolume = volume;
  s.shakeDistance = shake;
  return s;
}

}  // namespace

// ---------------------------------------------------------------- patterns and sets

float VibrationPattern::Duration() const {
  float total = 0;
  for (size_t k = 0; k < timingsMs.size(); ++k) total += SegmentSeconds(*this, k);
  return total;
}

// Segments include their start but not their end, so a zero-length one never matches. With timings
// {0, 20} and amplitudes {0, 90}, 0.01 s gives 90/255, about 0.35, and 0.02 s already gives 0.
float VibrationPattern::AmplitudeAt(float seconds) const {
  float start = 0;
  for (size_t k = 0; k < timingsMs.size(); ++k) {
    float end = start + SegmentSeconds(*this, k);
    if (seconds >= start && seconds < end) return SegmentAmplitude(*this, k);
    start = end;
  }
  return 0.0f;
}

// Strengths and shake sizes are tuned for the match camera, about 200 units from the board.
const HapticFeedbackSet& HapticFeedbackSet::Light() {
  // The first list holds milliseconds, the second strengths. The leading 0 is an off segment of no
  // length, so the buzz starts at once.
  static const HapticFeedbackSet s = MakeSet("light", {{0, 20}, {0, 90}}, "HapticLight", 0.5f, 0.3f);
  return s;
}
const HapticFeedbackSet& HapticFeedbackSet::Medium() {
  static const HapticFeedbackSet s = MakeSet("medium", {{0, 40}, {0, 170}}, "HapticMedium", 0.7f, 0.6f);
  return s;
}
const HapticFeedbackSet& HapticFeedbackSet::Hard() {
  static const HapticFeedbackSet s = MakeSet("hard", {{0, 80}, {0, 255}}, "HapticHard", 0.9f, 1.5f);
  return s;
}
const HapticFeedbackSet& HapticFeedbackSet::GotSix() {
  // Two short taps and a longer buzz.
  static const HapticFeedbackSet s = MakeSet(
      "got-six", {{0, 50, 70, 50, 70, 110}, {0, 160, 0, 160, 0, 255}}, "HapticGotSix", 0.7f, 0.9f);
  return s;
}

// ---------------------------------------------------------------- playing

Haptics& Haptics::Of(Runtime& runtime) {
  // Added to the runtime on first use; later calls find the same system.
  if (auto* h = runtime.GetSystem<Haptics>()) return *h;
  return *runtime.AddSystem<Haptics>(runtime);
}

void Haptics::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) Stop();
}

void Haptics::SetShakeTarget(Transform* target) {
  // Stopping first puts the old target back at rest; after the switch Stop would no longer reach
  // it.
  Stop();
  target_ = target ? target->gameObject() : nullptr;
}

// Null when no target was set or its object has been destroyed, so callers must test it on each
// use.
Transform* Haptics::shakeTarget() const {
  GameObject* o = target_.Get();
  return o && !o->destroyed() ? o->transform() : nullptr;
}

void Haptics::Play(HapticPreset preset) { Play(Preset(preset)); }

void Haptics::SetPreset(HapticPreset preset, const HapticFeedbackSet& set) {
  presets_[static_cast<size_t>(preset)] = set;
}

const HapticFeedbackSet& Haptics::Preset(HapticPreset preset) const {
  return presets_[static_cast<size_t>(preset)];
}

void Haptics::Play(const HapticFeedbackSet& set) {
  if (!enabled_) return;
  bool sound = false;
  if (!set.soundClip.empty()) {
    // An unknown clip leaves out the sound alone; the shake and the record still follow. Without a
    // target the sound plays at the origin.
    if (AudioClipPtr clip = AudioClipLibrary::Standard().Get(set.soundClip)) {
      Transform* t = shakeTarget();
      AudioSystem& audio = AudioSystem::Of(runtime_);
      audio.PlayClipAtPoint(clip, t ? t->position() : Vector3{0.0f}, set.soundVolume, audio.sfxGroup(),
                            1.0f, 0.0f);
      sound = true;
    }
  }
  if (set.shakeDistance > 0) StartShake(set.vibration, set.shakeDistance, set.shakeFrequency, set.shakeTail);
  Record(set.name, set.vibration.Duration() + set.shakeTail, sound);
}

void Haptics::PlayPattern(const VibrationPattern& pattern, float shakeDistance) {
  if (!enabled_) return;
  constexpr float kTail = 0.1f;
  if (shakeDistance > 0) StartShake(pattern, shakeDistance, 30.0f, kTail);
  Record("pattern", pattern.Duration() + kTail, false);
}

void Haptics::Record(std::string name, float duration, bool sound) {
  HapticRecord r;
  r.name = std::move(name);
  r.time = runtime_.clock().time();
  r.realTime = runtime_.clock().realTime();
  r.duration = duration;
  r.sound = sound;
  r.shake = shakeTarget() != nullptr;
  records_.push_back(std::move(r));
  // Keeps the newest kMaxRecords entries by dropping the oldest.
  if (records_.size() > kMaxRecords) records_.pop_front();
}

// ---------------------------------------------------------------- the shake

void Haptics::StartShake(const VibrationPattern& pattern, float distance, float frequency, float tail) {
  Transform* t = shakeTarget();
  if (!t) return;
  // A shake already running keeps its rest pose unless the target was moved meanwhile.
  if (!shaking_ || t->localPosition() != applied_) rest_ = t->localPosition();
  // Matches the target's present position, so the next AfterUpdate does not take a stale value for
  // an outside move.
  applied_ = t->localPosition();
  pattern_ = pattern;
  distance_ = distance;
  frequency_ = frequency;
  tail_ = std::max(tail, 0.0f);
  duration_ = pattern.Duration() + tail_;
  elapsed_ = 0;
  shaking_ = true;
}

void Haptics::Stop() {
  if (!shaking_) return;
  shaking_ = false;
  Transform* t = shakeTarget();
  // Restores the rest pose only if the target is still where the shake left it; otherwise the
  // newer position stays.
  if (t && t->localPosition() == applied_) t->SetLocalPosition(rest_);
}

// Each on segment shakes at its strength and dies away over `tail_` after it.
float Haptics::Envelope(float time) const {
  float start = 0, strength = 0;
  for (size_t k = 0; k < pattern_.timingsMs.size(); ++k) {
    float end = start + SegmentSeconds(pattern_, k);
    float a = SegmentAmplitude(pattern_, k);
    if (a > 0 && time >= start) {
      if (time < end) {
        strength = std::max(strength, a);
      } else if (tail_ > 0 && time < end + tail_) {
        strength = std::max(strength, a * (1.0f - (time - end) / tail_));
      }
    }
    start = end;
  }
  return strength;
}

void Haptics::AfterUpdate(Runtime& runtime) {
  if (!shaking_) return;
  Transform* t = shakeTarget();
  if (!t) {
    shaking_ = false;
    return;
  }
  if (t->localPosition() != applied_) rest_ = t->localPosition();  // moved by someone else: that wins
  // Unscaled time lets the shake run its course while the game is slowed or paused.
  elapsed_ += runtime.clock().unscaledDeltaTime();
  if (elapsed_ >= duration_) {
    // Writes the exact rest position, so no leftover offset remains after the last frame.
    t->SetLocalPosition(rest_);
    shaking_ = false;
    return;
  }
  const float phase = 2.0f * math::kPi * frequency_ * elapsed_;
  // The two axes swing at different rates, so the path is not a plain back-and-forth line.
  const Vector3 wobble =
      math::kRight * std::sin(phase) + math::kUp * (0.7f * std::sin(1.37f * phase + 1.1f));
  // Built from rest_ and not from the current position, so offsets do not add up over frames. The
  // local rotation turns the wobble onto the target's own right and up axes.
  applied_ = rest_ + t->localRotation() * wobble * (Envelope(elapsed_) * distance_);
  t->SetLocalPosition(applied_);
}

}  // namespace ludo
