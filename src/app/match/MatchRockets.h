#pragma once
// The rockets in the match scene: the rocket assets, the match's RocketController,
// the row of selection buttons (the controller's RocketUIParent) beside the panel
// of the seat whose buttons show, and each seat's arsenal.
#include "platform/scene/Runtime.h"

namespace ludo {
class LudoGameMode;
}

namespace ludo::app::match {

// Call while the match controller is being filled, after the match screen exists
// (the row sits on "MatchCanvas", under the settings panel and the result screen).
void BuildMatchRockets(Runtime& rt, LudoGameMode& gm);
// On every seat object as it is created.
void AddSeatRockets(GameObject& seat);

}  // namespace ludo::app::match
