#pragma once
// Widgets the simulated services draw over the game (purchase sheet, adverts):
// plain platform widgets in one calm style, on canvases above every game canvas.
// Positions and sizes are canvas units of the 1080 x 1920 reference.
#include <functional>
#include <string>

#include "platform/scene/Runtime.h"
#include "platform/ui/Widgets.h"

namespace ludo::overlay {

inline constexpr int kSheetOrder = 300;  // above the game's pop-ups and info panel
inline constexpr int kBannerOrder = 250;

// A canvas that keeps the whole reference resolution on screen (follows the width
// on tall screens and the height on wide ones).
GameObject* Canvas(Runtime& rt, const std::string& name, int sortingOrder);
// A full-screen shade that takes every tap (nothing behind it is touched).
Image* Shade(Runtime& rt, const std::string& name, Transform* parent, Color color);
Image* Panel(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size,
             Color color, float radius);
Text* Label(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size,
            const std::string& text, float fontSize, Color color, bool bold = false);
// A rounded button with a white caption (child "Text").
Button* TextButton(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size,
                   const std::string& caption, Color color, std::function<void()> onClick, float fontSize = 46.0f);

}  // namespace ludo::overlay
