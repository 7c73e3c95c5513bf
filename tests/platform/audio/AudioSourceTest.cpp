// Sources, the mixer and the outputs, on a real runtime stepped frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/scene/Headless.h"

namespace ludo {
namespace {

// A one-second clip at 1000 Hz (a test tone; its samples do not matter here).
AudioClipPtr OneSecondClip(const char* name = "Tone") {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->frequency = 1000;
  c->samples.assign(1000, 0.25f);
  return c;
}

void RunSeconds(Runtime& rt, double seconds, double dt = 0.01) {
  for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) rt.Tick(dt);
}

struct Stage {
  Runtime rt;
  AudioSystem& audio = AudioSystem::Of(rt);
  GameObject* object = rt.CreateObject("Match");
  AudioSource* source = object->AddComponent<AudioSource>();
};

// ---------------------------------------------------------------- mixer

TEST(AudioMixer, DecibelsScaleASourcesGain) {
  struct Case {
    float masterDb, sfxDb, musicDb, volume;
    const char* group;  // "SFX", "Music" or "" (none: Master)
    float gain;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0, 0, 0, 1, "SFX", 1},
      {-6.0206f, 0, 0, 1, "SFX", 0.5f},
      {0, -20, 0, 0.8f, "SFX", 0.08f},
      {-20, -20, 0, 1, "SFX", 0.01f},
      {0, -80, 0, 1, "SFX", 0},      // the floor is silence
      {0, -200, 0, 1, "SFX", 0},     // below the floor: still silence
      {0, -inf, 0, 1, "SFX", 0},     // 20 log10(0) from a slider at zero
      {-80, 0, 0, 1, "Music", 0},    // Master silences everything
      {0, -20, 0, 1, "Music", 1},    // the effects volume leaves the music alone
      {0, 0, -6.0206f, 1, "Music", 0.5f},
      {6.0206f, 0, 0, 0.25f, "", 0.5f},  // boosts work on the master chain
      {0, 0, 0, 1.5f, "SFX", 1},     // source volume is used within [0, 1]
      {0, 40, 0, 0.01f, "SFX", 0.1f},  // +40 dB is kept at +20
  };
  for (const Case& c : cases) {
    Stage s;
    AudioMixer& mixer = s.audio.mixer();
    ASSERT_TRUE(mixer.SetFloat("MasterVolume", c.masterDb));
    ASSERT_TRUE(mixer.SetFloat("sfxVolume", c.sfxDb));
    ASSERT_TRUE(mixer.SetFloat("musicVolume", c.musicDb));
    s.source->outputAudioMixerGroup = mixer.FindGroup(c.group);
    s.source->volume = c.volume;
    s.source->PlayOneShot(OneSecondClip());
    ASSERT_EQ(s.audio.plays().size(), 1u);
    const AudioPlayRecord& r = s.audio.plays().back();
    EXPECT_NEAR(r.gain, c.gain, 1e-4f) << c.masterDb << " " << c.sfxDb << " " << c.group;
    EXPECT_EQ(r.group, *c.group ? c.group : "Master");
  }
}

TEST(AudioMixer, ParametersReadBackClampedAndRejectUnknownOrNaN) {
  AudioMixer mixer;
  mixer.Expose("MasterVolume", mixer.master());
  mixer.AddGroup("SFX", nullptr, "sfxVolume");
  float db = 1;
  EXPECT_TRUE(mixer.GetFloat("sfxVolume", db));
  EXPECT_EQ(db, 0.0f);
  EXPECT_TRUE(mixer.SetFloat("sfxVolume", -200));
  EXPECT_TRUE(mixer.GetFloat("sfxVolume", db));
  EXPECT_EQ(db, AudioMixer::kSilentDb);
  EXPECT_FALSE(mixer.SetFloat("sfxVolume", std::nanf("")));
  EXPECT_TRUE(mixer.GetFloat("sfxVolume", db));
  EXPECT_EQ(db, AudioMixer::kSilentDb);
  EXPECT_FALSE(mixer.SetFloat("Volume", 0));
  EXPECT_FALSE(mixer.GetFloat("Volume", db));
  EXPECT_FLOAT_EQ(AudioMixer::LinearToDecibels(0.1f), -20.0f);
  EXPECT_EQ(AudioMixer::LinearToDecibels(0.0f), AudioMixer::kSilentDb);
}

