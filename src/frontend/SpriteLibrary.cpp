/*
 * Builds pictures lazily by key and caches each maker's result, even a null one.
 */
#include "frontend/SpriteLibrary.h"

namespace ludo {

SpriteLibrary& SpriteLibrary::Standard() {
  static SpriteLibrary library;
  return library;
}

void SpriteLibrary::Register(const std::string& key, Maker maker) {
  makers_[key] = std::move(maker);
  // Forces the next Get to run the new maker; pictures already handed out stay alive.
  made_.erase(key);
}

std::shared_ptr<Sprite> SpriteLibrary::Get(const std::string& key) {
  if (auto it = made_.find(key); it != made_.end()) return it->second;
  auto m = makers_.find(key);
  if (m == makers_.end()) return nullptr;
  auto sprite = m->second();
  made_[key] = sprite;
  return sprite;
}

}  // namespace ludo
