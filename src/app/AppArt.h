#pragma once
// The game's 2D and 3D art made by code, registered under the asset keys the game
// names. Call once per runtime, before the first scene is built.
//
//   "IconsButton (101" ... "IconsButton (150"  AvatarIcon, label "playericon"
//   "Empty_BG_UI_Icon"                         AvatarIcon (the empty slot)
//   "WinsIcon1" ... "WinsIcon4"                UiPicture (finishing-place badges)
//   "Pieces/G_Default"                         Template (the default piece set)
//   "Dices/default"                            Template (the default die)
// Every picture key above (and "Gold", "Gem", "SelectionFrame") is also in
// SpriteLibrary::Standard(), which is how a component holding only a key draws it.
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Runtime.h"

namespace ludo::app {

inline constexpr int kFirstAvatar = 101;
inline constexpr int kLastAvatar = 150;

// The seat colours (red, blue, green, yellow) and the menus' palette.
namespace Palette {
inline constexpr Color Seat[4] = {{0.91f, 0.24f, 0.23f, 1}, {0.17f, 0.47f, 0.92f, 1},
                                  {0.20f, 0.70f, 0.34f, 1}, {0.99f, 0.77f, 0.13f, 1}};
inline constexpr Color Sky{0.36f, 0.70f, 0.98f, 1};
inline constexpr Color Navy{0.10f, 0.16f, 0.36f, 1};
inline constexpr Color Card{1.0f, 1.0f, 1.0f, 0.96f};
inline constexpr Color Ink{0.12f, 0.14f, 0.22f, 1};
inline constexpr Color Orange{1.0f, 0.55f, 0.12f, 1};
inline constexpr Color Green{0.22f, 0.74f, 0.36f, 1};
inline constexpr Color Purple{0.55f, 0.36f, 0.92f, 1};
}  // namespace Palette

std::string AvatarKey(int number);  // "IconsButton (" + number
void RegisterGameArt(Runtime& runtime);

}  // namespace ludo::app
