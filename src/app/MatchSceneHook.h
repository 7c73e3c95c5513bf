#pragma once
// Where the match scene plugs in. The menus load "LudoScene1" through the selection
// record; the scene's builder lives in src/app/match/ and registers itself here:
//
//   // src/app/match/MatchScene.cpp
//   static const bool registered = ludo::app::SetMatchSceneBuilder(&BuildLudoScene1);
//   (or call SetMatchSceneBuilder from a function GameApp calls; see docs/frontend.md)
//
// Until a builder is set, "LudoScene1" is not registered with the runtime, so loading
// it logs an error and changes nothing.
#include "platform/scene/Runtime.h"

namespace ludo::app {

// Returns true so it can initialise a static. A later call replaces the builder.
bool SetMatchSceneBuilder(SceneBuilder builder);
const SceneBuilder& MatchSceneBuilder();

}  // namespace ludo::app
