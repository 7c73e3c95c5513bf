/*
 * Keeps one fixed table of die and piece sets and answers the other queries from it or from the
 * key's text. Find scans the table for an exact key; DisplayName and PictureKey try it first and
 * fall back to KindOf and the key's last part for a key that isn't listed. ShopItems filters the
 * table by kind. The pointers handed out lead into the table, which isn't changed after it is
 * built, so callers may keep them and don't own them.
 */
#include "frontend/ItemCatalogue.h"

#include <cctype>

namespace ludo::ItemCatalogue {

// The table is built on the first call, so it can be used during the start-up of other static
// objects. Row order matters: it becomes the shop order within each kind.
const std::vector<CatalogueItem>& All() {
  static const std::vector<CatalogueItem> items = {
      {"Dices/default", "Classic die", ItemKind::Dice, "ItemClassicDie"},
      {"Pieces/G_Default", "Classic pieces", ItemKind::Pieces, "ItemClassicPieces"},
      {"Dices/golden", "Golden die", ItemKind::Dice, "ItemGoldenDie"},
      {"Dices/ruby", "Ruby die", ItemKind::Dice, "ItemRubyDie"},
      {"Dices/midnight", "Midnight die", ItemKind::Dice, "ItemMidnightDie"},
      {"Dices/marble", "Marble die", ItemKind::Dice, "ItemMarbleDie"},
      {"Dices/neon", "Neon die", ItemKind::Dice, "ItemNeonDie"},
      {"Dices/wooden", "Wooden die", ItemKind::Dice, "ItemWoodenDie"},
      {"Dices/candy", "Candy die", ItemKind::Dice, "ItemCandyDie"},
      {"Pieces/G_Royal", "Royal pieces", ItemKind::Pieces, "ItemRoyalPieces"},
      {"Pieces/G_Crystal", "Crystal pieces", ItemKind::Pieces, "ItemCrystalPieces"},
      {"Pieces/G_Castle", "Castle pieces", ItemKind::Pieces, "ItemCastlePieces"},
      {"Pieces/G_Chrome", "Chrome pieces", ItemKind::Pieces, "ItemChromePieces"},
      {"Pieces/G_Orb", "Orb pieces", ItemKind::Pieces, "ItemOrbPieces"},
      {"Pieces/G_Skittle", "Skittle pieces", ItemKind::Pieces, "ItemSkittlePieces"},
      {"Pieces/G_Bishop", "Bishop pieces", ItemKind::Pieces, "ItemBishopPieces"},
  };
  return items;
}

std::vector<const CatalogueItem*> ShopItems() {
  std::vector<const CatalogueItem*> shop = ShopItems(ItemKind::Dice);
  for (const CatalogueItem* item : ShopItems(ItemKind::Pieces)) shop.push_back(item);
  return shop;
}

std::vector<const CatalogueItem*> ShopItems(ItemKind kind) {
  std::vector<const CatalogueItem*> shop;
  // Bound by reference because the address of the row is stored; a copy would leave the pointers
  // dangling.
  for (const auto& item : All())
    if (item.kind == kind) shop.push_back(&item);
  return shop;
}

// The match is exact and case-sensitive. An unlisted key gives null, so callers must test the
// result.
const CatalogueItem* Find(std::string_view key) {
  for (const auto& item : All())
    if (item.key == key) return &item;
  return nullptr;
}

// The slash is part of the prefix: "Dices" alone is Other.
ItemKind KindOf(std::string_view key) {
  if (key.starts_with("Dices/")) return ItemKind::Dice;
  if (key.starts_with("Pieces/")) return ItemKind::Pieces;
  return ItemKind::Other;
}

std::string KindCaption(ItemKind kind) {
  switch (kind) {
    case ItemKind::Dice: return "Die";
    case ItemKind::Pieces: return "Pieces";
    case ItemKind::Other: break;
  }
  return "Item";
}

// For an unlisted key such as "Dices/ice_dice" the steps give "ice_dice", "ice dice", "ice" and
// finally "Ice die".
std::string DisplayName(std::string_view key) {
  if (const CatalogueItem* item = Find(key)) return item->name;
  std::string_view last = key.substr(key.find_last_of('/') == std::string_view::npos ? 0 : key.find_last_of('/') + 1);
  if (last.starts_with("G_")) last.remove_prefix(2);
  std::string words;
  for (char c : last) words += c == '_' || c == '-' ? ' ' : c;
  // The kind's own word is added once at the end ("Anubis_piece" -> "Anubis pieces").
  for (const char* tail : {" pieces", " piece", " dice", " die"}) {
    std::string_view t(tail);
    // The strict comparison keeps at least one character in front of the removed tail.
    if (words.size() > t.size() && std::string_view(words).ends_with(t)) words.resize(words.size() - t.size());
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  while (!words.empty() && words.front() == ' ') words.erase(words.begin());
  // This also covers a key that ends in a slash, and it guarantees a first character for the next
  // line to capitalise.
  if (words.empty() || words == "default") words = "Classic";
  // The cast is needed because toupper is undefined for negative char values, which bytes above
  // 127 can be.
  words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
  switch (KindOf(key)) {
    case ItemKind::Dice: return words + " die";
    case ItemKind::Pieces: return words + " pieces";
    case ItemKind::Other: break;
  }
  return words;
}

std::string PictureKey(std::string_view key) {
  if (const CatalogueItem* item = Find(key)) return item->picture;
  // A key of kind Other gets the piece picture too.
  return KindOf(key) == ItemKind::Dice ? "ItemClassicDie" : "ItemClassicPieces";
}

}  // namespace ludo::ItemCatalogue
