#pragma once
// The match scene "LudoScene1" wired into the game: the scene builder registered
// with the app, and what the other folders install into every match it builds:
//   die    -> MatchDiceBinding (the real die as the match's MatchDice)
//   seat   -> DiceSeatThrowControl::Shared() as the seat's throw control
//   match  -> the match camera (the opening sweep ends in the stored "_User2D" view),
//             the turn timer, the computer's piece chooser, the haptics
//             (HapticFeedbackCaller), the match music (LudoSoundManager) and,
//             online, the rockets' messages (OnlineRockets)
//   LudoGameMode::aiBrainFactory -> AIBrain
// The persistent "NetworkManagerSvrs" gets the player's piece set ("LudoPieces").
#include "platform/scene/Runtime.h"

namespace ludo::app {

// Sets the scene builder and the installs (idempotent; GameApp calls it before Boot).
void InstallMatchWiring();

// The piece set the seats spawn: the record's chosen piece when it is an asset the
// game has, else "Pieces/G_Default". Written into the persistent manager's
// MyCustomResource["LudoPieces"] (the match reads it when the seats are built).
void ApplyPlayerCosmetics(Runtime& runtime);

}  // namespace ludo::app
