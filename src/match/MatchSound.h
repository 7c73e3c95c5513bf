#pragma once
// One-shot sounds of the match through two positioned sources. The clips are
// named; the audio layer plays what a source was last asked to play (until it
// exists, a source just keeps its last request, which tests read).
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace ludo {

// Where a played one-shot goes (the audio layer installs one).
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual void PlayOneShot(const AudioClip& clip, const Vector3& position, float volume,
                           float pitch, const std::string& mixerGroup, float spatialBlend) = 0;
};

class MatchSoundSource : public Component {
 public:
  bool spatialize = true;
  float spatialBlend = 0.3f;
  std::string outputAudioMixerGroup;
  float volume = 1.0f;
  float pitch = 1.0f;
  AudioClipPtr lastClip;
  int playCount = 0;

  static SoundOutput* output;  // null: nothing audible

  void PlayOneShot(const AudioClipPtr& clip);
};

}  // namespace ludo
