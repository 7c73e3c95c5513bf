/*
 * Checks the easing curves by value, then runs tweens on a transform frame by frame to see where
 * they stand, when they call back and when they are dropped.
 */
#include <gtest/gtest.h>

#include "platform/routines/Tween.h"
#include "platform/scene/Headless.h"

using namespace ludo;

TEST(Tween, EaseCurvesStartAndEnd) {
  for (Ease e : {Ease::Linear, Ease::InOutQuad, Ease::InOutBounce, Ease::InOutElastic}) {
    EXPECT_NEAR(Evaluate(e, 0), 0, 1e-4);
    EXPECT_NEAR(Evaluate(e, 1), 1, 1e-4);
    EXPECT_NEAR(Evaluate(e, 0.5f), 0.5f, 1e-3) << "in-out curves are symmetric";
  }
  // Punch ends where it began: it swings out early and returns to 0, unlike the curves above.
  EXPECT_NEAR(Evaluate(Ease::Punch, 1), 0, 1e-6);
  EXPECT_GT(Evaluate(Ease::Punch, 0.1f), 0.5f);
}

TEST(Tween, MovesScalesAndCompletesOnce) {
  Runtime rt;
  auto* o = rt.CreateObject("Panel");
  int done = 0;
  Tweens::Of(rt).Scale(o->transform(), Vector3(0.0f), 0.3f).SetEase(Ease::InOutQuad).OnComplete([&] {
    ++done;
  });
  Tweens::Of(rt).Move(o->transform(), {10, 0, 0}, 1.0f);
  HeadlessLoop loop(rt, 0.1);
  // At 0.5 s the move is half done, x = 5, while the 0.3 s scale on the same transform has ended
  // and keeps its final value.
  loop.RunFrames(5);
  EXPECT_NEAR(o->transform()->position().x, 5, 1e-3);
  EXPECT_TRUE(math::Approximately(o->transform()->localScale(), Vector3(0.0f)));
  loop.RunFrames(10);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(Tweens::Of(rt).IsTweening(o->transform()));

  // A tween whose object goes away is dropped without calling back.
  int late = 0;
  Tweens::Of(rt).Move(o->transform(), {0, 0, 0}, 1.0f).OnComplete([&] { ++late; });
  rt.Destroy(o);
  // Two seconds, well past the tween's end, so a callback that was still pending would have fired.
  loop.RunFrames(20);
  EXPECT_EQ(late, 0);
  EXPECT_EQ(Tweens::Of(rt).activeCount(), 0u);
}
