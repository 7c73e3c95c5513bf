#pragma once
// A small lit scene shown until the match scene exists: a board-sized floor with the
// four home areas, sixteen lathe pawns, a marker ring, the die with its pips, a
// prediction line, a particle fountain and a few widgets. Screenshots and the render
// benchmark use it.
#include "platform/scene/Runtime.h"

namespace ludo::app {

struct TestSceneOptions {
  // Adds a full screen of extra widgets (a grid of labelled buttons and icons).
  bool fullScreenWidgets = false;
};

inline constexpr const char* kPresentationTestScene = "PresentationTest";

// Registers the scene under kPresentationTestScene.
void RegisterPresentationTestScene(Runtime& runtime, TestSceneOptions options = {});

}  // namespace ludo::app
