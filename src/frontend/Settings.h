#pragma once
// Settings, music and haptics.
//
// Stored preferences (defaults when absent in brackets):
//   "AudioLvlSave"        float [0]  master volume in dB ("MasterVolume")
//   "AudioLvlSaveFX"      float [0]  effects volume in dB ("sfxVolume")
//   "GraphicQualityIndex" int   [0]  graphics quality level
//   "_User2D"             int   [0]  the player's 2D (1) / 3D (0) view choice
// Slider values are decibels as they stand (the sliders run from -80 to 0 dB).
#include <functional>
#include <string>
#include <vector>

#include "match/MatchSeams.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/render/GraphicsQuality.h"
#include "platform/scene/Component.h"
#include "platform/services/Haptics.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class AudioSource;

namespace SettingKeys {
inline constexpr const char* AudioLvlSave = "AudioLvlSave";
inline constexpr const char* AudioLvlSaveFX = "AudioLvlSaveFX";
inline constexpr const char* GraphicQualityIndex = "GraphicQualityIndex";
inline constexpr const char* User2D = "_User2D";
}  // namespace SettingKeys

inline constexpr const char* kMasterVolumeParameter = "MasterVolume";
inline constexpr const char* kSfxVolumeParameter = "sfxVolume";

// The engine's graphics quality level. Setting it sets the renderer's level
// (platform/render/GraphicsQuality.h: Low = no specular highlight, half the
// particles, no contact shadows, coarser round meshes; Medium = the standard look;
// High = multisample anti-aliasing when the window was opened with multisample
// buffers), then reports to `onChanged`.
namespace QualitySettings {
const std::vector<std::string>& Names();  // "High", "Medium", "Low": the dropdown's options
int GetQualityLevel();                     // the dropdown index (0 = "High")
QualityLevel RendererLevel(int index);     // the renderer's level for a dropdown index
void SetQualityLevel(int level);  // clamped to the names
extern std::function<void(int)> onChanged;
// Sets the level stored under "GraphicQualityIndex" (the app does this before the
// window opens, so High can ask for multisample buffers); returns it.
int ApplyStored();
}  // namespace QualitySettings

// Applies the stored volumes to a mixer (the app does this at start-up, so the
// title's music already plays at the player's volume).
void ApplyStoredVolumes(AudioMixer& mixer);

class SettingScript : public Component {
 public:
  AudioMixer* audioMixer = nullptr;          // null: the audio system's mixer
  AudioMixer* SfxAudioMixtureVol = nullptr;  // null: the audio system's mixer
  Slider* sliderObj = nullptr;
  Slider* sliderObjFXVol = nullptr;
  Dropdown* graphicQualityDropDown = nullptr;

  void OnCreate() override;  // binds the widgets' changes to the setters
  void Start() override;
  void SetVolume(float volume);
  void FXSetVolume(float volume);
  void SetGraphicQuality(int qualityIndex);

 private:
  AudioMixer& Master();
  AudioMixer& Sfx();
};

// An effects slider in linear gain: "sfxVolume" = 20 log10(value), not stored.
class SFXVolume : public Component {
 public:
  AudioMixer* mixer = nullptr;  // null: the audio system's mixer
  void SetVolume(float sliderValue);
};

class UserSettings : public Component {
 public:
  int32_t user2D = 0;
  int32_t User2d() const { return user2D; }
  void Start() override;
  void GetSetPlayer2d3dSetting(int32_t u2d);
};

// Background music with a replay shortly before the track's end.
class SoundManager : public Component {
 public:
  AudioClipPtr bgMusic;
  AudioSource* bgClip = nullptr;
  float timeDeducted = 0.2f;
  float volumeLevel = 0.02f;
  float pitchLevel = 0.5f;

  void VolumeDecrease();
  AudioClipPtr PartOfAudioClip();  // play position to 10 s; returns the clip
  int replays = 0;

 protected:
  Routine IReplay();
};

class LudoSoundManager : public SoundManager {
 public:
  AudioSource* playButtonSource = nullptr;
  AudioClipPtr playButtonClip;

  void Start() override;
  void MainMenuPlayButton();
  // The scene's manager, for button sounds (null when the scene has none).
  static LudoSoundManager* Find(Runtime& runtime);
};

// The four feedback sets game events play. Implements the match's haptics seam
// (Light/Medium/Hard pulses). When it starts it installs its sets as the runtime's
// haptic presets, so a preset played elsewhere (the die settling on six plays
// HapticPreset::GotSix) is its set; sets changed later are played by its own
// PlayFeedback... calls only.
class HapticFeedbackCaller : public Component, public HapticsOutput {
 public:
  static inline HapticFeedbackCaller* InstanceStatic = nullptr;
  HapticFeedbackSet feedBacksToTrigger_Lite = HapticFeedbackSet::Light();
  HapticFeedbackSet feedBacksToTrigger_Medium = HapticFeedbackSet::Medium();
  HapticFeedbackSet feedBacksToTrigger_Hard = HapticFeedbackSet::Hard();
  HapticFeedbackSet feedBacksToTrigger_GotSix = HapticFeedbackSet::GotSix();

  void Start() override;
  void OnDestroy() override;
  void PlayFeedbackLite();
  void PlayFeedbackMedium();
  void PlayFeedbackHard();
  void PlayFeedbackGotSixFeedback();
  void Pulse(HapticPulse pulse) override;
};

}  // namespace ludo
