/*
 * Collects touch, key and text events in a queue and turns them into per-frame state that the
 * actions and the user interface read. ApplyQueued clears the previous frame's edges, takes events
 * in order until one has to wait for a later frame, and then works out the delta. Actions keep
 * only their enabled flag and look everything else up in the TouchInput that made them. A UI claim
 * hides a touch only from actions read after it, so ClaimTouchForUI has to run before them in the
 * frame.
 */
#include "platform/input/TouchInput.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace ludo {

float InputAction::ReadFloat() const {
  if (!enabled_) return 0.0f;
  switch (source_) {
    case Source::Press: return input_->sceneTouching() ? 1.0f : 0.0f;
    case Source::Tap: return input_->sceneTouching() && input_->pressedThisFrame_ ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

Vector2 InputAction::ReadVector2() const {
  if (!enabled_) return Vector2{0.0f};
  switch (source_) {
    case Source::Position: return input_->position_;
    case Source::Delta: return input_->sceneTouching() ? input_->delta_ : Vector2{0.0f};
    default: return Vector2{0.0f};
  }
}

bool InputAction::WasPressedThisFrame() const {
  if (!enabled_ || (source_ != Source::Press && source_ != Source::Tap)) return false;
  return input_->sceneTouching() && input_->pressedThisFrame_;
}

bool InputAction::WasReleasedThisFrame() const {
  if (!enabled_ || (source_ != Source::Press && source_ != Source::Tap)) return false;
  // touching_ is already false in the release frame, so sceneTouching() cannot be asked here; the
  // saved claim takes its place.
  return input_->releasedThisFrame_ && !input_->releaseWasConsumed_;
}

InputAction* InputActionMap::FindAction(std::string_view name) {
  for (auto& a : actions_) {
    if (a->name() == name) return a.get();
  }
  Log::Warning("input: no action '", name, "' in map '", name_, "'");
  return nullptr;
}

void InputActionMap::Enable() {
  for (auto& a : actions_) a->Enable();
}
void InputActionMap::Disable() {
  for (auto& a : actions_) a->Disable();
}

TouchInput::TouchInput() {
  screenTouch_.name_ = "ScreenTouch";
  using S = InputAction::Source;
  auto add = [this](const char* n, InputActionType t, S s) {
    // make_unique cannot reach the private constructor; TouchInput is a friend and can call it
    // directly.
    screenTouch_.actions_.push_back(std::unique_ptr<InputAction>(new InputAction(this, n, t, s)));
  };
  add("OnTouch", InputActionType::Value, S::Press);
  add("TouchPosition", InputActionType::Value, S::Position);
  add("TouchDelta", InputActionType::Value, S::Delta);
  add("Tap", InputActionType::Button, S::Tap);
}

TouchInput* TouchInput::Of(Runtime& runtime) { return runtime.GetSystem<TouchInput>(); }

InputActionMap* TouchInput::FindActionMap(std::string_view name) {
  if (name == screenTouch_.name()) return &screenTouch_;
  Log::Warning("input: no action map '", name, "'");
  return nullptr;
}

void TouchInput::Press(Vector2 p) { queue_.push_back({Event::Press, p, Key::Count, {}}); }
void TouchInput::Move(Vector2 p) { queue_.push_back({Event::Move, p, Key::Count, {}}); }
void TouchInput::Release() { queue_.push_back({Event::Release, Vector2{0.0f}, Key::Count, {}}); }
void TouchInput::Hover(Vector2 p) { queue_.push_back({Event::Hover, p, Key::Count, {}}); }
void TouchInput::TypeText(std::string_view utf8) {
  queue_.push_back({Event::Text, Vector2{0.0f}, Key::Count, std::string(utf8)});
}
void TouchInput::QueueKey(Key key, bool down) {
  // Count is the size of the key arrays, so as an index it would lie one past their end.
  if (key == Key::Count) return;
  queue_.push_back({down ? Event::KeyDown : Event::KeyUp, Vector2{0.0f}, key, {}});
}

void TouchInput::FrameBegin(Runtime&) { ApplyQueued(); }

bool TouchInput::WantsFrame(Runtime&) const {
  auto any = [](const auto& keys) { return std::find(keys.begin(), keys.end(), true) != keys.end(); };
  // Edges, typed text and a leftover delta are cleared only by another ApplyQueued, so they ask
  // for a frame even when the queue is empty.
  return !queue_.empty() || touching_ || pressedThisFrame_ || releasedThisFrame_ || consumedByUI_ ||
         releaseWasConsumed_ || !text_.empty() || lastFramePosition_ != position_ ||
         delta_ != Vector2{0.0f} || any(keys_) || any(keysDown_) || any(keysUp_);
}

void TouchInput::ApplyQueued() {
  // A touch that ended last frame is over now: its UI claim ends with it.
  if (!touching_) consumedByUI_ = false;
  pressedThisFrame_ = false;
  releasedThisFrame_ = false;
  releaseWasConsumed_ = false;
  keysDown_.fill(false);
  keysUp_.fill(false);
  text_.clear();
  lastFramePosition_ = position_;

  // An event that must wait also holds back everything queued behind it, keys and text included.
  // Two quick taps take four frames: press, release, press, release, since the second press may
  // not share a frame with the first release.
  while (!queue_.empty()) {
    Event& e = queue_.front();
    bool stop = false;
    switch (e.kind) {
      case Event::Press:
        if (touching_) {            // already down: treat as a move
          position_ = e.point;
        } else if (releasedThisFrame_) {
          stop = true;              // a new touch starts next frame
        } else {
          touching_ = true;
          pressedThisFrame_ = true;
          consumedByUI_ = false;
          position_ = e.point;
          lastFramePosition_ = e.point;  // no delta on the first frame of a touch
        }
        break;
      case Event::Move:
      case Event::Hover:
        if (pressedThisFrame_) {
          stop = true;              // the first frame of a touch shows where it began
          break;
        }
        position_ = e.point;
        // Without a touch the baseline follows the pointer, so hovering builds up no movement.
        if (!touching_) lastFramePosition_ = e.point;
        break;
      case Event::Release:
        // A release without a touch falls through both tests and is dropped.
        if (pressedThisFrame_) {
          stop = true;              // seen held for one frame first
        } else if (touching_) {
          touching_ = false;
          releasedThisFrame_ = true;
          // Saved now because the next ApplyQueued clears consumedByUI_ once the touch is over.
          releaseWasConsumed_ = consumedByUI_;
        }
        break;
      case Event::KeyDown:
        // A repeated down for a held key makes no new edge. Down and up in one frame set both
        // edges and leave the key itself up.
        if (!keys_[Index(e.key)]) keysDown_[Index(e.key)] = true;
        keys_[Index(e.key)] = true;
        break;
      case Event::KeyUp:
        if (keys_[Index(e.key)]) keysUp_[Index(e.key)] = true;
        keys_[Index(e.key)] = false;
        break;
      case Event::Text:
        text_ += e.text;
        break;
    }
    // The break inside the switch leaves only the switch, so this flag ends the loop. The event
    // stays at the front for the next call.
    if (stop) break;
    queue_.pop_front();
  }
  // Moves within one frame add up: from x 10 through 14 to 20 the delta is 10.
  delta_ = touching_ ? position_ - lastFramePosition_ : Vector2{0.0f};
}

}  // namespace ludo
