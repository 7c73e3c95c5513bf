#pragma once
// The match screen's widgets, bound to the match controller's UI references.
#include "platform/scene/Runtime.h"

namespace ludo {
class EndScreenRewards;
class LudoGameMode;
}  // namespace ludo

namespace ludo::app::match {

// Builds the canvas "MatchCanvas" and fills the controller's UI fields
// (playerUIDisplays, DiceSidePannelDisplay, FinishPositionUIDisplay, turn timer,
// prompts, hand hint, result screen, stars) and the reward offer's views.
void BuildMatchHud(Runtime& rt, LudoGameMode& gm, EndScreenRewards& rewards);

}  // namespace ludo::app::match
