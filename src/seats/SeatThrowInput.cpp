/*
 * Copies the current touch into the seat controllers at the start of a frame. The input, its four
 * actions and the seats are looked up afresh on each call, so no pointer is held between frames.
 */
#include "seats/SeatThrowInput.h"

#include "platform/input/TouchInput.h"
#include "seats/PlayerScript.h"

namespace ludo {

SeatTouchFeed* SeatTouchFeed::Install(Runtime& runtime) {
  if (auto* existing = runtime.GetSystem<SeatTouchFeed>()) return existing;
  return runtime.AddSystem<SeatTouchFeed>();
}

void SeatTouchFeed::FrameBegin(Runtime& runtime) {
  TouchInput* input = TouchInput::Of(runtime);
  if (!input) return;
  InputActionMap& map = input->ScreenTouch();
  InputAction* onTouch = map.FindAction("OnTouch");
  InputAction* position = map.FindAction("TouchPosition");
  InputAction* delta = map.FindAction("TouchDelta");
  InputAction* tap = map.FindAction("Tap");
  for (PlayerScript* seat : runtime.FindObjectsOfType<PlayerScript>()) {
    auto& in = seat->playerInputs;
    // A missing action reads as zero or false, overwriting what the seat held before.
    in.OnTouch = onTouch ? onTouch->ReadFloat() : 0.0f;
    in.TouchPosition = position ? position->ReadVector2() : Vector2{0.0f};
    in.TouchDelta = delta ? delta->ReadVector2() : Vector2{0.0f};
    in.Tap = tap && tap->triggered();
  }
}

}  // namespace ludo