// ---------------------------------------------------------------- recording

TEST(AudioSource, OneShotsAreRecordedWithPitchPositionAndTime) {
  Stage s;
  s.source->outputAudioMixerGroup = s.audio.sfxGroup();
  s.source->spatialBlend = 0.3f;
  s.source->volume = 0.9f;
  s.audio.mixer().SetFloat("sfxVolume", -6.0206f);
  RunSeconds(s.rt, 0.5);

  s.object->transform()->SetPosition({10, 2, -3});
  s.source->pitch = 1.2f;
  AudioClipPtr knock = AudioClipLibrary::Standard().Get("Knock1");
  s.source->PlayOneShot(knock, 0.5f);
  s.object->transform()->SetPosition({-4, 0, 7});
  s.source->pitch = 0.93f;
  s.source->PlayOneShot(knock);
  s.audio.PlayClipAtPoint(AudioClipLibrary::Standard().Get("Click"), {1, 1, 1}, 0.7f);

  ASSERT_EQ(s.audio.plays().size(), 3u);
  const AudioPlayRecord& a = s.audio.plays()[0];
  EXPECT_EQ(a.clip, "Knock1");
  EXPECT_EQ(a.source, "Match");
  EXPECT_EQ(a.group, "SFX");
  EXPECT_TRUE(math::Approximately(a.position, {10, 2, -3}));
  EXPECT_FLOAT_EQ(a.pitch, 1.2f);
  EXPECT_FLOAT_EQ(a.volume, 0.45f);
  EXPECT_NEAR(a.gain, 0.225f, 1e-4f);
  EXPECT_FLOAT_EQ(a.spatialBlend, 0.3f);
  EXPECT_TRUE(a.oneShot);
  EXPECT_FALSE(a.loop);
  EXPECT_DOUBLE_EQ(a.time, s.rt.clock().time());
  EXPECT_NEAR(a.time, 0.5, 1e-9);

  const AudioPlayRecord& b = s.audio.plays()[1];
  EXPECT_TRUE(math::Approximately(b.position, {-4, 0, 7}));
  EXPECT_FLOAT_EQ(b.pitch, 0.93f);
  EXPECT_FLOAT_EQ(b.volume, 0.9f);

  const AudioPlayRecord& c = s.audio.plays()[2];
  EXPECT_EQ(c.clip, "Click");
  EXPECT_EQ(c.source, "");
  EXPECT_EQ(c.group, "Master");
  EXPECT_TRUE(math::Approximately(c.position, {1, 1, 1}));

  // One-shots overlap, do not count as the source playing, and end by themselves.
  EXPECT_EQ(s.source->oneShotCount(), 2);
  EXPECT_FALSE(s.source->isPlaying());
  RunSeconds(s.rt, 0.2);  // 0.15 s of knock at pitch 0.93 lasts 0.161 s
  EXPECT_EQ(s.source->oneShotCount(), 0);
  EXPECT_EQ(s.audio.voiceCount(), 0);
}

TEST(AudioSource, NothingPlaysWithoutAClipOrWhileDisabled) {
  Stage s;
  s.source->Play();  // no clip
  s.source->PlayOneShot(nullptr);
  s.source->clip = OneSecondClip();
  s.source->SetEnabled(false);
  s.source->Play();
  s.source->PlayOneShot(OneSecondClip());
  EXPECT_TRUE(s.audio.plays().empty());
  EXPECT_EQ(s.audio.voiceCount(), 0);
}

// ---------------------------------------------------------------- play position

