#pragma once
// The main menu's friends panel, as scene data: the connect/disconnect button,
// the player's social name and picture, and the friend list with a picture and
// an invite button per friend (behaviour: social/FreindList.h). Opened from a
// "Friends" button of the main menu and from "Invite friends" in the private
// room, where an invitation carries the room.
#include "platform/scene/Runtime.h"

namespace ludo::app {

// Builds the panel over everything else of the menu's canvas `canvas` (call it
// after the menu's other screens: it looks up "MainMenuUI", "CreateLobby_panel",
// "PlayerPicture" and "PlayerNameText" by name and adds its buttons and the
// header's social picture to them). Returns the panel's root (hidden).
GameObject* BuildFriendsPanel(Runtime& runtime, Transform* canvas);

}  // namespace ludo::app
