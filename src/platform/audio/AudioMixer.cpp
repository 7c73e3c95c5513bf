/*
 * Stores volume groups as a tree, with a separate list of parameter names that point into it, and
 * turns the decibels into one gain per sound. Master is created first and is the root that
 * parentless groups hang from. SetFloat changes a group's volume through its parameter, and the
 * next ChainGain call picks it up.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace ludo {

AudioMixer::AudioMixer() { groups_.push_back(std::make_unique<AudioMixerGroup>("Master", nullptr)); }

AudioMixerGroup* AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent, std::string parameter) {
  // For a taken name, `parent` and `parameter` are ignored.
  if (auto* g = FindGroup(name)) return g;
  groups_.push_back(std::make_unique<AudioMixerGroup>(std::move(name), parent ? parent : master()));
  AudioMixerGroup* g = groups_.back().get();
  if (!parameter.empty()) Expose(std::move(parameter), g);
  return g;
}

void AudioMixer::Expose(std::string parameter, AudioMixerGroup* group) {
  if (!group || parameter.empty()) return;
  for (auto& p : parameters_) {
    if (p.name == parameter) {
      // A known parameter is pointed at the new group, so a name never has two entries.
      p.group = group;
      return;
    }
  }
  parameters_.push_back({std::move(parameter), group});
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
  for (auto& g : groups_) {
    if (g->name() == name) return g.get();
  }
  return nullptr;
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
  // Tested first because clamp would let NaN through.
  if (std::isnan(decibels)) return false;
  for (auto& p : parameters_) {
    if (p.name == parameter) {
      p.group->volumeDb_ = std::clamp(decibels, kSilentDb, kMaxDb);
      return true;
    }
  }
  return false;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
  for (auto& p : parameters_) {
    if (p.name == parameter) {
      decibels = p.group->volumeDb_;
      return true;
    }
  }
  return false;
}

float AudioMixer::ChainGain(const AudioMixerGroup* group) const {
  float gain = 1.0f;
  for (const AudioMixerGroup* g = group ? group : master(); g; g = g->parent()) {
    // Two groups at -6 dB give about 0.5 x 0.5 = 0.25; one silent group makes the whole chain 0.
    gain *= DecibelsToLinear(g->volumeDb());
  }
  return gain;
}

float AudioMixer::DecibelsToLinear(float decibels) {
  // Written as a negation so that NaN also ends as silence.
  if (!(decibels > kSilentDb)) return 0.0f;
  return std::pow(10.0f, std::min(decibels, kMaxDb) / 20.0f);
}

float AudioMixer::LinearToDecibels(float linear) {
  // 0.0001 is exactly -80 dB, and stopping here keeps log10 away from zero and negative input.
  if (!(linear > 0.0001f)) return kSilentDb;
  return std::min(20.0f * std::log10(linear), kMaxDb);
}

}  // namespace ludo
