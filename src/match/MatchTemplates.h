#pragma once
// Plain stand-in templates for the match's scene objects: what the code needs
// of them (a piece with a box collider, a mesh, a first child, a turntable and a
// material blink; a ring with a colour-blinking component; a highlighter; a
// badge). The app's procedural art builds on these; headless matches use them.
#include "platform/scene/Runtime.h"

namespace ludo {

// Collider of a standard piece: 6 x 8 x 6 units, standing on its pivot.
inline constexpr float kPieceColliderHeight = 8.0f;

Template MakeLudoPieceTemplate();
Template MakeMarkerRingTemplate();
Template MakeSelectionHighlighterTemplate();
Template MakeStackBadgeTemplate();

}  // namespace ludo
