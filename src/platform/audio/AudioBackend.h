#pragma once
// What the audio system asks of an output device. The system owns the voices
// (one per playing clip), their clocks and their parameters; a backend only
// renders them. Backends: OpenAL Soft (OpenALBackend.cpp, the only file that
// sees OpenAL) and the null backend of the headless recording output.
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"
#include "platform/core/Math.h"

namespace ludo {

// A voice's parameters as the device should render them this frame.
struct VoiceState {
  Vector3 position{0.0f};  // world
  float pitch = 1.0f;      // (0, 3]
  float gain = 1.0f;       // volume x mixer chain, [0, 1 x mixer boost]
  float spatialBlend = 0;  // 0: plain stereo centre, 1: fully positioned
  bool loop = false;
  float minDistance = 1.0f;  // full volume up to here
  float maxDistance = 500.0f;  // attenuation stops falling here
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string_view name() const = 0;
  // Voice ids are positive and never reused by one system.
  virtual void Start(int voice, const AudioClipPtr& clip, double offsetSeconds, const VoiceState& s) = 0;
  virtual void Update(int voice, const VoiceState& s) = 0;
  virtual void SetPaused(int voice, bool paused) = 0;
  virtual void Seek(int voice, double offsetSeconds) = 0;
  virtual void Stop(int voice) = 0;
  // The listener's world pose (rotation: the runtime's left-handed frame).
  virtual void SetListener(const Vector3& position, const Quaternion& rotation) = 0;
};

// Plays nothing (headless runs, machines without a sound device).
class NullAudioBackend final : public AudioBackend {
 public:
  std::string_view name() const override { return "recording"; }
  void Start(int, const AudioClipPtr&, double, const VoiceState&) override {}
  void Update(int, const VoiceState&) override {}
  void SetPaused(int, bool) override {}
  void Seek(int, double) override {}
  void Stop(int) override {}
  void SetListener(const Vector3&, const Quaternion&) override {}
};

// Opens the default OpenAL device. Null, with the reason in `failure`, when no
// device or context can be made.
std::unique_ptr<AudioBackend> CreateOpenALBackend(std::string& failure);

}  // namespace ludo
