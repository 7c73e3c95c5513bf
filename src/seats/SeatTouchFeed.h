#pragma once
// The seat controllers' touch actions ("InputActionLudoTouch"), fed from the
// runtime's "ScreenTouch" map at the start of every frame, after the touch input
// has applied its queue and before any Update: every seat controller then reads
// the same primary touch that a finger, the mouse or a synthetic touch produced.
#include <cstdint>
#include <vector>

#include "platform/scene/Runtime.h"

namespace ludo {

class InputAction;
class PlayerScript;
class TouchInput;

class SeatTouchFeed : public RuntimeSystem {
 public:
  // Adds the feed after the runtime's TouchInput (which must already be there).
  static SeatTouchFeed* Install(Runtime& runtime);
  void FrameBegin(Runtime& runtime) override;
  // The fast clock: a frame is wanted while some seat holds other values than the feed
  // would copy now (or a seat came or went since the last frame).
  bool WantsFrame(Runtime& runtime) const override;

 private:
  struct Values {
    float onTouch = 0.0f;
    Vector2 position{0.0f}, delta{0.0f};
    bool tap = false;
  };
  // The seats every frame feeds: those on active objects, in the order of
  // Runtime::FindObjectsOfType. The list is rebuilt when components came or went.
  void Refresh(Runtime& runtime);
  Values Read() const;

  TouchInput* input_ = nullptr;
  InputAction *onTouch_ = nullptr, *position_ = nullptr, *delta_ = nullptr, *tap_ = nullptr;
  std::vector<PlayerScript*> seats_;  // active or not; none destroyed
  uint64_t serial_ = UINT64_MAX;      // the runtime's component serial the list was built at
};

}  // namespace ludo
