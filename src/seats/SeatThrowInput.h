#pragma once
// The seat controllers' touch actions ("InputActionLudoTouch"), fed from the
// runtime's "ScreenTouch" map at the start of every frame, after the touch input
// has applied its queue and before any Update: every seat controller then reads
// the same primary touch that a finger, the mouse or a synthetic touch produced.
#include "platform/scene/Runtime.h"

namespace ludo {

class SeatTouchFeed : public RuntimeSystem {
 public:
  // Adds the feed after the runtime's TouchInput (which must already be there).
  static SeatTouchFeed* Install(Runtime& runtime);
  void FrameBegin(Runtime& runtime) override;
};

}  // namespace ludo
