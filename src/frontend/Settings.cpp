// Settings screen, view preference, music replay and haptic sets.
#include "frontend/Settings.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/render/GraphicsQuality.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Preferences.h"

namespace ludo {

namespace QualitySettings {
namespace {
// Player choices travel from widgets to the mixer or renderer and into the preferences, and are
// read back from there at start. The quality level is one shared value that is clamped, passed to
// the renderer and then reported to a callback. Music is replayed by a routine timed from the
// track's length, and button sounds go through a source of their own in the effects group. Haptic
// sets are installed as the runtime's presets at start, while direct calls play the sets held by
// the component.
int level = 0;
}
// Runs after the renderer has its new level, and on every set, even when the level is unchanged.
// It receives the clamped index.
std::function<void(int)> onChanged;
const std::vector<std::string>& Names() {
  // Best first: index 0 is what a first run stores, and a new player should see the
  // game at its best.
  static const std::vector<std::string> names = {"High", "Medium", "Low"};
  return names;
}
int GetQualityLevel() { return level; }
// The dropdown lists the best first and the renderer counts the other way, so the index is
// mirrored. With three levels, 0 becomes 2, 1 stays 1 and 2 becomes 0.
QualityLevel RendererLevel(int index) {
  return GraphicsQuality::FromIndex(GraphicsQuality::kLevelCount - 1 - index);
}
void SetQualityLevel(int l) {
  // Out-of-range values end at the nearest name: -1 becomes 0 and 7 becomes 2.
  level = std::clamp(l, 0, static_cast<int>(Names().size()) - 1);
  GraphicsQuality::SetLevel(RendererLevel(level));
  if (onChanged) onChanged(level);
}
// The result is the level in force after clamping, which can differ from the stored number.
int ApplyStored() {
  SetQualityLevel(Preferences::GetInt(SettingKeys::GraphicQualityIndex, 0));
  return level;
}
}  // namespace QualitySettings

void ApplyStoredVolumes(AudioMixer& mixer) {
  mixer.SetFloat(kMasterVolumeParameter, Preferences::GetFloat(SettingKeys::AudioLvlSave, 0.0f));
  mixer.SetFloat(kSfxVolumeParameter, Preferences::GetFloat(SettingKeys::AudioLvlSaveFX, 0.0f));
}

// --- SettingScript
AudioMixer& SettingScript::Master() {
  return audioMixer ? *audioMixer : AudioSystem::Of(runtime()).mixer();
}
AudioMixer& SettingScript::Sfx() {
  return SfxAudioMixtureVol ? *SfxAudioMixtureVol : AudioSystem::Of(runtime()).mixer();
}

void SettingScript::OnCreate() {
  // The listeners hold a Ref and test it, so a slider that outlives this component does not call
  // into a destroyed object.
  Ref<SettingScript> self(this);
  if (sliderObj) sliderObj->onValueChanged.AddListener([self](float v) { if (self) self->SetVolume(v); });
  if (sliderObjFXVol)
    sliderObjFXVol->onValueChanged.AddListener([self](float v) { if (self) self->FXSetVolume(v); });
  if (graphicQualityDropDown)
    graphicQualityDropDown->onValueChanged.AddListener([self](int i) { if (self) self->SetGraphicQuality(i); });
}

void SettingScript::Start() {
  // Level 1 holds only until the stored level is applied further down, so `onChanged` hears two
  // calls: with 0 stored, first 1 and then 0.
  QualitySettings::SetQualityLevel(1);
  if (graphicQualityDropDown) graphicQualityDropDown->SetValueWithoutNotify(1);
  float a = Preferences::GetFloat(SettingKeys::AudioLvlSave, 0.0f);
  float b = Preferences::GetFloat(SettingKeys::AudioLvlSaveFX, 0.0f);
  int q = Preferences::GetInt(SettingKeys::GraphicQualityIndex, 0);
  Master().SetFloat(kMasterVolumeParameter, a);
  Sfx().SetFloat(kSfxVolumeParameter, b);
  QualitySettings::SetQualityLevel(q);
  // The widgets are set without notice because their listeners, bound in OnCreate, would write the
  // values just read back into the preferences.
  if (sliderObj) sliderObj->SetValueWithoutNotify(a);
  if (sliderObjFXVol) sliderObjFXVol->SetValueWithoutNotify(b);
  if (graphicQualityDropDown) graphicQualityDropDown->SetValueWithoutNotify(q);
}

void SettingScript::SetVolume(float volume) {
  Master().SetFloat(kMasterVolumeParameter, volume);
  Preferences::SetFloat(SettingKeys::AudioLvlSave, volume);
}

void SettingScript::FXSetVolume(float volume) {
  Sfx().SetFloat(kSfxVolumeParameter, volume);
  Preferences::SetFloat(SettingKeys::AudioLvlSaveFX, volume);
}

// The index is stored as it was passed; Start and ApplyStored both send it through
// SetQualityLevel, which clamps it again.
void SettingScript::SetGraphicQuality(int qualityIndex) {
  QualitySettings::SetQualityLevel(qualityIndex);
  Preferences::SetInt(SettingKeys::GraphicQualityIndex, qualityIndex);
}

void SFXVolume::SetVolume(float sliderValue) {
  // A linear gain is turned into decibels here: 1 gives 0 dB, 0.5 about -6 dB and 0.1 gives -20
  // dB.
  AudioMixer& m = mixer ? *mixer : AudioSystem::Of(runtime()).mixer();
  // log10(0) is minus infinity, which the mixer takes as silence.
  m.SetFloat(kSfxVolumeParameter, 20.0f * std::log10(sliderValue));
}

void UserSettings::Start() { user2D = Preferences::GetInt(SettingKeys::User2D, 0); }

void UserSettings::GetSetPlayer2d3dSetting(int32_t u2d) {
  user2D = u2d;
  Preferences::SetInt(SettingKeys::User2D, u2d);
}

// --- music
void SoundManager::VolumeDecrease() {
  if (!bgClip) return;
  bgClip->volume = volumeLevel;
  bgClip->pitch = pitchLevel;
}

// Moves the play position of the live source and hands back the whole clip, not a cut piece of it.
AudioClipPtr SoundManager::PartOfAudioClip() {
  if (!bgClip) return nullptr;
  bgClip->SetTime(10.0f);
  return bgClip->clip;
}

Routine SoundManager::IReplay() {
  for (;;) {
    // The length is read again each round, so a changed track sets the next wait. A 60 s track
    // with 0.2 deducted replays every 59.8 s; with no track the sum is -0.2 and the wait falls
    // back to 0.001 s.
    float length = bgMusic ? bgMusic->length() : 0.0f;
    // A clip shorter than the deduction would replay every frame; wait at least a frame.
    co_await WaitSeconds(std::max(static_cast<double>(length - timeDeducted), 1e-3));
    // Both are tested after the wait, since either may have been changed during it. `replays`
    // counts only rounds that really played.
    if (bgClip && bgMusic) {
      bgClip->clip = bgMusic;
      bgClip->Play();
      ++replays;
    }
  }
}

void LudoSoundManager::Start() {
  playButtonSource = gameObject()->AddComponent<AudioSource>();
  // Routing through the effects group puts the button sound under the effects volume rather than
  // leaving it outside that setting.
  playButtonSource->outputAudioMixerGroup = AudioSystem::Of(runtime()).sfxGroup();
  // The routine waits before it first plays, so it does not itself begin the track. Music assigned
  // after this point starts no routine.
  if (bgMusic) StartRoutine(IReplay(), "replay");
}

void LudoSoundManager::MainMenuPlayButton() {
  if (playButtonSource && playButtonClip) playButtonSource->PlayOneShot(playButtonClip);
}

LudoSoundManager* LudoSoundManager::Find(Runtime& runtime) {
  return runtime.FindObjectOfType<LudoSoundManager>();
}

// --- haptics
void HapticFeedbackCaller::Start() {
  InstanceStatic = this;
  // Whoever plays a preset (the die's six plays HapticPreset::GotSix) plays these sets.
  Haptics& haptics = Haptics::Of(runtime());
  haptics.SetPreset(HapticPreset::Light, feedBacksToTrigger_Lite);
  haptics.SetPreset(HapticPreset::Medium, feedBacksToTrigger_Medium);
  haptics.SetPreset(HapticPreset::Hard, feedBacksToTrigger_Hard);
  haptics.SetPreset(HapticPreset::GotSix, feedBacksToTrigger_GotSix);
}

void HapticFeedbackCaller::OnDestroy() {
  // Only the current instance clears the pointer; an older one destroyed later must not wipe out
  // its successor.
  if (InstanceStatic == this) InstanceStatic = nullptr;
}

void HapticFeedbackCaller::PlayFeedbackLite() { Haptics::Of(runtime()).Play(feedBacksToTrigger_Lite); }
void HapticFeedbackCaller::PlayFeedbackMedium() { Haptics::Of(runtime()).Play(feedBacksToTrigger_Medium); }
void HapticFeedbackCaller::PlayFeedbackHard() { Haptics::Of(runtime()).Play(feedBacksToTrigger_Hard); }
void HapticFeedbackCaller::PlayFeedbackGotSixFeedback() {
  Haptics::Of(runtime()).Play(feedBacksToTrigger_GotSix);
}

// The match's pulses go through the same methods as direct calls, so they play the sets as they
// stand now. The set for a six has no pulse here.
void HapticFeedbackCaller::Pulse(HapticPulse pulse) {
  switch (pulse) {
    case HapticPulse::Light: PlayFeedbackLite(); break;
    case HapticPulse::Medium: PlayFeedbackMedium(); break;
    case HapticPulse::Hard: PlayFeedbackHard(); break;
  }
}

}  // namespace ludo
