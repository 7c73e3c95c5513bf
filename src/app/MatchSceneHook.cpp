/*
 * Keeps one builder in a function-local static, so another file's static initialiser can already
 * set it.
 */
#include "app/MatchSceneHook.h"

namespace ludo::app {
namespace {
SceneBuilder& Slot() {
  static SceneBuilder builder;
  return builder;
}
}  // namespace

bool SetMatchSceneBuilder(SceneBuilder builder) {
  Slot() = std::move(builder);
  return true;
}

const SceneBuilder& MatchSceneBuilder() { return Slot(); }

}  // namespace ludo::app
