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
//
// The dice and piece sets (frontend/ItemCatalogue.h), each made from one look:
//   "<item key>"            Template: a die skin ("Dices/golden", ...) or a piece set
//                           ("Pieces/G_Royal", ...) for the match (labels "Dices",
//                           "LudoPieces"); the match scene draws the two defaults itself
//   "ItemModel/<item key>"  Template: the display model of the shop's stands and the
//                           inventory (tag "Dice" or "Goti"), label "ItemModels"
//   the catalogue's picture key  the picture of the tiles, drawn from the display model
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"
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
inline constexpr Color Card{1.0f, 1.0f, 1.0f, 1.0f};  // opaque: nothing behind a card shows through
inline constexpr Color Ink{0.12f, 0.14f, 0.22f, 1};
inline constexpr Color Orange{1.0f, 0.55f, 0.12f, 1};
inline constexpr Color Green{0.22f, 0.74f, 0.36f, 1};
inline constexpr Color Purple{0.55f, 0.36f, 0.92f, 1};
}  // namespace Palette

std::string AvatarKey(int number);  // "IconsButton (" + number
void RegisterGameArt(Runtime& runtime);
// The display model's key of an owned item: "ItemModel/" + key, or the classic model
// of its kind for a key this build does not know (an item of another version).
std::string ItemModelKey(const std::string& itemKey);
// The item art above (RegisterGameArt calls it).
void RegisterItemArt(Runtime& runtime);

// A soft round shadow on the ground under its object, shown while the graphics
// quality has shadows (platform/render/GraphicsQuality.h). The shadow is an object of
// its own beside the caster (so a spinning caster does not turn it); it grows lighter
// and smaller as the caster rises.
class BlobShadow : public Component {
 public:
  float radius = 0.5f;     // at rest on the ground
  float groundY = 0.0f;    // world height of the surface it lies on
  float opacity = 0.35f;
  float fadeHeight = 4.0f; // the height above the ground at which it is gone
  GameObject* shadow() const { return shadow_.Get(); }
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  Ref<GameObject> shadow_;
};

// A round mesh in two details: `fine` and `coarse` (the mesh the quality level's
// mesh detail asks for below 1). Swaps its renderer's mesh when the level changes.
class QualityMesh : public Component {
 public:
  std::shared_ptr<Mesh> fine, coarse;
  void Start() override { Apply(); }
  void LateUpdate() override { Apply(); }

 private:
  void Apply();
};

}  // namespace ludo::app
