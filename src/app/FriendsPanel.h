#pragma once
// The main menu's friends panel, as scene data: the connect/disconnect button,
// the player's social name and picture, and the friend list with a picture and
// an invite button per friend (behaviour: social/FreindList.h). Opened from a
// "Friends" button of the main menu and from "Invite friends" in the private
// room, where an invitation carries the room.
#include "platform/scene/Runtime.h"

namespace ludo::app {

// Builds the panel over everything else of the menu's canvas `canvas`. Call it
// after the menu's other screens: it finds by name and adds to them the Friends
// button ("MainMenuUI"), Invite friends ("CreateLobby_panel"), the social picture
// over the header's ("PlayerPicture", "PlayerNameText") and the room choice's
// ("PlayerIconUI"), and the room seats' downloaded pictures ("PrivateRoomScreen",
// when its seatTexture is unbound). Returns the panel's root (hidden).
GameObject* BuildFriendsPanel(Runtime& runtime, Transform* canvas);

}  // namespace ludo::app
