// The seats' touch feed: every seat on an active object gets the primary touch at the start
// of each frame, seats added or removed later included; the fast clock hears from it while
// a seat still holds other values than the touch gives.
#include <gtest/gtest.h>

#include "platform/input/TouchInput.h"
#include "platform/scene/Headless.h"
#include "seats/PlayerScript.h"
#include "seats/SeatTouchFeed.h"

using namespace ludo;

TEST(SeatTouchFeed, FeedsTheSeatsThatComeAndGo) {
  Runtime rt;
  HeadlessLoop loop(rt, 0.1);
  TouchInput* input = rt.AddSystem<TouchInput>();
  SeatTouchFeed* feed = SeatTouchFeed::Install(rt);
  EXPECT_EQ(SeatTouchFeed::Install(rt), feed);
  PlayerScript* a = rt.CreateObject("A")->AddComponent<PlayerScript>();
  loop.RunFrames(1);
  EXPECT_FALSE(feed->WantsFrame(rt));

  input->Press({10, 20});
  EXPECT_TRUE(input->WantsFrame(rt));
  loop.RunFrames(1);
  EXPECT_EQ(a->playerInputs.OnTouch, 1.0f);
  EXPECT_EQ(a->playerInputs.TouchPosition, (Vector2{10, 20}));

  PlayerScript* b = rt.CreateObject("B")->AddComponent<PlayerScript>();  // joins mid-touch
  EXPECT_TRUE(feed->WantsFrame(rt));
  loop.RunFrames(1);
  EXPECT_EQ(b->playerInputs.OnTouch, 1.0f);
  EXPECT_EQ(b->playerInputs.TouchPosition, (Vector2{10, 20}));

  a->gameObject()->SetActive(false);  // a hidden seat keeps what it had
  input->Move({30, 40});
  loop.RunFrames(1);
  EXPECT_EQ(a->playerInputs.TouchPosition, (Vector2{10, 20}));
  EXPECT_EQ(b->playerInputs.TouchPosition, (Vector2{30, 40}));
  EXPECT_EQ(b->playerInputs.TouchDelta, (Vector2{20, 20}));

  rt.Destroy(b->gameObject());
  a->gameObject()->SetActive(true);
  input->Release();
  loop.RunFrames(2);
  EXPECT_EQ(a->playerInputs.OnTouch, 0.0f);
  EXPECT_EQ(a->playerInputs.TouchDelta, (Vector2{0, 0}));
  // The touch is over and every seat holds what the feed gives: nothing to do.
  loop.RunFrames(1);
  EXPECT_FALSE(input->WantsFrame(rt));
  EXPECT_FALSE(feed->WantsFrame(rt));
  a->playerInputs.OnTouch = 0.5f;  // something else wrote it: the next frame puts it right
  EXPECT_TRUE(feed->WantsFrame(rt));
}
