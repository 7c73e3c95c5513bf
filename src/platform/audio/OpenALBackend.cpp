// The OpenAL Soft output. The only file that sees OpenAL.
//
// Clips are uploaded once each as 16-bit mono buffers (cached by clip, dropped
// when the clip is gone) and played on pooled sources. Positions are sent
// relative to the listener, with OpenAL's own distance model off: this file
// applies the spatial blend and the distance attenuation itself, because OpenAL
// has no notion of a half-positioned sound.
//   blend 0: straight ahead of the listener, no attenuation (plain centre sound)
//   blend 1: the true direction, attenuation min/distance (clamped at max)
//   between: direction and attenuation interpolated
// The runtime's frame is left-handed (z forward); OpenAL's is right-handed with
// -z forward, so z flips on the way out.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/Log.h"

namespace ludo {
namespace {

constexpr size_t kMaxSources = 64;

class OpenALBackend final : public AudioBackend {
 public:
  OpenALBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    alDistanceModel(AL_NONE);
  }

  ~OpenALBackend() override {
    for (auto& [voice, src] : playing_) alSourceStop(src);
    for (auto& [voice, src] : playing_) free_.push_back(src);
    for (ALuint s : free_) {
      alSourcei(s, AL_BUFFER, 0);
      alDeleteSources(1, &s);
    }
    for (auto& [ptr, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  std::string_view name() const override { return "openal"; }

  void Start(int voice, const AudioClipPtr& clip, double offset, const VoiceState& s) override {
    ALuint buffer = BufferOf(clip);
    if (!buffer) return;
    ALuint src = TakeSource();
    if (!src) return;  // every source busy: this voice stays silent
    alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    Apply(src, s);
    alSourcef(src, AL_SEC_OFFSET, static_cast<ALfloat>(offset));
    alSourcePlay(src);
    playing_[voice] = src;
  }

  void Update(int voice, const VoiceState& s) override {
    if (auto it = playing_.find(voice); it != playing_.end()) Apply(it->second, s);
  }

  void SetPaused(int voice, bool paused) override {
    if (auto it = playing_.find(voice); it != playing_.end()) {
      if (paused) {
        alSourcePause(it->second);
      } else {
        alSourcePlay(it->second);
      }
    }
  }

  void Seek(int voice, double offset) override {
    if (auto it = playing_.find(voice); it != playing_.end()) {
      alSourcef(it->second, AL_SEC_OFFSET, static_cast<ALfloat>(offset));
    }
  }

  void Stop(int voice) override {
    auto it = playing_.find(voice);
    if (it == playing_.end()) return;
    alSourceStop(it->second);
    alSourcei(it->second, AL_BUFFER, 0);
    free_.push_back(it->second);
    playing_.erase(it);
  }

  void SetListener(const Vector3& position, const Quaternion& rotation) override {
    listenerPosition_ = position;
    listenerInverse_ = glm::inverse(rotation);
  }

 private:
  struct Buffer {
    ALuint buffer = 0;
    std::weak_ptr<const AudioClip> clip;
  };

  ALuint BufferOf(const AudioClipPtr& clip) {
    if (!clip || clip->samples.empty()) return 0;
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end()) {
      if (!it->second.clip.expired()) return it->second.buffer;
      alDeleteBuffers(1, &it->second.buffer);  // another clip now lives at that address
      buffers_.erase(it);
    }
    DropExpiredBuffers();
    std::vector<int16_t> pcm(clip->samples.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
      pcm[i] = static_cast<int16_t>(std::lround(std::clamp(clip->samples[i], -1.0f, 1.0f) * 32767.0f));
    }
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                 clip->frequency);
    if (alGetError() != AL_NO_ERROR) {
      Log::Warning("audio: could not upload clip '", clip->name, "'");
      alDeleteBuffers(1, &b);
      return 0;
    }
    buffers_[clip.get()] = Buffer{b, clip};
    return b;
  }

  // A clip that is gone has no voice left (voices hold their clip), so its buffer is free.
  void DropExpiredBuffers() {
    for (auto it = buffers_.begin(); it != buffers_.end();) {
      if (it->second.clip.expired()) {
        alDeleteBuffers(1, &it->second.buffer);
        it = buffers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  ALuint TakeSource() {
    if (!free_.empty()) {
      ALuint s = free_.back();
      free_.pop_back();
      return s;
    }
    if (playing_.size() >= kMaxSources) {
      if (!warnedFull_) Log::Warning("audio: all ", kMaxSources, " sources busy; a sound is dropped");
      warnedFull_ = true;
      return 0;
    }
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return 0;
    return s;
  }

  void Apply(ALuint src, const VoiceState& s) {
    Vector3 rel = listenerInverse_ * (s.position - listenerPosition_);  // listener frame
    float distance = glm::length(rel);
    Vector3 direction = distance > 1e-4f ? rel / distance : math::kForward;
    Vector3 blended = math::Normalize(math::Lerp(math::kForward, direction, s.spatialBlend));
    if (glm::length(blended) < 0.5f) blended = math::kForward;  // directly behind at blend 0.5
    float minD = std::max(s.minDistance, 1e-3f);
    float maxD = std::max(s.maxDistance, minD);
    float attenuation = distance <= minD ? 1.0f : minD / std::min(distance, maxD);
    float gain = s.gain * math::Lerp(1.0f, attenuation, s.spatialBlend);
    alSource3f(src, AL_POSITION, blended.x, blended.y, -blended.z);
    alSourcef(src, AL_GAIN, gain);
    alSourcef(src, AL_MAX_GAIN, std::max(1.0f, gain));
    alSourcef(src, AL_PITCH, s.pitch);
    alSourcei(src, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
  }

  ALCdevice* device_;
  ALCcontext* context_;
  std::unordered_map<const AudioClip*, Buffer> buffers_;
  std::unordered_map<int, ALuint> playing_;  // voice -> source
  std::vector<ALuint> free_;
  Vector3 listenerPosition_{0.0f};
  Quaternion listenerInverse_{1, 0, 0, 0};
  bool warnedFull_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateOpenALBackend(std::string& failure) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    failure = "the default OpenAL device did not open";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    failure = "no OpenAL context on the default device";
    return nullptr;
  }
  const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  Log::Info("audio: OpenAL device '", name ? name : "?", "'");
  return std::make_unique<OpenALBackend>(device, context);
}

}  // namespace ludo
