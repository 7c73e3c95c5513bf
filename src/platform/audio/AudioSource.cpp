/*
 * Turns calls on a source into operations on the runtime's audio system, which owns the voices.
 * The source keeps only the id of its clip's voice; one-shot ids are dropped, so one-shots are
 * found by scanning the system's voices for this source. The two play calls install a system when
 * there is none, while the rest only look one up and cope with null. The system zeroes the stored
 * id when the clip's voice ends.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace ludo {

AudioSystem* AudioSource::System() const { return runtime().GetSystem<AudioSystem>(); }

void AudioSource::Play() {
  if (!clip) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("audio: source on '", gameObject()->name, "' cannot play while disabled");
    return;
  }
  AudioSystem& sys = AudioSystem::Of(runtime());
  // One-shots are separate voices, so they sound on when the clip restarts.
  if (voice_) sys.StopVoice(voice_);
  double offset = startTime_;
  // A stored start position serves one Play: after SetTime(2) on a stopped source, the first Play
  // starts at 2 s and the next at 0.
  startTime_ = 0.0f;
  voice_ = sys.StartVoice(this, clip, false, 1.0f, offset);
}

void AudioSource::Stop() {
  if (AudioSystem* sys = System()) sys->StopVoicesOf(this);
  voice_ = 0;
  startTime_ = 0.0f;
}

void AudioSource::Pause() {
  if (AudioSystem* sys = System(); sys && voice_) sys->SetVoicePaused(voice_, true);
}

void AudioSource::UnPause() {
  if (AudioSystem* sys = System(); sys && voice_) sys->SetVoicePaused(voice_, false);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShotClip, float volumeScale) {
  if (!oneShotClip) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("audio: source on '", gameObject()->name, "' cannot play while disabled");
    return;
  }
  AudioSystem::Of(runtime()).StartVoice(this, oneShotClip, true, volumeScale, 0.0);
}

bool AudioSource::isPlaying() const {
  AudioSystem* sys = System();
  return sys && voice_ && sys->IsVoicePlaying(voice_);
}

bool AudioSource::isPaused() const {
  AudioSystem* sys = System();
  const auto* v = sys && voice_ ? sys->FindVoice(voice_) : nullptr;
  return v && v->paused;
}

float AudioSource::time() const {
  AudioSystem* sys = System();
  if (const auto* v = sys && voice_ ? sys->FindVoice(voice_) : nullptr) {
    return static_cast<float>(v->position);
  }
  // A clip that ran out has no voice either, so this gives 0 unless SetTime was called since.
  return startTime_;
}

void AudioSource::SetTime(float seconds) {
  // NaN and infinities leave the position as it was.
  if (!std::isfinite(seconds)) return;
  seconds = std::max(seconds, 0.0f);
  AudioSystem* sys = System();
  if (sys && voice_) {
    sys->SeekVoice(voice_, seconds);
  } else {
    startTime_ = seconds;  // clamped to the clip when it plays
  }
}

int AudioSource::oneShotCount() const {
  AudioSystem* sys = System();
  if (!sys) return 0;
  return static_cast<int>(std::count_if(sys->voices_.begin(), sys->voices_.end(), [this](auto& v) {
    return v.source == this && v.oneShot;
  }));
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

// Voices hold a raw pointer to their source, so none may remain once it is gone.
void AudioSource::OnDestroy() { Stop(); }

void AudioListener::OnEnable() { AudioSystem::Of(runtime()).AddListener(this); }

void AudioListener::OnDisable() {
  if (auto* sys = runtime().GetSystem<AudioSystem>()) sys->RemoveListener(this);
}

}  // namespace ludo
