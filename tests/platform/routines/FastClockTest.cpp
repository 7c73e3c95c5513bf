// The fast clock (HeadlessLoop::Step with SetFastClock): frames in which nothing would
// happen are passed over, and everything comes out exactly as when every frame runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/scene/Headless.h"
#include "platform/scene/Runtime.h"

using namespace ludo;

namespace {

// A presentation that goes on by itself.
class Turner : public Component {
 public:
  int updates = 0, lateUpdates = 0;
  void Update() override {
    ++updates;
    transform()->Rotate(math::kUp, 37.0f * Time::deltaTime(), Space::World);
  }
  void LateUpdate() override { ++lateUpdates; }
  FrameNeed frameNeed() const override { return FrameNeed::Ambient; }
};

// Overrides Update and says nothing: it keeps every frame.
class Poller : public Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

// Has work only while `busy`.
class Helper : public Component {
 public:
  bool busy = false;
  int updates = 0;
  void Update() override {
    if (busy) ++updates;
  }
  FrameNeed frameNeed() const override { return busy ? FrameNeed::Every : FrameNeed::None; }
};

// No per-frame callbacks at all.
class Plain : public Component {};

// A system that does not answer WantsFrame.
class Gadget : public RuntimeSystem {};

struct Mark {
  int64_t frame;
  double time;
  bool operator==(const Mark&) const = default;
};

Routine Waits(std::vector<Mark>* log, Helper* helper) {
  for (int i = 0; i < 6; ++i) {
    co_await WaitSeconds(0.7 + 0.13 * i);
    log->push_back({Time::frameCount(), Time::time()});
    helper->busy = i == 2;  // one stretch of per-frame work in the middle
    if (helper->busy) {
      for (int k = 0; k < 3; ++k) co_await NextFrame();
      helper->busy = false;
    }
  }
  co_await WaitRealSeconds(1.05);
  log->push_back({Time::frameCount(), Time::time()});
}

Routine Drift(int* resumes) {
  for (;;) {
    co_await AmbientFrame();
    ++*resumes;
  }
}

struct Outcome {
  std::vector<Mark> log;
  Quaternion turned{1, 0, 0, 0};
  int turnerUpdates = 0, turnerLate = 0, helperUpdates = 0, driftResumes = 0;
  int64_t frames = 0, passed = 0;
  double time = 0;
};

Outcome Play(bool fast, double frameDelta) {
  Runtime rt;
  HeadlessLoop loop(rt, frameDelta);
  loop.SetFastClock(fast);
  GameObject* o = rt.CreateObject("Scene");
  auto* turner = rt.CreateObject("Marker", o->transform())->AddComponent<Turner>();
  auto* helper = o->AddComponent<Helper>();
  o->AddComponent<Plain>();
  Outcome r;
  helper->StartRoutine(Waits(&r.log, helper));
  helper->StartRoutine(Drift(&r.driftResumes));
  loop.RunGameSeconds(12.0);
  r.turned = turner->transform()->rotation();
  r.turnerUpdates = turner->updates;
  r.turnerLate = turner->lateUpdates;
  r.helperUpdates = helper->updates;
  r.frames = rt.frameCount();
  r.passed = loop.passedFrames();
  r.time = rt.clock().time();
  return r;
}

bool SameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Waits end on the same frames at the same times, ambient work runs in every frame, and
// the per-frame work in between gets its frames: with and without the fast clock.
TEST(FastClock, PassesOverIdleFramesWithExactlyTheSameResults) {
  for (double frameDelta : {0.1, 1.0 / 60.0, 0.0312}) {
    SCOPED_TRACE(frameDelta);
    Outcome every = Play(false, frameDelta), fast = Play(true, frameDelta);
    ASSERT_EQ(every.log.size(), 7u);
    EXPECT_EQ(fast.log, every.log);
    EXPECT_TRUE(SameBits(fast.turned, every.turned));
    EXPECT_EQ(fast.turnerUpdates, every.turnerUpdates);
    EXPECT_EQ(fast.turnerLate, every.turnerLate);
    EXPECT_EQ(fast.driftResumes, every.driftResumes);
    EXPECT_EQ(fast.helperUpdates, every.helperUpdates);
    EXPECT_EQ(fast.helperUpdates, 3);
    EXPECT_EQ(fast.frames, every.frames);
    EXPECT_EQ(fast.time, every.time);
    EXPECT_EQ(every.passed, 0);
    EXPECT_GT(fast.passed, fast.frames / 2) << "most frames of this scene are idle";
  }
}

// What keeps every frame: a component that overrides a per-frame callback without
// answering frameNeed, a system that does not answer WantsFrame, a routine waiting for the
// next frame or a condition, a component waiting for its Start.
TEST(FastClock, WhatKeepsEveryFrame) {
  struct Case {
    const char* what;
    void (*setUp)(Runtime&, GameObject&);
  };
  const Case cases[] = {
      {"Update without frameNeed", [](Runtime&, GameObject& o) { o.AddComponent<Poller>(); }},
      {"a system without WantsFrame", [](Runtime& rt, GameObject&) { rt.AddSystem<Gadget>(); }},
      {"NextFrame", [](Runtime&, GameObject& o) {
         o.AddComponent<Plain>()->StartRoutine([]() -> Routine {
           for (;;) co_await NextFrame();
         }());
       }},
      {"WaitUntil", [](Runtime&, GameObject& o) {
         o.AddComponent<Plain>()->StartRoutine([]() -> Routine { co_await WaitUntil([] { return false; }); }());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime rt;
    HeadlessLoop loop(rt, 0.1);
    loop.SetFastClock(true);
    GameObject* o = rt.CreateObject("O");
    o->AddComponent<Plain>()->StartRoutine([]() -> Routine { co_await WaitSeconds(5.0); }());
    c.setUp(rt, *o);
    loop.RunGameSeconds(3.0);
    EXPECT_EQ(loop.passedFrames(), 0);
    EXPECT_EQ(rt.frameCount(), 30);
  }
  // Components without per-frame callbacks, or answering None, pass.
  Runtime rt;
  HeadlessLoop loop(rt, 0.1);
  loop.SetFastClock(true);
  GameObject* o = rt.CreateObject("O");
  o->AddComponent<Plain>();
  o->AddComponent<Helper>();
  loop.RunFrames(2);  // both started; their base hooks have been seen
  loop.RunGameSeconds(3.0);
  EXPECT_EQ(loop.passedFrames(), 29);
}

// A component added between frames starts in the next frame, which is run in full; a frame
// after which the caller's limit is reached is not passed over; time scale 0 waits for a
// real-time deadline.
TEST(FastClock, StartsLimitsAndRealTime) {
  {
    Runtime rt;
    HeadlessLoop loop(rt, 0.1);
    loop.SetFastClock(true);
    loop.RunFrames(1);
    Helper* h = rt.CreateObject("Late")->AddComponent<Helper>();
    EXPECT_EQ(loop.Step(), 1);
    EXPECT_TRUE(h->started());
    // Nothing is pending at all: Step passes over the frames before the one reaching the
    // limit and runs that one.
    int64_t n = loop.Step(5.0);
    EXPECT_GE(rt.clock().time(), 5.0);
    EXPECT_LT(rt.clock().time(), 5.1 + 1e-6);
    EXPECT_EQ(n, rt.frameCount() - 2);
    EXPECT_EQ(loop.passedFrames(), n - 1);
  }
  {
    Runtime rt;
    HeadlessLoop loop(rt, 0.1);
    loop.SetFastClock(true);
    std::vector<Mark> log;
    rt.CreateObject("O")->AddComponent<Plain>()->StartRoutine([](std::vector<Mark>* l) -> Routine {
      co_await WaitRealSeconds(2.0);
      l->push_back({Time::frameCount(), Time::realtimeSinceStartup()});
    }(&log));
    loop.RunFrames(1);  // a fixed step shows the component has no FixedUpdate of its own
    rt.clock().SetTimeScale(0.0f);
    const double gameTime = rt.clock().time();
    while (log.empty() && rt.frameCount() < 100) loop.Step();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].frame, 20);  // real time 2.0 at frame 20; game time stood still
    EXPECT_EQ(rt.clock().time(), gameTime);
    EXPECT_GT(loop.passedFrames(), 15);
  }
}

// The user's multiplier (the app's --time-scale) multiplies whatever the game sets as its
// own scale (the die's 2 during a throw, the pause panel's 0) and is never overwritten by it.
TEST(TimeScale, UserMultiplierMultipliesTheGameScale) {
  struct Case {
    float game, user;
    double perFrame;  // game seconds per 0.1 s frame
  };
  for (Case c : {Case{1, 1, 0.1}, Case{2, 1, 0.2}, Case{1, 3, 0.3}, Case{2, 1.5f, 0.3}, Case{0, 4, 0.0},
                 Case{2, 0, 0.0}, Case{100, 2, 1.0 / 3.0}}) {
    SCOPED_TRACE(::testing::Message() << c.game << " x " << c.user);
    Runtime rt;
    rt.clock().SetUserTimeScale(c.user);
    Time::SetTimeScale(c.game);
    EXPECT_EQ(Time::timeScale(), c.game);
    EXPECT_EQ(Time::userTimeScale(), c.user);
    rt.Tick(0.1);
    EXPECT_NEAR(rt.clock().deltaTime(), c.perFrame, 1e-6);
    EXPECT_NEAR(rt.clock().time(), c.perFrame, 1e-6);
  }
  // The game setting its scale leaves the user's alone; waits run under both.
  Runtime rt;
  HeadlessLoop loop(rt, 0.05);
  rt.clock().SetUserTimeScale(2.0f);
  int64_t doneAt = -1;
  rt.CreateObject("O")->AddComponent<Plain>()->StartRoutine([](int64_t* d) -> Routine {
    co_await WaitSeconds(1.0);
    *d = Time::frameCount();
  }(&doneAt));
  Time::SetTimeScale(2.0f);  // a throw: 0.2 game seconds a frame
  loop.RunFrames(3);
  EXPECT_NEAR(rt.clock().time(), 0.6, 1e-6);
  Time::SetTimeScale(0.0f);  // the pause panel: none
  loop.RunFrames(5);
  EXPECT_NEAR(rt.clock().time(), 0.6, 1e-6);
  EXPECT_EQ(doneAt, -1);
  Time::SetTimeScale(1.0f);  // 0.1 a frame
  loop.RunFrames(6);
  EXPECT_NEAR(rt.clock().time(), 1.2, 1e-6);
  EXPECT_TRUE(doneAt == 12 || doneAt == 13) << doneAt;  // game time 1.0 (to float rounding)
  EXPECT_EQ(Time::userTimeScale(), 2.0f);
}
