// The game's sounds, synthesised. Every clip is built from a few sine partials,
// plucked or bell-like envelopes and filtered noise from a fixed-seed generator,
// so a clip is the same on every run and every machine. Each clip is scaled to a
// common peak so that volumes set by the game mean the same for every sound.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/audio/AudioClip.h"

namespace ludo::ClipSynth {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

AudioClip Blank(float seconds) {
  AudioClip c;
  c.frequency = kRate;
  c.samples.assign(static_cast<size_t>(std::lround(seconds * kRate)), 0.0f);
  return c;
}

float TimeOf(size_t i) { return static_cast<float>(i) / static_cast<float>(kRate); }

// Deterministic white noise in [-1, 1] (xorshift32; never the game's random source).
class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1u) {}
  float Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ & 0xFFFFFF) / static_cast<float>(0x7FFFFF) - 1.0f;
  }

 private:
  uint32_t s_;
};

// One-pole low-pass; `cutoffHz` may change per sample.
class LowPass {
 public:
  float Step(float x, float cutoffHz) {
    float a = 1.0f - std::exp(-kTwoPi * cutoffHz / static_cast<float>(kRate));
    y_ += a * (x - y_);
    return y_;
  }

 private:
  float y_ = 0.0f;
};

// Attack ramp, then exponential decay with time constant `tau`.
float Pluck(float t, float attack, float tau) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

float MidiHz(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// Adds a plucked tone (fundamental plus a little second and third harmonic)
// starting at `start` seconds. `wrap` writes past the end back into the start.
void AddTone(AudioClip& c, float start, float seconds, float hz, float gain, float tau,
             float bright, bool wrap) {
  const size_t n = c.samples.size();
  const long first = std::lround(start * kRate);
  const long count = std::lround(seconds * kRate);
  for (long k = 0; k < count; ++k) {
    long i = first + k;
    if (i < 0) continue;
    if (static_cast<size_t>(i) >= n) {
      if (!wrap) break;
      i %= static_cast<long>(n);
    }
    float t = static_cast<float>(k) / kRate;
    float env = Pluck(t, 0.004f, tau);
    // A short fade at the tone's end keeps cut tails click-free.
    float tail = std::min(1.0f, (seconds - t) / 0.02f);
    float ph = kTwoPi * hz * t;
    float v = std::sin(ph) + bright * (0.35f * std::sin(2 * ph) + 0.12f * std::sin(3 * ph));
    c.samples[static_cast<size_t>(i)] += gain * env * tail * v;
  }
}

void Normalise(AudioClip& c, float peak) {
  float m = 0;
  for (float s : c.samples) m = std::max(m, std::fabs(s));
  if (m <= 0) return;
  float k = peak / m;
  for (float& s : c.samples) s *= k;
}

// Fades the last few milliseconds so a one-shot never ends on a click.
void FadeOut(AudioClip& c, float seconds = 0.01f) {
  size_t n = c.samples.size();
  size_t f = std::min(n, static_cast<size_t>(seconds * kRate));
  for (size_t k = 0; k < f; ++k) c.samples[n - 1 - k] *= static_cast<float>(k) / static_cast<float>(f);
}

AudioClip Finish(AudioClip c, float peak = 0.9f) {
  FadeOut(c);
  Normalise(c, peak);
  return c;
}

}  // namespace

AudioClip Click() {
  AudioClip c = Blank(0.06f);
  Noise noise(11);
  for (size_t i = 0; i < c.samples.size(); ++i) {
    float t = TimeOf(i);
    float body = std::sin(kTwoPi * 2600.0f * t) * std::exp(-t / 0.010f);
    float tick = noise.Next() * std::exp(-t / 0.002f);
    c.samples[i] = 0.7f * body + 0.5f * tick;
  }
  return Finish(std::move(c));
}

