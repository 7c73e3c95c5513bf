#pragma once
// The shop: item stands whose dice and piece sets are bought once with gems or
// gold, the 3D buy buttons tapped through the camera, the sold marker, and the
// rocket panel where rockets are bought in numbers with gold.
//
// Rules a purchase keeps (BuyItem, BuyRockets):
//   - the price is charged against the record's balance as it is at the moment of
//     the purchase (never a balance remembered when the button was pressed);
//   - a balance equal to the price is enough (100 gems buy a 100-gem item, 0 left);
//   - a price of 0 or less is not for sale in that currency;
//   - an owned item is not sold again: the stand shows it owned, without buttons;
//   - a purchase is saved and synchronised at once.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Widgets.h"

namespace ludo {

struct CloudDataPawnix;
class NetworkManagerLink;

enum class Currency { Gems, Gold };
enum class PurchaseResult { Bought, NotEnough, AlreadyOwned, NotForSale, NoRecord };

bool OwnsItem(const CloudDataPawnix& record, const std::string& item);
// Charges `price` of `currency` and appends `item` to the owned items (in memory;
// the caller saves). Nothing changes unless it returns Bought.
PurchaseResult BuyItem(CloudDataPawnix& record, const std::string& item, Currency currency, double price);
// "Not Enough Gems" / "Not Enough Gold".
const char* ShortageText(Currency currency);

// Each rocket kind is held at most this many (the network manager's stock cap).
inline constexpr int kRocketStockCap = 999;
enum class RocketPurchase { Bought, NotEnoughGold, StockFull, NothingAsked, NoRecord };
// Buys `count` rockets of `key` at `pricePerRocket` gold: as many as the stock has
// room for are added (network manager's BuyRocket) and only those are charged
// (gold >= their price is enough). Saved and synchronised when bought.
RocketPurchase BuyRockets(NetworkManagerLink& manager, const std::string& key, int count, int pricePerRocket,
                          int* bought = nullptr);

class ShopBuyingSystem;

// One item stand.
class ShopItemManager : public Component {
 public:
  // Scene data.
  std::string item;  // the model's asset key (a Template)
  Template buyButton_Gem, buyButton_Gold;
  bool canBuyFromGem = true, canBuyFromGold = true;
  std::string itemName;  // the item's asset address, appended to the owned items
  double priceOfItem_Gem = 0, priceOfItem_Gold = 0;
  Vector3 modelOffset{0.0f, 0.03f, -10.0f};
  Vector3 gemButtonOffset{-8.0f, -12.0f, 0.0f};
  Vector3 goldButtonOffset{8.0f, -12.0f, 0.0f};
  // Given to the created buttons: told of every purchase made on this stand.
  std::function<void(const std::string& item)> onBought;

  GameObject* model() const { return model_.Get(); }
  GameObject* gemButton() const { return gemButton_.Get(); }
  GameObject* goldButton() const { return goldButton_.Get(); }
  bool Owned() const;
  // Hides both buttons (the item is the player's).
  void RemoveButtons();

  void Start() override;
  void OnDestroy() override;

 private:
  Ref<GameObject> model_, gemButton_, goldButton_;
  std::vector<std::function<void()>> releases_;
};

// On each created buy button: the purchase behind it.
class ShopBuyingSystem : public Component {
 public:
  double clientGem = 0, clientGold = 0;  // the balances when the button was pressed (shown only)
  double priceGem = 0, priceGold = 0;
  ShopItemManager* shopItemManagerComp = nullptr;
  // What the button's caption shows: its price.
  std::string priceText;
  // Scene data: created where the item was bought, unless the stand has its own
  // SoldItemsInShop marker (then that one is placed).
  Template soldMarker;
  Vector3 gemSoldOffset{8.0f, 2.0f, -5.0f};  // from the button
  Vector3 goldSoldOffset{-8.0f, 2.0f, -5.0f};
  std::function<void(const std::string& item)> onBought;  // InventorySystem and the scene

  void CanBuyThisItem_Gem();
  void CanBuyThisItem_Gold();
  void CheckForGems();
  void CheckForGold();

  void Start() override;

 private:
  void Check(Currency currency);
};

// On a stand: a sold marker for the owned item (once, however often the owned list
// names it).
class SoldItemsInShop : public Component {
 public:
  Template soldMarker;
  Vector3 markerOffset{0.0f, -10.0f, -5.0f};
  GameObject* marker() const { return marker_.Get(); }
  void Start() override;
  void PlaceMarker();

 private:
  Ref<GameObject> marker_;
};

// Taps in the shop: a ray from the main camera through the touch, against the layer
// "Default" (triggers too); a collider tagged "GemBuy" or "GoldBuy" asks its
// ShopBuyingSystem.
class ShopTouchControls : public Component {
 public:
  float maxDistance = 10000.0f;
  void Update() override;
  // The same as a tap at this screen point (tests, tools).
  bool TapAt(Vector2 screenPoint);
};

// Button hooks: show every object of one list, hide every object of the other.
class ShopPanelControl : public Component {
 public:
  std::vector<Ref<GameObject>> enableList, disableList;
  void EnableObjects();
  void DisableObjects();
};

// The items bought in this scene (a list others may listen to).
class InventorySystem : public Component {
 public:
  std::vector<std::string> inventoryObject_Player;
  std::vector<std::function<void(const std::string& item)>> BoughtItemListEvent;
  void OnBoughtItemListDelegate(const std::string& item);
};

// Pays gold for rockets (quantity n each). Prices per rocket are scene data.
class ExtraItemsBuy : public Component {
 public:
  std::map<std::string, int> pricePerRocket{{"Grenade1", 2}, {"Moltov1", 2}, {"Rocket1", 2},
                                            {"Barrel1", 4},  {"Wings1", 4},  {"Nuke1", 8}};
  void BuyNades(int n) { Buy("Grenade1", n); }
  void BuyMoltove(int n) { Buy("Moltov1", n); }
  void BuyRocket(int n) { Buy("Rocket1", n); }
  void BuyBarrel(int n) { Buy("Barrel1", n); }
  void BuyAngle(int n) { Buy("Wings1", n); }
  void BuyFatBomb(int n) { Buy("Nuke1", n); }
  int PriceOf(const std::string& key) const;
  RocketPurchase lastResult = RocketPurchase::NothingAsked;

 private:
  void Buy(const std::string& key, int n);
};

struct ShopRocketCardInfo {
  std::string key;
  Ref<Text> textField;
};

// The rocket panel: the owned count on each rocket card and the quantity panel.
class ShopRocketNumPlayerHasDisplayScript : public Component {
 public:
  static inline ShopRocketNumPlayerHasDisplayScript* instance = nullptr;
  Ref<GameObject> NumberOfRocketsToBuyPannel;
  ExtraItemsBuy* exterItemBuyScript = nullptr;
  std::function<void(int)> onBuyNumRocketsCalled;
  std::string RocketToBuyKey;
  std::vector<ShopRocketCardInfo> RocketShopNumberDisplayTextList;
  std::map<std::string, Ref<Text>> RocketShopNumberDisplayTextDic;

  void ShowNumberOfRocketsToButPannel(const std::string& key);
  void BuyRocket(int numRockets);
  void UpdateRocketNumDisplayOnUICard(const std::string& key, int indexInMyRocketInfo);
  // Every card from the stock (each time the panel is shown).
  void RefreshCards();

  void OnCreate() override;
  void OnEnable() override;
  void OnDestroy() override;
};

}  // namespace ludo
