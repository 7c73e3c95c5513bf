#pragma once
// The dice and piece sets as the player sees them. The record names items by their
// asset key ("Dices/default", "Pieces/G_Default"); screens show the item's name and
// picture from here and never the key.
//
// A key the catalogue does not list (an item of a newer version, a hand-edited save)
// still gets a readable name made from its last part ("Pieces/G_Anubis_piece" is
// "Anubis pieces") and the picture of its kind.
#include <string>
#include <string_view>
#include <vector>

namespace ludo {

enum class ItemKind { Dice, Pieces, Other };

struct CatalogueItem {
  std::string key;      // the asset key the record holds
  std::string name;     // what the player reads
  ItemKind kind = ItemKind::Other;
  std::string picture;  // a SpriteLibrary key
};

namespace ItemCatalogue {
// The listed items: the default die and piece set, then the shop's.
const std::vector<CatalogueItem>& All();
// The shop's items, in the order its stands show them: the dice, then the piece
// sets (the default ones first, owned from the start).
std::vector<const CatalogueItem*> ShopItems();
std::vector<const CatalogueItem*> ShopItems(ItemKind kind);
const CatalogueItem* Find(std::string_view key);
// "Dices/..." is a die, "Pieces/..." a piece set.
ItemKind KindOf(std::string_view key);
std::string DisplayName(std::string_view key);
std::string PictureKey(std::string_view key);
// "Die" / "Pieces" / "Item".
std::string KindCaption(ItemKind kind);
}  // namespace ItemCatalogue

}  // namespace ludo