TEST(AudioSource, PlayPositionAdvancesWithTheRuntimeClockAtThePitch) {
  struct Case {
    float pitch;
    bool loop;
    float timeScale;
    double seconds;
    bool playing;
    float time;
  };
  const Case cases[] = {
      {1, false, 1, 0.5, true, 0.5f},
      {2, false, 1, 0.3, true, 0.6f},
      {0.5f, false, 1, 1.5, true, 0.75f},
      {1, false, 1, 1.2, false, 0.0f},  // ran out: stopped, back at the start
      {1, true, 1, 1.25, true, 0.25f},  // looped round
      {1, false, 0, 0.5, true, 0.5f},   // a paused match does not hold the sound
      {1, false, 2, 0.5, true, 0.5f},   // nor does double game speed hurry it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " loop " << c.loop << " scale " << c.timeScale);
    Stage s;
    s.rt.clock().SetTimeScale(c.timeScale);
    s.source->clip = OneSecondClip();
    s.source->pitch = c.pitch;
    s.source->loop = c.loop;
    EXPECT_FLOAT_EQ(s.source->clipLength(), 1.0f);
    s.source->Play();
    EXPECT_TRUE(s.source->isPlaying());
    RunSeconds(s.rt, c.seconds);
    EXPECT_EQ(s.source->isPlaying(), c.playing);
    EXPECT_NEAR(s.source->time(), c.time, 1e-3f);
  }
}

TEST(AudioSource, PauseHoldsAndSetTimeMovesThePosition) {
  Stage s;
  s.source->clip = OneSecondClip();
  s.source->SetTime(0.4f);  // while stopped: where Play starts
  s.source->Play();
  EXPECT_NEAR(s.audio.plays().back().offset, 0.4, 1e-6);
  RunSeconds(s.rt, 0.2);
  EXPECT_NEAR(s.source->time(), 0.6f, 1e-3f);

  s.source->Pause();
  RunSeconds(s.rt, 0.5);
  EXPECT_FALSE(s.source->isPlaying());
  EXPECT_TRUE(s.source->isPaused());
  EXPECT_NEAR(s.source->time(), 0.6f, 1e-3f);
  s.source->UnPause();
  RunSeconds(s.rt, 0.1);
  EXPECT_NEAR(s.source->time(), 0.7f, 1e-3f);

  s.source->SetTime(0.95f);
  RunSeconds(s.rt, 0.1);
  EXPECT_FALSE(s.source->isPlaying());

  s.source->Play();  // from the start again
  RunSeconds(s.rt, 0.1);
  EXPECT_NEAR(s.source->time(), 0.1f, 1e-3f);
  s.source->Stop();
  EXPECT_FALSE(s.source->isPlaying());
  EXPECT_EQ(s.source->time(), 0.0f);
}

TEST(AudioSource, PlayOnAwakeStartsWithTheObjectAndDeactivationStopsIt) {
  Runtime rt;
  AudioSystem& audio = AudioSystem::Of(rt);
  GameObject* music = rt.CreateObject("Music");
  AudioSource* src = music->AddComponentWith<AudioSource>([](AudioSource& a) {
    a.clip = AudioClipLibrary::Standard().Get("MusicLoop");
    a.loop = true;
    a.playOnAwake = true;
    a.outputAudioMixerGroup = nullptr;
  });
  EXPECT_TRUE(src->isPlaying());
  ASSERT_EQ(audio.plays().size(), 1u);
  EXPECT_TRUE(audio.plays().back().loop);
  music->SetActive(false);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(audio.voiceCount(), 0);
}

// ---------------------------------------------------------------- what an output is told

