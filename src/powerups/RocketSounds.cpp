// The rockets' launch and blast sounds, synthesised from noise bursts, tone sweeps
// and crackles (deterministic: a kind always sounds the same).
#include <algorithm>
#include <cmath>
#include <map>

#include "powerups/RocketArt.h"

namespace ludo {
namespace {

// Builds one clip in a mono float buffer. Noise, Tone and Crackle add into it, so they can overlap
// freely, while Flutter scales what earlier calls have left there, so its place in the order
// matters. Noise, Crackle and Uniform draw from one random state, so adding, moving or lengthening
// such a call changes the randomness of the later ones. Finish moves the buffer out and must come
// last.
class Synth {
 public:
  Synth(float seconds, uint32_t seed) : samples_(static_cast<size_t>(seconds * kRate), 0.0f), state_(seed) {}

  // Filtered noise from `at` for `length` seconds, `decay` seconds to fall to 1/e
  // (a negative decay swells for |decay| and then falls at the end).
  void Noise(float at, float length, float decay, float cutoffHz, float gain) {
    // One-pole low-pass: each sample moves lp by the fraction k towards the new random value, so a
    // lower cutoff gives a smaller k and a duller, weaker sound. The 2.2 below 2000 Hz offsets
    // part of that lost level.
    const float k = 1.0f - std::exp(-2.0f * math::kPi * cutoffHz / kRate);
    float lp = 0.0f;
    Each(at, length, [&](float t, float& out) {
      lp += k * (White() - lp);
      out += lp * gain * Envelope(t, length, decay) * (cutoffHz < 2000 ? 2.2f : 1.0f);
    });
  }
  // A sine sweeping from f0 to f1 over `length` seconds.
  void Tone(float at, float length, float f0, float f1, float decay, float gain, float vibrato = 0.0f) {
    // The phase is summed sample by sample because the frequency changes: sin(2 pi f t) with a
    // moving f would overshoot the sweep. A vibrato of 0.01 bends the pitch by 1% either way, 7
    // times a second.
    float phase = 0.0f;
    Each(at, length, [&](float t, float& out) {
      const float f = f0 + (f1 - f0) * (t / length);
      phase += 2.0f * math::kPi * f * (1.0f + vibrato * std::sin(2.0f * math::kPi * 7.0f * t)) / kRate;
      out += std::sin(phase) * gain * Envelope(t, length, decay);
    });
  }
  // Random clicks: `perSecond` of them, each a few samples of noise.
  void Crackle(float at, float length, float perSecond, float gain) {
    const int n = static_cast<int>(length * perSecond);
    for (int i = 0; i < n; ++i) {
      const float t0 = at + Uniform() * length;
      // Clicks vary at random from 0.4 to 1 of the gain and fade linearly with their start time:
      // one starting halfway through gets half of that.
      const float g = gain * (0.4f + 0.6f * Uniform()) * (1.0f - (t0 - at) / length);
      Noise(t0, 0.012f, 0.004f, 7000.0f, g);
    }
  }
  // Loudness shaped by a slow wobble (fire): multiplies what is there.
  void Flutter(float at, float length, float hz, float depth) {
    // The factor swings between 1 - depth and 1, so a depth of 0.3 gives 0.7 to 1.
    Each(at, length, [&](float t, float& out) { out *= 1.0f - depth * (0.5f + 0.5f * std::sin(2 * math::kPi * hz * t)); });
  }
  float Uniform() { return (White() + 1.0f) * 0.5f; }

  AudioClip Finish(const std::string& name) {
    // The tiny starting value keeps a silent buffer from dividing by zero below.
    float peak = 1e-6f;
    for (float v : samples_) peak = std::max(peak, std::abs(v));
    // The last 20 ms ramp down to exactly zero on the final sample.
    const size_t fade = std::min<size_t>(samples_.size(), kRate / 50);  // no click at the end
    for (size_t i = 0; i < fade; ++i) samples_[samples_.size() - 1 - i] *= static_cast<float>(i) / fade;
    AudioClip c;
    c.name = name;
    c.frequency = kRate;
    c.samples = std::move(samples_);
    // Scaling to a peak of 0.9 makes the gains in a recipe relative: doubling all of them leaves
    // the clip unchanged.
    for (float& v : c.samples) v = v / peak * 0.9f;
    return c;
  }

