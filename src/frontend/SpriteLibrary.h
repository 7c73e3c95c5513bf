#pragma once
// Pictures of the user interface by key ("IconsButton (150", "WinsIcon1",
// "Empty_BG_UI_Icon", "Gold", ...). The application registers a maker per key
// (procedural art); a picture is made on first request and then shared.
// Components that receive only a key (a badge's `pictureKey`) draw through this.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/render/Texture.h"

namespace ludo {

class SpriteLibrary {
 public:
  using Maker = std::function<std::shared_ptr<Sprite>()>;
  static SpriteLibrary& Standard();

  void Register(const std::string& key, Maker maker);
  bool Has(const std::string& key) const { return makers_.count(key) != 0; }
  // The picture of that key; null for an unknown key.
  std::shared_ptr<Sprite> Get(const std::string& key);

 private:
  std::map<std::string, Maker> makers_;
  std::map<std::string, std::shared_ptr<Sprite>> made_;
};

// An avatar icon as the asset loader delivers it (keys "IconsButton (1xx", label
// "playericon", and "Empty_BG_UI_Icon"): the icon object's name and its picture.
// The name equals the address once the copy suffix is removed (see PlayerProfile.h).
struct AvatarIcon {
  std::string name;
  std::shared_ptr<Sprite> sprite;
};

}  // namespace ludo
