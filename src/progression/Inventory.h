#pragma once
// The inventory: every owned die and piece set in a grid, equipping by a tap, and
// the badge on the menu's inventory button.
//
// Grid: piece sets ("Goti") and dice ("Dice") each in their own grid of
// `Number_Of_Column` columns, sorted by object name whatever order they finish
// loading in; entry k sits at column k % columns, row k / columns, from its origin
// (x grows with the column, y falls with the row). An item owned twice in the list
// (an older save) is shown once.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace ludo {

class GameObject;

// On each inventory model.
class ItemDescription : public Component {
 public:
  std::string item_Path;  // the item's asset address, written into the record when equipped
  int item_Price_Gem = 0, item_Price_Gold = 0;
  bool isUnlocked = false;
};

class PlayerInventory : public Component {
 public:
  int X_Start_Goti = 0, Y_Start_Goti = 200;
  int X_Start_Dice = 0, Y_Start_Dice = 0;
  int X_Space_Between_Items = 10, Y_Space_Between_Items = 10;
  int Number_Of_Column = 3;
  int i = 0;  // the next owned-item index to create
  std::vector<Ref<GameObject>> sortedList_Goti, sortedList_Dice;

  // Scene data: the key of the model shown for an owned item's address (unset: the
  // address itself), and what the scene adds to each model once created.
  std::function<std::string(const std::string& address)> modelKeyFor;
  std::function<void(GameObject& model, const std::string& address)> onItemCreated;
  // Whether the item models get a box collider of this size for tapping.
  Vector3 tapBoxSize{8.0f, 8.0f, 8.0f};

  Vector3 GetPosition_Goti(int k) const;
  Vector3 GetPosition_Dice(int k) const;
  // Models still loading.
  int loading() const { return loading_; }

  void Start() override;
  void OnDestroy() override;

 private:
  void Loaded(GameObject* model, const std::string& address);
  void Place(std::vector<Ref<GameObject>>& list, bool dice);
  std::vector<std::string> created_;
  std::vector<std::function<void()>> releases_;
  int loading_ = 0;
};

// Taps in the inventory: a ray from the main camera against the layer "Dice"
// (triggers too). A model tagged "Dice" equips that die, "Goti" that piece set:
// the record's choice and this player's custom resource ("Dice" / "LudoPieces"),
// saved and synchronised. The selection icons stand by the equipped models.
class InventoryTouchControls : public Component {
 public:
  float maxDistance = 10000.0f;
  Ref<GameObject> diceSelectionIcon, pieceSelectionIcon;
  Vector3 diceIconOffset{0.0f, 0.0f, 2.0f};
  Vector3 pieceIconOffset{0.0f, 2.8f, 2.0f};
  // Scene data: sets one entry of this player's online custom resources.
  std::function<void(const std::string& key, const std::string& value)> setCustomResource;
  std::function<void(const std::string& item)> onEquipped;

  bool TapAt(Vector2 screenPoint);
  // Equips the model's item (as a tap on it does).
  bool Equip(GameObject& model);

  void Update() override;
  void LateUpdate() override;
};

// The inventory button's badge: shown while the owned-item count differs from the
// count remembered when the inventory was last opened from the menu (stored
// preferences "invetoryNotify" and "noOfItem").
class NotifyScript : public Component {
 public:
  static constexpr const char* kNotifyKey = "invetoryNotify";
  static constexpr const char* kCountKey = "noOfItem";
  int noOfItems = 0;
  int items = 0;  // the owned-item count when the scene started
  int inventoryNotify = 1;
  Ref<GameObject> badge;
  // The number of items that arrived since (shown on the badge).
  int newItems() const;

  void InventoryNotifyChange();  // the inventory button
  void Start() override;

 private:
  int remembered_ = 0;
};

}  // namespace ludo
