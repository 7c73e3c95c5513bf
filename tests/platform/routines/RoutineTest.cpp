/*
 * Runs coroutines on a component and steps the frames by hand to see when they resume, stop and
 * end. The routines report through pointers to the test's local variables, which must stay alive
 * for as long as frames are run. StartRoutine runs the body at once up to its first wait, so
 * counts and logs already hold an entry before the first frame.
 */
#include <gtest/gtest.h>

#include "platform/scene/Headless.h"
#include "platform/scene/Runtime.h"

using namespace ludo;

namespace {
// Has no behaviour of its own: it only owns the routines.
class Host : public Component {};

// Records both clocks whichever one was waited on, so a test can compare game time with real time.
// The targets keep their initial -1 if the wait never ends.
Routine WaitThenMark(double seconds, bool real, double* doneAtGame, double* doneAtReal) {
  if (real) {
    co_await WaitRealSeconds(seconds);
  } else {
    co_await WaitSeconds(seconds);
  }
  *doneAtGame = Time::time();
  *doneAtReal = Time::realtimeSinceStartup();
}

// Counts before it waits, so the count is one for the start plus one for each frame it was resumed
// in.
Routine Ticker(int* count) {
  for (;;) {
    ++*count;
    co_await NextFrame();
  }
}

Routine Child(std::vector<int>* log) {
  log->push_back(1);
  co_await WaitSeconds(0.1);
  log->push_back(2);
}
// Goes on only when Child has run to its end, so 3 follows 2 in the log.
Routine Parent(std::vector<int>* log) {
  log->push_back(0);
  co_await Child(log);
  log->push_back(3);
}
}  // namespace

// A 1-second wait against the frame clock, under each time scale.
TEST(Routines, ScaledAndRealWaitsUnderTimeScales) {
  struct Case {
    float scale;
    double gameWaitRealSeconds;  // real time until a 1 s game-time wait ends (-1: never)
  };
  // At scale 2 a frame adds 1/30 s, so the wait takes 30 frames or 0.5 s. At scale 100 a frame
  // would add 1.67 s, but the clock limits a frame's game time to 1/3 s, so it takes 3 frames.
  for (Case c : {Case{1, 1.0}, Case{2, 0.5}, Case{100, 1.0 / 60 * 3}, Case{0, -1}}) {
    Runtime rt;
    auto* host = rt.CreateObject("H")->AddComponent<Host>();
    HeadlessLoop loop(rt, 1.0 / 60);
    rt.clock().SetTimeScale(c.scale);
    double gGame = -1, gReal = -1, rGame = -1, rReal = -1;
    host->StartRoutine(WaitThenMark(1.0, false, &gGame, &gReal));
    host->StartRoutine(WaitThenMark(1.0, true, &rGame, &rReal));
    // 200 frames are 3.3 s of real time, well past every expected end, so a -1 left afterwards
    // means the wait is held, not just late.
    loop.RunFrames(200);
    EXPECT_NEAR(rReal, 1.0, 1.0 / 60 + 1e-9) << "scale " << c.scale;  // real waits ignore the scale
    if (c.gameWaitRealSeconds < 0) {
      EXPECT_EQ(gGame, -1) << "time scale 0 holds game-time waits";
    } else {
      EXPECT_GE(gGame, 1.0 - 1e-9) << "scale " << c.scale;
      EXPECT_LT(gGame, 1.0 + c.scale / 60.0 + 1e-6) << "resumes on the first frame past the end";
      EXPECT_NEAR(gReal, c.gameWaitRealSeconds, 1.0 / 60 + 1e-9) << "scale " << c.scale;
    }
  }
}

TEST(Routines, WaitResumesOnFirstFrameReachingTheEnd) {
  Runtime rt;
  auto* host = rt.CreateObject("H")->AddComponent<Host>();
  HeadlessLoop loop(rt, 0.02);
  double g = -1, r = -1;
  host->StartRoutine(WaitThenMark(0.12, false, &g, &r));
  // Five frames reach only 0.10 s. The sixth must count as the end despite rounding in the summed
  // steps, or the wait would run on to 0.14 s.
  loop.RunFrames(5);
  EXPECT_EQ(g, -1);
  loop.RunFrames(1);  // 6 x 0.02 = 0.12 exactly
  EXPECT_NEAR(g, 0.12, 1e-9);
}

