#pragma once
// The audio system of a runtime: voices, the mixer, the listener and the output.
//
// Choosing the output (once, at start-up):
//   AudioSystem::Install(runtime, AudioOutput::Device)     the app with sound
//   AudioSystem::Install(runtime, AudioOutput::Recording)  headless: plays nothing,
//                                                          records every play
// `Of(runtime)` returns the installed system, installing a recording one on
// first use, so tests and tools never need a sound card. A Device output whose
// device cannot be opened falls back to Recording with a log line.
//
// Clocks: a voice's play position advances with the runtime's frame time at the
// voice's pitch, unaffected by the game time scale (a sound device plays on when
// the match is paused or runs at double speed, and positions stay in step with
// what is heard). Tests step it with Runtime::Tick.
//
// Frame hooks: FrameBegin advances every voice and ends those that ran out;
// Render sends positions (sources follow their transforms), pitch and gain to
// the device.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/scene/Runtime.h"

namespace ludo {

class AudioSource;
class AudioListener;

enum class AudioOutput { Recording, Device };

// One play as the recording output saw it.
struct AudioPlayRecord {
  std::string clip;    // clip name
  std::string source;  // name of the source's object; empty for PlayClipAtPoint
  std::string group;   // mixer group
  Vector3 position{0.0f};
  float pitch = 1.0f;
  float volume = 1.0f;  // source volume x one-shot scale, clamped to [0, 1]
  float gain = 1.0f;    // volume x the linear gain of the group chain
  float spatialBlend = 0.0f;
  bool oneShot = false;
  bool loop = false;
  double offset = 0.0;    // start position in the clip, seconds
  double time = 0.0;      // game time of the play
  double realTime = 0.0;  // runtime real time of the play
};

class AudioSystem : public RuntimeSystem {
 public:
  static constexpr size_t kMaxRecords = 4096;  // oldest records are dropped beyond this

  AudioSystem(Runtime& runtime, AudioOutput output);
  AudioSystem(Runtime& runtime, std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;

  // Adds the system with this output; a runtime that has one keeps it.
  static AudioSystem& Install(Runtime& runtime, AudioOutput output);
  // The runtime's system (a Recording one is installed on first use).
  static AudioSystem& Of(Runtime& runtime);
  // Adds the system with an output of the caller's (tests, tools); records nothing.
  static AudioSystem& InstallWith(Runtime& runtime, std::unique_ptr<AudioBackend> backend);

  // The output in use, after any fallback.
  AudioOutput output() const { return output_; }
  std::string_view backendName() const { return backend_->name(); }

  // --- mixer
  AudioMixer& mixer() { return mixer_; }
  AudioMixerGroup* masterGroup() const { return mixer_.master(); }
  AudioMixerGroup* musicGroup() const { return music_; }
  AudioMixerGroup* sfxGroup() const { return sfx_; }

  // A one-shot that belongs to no source (it stays where it was played).
  // Returns the voice id, 0 when nothing played (no clip).
  int PlayClipAtPoint(const AudioClipPtr& clip, const Vector3& position, float volume = 1.0f,
                      AudioMixerGroup* group = nullptr, float pitch = 1.0f, float spatialBlend = 1.0f);
  void StopVoice(int voice);
  bool IsVoicePlaying(int voice) const;
  int voiceCount() const { return static_cast<int>(voices_.size()); }

  // --- recording (Recording output only; empty otherwise)
  const std::deque<AudioPlayRecord>& plays() const { return plays_; }
  void ClearPlays() { plays_.clear(); }

  void FrameBegin(Runtime& runtime) override;
  void Render(Runtime& runtime) override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  struct Voice {
    int id = 0;
    AudioSource* source = nullptr;  // null for PlayClipAtPoint
    AudioClipPtr clip;
    bool oneShot = false;
    bool paused = false;
    double position = 0.0;  // seconds into the clip
    float volumeScale = 1.0f;
    VoiceState fixed;  // for voices without a source
    AudioMixerGroup* group = nullptr;
  };

  // --- used by AudioSource
  int StartVoice(AudioSource* source, const AudioClipPtr& clip, bool oneShot, float volumeScale,
                 double offset);
  Voice* FindVoice(int voice);
  const Voice* FindVoice(int voice) const;
  void SetVoicePaused(int voice, bool paused);
  void SeekVoice(int voice, double offset);
  void StopVoicesOf(AudioSource* source);
  void AddListener(AudioListener* l);
  void RemoveListener(AudioListener* l);

  void SetUpMixer();
  VoiceState StateOf(const Voice& v) const;
  void Record(const Voice& v, const VoiceState& s, double offset);
  void EndVoice(size_t index);

  Runtime& runtime_;
  AudioOutput output_;
  std::unique_ptr<AudioBackend> backend_;
  AudioMixer mixer_;
  AudioMixerGroup* music_ = nullptr;
  AudioMixerGroup* sfx_ = nullptr;
  std::vector<Voice> voices_;
  std::vector<AudioListener*> listeners_;
  std::deque<AudioPlayRecord> plays_;
  int nextVoice_ = 1;
};

}  // namespace ludo
