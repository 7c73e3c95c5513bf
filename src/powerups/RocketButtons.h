#pragma once
// The rocket selection buttons and the menu that shows the current seat's ones.
// Every seat's buttons hang under the match controller's RocketUIParent; the menu
// on that parent shows only those of the seat whose buttons show now
// (RocketController::CurrentSeat), in a row, one per kind that has rockets left.
#include <vector>

#include "platform/scene/Runtime.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class RocketController;
class SeatRockets;

class RocketSelectButtonUI : public Component {
 public:
  int index_ = -1;             // arsenal index
  Image* Icon = nullptr;
  int NumberOfRockets = 0;     // the count shown
  Text* Text_ = nullptr;       // the count caption
  GameObject* readyRing = nullptr;  // shown on the kind standing ready
  Ref<SeatRockets> owner;      // the seat whose button it is

  void OnCreate() override;  // the button's press runs PrepareRocket
  // Count and caption from the seat's arsenal, the ring on the ready kind.
  void Refresh();
  // Selects the kind on the seat when it has rockets; nothing otherwise.
  void PrepareRocket();
};

class RocketSelectionMenuUpdate : public Component {
 public:
  int loadedForPlayer = -1;  // seat whose buttons are shown; -1 none
  // The row: canvas units from one button to the next, the longest it may get
  // (buttons shrink beyond), and which way it runs from the parent's point.
  float spacing = 118.0f;
  float maxRowLength = 470.0f;
  float direction = 1.0f;

  void LateUpdate() override;
  FrameNeed frameNeed() const override;  // work only when what is shown would change
  // Hides every button under the parent, then shows and lays out the current seat's.
  void Refresh();

 private:
  std::vector<int> Wanted() const;  // what should be shown now
  SeatRockets* Current() const;
  std::vector<int> shown_;
  mutable Ref<RocketController> controller_;  // found on first use
};

}  // namespace ludo