AudioClip Knock(int variant) {
  static const float kBase[4] = {190.0f, 225.0f, 165.0f, 250.0f};
  int v = std::clamp(variant, 1, 4) - 1;
  float f0 = kBase[v];
  AudioClip c = Blank(0.15f);
  Noise noise(101 + static_cast<uint32_t>(v));
  LowPass lp;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    float t = TimeOf(i);
    float f = f0 * (1.0f + 0.15f * std::exp(-t / 0.01f));  // the hit bends the pitch
    float ph = kTwoPi * f * t;
    float wood = std::sin(ph) * std::exp(-t / 0.035f) + 0.5f * std::sin(2.31f * ph) * std::exp(-t / 0.018f) +
                 0.25f * std::sin(4.13f * ph) * std::exp(-t / 0.008f);
    float hit = lp.Step(noise.Next(), 3500.0f) * std::exp(-t / 0.004f);
    c.samples[i] = wood + 1.5f * hit;
  }
  return Finish(std::move(c));
}

AudioClip Whoosh(float seconds) {
  AudioClip c = Blank(seconds);
  Noise noise(7);
  LowPass a, b;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    float u = TimeOf(i) / seconds;  // 0..1 through the sweep
    float env = std::pow(std::sin(3.14159265f * u), 2.0f);
    float cutoff = 250.0f + 2600.0f * std::sin(3.14159265f * std::pow(u, 0.8f));
    float x = noise.Next();
    c.samples[i] = env * (a.Step(x, cutoff) - 0.6f * b.Step(x, cutoff * 0.3f));
  }
  return Finish(std::move(c), 0.8f);
}

AudioClip Chime(float baseHz, float seconds) {
  AudioClip c = Blank(seconds);
  // Bell partials: a fundamental with inharmonic overtones that die away faster.
  const float ratio[4] = {1.0f, 2.0f, 2.76f, 5.4f};
  const float gain[4] = {1.0f, 0.45f, 0.35f, 0.12f};
  const float tau[4] = {0.35f, 0.22f, 0.15f, 0.06f};
  for (int p = 0; p < 4; ++p) {
    for (size_t i = 0; i < c.samples.size(); ++i) {
      float t = TimeOf(i);
      c.samples[i] += gain[p] * Pluck(t, 0.003f, tau[p] * seconds / 0.8f) *
                      std::sin(kTwoPi * baseHz * ratio[p] * t);
    }
  }
  return Finish(std::move(c));
}

AudioClip PieceHop() {
  AudioClip c = Blank(0.12f);
  float phase = 0;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    float t = TimeOf(i);
    float f = 420.0f + 360.0f * (1.0f - std::exp(-t / 0.03f));
    phase += kTwoPi * f / kRate;
    c.samples[i] = Pluck(t, 0.003f, 0.03f) * (std::sin(phase) + 0.25f * std::sin(2 * phase));
  }
  return Finish(std::move(c));
}

AudioClip Cut() {
  AudioClip c = Blank(0.40f);
  float phase = 0;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    float t = TimeOf(i);
    float f = 120.0f + 900.0f * std::exp(-t / 0.08f);
    phase += kTwoPi * f / kRate;
    // A softened square for bite, and a low thud under it.
    float zap = std::tanh(3.0f * std::sin(phase)) * Pluck(t, 0.002f, 0.12f);
    float thud = std::sin(kTwoPi * 70.0f * t) * Pluck(t, 0.002f, 0.07f);
    c.samples[i] = 0.6f * zap + 0.8f * thud;
  }
  return Finish(std::move(c));
}

AudioClip FinishFanfare() {
  AudioClip c = Blank(1.6f);
  const int notes[4] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int k = 0; k < 4; ++k) {
    AddTone(c, 0.13f * static_cast<float>(k), 0.5f, MidiHz(notes[k]), 0.5f, 0.15f, 0.8f, false);
  }
  for (int n : notes) AddTone(c, 0.55f, 1.05f, MidiHz(n), 0.3f, 0.45f, 0.5f, false);
  AddTone(c, 0.55f, 1.05f, MidiHz(48), 0.35f, 0.5f, 0.3f, false);  // C3 underneath
  return Finish(std::move(c));
}

