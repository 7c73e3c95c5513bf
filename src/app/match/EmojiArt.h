#pragma once
// The match chat's pictures, made by code: the emoji sheet "emoji-1" (twelve
// pictures: faces, a thumb, fire, a heart, a star), the chat button's icon and the
// bubbles' tails.
//
// Asset keys: "emoji-1[<name>]" (Sprite, label "emoji-1") for every name of
// EmojiNames(); the sprite is named <name> and its texture "emoji-1".
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/scene/Runtime.h"

namespace ludo::app::match {

// The pictures' names in the sheet's order (rows from the top, left to right).
const std::vector<std::string>& EmojiNames();
// The whole sheet (4 x 3 cells of 128 pixels), drawn on first use and then shared.
std::shared_ptr<Texture> EmojiSheet();
std::shared_ptr<Sprite> EmojiSprite(const std::string& name);  // null for an unknown name
// Registers the emoji keys (a picture is drawn when first loaded). Safe to call again.
void RegisterEmojiAssets(Runtime& runtime);

// A speech bubble with three dots (the chat button).
std::shared_ptr<Sprite> ChatIcon();
// A bubble's tail: a white wedge pointing that way.
enum class TailPoint { Left, Right, Down, Up };
std::shared_ptr<Sprite> BubbleTail(TailPoint towards);

}  // namespace ludo::app::match
