#pragma once
// Building blocks for the menus' widgets, in one friendly style: rounded cards,
// bold bright buttons with a click sound, readable labels. Positions and sizes are
// canvas units (reference 1080 x 1920).
#include <functional>
#include <string>

#include "platform/scene/Runtime.h"
#include "platform/ui/Widgets.h"

namespace ludo::app::ui {

GameObject* Canvas(Runtime& rt, const std::string& name, int sortingOrder = 0);
// A canvas that always shows the whole reference resolution: it follows the screen's
// width on screens narrower than 1080 x 1920 (tall phones) and its height on wider
// ones (landscape), so nothing laid out for the reference runs off the screen or
// onto its neighbours. The menus' canvases.
GameObject* MenuCanvas(Runtime& rt, const std::string& name, int sortingOrder = 0);
// The shade behind a modal panel or pop-up: it dims the screen and takes every tap
// that reaches it (a button without an action), so nothing behind the panel, widget
// or 3D scene, is touched while it is open. Put the panel's card under it: a tap on
// the card (not on one of its widgets) is then the shade's as well.
Image* ModalDim(Runtime& rt, const std::string& name, Transform* parent);
inline constexpr Color kModalDimColor{0.02f, 0.04f, 0.14f, 0.62f};
// A plain object with a RectTransform placed at `anchor`.
GameObject* Node(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
                 Vector2 size);
GameObject* Stretched(Runtime& rt, const std::string& name, Transform* parent);
Image* Panel(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
             Vector2 size, Color color, float radius = 40.0f);
Text* Label(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
            Vector2 size, const std::string& text, float fontSize, Color color, bool bold = false,
            TextAnchor align = TextAnchor::MiddleCenter);
// A rounded coloured button with a white bold caption (child "Text"). Clicks play
// the scene's button sound, then run `onClick`.
Button* TextButton(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
                   Vector2 size, const std::string& caption, Color color, std::function<void()> onClick,
                   float fontSize = 54.0f);
Image* Picture(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
               Vector2 size, const std::string& spriteKey);
// A label with a soft darker copy behind it (titles over the 3D scene).
Text* Title(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
            Vector2 size, const std::string& text, float fontSize, Color color);
Color Darker(Color c, float k = 0.75f);

}  // namespace ludo::app::ui
