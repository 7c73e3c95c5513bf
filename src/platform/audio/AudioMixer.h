#pragma once
// Mixer groups with exposed volume parameters in decibels.
//
// Groups form a tree under "Master". A sound routed to a group is scaled by the
// linear gain of that group and of every group above it. Volumes are decibels:
// 0 dB leaves a sound as it is, -6 dB roughly halves it, -80 dB (or lower) is
// silence; values are kept within [-80, +20] dB.
//
// The standard mixer of the audio system has:
//   Master  parameter "MasterVolume"
//   ├ Music parameter "musicVolume"
//   └ SFX   parameter "sfxVolume"
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ludo {

class AudioMixerGroup {
 public:
  AudioMixerGroup(std::string name, AudioMixerGroup* parent) : name_(std::move(name)), parent_(parent) {}
  const std::string& name() const { return name_; }
  AudioMixerGroup* parent() const { return parent_; }
  float volumeDb() const { return volumeDb_; }

 private:
  friend class AudioMixer;
  std::string name_;
  AudioMixerGroup* parent_;
  float volumeDb_ = 0.0f;
};

class AudioMixer {
 public:
  static constexpr float kSilentDb = -80.0f;
  static constexpr float kMaxDb = 20.0f;

  AudioMixer();  // just the "Master" group, without a parameter

  // Adds a group under `parent` (Master when null). `parameter` exposes its
  // volume under that name (empty: not exposed). Returns the existing group when
  // the name is taken.
  AudioMixerGroup* AddGroup(std::string name, AudioMixerGroup* parent = nullptr,
                            std::string parameter = {});
  // Exposes `group`'s volume under `parameter` (a group may have several names).
  void Expose(std::string parameter, AudioMixerGroup* group);
  AudioMixerGroup* master() const { return groups_.front().get(); }
  AudioMixerGroup* FindGroup(std::string_view name) const;

  // Sets an exposed parameter, in dB (clamped to [-80, +20]; minus infinity is
  // silence). Returns false, changing nothing, for an unknown name or NaN.
  bool SetFloat(std::string_view parameter, float decibels);
  // Reads an exposed parameter; false for an unknown name.
  bool GetFloat(std::string_view parameter, float& decibels) const;

  // Product of the linear gains of `group` and its ancestors (Master when null).
  float ChainGain(const AudioMixerGroup* group) const;

  static float DecibelsToLinear(float decibels);  // 0 at or below -80 dB
  static float LinearToDecibels(float linear);    // -80 dB at or below 0.0001

 private:
  struct Parameter {
    std::string name;
    AudioMixerGroup* group;
  };
  std::vector<std::unique_ptr<AudioMixerGroup>> groups_;  // stable addresses
  std::vector<Parameter> parameters_;
};

}  // namespace ludo
