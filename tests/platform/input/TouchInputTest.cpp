/*
 * Drives the touch and key input system with simulated presses, moves and releases, and checks
 * what its actions report frame by frame. Events are queued first, then one runtime tick turns
 * them into action state, so most checks follow a call to Frame(). The cases cover dragging, taps
 * shorter than a frame, touches claimed by the interface, and keys and disabled actions.
 */
#include <gtest/gtest.h>

#include "platform/input/TouchInput.h"
#include "platform/scene/Headless.h"

namespace ludo {
namespace {

class TouchInputTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order: the runtime must come first, then the input
  // system it creates, then the actions looked up in that system.
  Runtime runtime;
  TouchInput* input = runtime.AddSystem<TouchInput>();
  InputAction* onTouch = input->ScreenTouch().FindAction("OnTouch");
  InputAction* position = input->ScreenTouch().FindAction("TouchPosition");
  InputAction* delta = input->ScreenTouch().FindAction("TouchDelta");
  InputAction* tap = input->ScreenTouch().FindAction("Tap");
  void Frame() { runtime.Tick(1.0 / 60.0); }
};

TEST_F(TouchInputTest, DragReportsPressPositionAndPerFrameDelta) {
  input->Press({100, 200});
  Frame();
  EXPECT_EQ(onTouch->ReadFloat(), 1.0f);
  EXPECT_TRUE(tap->triggered());
  EXPECT_EQ(position->ReadVector2(), Vector2(100, 200));
  EXPECT_EQ(delta->ReadVector2(), Vector2(0, 0));  // no movement on the first frame

  input->Move({110, 190});
  input->Move({130, 170});  // two moves in one frame: one delta
  Frame();
  // The tap fires on the press frame alone; a finger that stays down does not fire it again.
  EXPECT_FALSE(tap->triggered());
  // The delta runs from the last frame's position to the newest one: (130 - 100, 170 - 200) = (30,
  // -30).
  EXPECT_EQ(delta->ReadVector2(), Vector2(30, -30));
  Frame();
  EXPECT_EQ(delta->ReadVector2(), Vector2(0, 0));  // held still

  input->Release();
  Frame();
  EXPECT_EQ(onTouch->ReadFloat(), 0.0f);
  EXPECT_TRUE(onTouch->WasReleasedThisFrame());
  EXPECT_EQ(delta->ReadVector2(), Vector2(0, 0));
  EXPECT_EQ(position->ReadVector2(), Vector2(130, 170));  // last place seen
}

TEST_F(TouchInputTest, TapWithinOneFrameIsHeldForOneFrame) {
  input->Tap({5, 5});
  input->Tap({50, 50});  // a second tap queued behind the first
  int held = 0, taps = 0;
  // Each tap needs a frame held and a frame released, so six frames leave room for both and would
  // expose a surplus press.
  for (int i = 0; i < 6; ++i) {
    Frame();
    held += onTouch->IsPressed();
    taps += tap->triggered();
  }
  EXPECT_EQ(held, 2);
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(position->ReadVector2(), Vector2(50, 50));
}

TEST_F(TouchInputTest, TouchClaimedByTheInterfaceNeverReachesTheScene) {
  input->Press({10, 10});
  Frame();
  // The press has already been processed by this frame, so the claim has to hide it at once,
  // without waiting for another tick.
  input->ClaimTouchForUI();
  EXPECT_TRUE(input->touchConsumedByUI());
  EXPECT_FALSE(tap->triggered());
  EXPECT_EQ(onTouch->ReadFloat(), 0.0f);
  input->Move({40, 10});
  Frame();
  EXPECT_EQ(delta->ReadVector2(), Vector2(0, 0));
  EXPECT_TRUE(input->touching());  // the raw touch is still there for the UI
  input->Release();
  Frame();
  // The scene never kept the press, so it must not see a release without one.
  EXPECT_FALSE(onTouch->WasReleasedThisFrame());
  input->Press({10, 10});  // the next touch is the scene's again
  Frame();
  EXPECT_FALSE(input->touchConsumedByUI());
  EXPECT_TRUE(tap->triggered());
}

TEST_F(TouchInputTest, DevelopmentKeysAndDisabledActions) {
  input->PressKey(Key::T);
  Frame();
  EXPECT_TRUE(input->GetKeyDown(Key::T));
  EXPECT_TRUE(input->GetKey(Key::T));
  // With no new key event, the down edge lasts one frame while the held state stays.
  Frame();
  EXPECT_FALSE(input->GetKeyDown(Key::T));
  EXPECT_TRUE(input->GetKey(Key::T));
  input->ReleaseKey(Key::T);
  Frame();
  EXPECT_TRUE(input->GetKeyUp(Key::T));
  EXPECT_FALSE(input->GetKey(Key::T));

  input->ScreenTouch().Disable();
  input->Press({1, 1});
  Frame();
  // The press is delivered, but a disabled action map reads as untouched.
  EXPECT_EQ(onTouch->ReadFloat(), 0.0f);
  EXPECT_EQ(input->ScreenTouch().FindAction("NoSuchAction"), nullptr);
}

}  // namespace
}  // namespace ludo
