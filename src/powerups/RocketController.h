#pragma once
// The match's rocket controller: one per match scene. It holds the online link,
// answers which seat's buttons show, keeps the offline copies of the stock in step,
// and opens the rockets to the seat's touch cast.
//
// The touch gate. A ready rocket's box collider is in the physics world only between
// this controller's Update and LateUpdate of a frame in which the seat that acts
// may cast a new touch (the touch is held and the seat has not taken it yet), so the
// seat's box cast finds the rocket while no physics step ever meets it: the die
// never bumps into a rocket. The controller must be created before the seats (the
// scene builder does), so its Update comes first in the frame.
#include <string>
#include <vector>

#include "platform/scene/Runtime.h"

namespace ludo {

class LudoGameMode;
class RocketLink;
class RocketsScripts;
class SeatRockets;

class RocketController : public Component {
 public:
  LudoGameMode* match = nullptr;  // found at Start when unset
  // Online: where the local player's selections, aims and launches go. Null offline.
  RocketLink* link = nullptr;

  static RocketController* Of(Runtime& runtime);

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  FrameNeed frameNeed() const override;

  // The seats' arsenals, in seat order (a seat that left is skipped).
  std::vector<SeatRockets*> Seats() const;
  // The seat whose buttons are shown: offline the human seat on turn (a computer
  // seat's rocket cannot be aimed), online the local player's; null when none.
  SeatRockets* CurrentSeat() const;
  // Offline rockets of `key` being aimed or flying (each will spend one).
  int InFlight(const std::string& key) const;
  // Offline: every seat's copy of `key` follows the stock.
  void SyncOfflineCounts(const std::string& key);

 private:
  SeatRockets* ActingSeat() const;
  std::vector<Ref<RocketsScripts>> opened_;
};

}  // namespace ludo
