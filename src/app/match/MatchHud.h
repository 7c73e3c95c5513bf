#pragma once
// The match screen's widgets, bound to the match controller's UI references.
#include "platform/render/Texture.h"
#include "platform/scene/Runtime.h"

namespace ludo {
class EndScreenRewards;
class LudoGameMode;
}  // namespace ludo

namespace ludo::app::match {

// Builds the canvas "MatchCanvas" and fills the controller's UI fields
// (playerUIDisplays, DiceSidePannelDisplay, FinishPositionUIDisplay, turn timer,
// prompts, hand hint, result screen, stars), the reward offer's views and the chat
// (its display bound as the controller's chatDisplay).
void BuildMatchHud(Runtime& rt, LudoGameMode& gm, EndScreenRewards& rewards);

// Where the match screen puts things on a W x H screen. The seat panels sit in
// the corners; the prompt banner sits between the board and the bottom panels
// (portrait) or between the bottom panels (landscape); the board shows in what
// is left (`boardFrame`, pixels, origin bottom-left), which the 3D view frames.
struct HudLayout {
  float scale = 1.0f;          // pixels per canvas unit
  Vector2 banner{0.0f, 0.0f};  // the banner's centre, canvas units above the bottom centre
  float bannerWidth = 760.0f;  // canvas units
  Rect boardFrame;             // pixels
};
HudLayout HudLayoutFor(int W, int H);

// The screen corner (anchor, 0..1) of a seat's panel: seat 0 bottom-left, 1 top-right,
// 2 top-left, 3 bottom-right (as seat 0's side sees the homes).
Vector2 SeatPanelCorner(int seat);

}  // namespace ludo::app::match
