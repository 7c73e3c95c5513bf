/*
 * Keeps the game's sounds in a map from name to synthesiser and finished clip. The constructor
 * only fills the table; Get makes the samples on first request and caches them, so later callers
 * share one object. Add stores a finished clip directly, and RegisterAssets gives a loader
 * callbacks that lead back to Get. The cache is filled without a lock, so calls on one library
 * must not overlap across threads.
 */
#include "platform/audio/AudioClip.h"

#include "platform/core/Log.h"
#include "platform/scene/Assets.h"

namespace ludo {

AudioClipLibrary& AudioClipLibrary::Standard() {
  static AudioClipLibrary library;
  return library;
}

AudioClipLibrary::AudioClipLibrary() {
  using namespace ClipSynth;
  // name, documented length, synthesiser (see docs/audio.md for where each is used)
  auto add = [this](const char* name, float length, AudioClip (*make)()) {
    // `make` is a plain function pointer, so the lambdas capture nothing and repeat their duration
    // as a constant. Change both numbers together: LengthOf reports this one, playback uses the
    // other.
    entries_[name] = Entry{length, make, nullptr};
  };
  add("Click", 0.06f, +[] { return Click(); });
  add("Knock1", 0.15f, +[] { return Knock(1); });
  add("Knock2", 0.15f, +[] { return Knock(2); });
  add("Knock3", 0.15f, +[] { return Knock(3); });
  add("Knock4", 0.15f, +[] { return Knock(4); });
  add("Whoosh", 0.45f, +[] { return Whoosh(0.45f); });
  add("RocketLaunch", 1.5f, +[] { return Whoosh(1.5f); });
  add("Chime", 0.8f, +[] { return Chime(880.0f, 0.8f); });           // A5
  add("ChimeLow", 0.8f, +[] { return Chime(587.33f, 0.8f); });       // D5
  add("StarGained", 0.6f, +[] { return Chime(1046.5f, 0.6f); });     // C6
  add("PieceHop", 0.12f, +[] { return PieceHop(); });
  add("Cut", 0.40f, +[] { return Cut(); });
  add("FinishFanfare", 1.6f, +[] { return FinishFanfare(); });
  add("Coin", 0.40f, +[] { return Coin(); });
  add("Blast", 1.2f, +[] { return Blast(); });
  add("MusicLoop", 16.0f, +[] { return MusicLoop(); });
  add("HapticLight", 0.05f, +[] { return HapticThump(0.05f, 150.0f); });
  add("HapticMedium", 0.08f, +[] { return HapticThump(0.08f, 130.0f); });
  add("HapticHard", 0.14f, +[] { return HapticThump(0.14f, 110.0f); });
  add("HapticGotSix", 0.30f, +[] { return Chime(1318.5f, 0.30f); });  // E6, a bright ping
}

AudioClipPtr AudioClipLibrary::Get(std::string_view name) {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    Log::Warning("audio: no clip named '", name, "'");
    return nullptr;
  }
  Entry& e = it->second;
  if (!e.clip && e.make) {
    AudioClip c = e.make();
    // The map key names the clip, whatever the synthesiser put there.
    c.name = it->first;
    e.clip = std::make_shared<const AudioClip>(std::move(c));
  }
  return e.clip;
}

bool AudioClipLibrary::Has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

std::vector<std::string> AudioClipLibrary::Names() const {
  std::vector<std::string> out;
  // Names come out sorted, as the map keeps them.
  for (auto& [name, e] : entries_) out.push_back(name);
  return out;
}

float AudioClipLibrary::LengthOf(std::string_view name) const {
  auto it = entries_.find(name);
  // Reads the table only, so asking for a length never synthesises a clip.
  return it == entries_.end() ? 0.0f : it->second.length;
}

void AudioClipLibrary::Add(AudioClipPtr clip) {
  if (!clip) return;
  // Replaces the whole entry, synthesiser included. Holders of the old clip keep it alive through
  // their own pointer.
  entries_[clip->name] = Entry{clip->length(), nullptr, clip};
}

void AudioClipLibrary::RegisterAssets(AssetLoader& loader) {
  for (auto& [name, e] : entries_) {
    // The callback runs later, so it owns a copy of the name. It also holds `this`: the library
    // must outlive the loader's use of it. Clips added under new names after this call are not
    // registered.
    std::string key = name;
    // The loader stores results untyped and without const; clips are never written.
    loader.Register<AudioClip>(
        "Sounds/" + key, [this, key] { return std::const_pointer_cast<AudioClip>(Get(key)); },
        {"Sounds"});
  }
}

}  // namespace ludo
