/*
 * Gives a cached list of seats one shared touch reading per frame, and tells the fast clock
 * whether such a frame would change anything. A moved component serial marks the list stale:
 * FrameBegin rebuilds it before use, while the const WantsFrame only asks for a frame.
 */
#include "seats/SeatTouchFeed.h"

#include "platform/input/TouchInput.h"
#include "seats/PlayerScript.h"

namespace ludo {

SeatTouchFeed* SeatTouchFeed::Install(Runtime& runtime) {
  if (auto* existing = runtime.GetSystem<SeatTouchFeed>()) return existing;
  return runtime.AddSystem<SeatTouchFeed>();
}

void SeatTouchFeed::Refresh(Runtime& runtime) {
  serial_ = runtime.componentSerial();
  // Every seat, active or not: the frames filter by activity, as FindObjectsOfType does.
  seats_ = runtime.FindObjectsOfType<PlayerScript>(true);
  // Looked up until found, then kept across later rebuilds; only the seat list is made anew.
  if (!input_) {
    input_ = TouchInput::Of(runtime);
    if (input_) {
      InputActionMap& map = input_->ScreenTouch();
      onTouch_ = map.FindAction("OnTouch");
      position_ = map.FindAction("TouchPosition");
      delta_ = map.FindAction("TouchDelta");
      tap_ = map.FindAction("Tap");
    }
  }
}

SeatTouchFeed::Values SeatTouchFeed::Read() const {
  Values v;
  v.onTouch = onTouch_ ? onTouch_->ReadFloat() : 0.0f;
  v.position = position_ ? position_->ReadVector2() : Vector2{0.0f};
  v.delta = delta_ ? delta_->ReadVector2() : Vector2{0.0f};
  v.tap = tap_ && tap_->triggered();
  return v;
}

void SeatTouchFeed::FrameBegin(Runtime& runtime) {
  if (serial_ != runtime.componentSerial()) Refresh(runtime);
  if (!input_) return;
  const Values v = Read();
  for (PlayerScript* seat : seats_) {
    if (seat->gameObject()->destroyed() || !seat->gameObject()->activeInHierarchy()) continue;
    auto& in = seat->playerInputs;
    in.OnTouch = v.onTouch;
    in.TouchPosition = v.position;
    in.TouchDelta = v.delta;
    in.Tap = v.tap;
  }
}

bool SeatTouchFeed::WantsFrame(Runtime& runtime) const {
  if (serial_ != runtime.componentSerial()) return true;
  if (!input_) return false;
  const Values v = Read();
  for (const PlayerScript* seat : seats_) {
    // Must skip the same seats as FrameBegin: a skipped seat keeps its old values, so comparing it
    // here could ask for frames that never update it.
    if (seat->gameObject()->destroyed() || !seat->gameObject()->activeInHierarchy()) continue;
    const auto& in = seat->playerInputs;
    // A seat still holding Tap as true once the action reads false gets one more frame, which
    // clears it.
    if (in.OnTouch != v.onTouch || in.TouchPosition != v.position || in.TouchDelta != v.delta ||
        in.Tap != v.tap)
      return true;
  }
  return false;
}

}  // namespace ludo
