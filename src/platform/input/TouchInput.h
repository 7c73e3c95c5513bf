#pragma once
// Touch input: the primary touch, the "ScreenTouch" actions read in play, and the
// keyboard keys used during development.
//
// One primary touch, in screen pixels with the origin at the bottom-left and y up.
// Sources: the left mouse button, the first finger of a touch screen (both fed by the
// window), and synthetic touches (Press/Move/Release/Tap) from tools and tests. Every
// source goes through the same queue, applied at the beginning of the next frame
// (RuntimeSystem::FrameBegin), so a synthetic touch reaches the same code as a finger.
//
// A press and its release never land in the same frame: a release (or a move) queued
// behind a press of the same frame waits for the next frame, so every tap is seen
// held, where it began, for at least one frame.
//
// The "ScreenTouch" map:
//   "OnTouch"        value (axis): 1 while the touch is held, else 0
//   "TouchPosition"  value (2D vector): where the touch is (the last place seen)
//   "TouchDelta"     value (2D vector): movement since the previous frame; 0 without a touch
//   "Tap"            button: triggered in the frame the touch begins
// A touch that began on an interactable widget belongs to the user interface
// (touchConsumedByUI()): for its whole length the actions read as if there were no
// touch, so it does not also reach the 3D scene.
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Runtime.h"

namespace ludo {

enum class Key {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Space, Return, Escape, Backspace, Tab, Left, Right, Up, Down,
  Count
};

class TouchInput;

enum class InputActionType { Value, Button };

// One named action of a map, read every frame.
class InputAction {
 public:
  const std::string& name() const { return name_; }
  InputActionType type() const { return type_; }
  bool enabled() const { return enabled_; }
  void Enable() { enabled_ = true; }
  void Disable() { enabled_ = false; }

  float ReadFloat() const;       // axis actions (OnTouch, Tap): 0 or 1
  Vector2 ReadVector2() const;   // vector actions (TouchPosition, TouchDelta)
  bool IsPressed() const { return ReadFloat() > 0.5f; }
  bool WasPressedThisFrame() const;
  bool WasReleasedThisFrame() const;
  bool triggered() const { return WasPressedThisFrame(); }

 private:
  friend class TouchInput;
  enum class Source { Press, Position, Delta, Tap };
  InputAction(const TouchInput* input, std::string name, InputActionType type, Source source)
      : input_(input), name_(std::move(name)), type_(type), source_(source) {}
  const TouchInput* input_;
  std::string name_;
  InputActionType type_;
  Source source_;
  bool enabled_ = true;
};

class InputActionMap {
 public:
  const std::string& name() const { return name_; }
  // Null (and a log line) for an unknown name.
  InputAction* FindAction(std::string_view name);
  void Enable();
  void Disable();
  const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }

 private:
  friend class TouchInput;
  std::string name_;
  std::vector<std::unique_ptr<InputAction>> actions_;
};

class TouchInput : public RuntimeSystem {
 public:
  TouchInput();
  // The runtime's input system, or null when none was added.
  static TouchInput* Of(Runtime& runtime);

  // --- synthetic touches (tools, tests); applied at the next frame's start
  void Press(Vector2 screenPoint);
  void Move(Vector2 screenPoint);
  void Release();
  // Press now, release one frame later.
  void Tap(Vector2 screenPoint) { Press(screenPoint); Release(); }
  void PressKey(Key key) { QueueKey(key, true); }
  void ReleaseKey(Key key) { QueueKey(key, false); }
  void TypeText(std::string_view utf8);

  // --- device feed (the window's event pump uses the same calls)
  void QueueKey(Key key, bool down);
  // Pointer movement without a press (mouse hover): updates the position only.
  void Hover(Vector2 screenPoint);

  // --- the action maps read in play
  InputActionMap& ScreenTouch() { return screenTouch_; }
  InputActionMap* FindActionMap(std::string_view name);

  // --- the raw primary touch (the user interface reads this, not the actions)
  bool touching() const { return touching_; }
  bool pressedThisFrame() const { return pressedThisFrame_; }
  bool releasedThisFrame() const { return releasedThisFrame_; }
  Vector2 position() const { return position_; }
  Vector2 delta() const { return delta_; }

  // The current touch began on an interactable widget (see the file comment).
  bool touchConsumedByUI() const { return consumedByUI_; }
  // Called by the user interface in the frame a touch begins on one of its widgets.
  void ClaimTouchForUI() { if (touching_ || releasedThisFrame_) consumedByUI_ = true; }

  // --- keyboard
  bool GetKey(Key key) const { return keys_[Index(key)]; }
  bool GetKeyDown(Key key) const { return keysDown_[Index(key)]; }
  bool GetKeyUp(Key key) const { return keysUp_[Index(key)]; }
  // Text typed this frame (UTF-8), for a focused text input.
  const std::string& textThisFrame() const { return text_; }

  void FrameBegin(Runtime&) override;
  // The fast clock: a frame is wanted while anything is queued, held or still "this frame".
  bool WantsFrame(Runtime&) const override;
  // Applies queued events now (tests that do not tick a runtime).
  void ApplyQueued();

 private:
  friend class InputAction;
  struct Event {
    enum Kind { Press, Move, Release, Hover, KeyDown, KeyUp, Text } kind;
    Vector2 point{0.0f};
    Key key = Key::Count;
    std::string text;
  };
  static size_t Index(Key k) { return static_cast<size_t>(k); }
  bool sceneTouching() const { return touching_ && !consumedByUI_; }

  std::deque<Event> queue_;
  InputActionMap screenTouch_;
  bool touching_ = false;
  bool pressedThisFrame_ = false;
  bool releasedThisFrame_ = false;
  bool consumedByUI_ = false;
  bool releaseWasConsumed_ = false;  // the touch that ended this frame was the UI's
  Vector2 position_{0.0f};
  Vector2 lastFramePosition_{0.0f};
  Vector2 delta_{0.0f};
  std::array<bool, static_cast<size_t>(Key::Count)> keys_{};
  std::array<bool, static_cast<size_t>(Key::Count)> keysDown_{};
  std::array<bool, static_cast<size_t>(Key::Count)> keysUp_{};
  std::string text_;
};

}  // namespace ludo
