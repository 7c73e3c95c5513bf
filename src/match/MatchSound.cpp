/*
 * Records the latest non-null clip and counts it even with no output installed; a null clip leaves
 * the source untouched.
 */
#include "match/MatchSound.h"

#include "platform/scene/GameObject.h"

namespace ludo {

SoundOutput* MatchSoundSource::output = nullptr;

void MatchSoundSource::PlayOneShot(const AudioClipPtr& clip) {
  if (!clip) return;
  lastClip = clip;
  ++playCount;
  if (output) {
    output->PlayOneShot(*clip, transform()->position(), volume, pitch, outputAudioMixerGroup,
                        spatialBlend);
  }
}

}  // namespace ludo
