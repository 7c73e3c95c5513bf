/*
 * Keeps the list of sounding voices and mirrors each one to the backend under the same id.
 * Starting a voice computes its state, hands it to the backend, records it when the output is
 * Recording, and then adds it to the list. After that FrameBegin moves the positions and ends
 * finished voices, and Render sends fresh states. Positions are computed here and not read back
 * from the backend. Voice and source refer to each other, so voices are removed through EndVoice,
 * which clears both sides.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"

namespace ludo {
namespace {

// The lower bound keeps positions moving forward: 0 and -1 both become 0.05, while NaN or infinity
// becomes 1.
float ClampPitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.05f, 3.0f) : 1.0f; }
float ClampUnit(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }  // NaN -> 0

}  // namespace

// ---------------------------------------------------------------- set-up

AudioSystem::AudioSystem(Runtime& runtime, AudioOutput output) : runtime_(runtime), output_(output) {
  if (output == AudioOutput::Device) {
    std::string failure;
    backend_ = CreateOpenALBackend(failure);
    if (!backend_) {
      Log::Warning("audio: no sound device (", failure, "); recording instead");
      // The stored output must change too: Record and Render test it, not the backend's type.
      output_ = AudioOutput::Recording;
    }
  }
  // Reached for a requested Recording output and after a failed device, so the backend pointer is
  // set from here on.
  if (!backend_) backend_ = std::make_unique<NullAudioBackend>();
  SetUpMixer();
}

AudioSystem::AudioSystem(Runtime& runtime, std::unique_ptr<AudioBackend> backend)
    : runtime_(runtime), output_(AudioOutput::Device), backend_(std::move(backend)) {
  // A supplied backend counts as Device, so Render drives it; a null one becomes Recording.
  if (!backend_) {
    backend_ = std::make_unique<NullAudioBackend>();
    output_ = AudioOutput::Recording;
  }
  SetUpMixer();
}

void AudioSystem::SetUpMixer() {
  mixer_.Expose("MasterVolume", mixer_.master());
  music_ = mixer_.AddGroup("Music", nullptr, "musicVolume");
  sfx_ = mixer_.AddGroup("SFX", nullptr, "sfxVolume");
  Log::Info("audio: output ", backend_->name());
}

AudioSystem::~AudioSystem() {
  for (auto& v : voices_) {
    backend_->Stop(v.id);
    // A source may still hold the id of a voice that disappears with the system.
    if (v.source && v.source->voice_ == v.id) v.source->voice_ = 0;
  }
}

AudioSystem& AudioSystem::Install(Runtime& runtime, AudioOutput output) {
  // The first install wins and the argument is then ignored: after Of() has added a recording
  // system, asking for Device still returns the recording one.
  if (auto* s = runtime.GetSystem<AudioSystem>()) return *s;
  return *runtime.AddSystem<AudioSystem>(runtime, output);
}

AudioSystem& AudioSystem::Of(Runtime& runtime) { return Install(runtime, AudioOutput::Recording); }

AudioSystem& AudioSystem::InstallWith(Runtime& runtime, std::unique_ptr<AudioBackend> backend) {
  // When a system already exists, the backend passed in is destroyed unused.
  if (auto* s = runtime.GetSystem<AudioSystem>()) return *s;
  return *runtime.AddSystem<AudioSystem>(runtime, std::move(backend));
}

// ---------------------------------------------------------------- voices

int AudioSystem::PlayClipAtPoint(const AudioClipPtr& clip, const Vector3& position, float volume,
                                 AudioMixerGroup* group, float pitch, float spatialBlend) {
  if (!clip) return 0;
  Voice v;
  v.id = nextVoice_++;
  v.clip = clip;
  v.oneShot = true;
  v.volumeScale = volume;
  v.group = group ? group : mixer_.master();
  v.fixed.position = position;
  // Clamped when stored, because FrameBegin and StateOf use the fixed values as they are.
  v.fixed.pitch = ClampPitch(pitch);
  v.fixed.spatialBlend = ClampUnit(spatialBlend);
  VoiceState s = StateOf(v);
  backend_->Start(v.id, clip, 0.0, s);
  Record(v, s, 0.0);
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

// The clip must not be null; callers check it. The source's own voice id is left alone here: Play
// stores the returned id, PlayOneShot discards it.
int AudioSystem::StartVoice(AudioSource* source, const AudioClipPtr& clip, bool oneShot,
                            float volumeScale, double offset) {
  Voice v;
  v.id = nextVoice_++;
  v.source = source;
  v.clip = clip;
  v.oneShot = oneShot;
  v.volumeScale = volumeScale;
  // An offset of 5 s in a 3 s clip becomes 3 s, so the next FrameBegin ends the voice, or wraps it
  // to the start if it loops.
  v.position = std::clamp(offset, 0.0, static_cast<double>(clip->length()));
  VoiceState s = StateOf(v);
  backend_->Start(v.id, clip, v.position, s);
  Record(v, s, v.position);
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

// The pointer goes into the voice vector, so it must not be kept across starting or ending a
// voice.
AudioSystem::Voice* AudioSystem::FindVoice(int voice) {
  for (auto& v : voices_) {
    if (v.id == voice) return &v;
  }
  return nullptr;
}

const AudioSystem::Voice* AudioSystem::FindVoice(int voice) const {
  for (auto& v : voices_) {
    if (v.id == voice) return &v;
  }
  return nullptr;
}

bool AudioSystem::IsVoicePlaying(int voice) const {
  const Voice* v = FindVoice(voice);
  return v && !v->paused;
}

void AudioSystem::StopVoice(int voice) {
  for (size_t i = 0; i < voices_.size(); ++i) {
    if (voices_[i].id == voice) {
      EndVoice(i);
      return;
    }
  }
}

void AudioSystem::SetVoicePaused(int voice, bool paused) {
  // Only real changes reach the backend. Resuming a voice that is already playing would otherwise
  // call alSourcePlay on it, which restarts the sound from the beginning.
  if (Voice* v = FindVoice(voice); v && v->paused != paused) {
    v->paused = paused;
    backend_->SetPaused(voice, paused);
  }
}

void AudioSystem::SeekVoice(int voice, double offset) {
  if (Voice* v = FindVoice(voice)) {
    v->position = std::clamp(offset, 0.0, static_cast<double>(v->clip->length()));
    backend_->Seek(voice, v->position);
  }
}

void AudioSystem::StopVoicesOf(AudioSource* source) {
  // Runs backwards because EndVoice erases: only voices already visited shift down.
  for (size_t i = voices_.size(); i-- > 0;) {
    if (voices_[i].source == source) EndVoice(i);
  }
}

// The reference dies with the erase, so the backend and the source are dealt with first. A
// one-shot's id never equals the source's stored id, so ending one leaves the clip's voice
// attached.
void AudioSystem::EndVoice(size_t index) {
  Voice& v = voices_[index];
  backend_->Stop(v.id);
  if (v.source && v.source->voice_ == v.id) v.source->voice_ = 0;
  voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Reads the source anew on each call, which is how changed settings reach a sounding voice at the
// next Render.
VoiceState AudioSystem::StateOf(const Voice& v) const {
  VoiceState s;
  float volume;
  const AudioMixerGroup* group;
  if (const AudioSource* src = v.source) {
    s.position = src->transform()->position();
    s.pitch = ClampPitch(src->pitch);
    s.spatialBlend = ClampUnit(src->spatialBlend);
    s.loop = !v.oneShot && src->loop;
    s.minDistance = src->minDistance;
    s.maxDistance = src->maxDistance;
    volume = src->volume * v.volumeScale;
    group = src->outputAudioMixerGroup;
  } else {
    s = v.fixed;
    volume = v.volumeScale;
    group = v.group;
  }
  // Clamped before the group gain: volume 0.8 with scale 2 gives 1.6, which counts as 1 and is
  // then multiplied by the chain's gain.
  s.gain = ClampUnit(volume) * mixer_.ChainGain(group);
  return s;
}

void AudioSystem::Record(const Voice& v, const VoiceState& s, double offset) {
  if (output_ != AudioOutput::Recording) return;
  AudioPlayRecord r;
  r.clip = v.clip->name;
  const AudioMixerGroup* group = v.group;
  if (v.source) {
    r.source = v.source->gameObject()->name;
    group = v.source->outputAudioMixerGroup;
    r.volume = ClampUnit(v.source->volume * v.volumeScale);
  } else {
    r.volume = ClampUnit(v.volumeScale);
  }
  r.group = (group ? group : mixer_.master())->name();
  r.position = s.position;
  r.pitch = s.pitch;
  r.gain = s.gain;
  r.spatialBlend = s.spatialBlend;
  r.oneShot = v.oneShot;
  r.loop = s.loop;
  r.offset = offset;
  r.time = runtime_.clock().time();
  r.realTime = runtime_.clock().realTime();
  plays_.push_back(std::move(r));
  if (plays_.size() > kMaxRecords) plays_.pop_front();
}

// ---------------------------------------------------------------- listener

void AudioSystem::AddListener(AudioListener* l) {
  // Listeners stay in the order they were enabled, and a repeated add does not move one. Render
  // uses the front, so removing it hands over to the next.
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void AudioSystem::RemoveListener(AudioListener* l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// ---------------------------------------------------------------- frame hooks

void AudioSystem::FrameBegin(Runtime& runtime) {
  const double dt = runtime.clock().unscaledDeltaTime();
  // The index advances only when the voice stays; after EndVoice the next voice has slid into the
  // same slot.
  for (size_t i = 0; i < voices_.size();) {
    Voice& v = voices_[i];
    if (v.paused) {
      ++i;
      continue;
    }
    const double pitch = v.source ? ClampPitch(v.source->pitch) : v.fixed.pitch;
    // Must match the loop flag in StateOf, or a voice would end here while the device repeats it.
    const bool loop = v.source && !v.oneShot && v.source->loop;
    const double length = v.clip->length();
    v.position += dt * pitch;
    if (v.position >= length) {
      // In a 2 s clip, 1.9 s plus 0.1 s at pitch 2 gives 2.1 s, which wraps to 0.1 s. The
      // remainder also covers a step longer than the clip. An empty clip ends even when looping,
      // since a remainder by zero is NaN.
      if (loop && length > 0) {
        v.position = std::fmod(v.position, length);
      } else {
        EndVoice(i);
        continue;
      }
    }
    ++i;
  }
}

void AudioSystem::Render(Runtime&) {
  if (output_ == AudioOutput::Recording) return;  // nothing renders the parameters
  if (listeners_.empty()) {
    backend_->SetListener(Vector3{0.0f}, math::Identity());
  } else {
    Transform* t = listeners_.front()->transform();
    backend_->SetListener(t->position(), t->rotation());
  }
  // Paused voices are updated as well, so they resume with current settings.
  for (auto& v : voices_) backend_->Update(v.id, StateOf(v));
}

}  // namespace ludo
