#pragma once
// Sound sources and the listener, as components.
//
// AudioSource plays one clip at a time (Play/Stop/Pause) plus any number of
// overlapping one-shots (PlayOneShot). Every voice of a source follows the
// source: its transform's position, its pitch and its volume, read every frame.
// Setting the pitch and then playing a one-shot therefore also re-pitches the
// source's one-shots still sounding (use two sources for independent sounds).
//
// Ranges: volume is used within [0, 1], pitch within [0.05, 3], spatial blend
// within [0, 1]. A null output group routes to Master.
// A source stops all its sounds when it is disabled, deactivated or destroyed.
#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"

namespace ludo {

class AudioMixerGroup;
class AudioSystem;

class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  AudioMixerGroup* outputAudioMixerGroup = nullptr;  // null: Master
  float volume = 1.0f;
  float pitch = 1.0f;
  float spatialBlend = 0.0f;  // 0: not positioned (centre), 1: fully 3D
  bool loop = false;
  bool playOnAwake = false;   // play `clip` each time the source becomes enabled
  float minDistance = 1.0f;   // 3D: full volume up to here
  float maxDistance = 500.0f;  // 3D: attenuation stops falling here

  // Plays `clip` from the start (or from a position set by SetTime while
  // stopped), replacing what the source was playing. Nothing without a clip or
  // on a disabled source.
  void Play();
  // Stops the clip and the one-shots; the position returns to 0.
  void Stop();
  // Holds the clip (not the one-shots) where it is; UnPause resumes it.
  void Pause();
  void UnPause();
  // Plays `oneShotClip` once over whatever the source is playing, at volume x
  // `volumeScale`. Nothing for a null clip or a disabled source.
  void PlayOneShot(const AudioClipPtr& oneShotClip, float volumeScale = 1.0f);

  // The clip is playing (not paused, not stopped; one-shots do not count).
  bool isPlaying() const;
  bool isPaused() const;
  // Play position in seconds of the clip (0 ... clip length).
  float time() const;
  // Moves the play position (clamped to the clip); while stopped, where the next Play starts.
  void SetTime(float seconds);
  float clipLength() const { return clip ? clip->length() : 0.0f; }
  // One-shots of this source still sounding.
  int oneShotCount() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  AudioSystem* System() const;  // the runtime's system, or null when it has none
  int voice_ = 0;                // the clip's voice; 0 when stopped
  float startTime_ = 0.0f;       // where the next Play starts
};

// Where the sounds are heard from: the first enabled listener (usually on the
// camera). Without one the listener sits at the origin facing +z.
class AudioListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace ludo