TEST(Routines, StopByNameIdAndAll) {
  Runtime rt;
  auto* host = rt.CreateObject("H")->AddComponent<Host>();
  int a = 0, b = 0, c = 0;
  host->StartRoutine(Ticker(&a), "tick");
  host->StartRoutine(Ticker(&b), "tick");
  RoutineId idc = host->StartRoutine(Ticker(&c), "other");
  EXPECT_EQ(a, 1) << "runs at once up to its first wait";
  rt.Tick(0.016);
  EXPECT_EQ(a, 2);
  // Two routines share this name and both stop; "other" goes on and is then stopped by its id.
  host->StopRoutine("tick");
  EXPECT_FALSE(host->IsRoutineRunning("tick"));
  EXPECT_TRUE(host->IsRoutineRunning(idc));
  rt.Tick(0.016);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  host->StopRoutine(idc);
  rt.Tick(0.016);
  EXPECT_EQ(c, 3);
  // Starting again takes a from 2 to 3 at once. StopAllRoutines also reaches this one, which has
  // no name.
  host->StartRoutine(Ticker(&a));
  host->StopAllRoutines();
  rt.Tick(0.016);
  EXPECT_EQ(a, 3);
}

TEST(Routines, EndWithTheirOwnerAndWhenHidden) {
  Runtime rt;
  auto* o = rt.CreateObject("H");
  auto* host = o->AddComponent<Host>();
  int n = 0;
  host->StartRoutine(Ticker(&n));
  rt.Destroy(o);
  rt.Tick(0.016);  // destroyed at the end of this frame (the routine still ran in it)
  int afterDestroy = n;
  rt.Tick(0.016);
  rt.Tick(0.016);
  EXPECT_EQ(n, afterDestroy);
  // The routine is removed from the runtime, not merely left suspended.
  EXPECT_EQ(rt.routines().Count(), 0u);

  auto* hidden = rt.CreateObject("Hidden")->AddComponent<Host>();
  int m = 0;
  hidden->StartRoutine(Ticker(&m));
  hidden->gameObject()->SetActive(false);
  rt.Tick(0.016);
  EXPECT_EQ(m, 1) << "hiding the object stops its routines";
  // 0 is the id returned when no routine was started.
  EXPECT_EQ(hidden->StartRoutine(Ticker(&m)), 0u) << "a hidden object can't start one";
}

TEST(Routines, NestedRoutineAndStopFromInside) {
  Runtime rt;
  auto* host = rt.CreateObject("H")->AddComponent<Host>();
  std::vector<int> log;
  host->StartRoutine(Parent(&log));
  EXPECT_EQ(log, (std::vector<int>{0, 1}));
  // The routines live in the Runtime, so a temporary loop can drive them. Three frames make 0.15
  // s, past the child's 0.1 s wait.
  HeadlessLoop(rt, 0.05).RunFrames(3);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3}));

  // A routine that stops all routines of its owner, itself included.
  struct SelfStop {
    // Parameters are copied into the coroutine's frame. Captures of a lambda would stay in the
    // lambda object, which may be gone when the routine resumes.
    static Routine Run(Host* h, int* n) {
      for (;;) {
        ++*n;
        // The routine is still running when it is stopped, so its frame must survive until the
        // co_await below. n is 1 at the start and 2 after the first tick; the other three ticks
        // must not resume it.
        if (*n == 2) h->StopAllRoutines();
        co_await NextFrame();
      }
    }
  };
  int n = 0;
  host->StartRoutine(SelfStop::Run(host, &n));
  for (int i = 0; i < 4; ++i) rt.Tick(0.016);
  EXPECT_EQ(n, 2);
  bool flag = false;
  int waited = 0;
  struct Until {
    static Routine Run(bool* f, int* w) {
      co_await WaitUntil([f] { return *f; });
      *w = 1;
    }
  };
  host->StartRoutine(Until::Run(&flag, &waited));
  rt.Tick(0.016);
  EXPECT_EQ(waited, 0);
  // Set between frames, so the condition is seen to hold when the next frame tests it.
  flag = true;
  rt.Tick(0.016);
  EXPECT_EQ(waited, 1);
}
