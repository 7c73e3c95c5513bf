// The match's rocket controller: current seat, offline stock copies, touch gate.
#include "powerups/RocketController.h"

#include "match/LudoGameMode.h"
#include "platform/input/TouchInput.h"
#include "platform/scene/GameObject.h"
#include "powerups/RocketsScripts.h"
#include "powerups/SeatRockets.h"
#include "seats/PlayerScript.h"

namespace ludo {

// Answers which seat acts and which seat's buttons show, and opens that seat's ready rocket to
// touch for part of a frame. Both answers start from the match's seat list or, online, from the
// local player's seat. Update enables one rocket's collider and remembers it; LateUpdate disables
// what was remembered. Without a match the queries about seats return nothing.
RocketController* RocketController::Of(Runtime& runtime) {
  return runtime.FindObjectOfType<RocketController>(true);
}

void RocketController::Start() {
  if (!match) match = LudoGameMode::instance ? LudoGameMode::instance : runtime().FindObjectOfType<LudoGameMode>(true);
}

std::vector<SeatRockets*> RocketController::Seats() const {
  std::vector<SeatRockets*> out;
  if (!match) return out;
  for (GameObject* o : match->PlayersIndex)
    if (o && !o->destroyed())
      if (auto* s = o->GetComponent<SeatRockets>()) out.push_back(s);
  return out;
}

SeatRockets* RocketController::ActingSeat() const {
  if (!match) return nullptr;
  if (match->bOnline) {
    auto* local = match->_PlayerScript;
    return local ? local->gameObject()->GetComponent<SeatRockets>() : nullptr;
  }
  // Offline the seat controller of the seat on turn reads the touch.
  for (SeatRockets* s : Seats())
    if (s->SeatIndex() == match->playerDataIndex) return s;
  return nullptr;
}

SeatRockets* RocketController::CurrentSeat() const {
  if (!match || !match->bHasGameStarted || match->bGameEnded) return nullptr;
  if (match->bOnline) return ActingSeat();
  for (SeatRockets* s : Seats()) {
    PlayerScript* p = s->seat();
    if (p && s->SeatIndex() == match->playerTurn && !p->bIsAI) return s;
  }
  return nullptr;
}

// Looks at every rocket in the scene, whichever seat owns it; one that merely stands ready is not
// counted.
int RocketController::InFlight(const std::string& key) const {
  int n = 0;
  for (auto* r : runtime().FindObjectsOfType<RocketsScripts>()) {
    const auto st = r->state();
    if (r->RocketsKey == key && (st == RocketsScripts::State::Aiming || st == RocketsScripts::State::Flying)) ++n;
  }
  return n;
}

void RocketController::SyncOfflineCounts(const std::string& key) {
  NetworkManagerLink* nm = match ? match->NMSvrScript : nullptr;
  // Without a network manager link there is no stock to follow, and the seats keep their counts.
  if (!nm) return;
  const int count = nm->RocketCount(key);
  for (SeatRockets* s : Seats()) s->FollowStock(key, count);
}

// ---------------------------------------------------------------- the touch gate

void RocketController::Update() {
  if (!match || match->bAimingRocket || match->bSettingMenuActive) return;
  TouchInput* input = TouchInput::Of(runtime());
  if (!input || !input->touching() || input->touchConsumedByUI()) return;
  SeatRockets* acting = ActingSeat();
  PlayerScript* seat = acting ? acting->seat() : nullptr;
  // Only a touch the seat has not taken yet can start an aim.
  if (!seat || seat->bTouchWasPressed) return;
  RocketsScripts* rocket = acting->RocketSelectedToLaunch;
  if (!rocket || !rocket->touchable()) return;
  rocket->SetTouchableCollider(true);
  // Held weakly, since the rocket may be destroyed before LateUpdate closes it.
  opened_.emplace_back(rocket);
}

void RocketController::LateUpdate() {
  for (auto& r : opened_)
    if (RocketsScripts* rocket = r.Get()) rocket->SetTouchableCollider(false);
  opened_.clear();
}

FrameNeed RocketController::frameNeed() const {
  // An opened rocket keeps the frames coming even if the touch has ended, so that LateUpdate still
  // runs and closes it.
  if (!opened_.empty()) return FrameNeed::Every;
  TouchInput* input = TouchInput::Of(runtime());
  return input && input->touching() ? FrameNeed::Every : FrameNeed::None;
}

}  // namespace ludo
