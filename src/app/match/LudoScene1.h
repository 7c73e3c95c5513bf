#pragma once
// The match scene "LudoScene1": everything a player sees and the match needs, as
// scene data. The builder creates the match world (src/world: the camera "Main
// Camera", tagged "MainCamera", at the 2D top view; the board's colliders and
// walls; the seats, the die bound to the match and the match camera as its rig),
// the light, the board drawn over the world's colliders, the match controller
// `LudoGameMode` with its templates (the world's seat, pieces through
// "Pieces/G_Default", the world's die drawn, rings, highlighters, badges, block markers)
// and the match screen (seat panels with glow and dice side panels, finish
// badges, turn timer badge, prompts, hand hint, result screen with stars and the
// end-screen reward offer bound to EndScreenRewards) and the rockets (MatchRockets.h:
// a ready rocket at every seat's corner, the selection buttons, docs/rockets.md).
#include <functional>

#include "platform/scene/Runtime.h"

namespace ludo {
class EndScreenRewards;
class LudoGameMode;
}  // namespace ludo

namespace ludo::app {

inline constexpr const char* kLudoScene1 = "LudoScene1";

// Builds the match scene into the runtime (registered under "LudoScene1" by the app).
// Without a persistent "NetworkManagerSvrs" object the scene makes a scene-local one
// with an offline selection (one human, three computer seats), so it also runs alone.
void BuildLudoScene1(Runtime& runtime);

// Registers the match art under the keys the game loads: "Pieces/G_Default",
// "Dices/default" (always: they are this scene's art, also over an earlier
// stand-in), the chat's emoji "emoji-1[<name>]" (match/EmojiArt.h) and
// "WinsIcon1".."WinsIcon4" (only when no one registered them yet).
// Safe to call more than once.
void RegisterMatchAssets(Runtime& runtime);

// What other folders install into the scene as it is built (all optional). The app
// sets these once; the builder calls them on every build.
struct LudoScene1Installs {
  // On the die object, after the physical die is built (the MatchDice adapter).
  std::function<void(GameObject& die)> die;
  // On every seat object as it is created (camera rig, throw control).
  std::function<void(GameObject& seat)> seat;
  // On the match controller before its scene starts (turn timer, camera director,
  // haptics, AI chooser; the AI driver goes through LudoGameMode::aiBrainFactory).
  std::function<void(LudoGameMode& match)> match;
  // Shows the doubling advert; called by the reward offer's "x2" button, which is
  // shown only when this is set. The advert's completion should call
  // EndScreenRewards::ClaimRewardAfterAd.
  std::function<void(EndScreenRewards& rewards)> doubleRewardAdvert;
};
LudoScene1Installs& Scene1Installs();

// Developer hook for screenshots of particular situations: the environment variable
// LUDO_MATCH_SETUP (see docs/match-scene.md), read when the scene is built.
inline constexpr const char* kMatchSetupVariable = "LUDO_MATCH_SETUP";

}  // namespace ludo::app
