#pragma once
// Sound data: mono PCM clips, and the library of clips the game synthesises.
//
// Every clip is mono (positioned sounds need one channel) with float samples in
// [-1, 1]. Clips are immutable once built and shared by pointer; a playing voice
// keeps its clip alive.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ludo {

class AssetLoader;

struct AudioClip {
  std::string name;
  int frequency = 22050;       // samples per second
  std::vector<float> samples;  // mono, [-1, 1]

  int sampleCount() const { return static_cast<int>(samples.size()); }
  // Length in seconds at pitch 1.
  float length() const {
    return frequency > 0 ? static_cast<float>(samples.size()) / static_cast<float>(frequency) : 0.0f;
  }
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// The game's sounds, made by code and keyed by name. A clip is synthesised the
// first time it is asked for and then shared. Synthesis is deterministic: a name
// always gives the same samples. Names and lengths are listed in docs/audio.md.
class AudioClipLibrary {
 public:
  // The process-wide library (main thread only).
  static AudioClipLibrary& Standard();

  AudioClipLibrary();

  // The clip of that name; null (with a log line) for an unknown name.
  AudioClipPtr Get(std::string_view name);
  bool Has(std::string_view name) const;
  std::vector<std::string> Names() const;
  // Documented length in seconds of a named clip (0 for an unknown name).
  float LengthOf(std::string_view name) const;

  // Adds or replaces a clip (tests, or clips made elsewhere).
  void Add(AudioClipPtr clip);

  // Registers every clip with an asset loader as "Sounds/<name>" (label "Sounds").
  void RegisterAssets(AssetLoader& loader);

 private:
  struct Entry {
    float length = 0.0f;
    AudioClip (*make)() = nullptr;
    AudioClipPtr clip;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

// The synthesisers behind the library, for callers that want a variant. Each
// returns a clip peaking just below full scale (the music loop lower), at kRate.
namespace ClipSynth {
constexpr int kRate = 22050;
AudioClip Click();                 // 0.06 s: a short bright tick (buttons)
AudioClip Knock(int variant);      // 0.15 s: a wooden knock, variants 1-4 (die hits)
AudioClip Whoosh(float seconds);   // a swelling, sweeping breath of noise
AudioClip Chime(float baseHz, float seconds);  // a soft bell
AudioClip PieceHop();              // 0.12 s: a plucked, rising "boop"
AudioClip Cut();                   // 0.40 s: a falling zap with a thud
AudioClip FinishFanfare();         // 1.60 s: a rising major arpeggio and chord
AudioClip Coin();                  // 0.40 s: two bright pings
AudioClip Blast();                 // 1.20 s: a low rumbling burst
AudioClip MusicLoop();             // 16 s: eight bars at 120 bpm, loops seamlessly
AudioClip HapticThump(float seconds, float hz);  // a low, soft pulse
}  // namespace ClipSynth

}  // namespace ludo