 private:
  static constexpr int kRate = ClipSynth::kRate;
  float White() {
    // The unsigned product wraps modulo 2^32, which the generator relies on. The upper 24 bits fit
    // a float exactly and give -1 up to just below 1.
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }
  static float Envelope(float t, float length, float decay) {
    const float attack = std::min(1.0f, t / 0.003f);
    if (decay < 0.0f) {
      // Linear rise over |decay|, then a linear fall over the last 30% of the length, at least
      // 0.05 s. With length 1.3 and decay -0.15 it is full at 0.15 s and falls from 0.91 s.
      const float swell = math::Clamp01(t / -decay);
      return swell * math::Clamp01((length - t) / std::max(0.05f, length * 0.3f));
    }
    // The 3 ms attack avoids a click at the start; the floor on decay allows a decay of zero.
    return attack * std::exp(-t / std::max(decay, 1e-4f));
  }
  template <typename F>
  void Each(float at, float length, F&& f) {
    // The range is cut to the buffer, so a sound may run past the end of the clip. The time passed
    // to f counts from the first sample written, not from the start of the clip.
    const size_t from = static_cast<size_t>(std::max(0.0f, at) * kRate);
    const size_t to = std::min(samples_.size(), static_cast<size_t>((at + length) * kRate));
    for (size_t i = from; i < to; ++i) f(static_cast<float>(i - from) / kRate, samples_[i]);
  }
  std::vector<float> samples_;
  uint32_t state_;
};

// Each recipe has its own fixed seed; a key with no branch gets the last one.
AudioClip MakeLaunch(const std::string& key) {
  if (key == "Rocket1") {
    Synth s(1.3f, 11);
    s.Tone(0.05f, 1.15f, 900, 2600, -0.2f, 0.35f, 0.01f);
    s.Noise(0.0f, 1.3f, -0.15f, 6000, 0.45f);
    s.Crackle(0.0f, 1.2f, 40, 0.5f);
    return s.Finish("RocketLaunch_" + key);
  }
  if (key == "Barrel1") {
    Synth s(1.6f, 12);
    s.Noise(0.0f, 0.35f, -0.05f, 9000, 0.4f);
    s.Noise(0.15f, 1.45f, -0.3f, 900, 0.9f);
    // Also wobbles the tail of the first hiss, which overlaps this range until 0.35 s.
    s.Flutter(0.15f, 1.45f, 18, 0.3f);
    return s.Finish("RocketLaunch_" + key);
  }
  if (key == "Grenade1") {
    Synth s(0.9f, 13);
    s.Tone(0.0f, 0.12f, 2800, 2800, 0.03f, 0.5f);
    s.Tone(0.0f, 0.12f, 4100, 4100, 0.025f, 0.35f);
    s.Noise(0.15f, 0.75f, -0.35f, 2500, 0.7f);
    return s.Finish("RocketLaunch_" + key);
  }
  if (key == "Moltov1") {
    Synth s(1.0f, 14);
    s.Noise(0.0f, 1.0f, -0.4f, 1500, 0.9f);
    // Before the crackle, so that the clicks keep their full level.
    s.Flutter(0.0f, 1.0f, 12, 0.5f);
    s.Crackle(0.1f, 0.9f, 30, 0.4f);
    return s.Finish("RocketLaunch_" + key);
  }
  if (key == "Nuke1") {
    Synth s(1.9f, 15);
    s.Noise(0.0f, 1.9f, -0.4f, 400, 1.0f);
    s.Tone(0.0f, 1.9f, 60, 95, -0.4f, 0.5f);
    return s.Finish("RocketLaunch_" + key);
  }
  Synth s(1.5f, 16);
  s.Noise(0.0f, 1.5f, -0.3f, 3000, 0.8f);
  s.Tone(0.0f, 1.5f, 500, 1500, -0.3f, 0.2f);
  return s.Finish("RocketLaunch_" + key);
}

AudioClip MakeBlast(const std::string& key) {
  if (key == "Rocket1") {
    Synth s(1.5f, 21);
    for (float t : {0.0f, 0.08f, 0.19f, 0.27f, 0.4f, 0.52f, 0.7f}) s.Noise(t, 0.08f, 0.02f, 5000, 0.9f);
    s.Crackle(0.05f, 1.4f, 60, 0.5f);
    return s.Finish("RocketBlast_" + key);
  }
  if (key == "Barrel1") {
    Synth s(1.9f, 22);
    s.Noise(0.0f, 1.9f, 0.45f, 350, 1.0f);
    s.Tone(0.0f, 1.2f, 55, 35, 0.5f, 0.7f);
    // Three steady partials over the boom, each sinking by 2%, such as 430 to 421.4 Hz.
    for (float f : {430.0f, 1130.0f, 1870.0f}) s.Tone(0.02f, 1.2f, f, f * 0.98f, 0.5f, 0.12f);
    s.Crackle(0.3f, 1.4f, 25, 0.35f);
    return s.Finish("RocketBlast_" + key);
  }
  if (key == "Grenade1") {
    Synth s(1.3f, 23);
    s.Noise(0.0f, 0.1f, 0.015f, 8000, 1.0f);
    s.Noise(0.0f, 1.3f, 0.3f, 600, 0.9f);
    s.Tone(0.0f, 0.8f, 80, 45, 0.3f, 0.6f);
    s.Crackle(0.1f, 0.9f, 30, 0.3f);
    return s.Finish("RocketBlast_" + key);
  }
  if (key == "Moltov1") {
    Synth s(2.6f, 24);
    for (int i = 0; i < 14; ++i) {
      // Fourteen short pings at random pitches from 2500 to 6000 Hz, all starting within the first
      // quarter second. Pitch and start are drawn in separate statements, which fixes the order of
      // the draws.
      const float f = 2500.0f + 3500.0f * s.Uniform();
      s.Tone(0.25f * s.Uniform(), 0.2f, f, f, 0.05f, 0.18f);
    }
    s.Noise(0.0f, 0.15f, 0.04f, 9000, 0.6f);
    s.Noise(0.05f, 2.55f, -0.3f, 1200, 0.9f);
    s.Flutter(0.05f, 2.55f, 9, 0.45f);
    s.Crackle(0.1f, 2.4f, 45, 0.35f);
    return s.Finish("RocketBlast_" + key);
  }
  if (key == "Nuke1") {
    Synth s(3.6f, 25);
    s.Noise(0.0f, 3.6f, 1.2f, 200, 1.0f);
    s.Tone(0.0f, 3.0f, 40, 24, 1.5f, 0.8f);
    s.Noise(0.6f, 3.0f, 1.5f, 120, 0.8f);
    s.Crackle(0.2f, 3.0f, 20, 0.25f);
    return s.Finish("RocketBlast_" + key);
  }
  Synth s(1.5f, 26);
  s.Noise(0.0f, 1.5f, 0.35f, 700, 1.0f);
  s.Tone(0.0f, 0.45f, 1800, 200, 0.25f, 0.4f);
  s.Crackle(0.1f, 1.2f, 30, 0.3f);
  return s.Finish("RocketBlast_" + key);
}

// Synthesises a clip on its first request and then hands out the same shared, read-only one. The
// map holds on to every clip until the program ends.
AudioClipPtr Cached(const std::string& name, AudioClip (*make)(const std::string&), const std::string& key) {
  static std::map<std::string, AudioClipPtr> cache;
  auto& c = cache[name];
  if (!c) c = std::make_shared<const AudioClip>(make(key));
  return c;
}

}  // namespace

// The prefix keeps a key's launch and blast apart in the one shared map.
AudioClipPtr RocketLaunchClip(const std::string& key) { return Cached("launch." + key, &MakeLaunch, key); }
AudioClipPtr RocketBlastClip(const std::string& key) { return Cached("blast." + key, &MakeBlast, key); }

}  // namespace ludo
