#pragma once
// Builders of the front-end scenes: "LoginTapToStart", "MainMenu", "ShopScene",
// "InventoryScene". Widget names are stable: tests and tools tap them by name.
#include "platform/scene/Runtime.h"

namespace ludo::app {

class GameApp;

void RegisterMenuScenes(Runtime& runtime, GameApp& app);

// The pop-up resource of UIController::popupTemplate.
Template MakePopupTemplate();

// Shared by the scenes: a small board with pieces and a die, for the menus' backdrop.
void BuildDiorama(Runtime& runtime, Transform* parent);

// The scene's "SoundManager": the music loop at `volume` in the music group (the
// replay routine restarts it before its end) and the button click.
void AddSceneMusic(Runtime& runtime, float volume);

}  // namespace ludo::app