// Keeps the last state of every voice, as a device would.
class ProbeBackend : public AudioBackend {
 public:
  struct Seen {
    VoiceState state;
    bool stopped = false;
  };
  std::map<int, Seen>* seen;
  Vector3 listener{0.0f};
  explicit ProbeBackend(std::map<int, Seen>* s) : seen(s) {}
  std::string_view name() const override { return "probe"; }
  void Start(int v, const AudioClipPtr&, double, const VoiceState& s) override { (*seen)[v].state = s; }
  void Update(int v, const VoiceState& s) override { (*seen)[v].state = s; }
  void SetPaused(int, bool) override {}
  void Seek(int, double) override {}
  void Stop(int v) override { (*seen)[v].stopped = true; }
  void SetListener(const Vector3& p, const Quaternion&) override { listener = p; }
};

TEST(AudioSystem, OutputFollowsTheTransformAndTheMixerWhilePlaying) {
  Runtime rt;
  std::map<int, ProbeBackend::Seen> seen;
  AudioSystem& audio = AudioSystem::InstallWith(rt, std::make_unique<ProbeBackend>(&seen));
  GameObject* obj = rt.CreateObject("Die");
  auto* src = obj->AddComponent<AudioSource>();
  src->outputAudioMixerGroup = audio.sfxGroup();
  src->clip = OneSecondClip();
  src->Play();
  ASSERT_EQ(seen.size(), 1u);
  const int voice = seen.begin()->first;

  obj->transform()->SetPosition({5, 0, 5});
  audio.mixer().SetFloat("sfxVolume", -6.0206f);
  src->pitch = 1.5f;
  rt.Tick(0.01);
  EXPECT_TRUE(math::Approximately(seen[voice].state.position, {5, 0, 5}));
  EXPECT_NEAR(seen[voice].state.gain, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(seen[voice].state.pitch, 1.5f);
  EXPECT_TRUE(audio.plays().empty()) << "only the recording output records";

  rt.Destroy(obj);
  rt.Tick(0.01);
  EXPECT_TRUE(seen[voice].stopped) << "a destroyed source stops its sounds";
  EXPECT_EQ(audio.voiceCount(), 0);
}

TEST(AudioSystem, DeviceOutputPlaysOrFallsBackToRecordingWithALogLine) {
  // OpenAL Soft's silent "null" driver, unless the caller picked one: the OpenAL
  // path runs on machines without a sound card, and nobody hears the tests.
  // (This is the process's first OpenAL call, so the setting still applies.)
  setenv("ALSOFT_DRIVERS", "null", 0);
  int warnings = 0;
  int id = Log::AddListener([&](LogLevel level, std::string_view) { warnings += level == LogLevel::Warning; });
  {
    Runtime rt;
    AudioSystem& audio = AudioSystem::Install(rt, AudioOutput::Device);
    if (audio.output() == AudioOutput::Recording) {
      EXPECT_EQ(audio.backendName(), "recording");
      EXPECT_GE(warnings, 1);
    } else {
      EXPECT_EQ(audio.backendName(), "openal");
    }
    GameObject* obj = rt.CreateObject("Speaker");
    obj->transform()->SetPosition({30, 0, -20});
    obj->AddComponent<AudioListener>();
    auto* src = obj->AddComponent<AudioSource>();
    src->spatialBlend = 1;
    src->clip = AudioClipLibrary::Standard().Get("Chime");
    src->Play();
    src->SetTime(0.2f);
    src->Pause();
    src->UnPause();
    // More one-shots than the device has sources: the extra ones stay silent.
    for (int i = 0; i < 80; ++i) src->PlayOneShot(AudioClipLibrary::Standard().Get("Knock3"), 0.1f);
    audio.PlayClipAtPoint(OneSecondClip(), {0, 0, 10});  // a clip freed after it ends
    HeadlessLoop(rt, 0.05).RunFrames(24);  // 1.2 s: everything has ended
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(audio.voiceCount(), 0);
    audio.PlayClipAtPoint(OneSecondClip(), {0, 0, 10});  // a new clip, maybe at the old address
    HeadlessLoop(rt, 0.05).RunFrames(2);
    EXPECT_EQ(audio.voiceCount(), 1);
  }
  Log::RemoveListener(id);
}

}  // namespace
}  // namespace ludo