AudioClip Coin() {
  AudioClip c = Blank(0.40f);
  AddTone(c, 0.0f, 0.12f, MidiHz(88), 0.5f, 0.05f, 0.3f, false);   // E6
  AddTone(c, 0.07f, 0.33f, MidiHz(93), 0.6f, 0.12f, 0.3f, false);  // A6
  return Finish(std::move(c));
}

AudioClip Blast() {
  AudioClip c = Blank(1.2f);
  Noise noise(23);
  LowPass a, b;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    float t = TimeOf(i);
    float cutoff = 150.0f + 1800.0f * std::exp(-t / 0.08f);
    float rumble = b.Step(a.Step(noise.Next(), cutoff), cutoff) * Pluck(t, 0.004f, 0.35f);
    float boom = std::sin(kTwoPi * (45.0f + 40.0f * std::exp(-t / 0.1f)) * t) * Pluck(t, 0.003f, 0.25f);
    c.samples[i] = 3.0f * rumble + 0.7f * boom;
  }
  return Finish(std::move(c));
}

AudioClip MusicLoop() {
  constexpr float kBeat = 0.5f;  // 120 bpm
  constexpr float kBar = 4 * kBeat;
  AudioClip c = Blank(8 * kBar);
  struct Chord {
    int root;  // MIDI note of the root in the fourth octave
    bool minor;
  };
  // C  G  Am  F  C  Em  F  G  (and back to C)
  const Chord chords[8] = {{60, false}, {55, false}, {57, true}, {53, false},
                           {60, false}, {52, true},  {53, false}, {55, false}};
  const int arp[8] = {0, 1, 2, 1, 3, 2, 1, 2};  // chord-tone indices per eighth note
  Noise noise(5);
  for (int bar = 0; bar < 8; ++bar) {
    const Chord& ch = chords[bar];
    const int tones[4] = {ch.root, ch.root + (ch.minor ? 3 : 4), ch.root + 7, ch.root + 12};
    float t0 = static_cast<float>(bar) * kBar;
    // Pad: the triad, soft and long, fading into the next bar.
    for (int k = 0; k < 3; ++k) AddTone(c, t0, kBar + 0.4f, MidiHz(tones[k]), 0.06f, 1.2f, 0.2f, true);
    // Bass on beats one and three.
    for (int b = 0; b < 4; b += 2) {
      AddTone(c, t0 + static_cast<float>(b) * kBeat, 0.9f, MidiHz(ch.root - 24), 0.22f, 0.35f, 0.6f,
              true);
    }
    // Arpeggio an octave up, in eighth notes.
    for (int e = 0; e < 8; ++e) {
      AddTone(c, t0 + static_cast<float>(e) * kBeat / 2, 0.45f, MidiHz(tones[arp[e]] + 12), 0.11f, 0.16f,
              0.7f, true);
    }
    // A light shaker on the off-beats.
    for (int b = 0; b < 4; ++b) {
      long start = std::lround((t0 + (static_cast<float>(b) + 0.5f) * kBeat) * kRate);
      for (long k = 0; k < std::lround(0.05f * kRate); ++k) {
        size_t i = static_cast<size_t>(start + k) % c.samples.size();
        c.samples[i] += 0.025f * noise.Next() * std::exp(-static_cast<float>(k) / (0.012f * kRate));
      }
    }
  }
  Normalise(c, 0.6f);  // tails wrapped into the start: the loop has no seam
  return c;
}

AudioClip HapticThump(float seconds, float hz) {
  AudioClip c = Blank(seconds);
  for (size_t i = 0; i < c.samples.size(); ++i) {
    float t = TimeOf(i);
    float u = t / seconds;
    float env = std::sin(3.14159265f * u) * std::exp(-3.0f * u);
    c.samples[i] = env * (std::sin(kTwoPi * hz * t) + 0.3f * std::sin(kTwoPi * 2 * hz * t));
  }
  return Finish(std::move(c), 0.8f);
}

}  // namespace ludo::ClipSynth
