// The synthesised clip library: every clip sounds, has its documented length
// and stays within full scale; synthesis is repeatable; clips load as assets.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Assets.h"

namespace ludo {
namespace {

TEST(AudioClipLibrary, EveryClipIsAudibleAndOfItsDocumentedLength) {
  AudioClipLibrary library;
  // Keeps the loop below from passing on an empty or badly shortened library.
  ASSERT_GE(library.Names().size(), 15u);
  for (const std::string& name : library.Names()) {
    SCOPED_TRACE(name);
    AudioClipPtr clip = library.Get(name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, name);
    EXPECT_EQ(clip->frequency, ClipSynth::kRate);
    // The tolerance is one sample, since a clip holds a whole number of samples.
    EXPECT_NEAR(clip->length(), library.LengthOf(name), 1.0f / ClipSynth::kRate);
    double energy = 0;
    float peak = 0;
    for (float s : clip->samples) {
      energy += double(s) * s;
      peak = std::max(peak, std::fabs(s));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.5f);
    // The RMS level catches what the peak misses: a single sample of 0.6 among 1000 silent ones
    // passes the peak check but gives about 0.019 here.
    EXPECT_GT(std::sqrt(energy / clip->samples.size()), 0.02) << "clip is (nearly) silent";
    EXPECT_EQ(library.Get(name), clip) << "a clip is made once and shared";
  }
}

TEST(AudioClipLibrary, DocumentedNamesTheGameAsksFor) {
  struct Case {
    const char* name;
    float seconds;
  };
  // These lengths are written out by hand, so a change to the library's own table cannot go
  // unnoticed as it would in the test above.
  const Case cases[] = {{"Click", 0.06f},  {"Knock1", 0.15f},        {"Knock4", 0.15f},
                        {"Whoosh", 0.45f}, {"Chime", 0.8f},          {"PieceHop", 0.12f},
                        {"Cut", 0.40f},    {"FinishFanfare", 1.6f},  {"MusicLoop", 16.0f},
                        {"HapticLight", 0.05f}, {"HapticGotSix", 0.30f}};
  AudioClipLibrary library;
  for (const Case& c : cases) {
    ASSERT_TRUE(library.Get(c.name)) << c.name;
    EXPECT_NEAR(library.Get(c.name)->length(), c.seconds, 1e-3f) << c.name;
  }
  EXPECT_EQ(library.Get("NoSuchSound"), nullptr);
}

TEST(ClipSynth, RepeatableAndDistinct) {
  // Samples are compared exactly, so any noise in the synthesis must start from the same state on
  // each call.
  EXPECT_EQ(ClipSynth::Knock(2).samples, ClipSynth::Knock(2).samples);
  EXPECT_NE(ClipSynth::Knock(1).samples, ClipSynth::Knock(2).samples);
}

TEST(ClipSynth, MusicLoopHasNoSeam) {
  AudioClip music = ClipSynth::MusicLoop();
  ASSERT_FALSE(music.samples.empty());
  // Across the loop point the wave moves no more than between neighbouring samples inside it.
  float maxStep = 0;
  for (size_t i = 1; i < music.samples.size(); ++i) {
    maxStep = std::max(maxStep, std::fabs(music.samples[i] - music.samples[i - 1]));
  }
  // When looping, the last sample is followed by the first. A larger jump there than anywhere
  // inside the clip could be heard as a click.
  EXPECT_LE(std::fabs(music.samples.front() - music.samples.back()), maxStep);
}

TEST(AudioClipLibrary, ClipsLoadAsAssets) {
  Runtime rt;
  AudioClipLibrary library;
  auto& loader = AssetLoader::Of(rt);
  library.RegisterAssets(loader);
  auto handle = loader.LoadAsync<AudioClip>("Sounds/Cut");
  // The load completes on a tick, so the status is read only after one frame.
  rt.Tick(1.0 / 60);
  ASSERT_EQ(handle.Status(), AssetStatus::Succeeded);
  EXPECT_EQ(handle.Result()->name, "Cut");
  // The "Sounds/" prefix belongs to the asset key, not to the clip's name, and registration gives
  // one labelled key per clip.
  EXPECT_EQ(loader.KeysWithLabel("Sounds").size(), library.Names().size());
}

}  // namespace
}  // namespace ludo
