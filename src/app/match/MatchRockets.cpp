// The rockets in the match scene: assets, controller, the button row and its place.
//
// The row sits on the outer side of the seat's panel (under a bottom panel, over a
// top one), starting 20 canvas units from the side edge and running inwards (the
// buttons shrink when a row would reach the settings button); the menu
// (RocketSelectionMenuUpdate) shows the current seat's buttons in it.
#include "app/match/MatchRockets.h"

#include "app/match/MatchHud.h"
#include "match/LudoGameMode.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"
#include "powerups/RocketArt.h"
#include "powerups/RocketButtons.h"
#include "powerups/RocketController.h"
#include "powerups/SeatRockets.h"

namespace ludo::app::match {
namespace {

constexpr float kFromSideEdge = 20.0f;  // canvas units
constexpr float kFromEdge = 76.0f;      // the row's middle, from the top or bottom edge
constexpr float kBottomRowLength = 1000.0f, kTopRowLength = 440.0f;

// Puts the row beside the panel of the seat the menu shows.
class RocketRowPlacement : public Component {
 public:
  RectTransform* row = nullptr;
  RocketSelectionMenuUpdate* menu = nullptr;
  void LateUpdate() override {
    if (!row || !menu || menu->loadedForPlayer == placedFor_) return;
    placedFor_ = menu->loadedForPlayer;
    if (placedFor_ < 0) return;
    const Vector2 corner = SeatPanelCorner(placedFor_);
    const float dx = corner.x < 0.5f ? 1.0f : -1.0f, dy = corner.y < 0.5f ? 1.0f : -1.0f;
    row->anchorMin = row->anchorMax = corner;
    row->anchoredPosition = {dx * kFromSideEdge, dy * kFromEdge};
    menu->direction = dx;
    // Under a bottom panel the whole width is free; over a top one the settings button
    // sits in the middle.
    menu->maxRowLength = dy > 0 ? kBottomRowLength : kTopRowLength;
    menu->Refresh();
  }
  FrameNeed frameNeed() const override {
    return menu && menu->loadedForPlayer != placedFor_ ? FrameNeed::Every : FrameNeed::None;
  }

 private:
  int placedFor_ = -1;
};

}  // namespace

void BuildMatchRockets(Runtime& rt, LudoGameMode& gm) {
  RegisterRocketAssets(AssetLoader::Of(rt));
  // Before the seats exist, so its touch gate runs ahead of their touch handling.
  auto* controller = rt.CreateObject("RocketController")->AddComponent<RocketController>();
  controller->match = &gm;

  GameObject* canvas = rt.Find("MatchCanvas");
  if (!canvas) return;
  GameObject* rowObject = rt.CreateObject("RocketUIParent", canvas->transform());
  auto* row = rowObject->AddComponent<RectTransform>();
  row->Place({0, 0}, {kFromSideEdge, kFromEdge}, {0, 0});
  // Under the settings panel and the result screen, which are opened over it.
  if (GameObject* gear = rt.Find("MatchSettingsButton")) rowObject->transform()->SetSiblingIndex(gear->transform()->GetSiblingIndex());
  auto* menu = rowObject->AddComponent<RocketSelectionMenuUpdate>();
  auto* placement = rowObject->AddComponent<RocketRowPlacement>();
  placement->row = row;
  placement->menu = menu;
  gm.RocketUIParent = rowObject;
  gm.RocketIconUIButton = RocketButtonTemplate();
}

void AddSeatRockets(GameObject& seat) {
  if (!seat.GetComponent<SeatRockets>()) seat.AddComponent<SeatRockets>();
}

}  // namespace ludo::app::match
