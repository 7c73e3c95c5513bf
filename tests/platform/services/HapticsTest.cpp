// Haptic feedback on desktop: each named set plays its sound and shakes the
// registered target, which comes back to rest; the switch turns it all off.
#include <gtest/gtest.h>

#include "platform/audio/AudioSystem.h"
#include "platform/scene/Headless.h"
#include "platform/services/Haptics.h"

namespace ludo {
namespace {

// A runtime stepped at 60 frames per second with a camera as the shake target. The camera is
// placed before it is registered, and it has no parent, so the world position set here and the
// local one read by position() agree.
struct Stage {
  Runtime rt;
  HeadlessLoop loop{rt, 1.0 / 60.0};
  AudioSystem& audio = AudioSystem::Of(rt);
  Haptics& haptics = Haptics::Of(rt);
  GameObject* camera = rt.CreateObject("Main Camera");
  const Vector3 rest{0, 167, 140};
  Stage() {
    camera->transform()->SetPosition(rest);
    camera->transform()->SetEulerAngles({36, 180, 0});
    haptics.SetShakeTarget(camera->transform());
  }
  Vector3 position() const { return camera->transform()->localPosition(); }
};

TEST(Haptics, NamedSetsSoundShakeAndReturnToRest) {
  struct Case {
    HapticPreset preset;
    const char* name;
    const char* clip;
  };
  const Case cases[] = {{HapticPreset::Light, "light", "HapticLight"},
                        {HapticPreset::Medium, "medium", "HapticMedium"},
                        {HapticPreset::Hard, "hard", "HapticHard"},
                        {HapticPreset::GotSix, "got-six", "HapticGotSix"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    // Moves the clock off zero, so a record stamped with a default time of 0 would fail below.
    s.loop.RunFrames(3);
    s.haptics.Play(c.preset);

    ASSERT_EQ(s.haptics.records().size(), 1u);
    const HapticRecord& r = s.haptics.records().back();
    EXPECT_EQ(r.name, c.name);
    EXPECT_TRUE(r.sound);
    EXPECT_TRUE(r.shake);
    EXPECT_DOUBLE_EQ(r.time, s.rt.clock().time());
    ASSERT_EQ(s.audio.plays().size(), 1u);
    EXPECT_EQ(s.audio.plays().back().clip, c.clip);
    EXPECT_EQ(s.audio.plays().back().group, "SFX");

    // While it shakes the camera leaves its pose, but only by a little.
    float largest = 0;
    // Steps one frame at a time to catch the widest offset, which may not pass 1.95. The clock
    // check ends the test after 2 s, so an endless shake can't hang it.
    while (s.haptics.shaking()) {
      s.loop.RunFrames(1);
      float off = math::Distance(s.position(), s.rest);
      largest = std::max(largest, off);
      EXPECT_LE(off, 1.3f * 1.5f);
      ASSERT_LT(s.rt.clock().realTime(), 2.0) << "the shake never ended";
    }
    EXPECT_GT(largest, 0.01f);
    // The loop sees the end of a shake only at a frame boundary, hence the tolerance of two
    // frames.
    EXPECT_NEAR(s.rt.clock().realTime() - r.realTime, r.duration, 2.0 / 60);
    EXPECT_EQ(s.position(), s.rest) << "back exactly at rest";
  }
}

TEST(Haptics, AVibrationPatternShakesForItsLength) {
  Stage s;
  // Times are in milliseconds and alternate between off and on, so the buzzes run from 0.1 to 0.3
  // s and from 0.4 to 0.6 s. With no amplitudes given, a buzz has full strength 1.
  VibrationPattern pattern{{100, 200, 100, 200}, {}};  // wait, buzz, pause, buzz
  EXPECT_FLOAT_EQ(pattern.Duration(), 0.6f);
  EXPECT_EQ(pattern.AmplitudeAt(0.05f), 0.0f);
  EXPECT_EQ(pattern.AmplitudeAt(0.15f), 1.0f);
  s.haptics.PlayPattern(pattern);
  EXPECT_EQ(s.haptics.records().back().name, "pattern");
  EXPECT_TRUE(s.audio.plays().empty());
  s.loop.RunFrames(3);  // the initial wait: still
  EXPECT_EQ(s.position(), s.rest);
  s.loop.RunFrames(12);  // 0.25 s: in the first buzz
  EXPECT_NE(s.position(), s.rest);
  s.loop.RunFrames(30);  // 0.75 s: done
  EXPECT_FALSE(s.haptics.shaking());
  EXPECT_EQ(s.position(), s.rest);
}

TEST(Haptics, SwitchedOffNothingPlaysAndARunningShakeEnds) {
  Stage s;
  s.haptics.Play(HapticPreset::Hard);
  s.loop.RunFrames(2);
  EXPECT_NE(s.position(), s.rest);
  s.haptics.SetEnabled(false);
  // No frame has run since the switch, so SetEnabled itself must put the camera back.
  EXPECT_EQ(s.position(), s.rest);
  EXPECT_FALSE(s.haptics.shaking());

  // Drops what the Hard preset left behind, so the empty lists below speak only for calls made
  // while switched off.
  s.haptics.ClearRecords();
  s.audio.ClearPlays();
  s.haptics.Play(HapticPreset::GotSix);
  // The zero wait starts the buzz at once, and five frames (0.083 s) stay within its 0.1 s, so a
  // shake that slipped through would show in the position.
  s.haptics.PlayPattern({{0, 100}, {}});
  s.loop.RunFrames(5);
  EXPECT_TRUE(s.haptics.records().empty());
  EXPECT_TRUE(s.audio.plays().empty());
  EXPECT_EQ(s.position(), s.rest);
}

TEST(Haptics, AMoveDuringTheShakeIsKept) {
  Stage s;
  s.haptics.Play(HapticPreset::Hard);
  s.loop.RunFrames(2);
  const Vector3 glidedTo{0, 167, -148};  // the camera glides to another seat meanwhile
  s.camera->transform()->SetLocalPosition(glidedTo);
  // One second outlasts the shake. Its end must respect the new position: going back to the pose
  // held at the start would give z = 140 instead of -148.
  s.loop.RunFrames(60);
  EXPECT_FALSE(s.haptics.shaking());
  EXPECT_EQ(s.position(), glidedTo);
}

TEST(Haptics, WithoutATargetOnlyTheSoundPlays) {
  Runtime rt;
  Haptics& haptics = Haptics::Of(rt);
  // Play still leaves a record without a target, with shake false.
  haptics.Play(HapticPreset::Medium);
  rt.Tick(1.0 / 60);
  ASSERT_EQ(haptics.records().size(), 1u);
  EXPECT_FALSE(haptics.records().back().shake);
  EXPECT_EQ(AudioSystem::Of(rt).plays().size(), 1u);

  GameObject* cam = rt.CreateObject("Camera");
  haptics.SetShakeTarget(cam->transform());
  // The target is destroyed while still registered; after the tick haptics must report null rather
  // than a stale pointer.
  rt.Destroy(cam);
  rt.Tick(1.0 / 60);
  EXPECT_EQ(haptics.shakeTarget(), nullptr);
  haptics.Play(HapticPreset::Hard);  // a destroyed target is simply gone
  rt.Tick(1.0 / 60);
  EXPECT_FALSE(haptics.records().back().shake);
}

}  // namespace
}  // namespace ludo
