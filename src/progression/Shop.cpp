// The shop's purchases, its stands and buttons, its taps, and the rocket panel.
#include "progression/Shop.h"

#include <algorithm>

#include "match/NetworkManagerLink.h"
#include "platform/core/Log.h"
#include "platform/input/TouchInput.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "progression/CloudSave2.h"
#include "progression/EconomyUi.h"
#include "progression/EndScreenRewards.h"

namespace ludo {
namespace {

// Sells shop items and rockets against the live player record and keeps the stands, markers and
// rocket cards in step with it. A tap travels from ShopTouchControls through a raycast to a
// ShopBuyingSystem, which asks for confirmation and then lets BuyItem decide and charge. Rockets
// go from the panel's chosen handler through ExtraItemsBuy to BuyRockets. Both paths change the
// record in memory first and then save and synchronise it. The record is fetched anew through
// LiveRecord for each step and may be null, so callers test it.
CloudDataPawnix* LiveRecord() {
  CloudSave2* m = CloudSave2::instance;
  return m && m->myCloudDataLudo ? m->myCloudDataLudo.get() : nullptr;
}

// Does nothing when there is no CloudSave2 instance. The record is saved before the
// synchronisation is started.
void SaveAndSync() {
  if (CloudSave2* m = CloudSave2::instance) {
    m->SaveLiveRecord();
    m->Synchronize();
  }
}

}  // namespace

// ------------------------------------------------------------------ the rules

bool OwnsItem(const CloudDataPawnix& record, const std::string& item) {
  // An exact, case-sensitive match over the list; duplicates in it do no harm.
  const auto& items = record.playerUnlocked_Items;
  return std::find(items.begin(), items.end(), item) != items.end();
}

PurchaseResult BuyItem(CloudDataPawnix& record, const std::string& item, Currency currency, double price) {
  // Written as a negated comparison so that a NaN price is refused as well as zero and negative
  // ones.
  if (!(price > 0)) return PurchaseResult::NotForSale;
  if (OwnsItem(record, item)) return PurchaseResult::AlreadyOwned;
  // A reference, so the subtraction below changes the record itself and not a copy.
  double& balance = currency == Currency::Gems ? record.gemsClient : record.goldClient;
  if (balance < price) return PurchaseResult::NotEnough;
  balance -= price;
  record.playerUnlocked_Items.push_back(item);
  return PurchaseResult::Bought;
}

const char* ShortageText(Currency currency) {
  return currency == Currency::Gems ? "Not Enough Gems" : "Not Enough Gold";
}

// The count is trimmed to the free stock, but not to the gold at hand. Holding 995 and asking for
// 10 at 2 gold buys 4 for 8 gold; with 7 gold nothing is bought.
RocketPurchase BuyRockets(NetworkManagerLink& manager, const std::string& key, int count, int pricePerRocket,
                          int* bought) {
  // Cleared first, so each early return reports 0 bought.
  if (bought) *bought = 0;
  CloudDataPawnix* record = LiveRecord();
  if (!record) return RocketPurchase::NoRecord;
  if (count <= 0 || key.empty()) return RocketPurchase::NothingAsked;
  // A stock already above the cap gives room 0 instead of a negative count.
  const int room = std::max(0, kRocketStockCap - manager.RocketCount(key));
  const int n = std::min(count, room);
  if (n == 0) return RocketPurchase::StockFull;
  // Multiplying as double avoids int overflow for large prices, and a negative price costs 0
  // rather than adding gold.
  const double cost = static_cast<double>(n) * std::max(0, pricePerRocket);
  if (record->goldClient < cost) return RocketPurchase::NotEnoughGold;
  // Stock and gold are both changed before the save, so the saved record holds the two together.
  manager.BuyRocket(n, key);  // writes the stock into the record
  record->goldClient -= cost;
  SaveAndSync();
  if (bought) *bought = n;
  return RocketPurchase::Bought;
}

// ------------------------------------------------------------------ stands

bool ShopItemManager::Owned() const {
  const CloudDataPawnix* record = LiveRecord();
  return record && OwnsItem(*record, itemName);
}

// Requests the model for owned and unowned items alike, then creates buttons only for an unowned
// one. The model appears whenever its load completes, possibly after the buttons.
void ShopItemManager::Start() {
  if (!item.empty()) {
    auto handle = AssetLoader::Of(runtime()).LoadAsync<Template>(item);
    // The load may finish after the stand is gone, so the callback holds a Ref and tests it before
    // touching the stand.
    Ref<ShopItemManager> self(this);
    handle.OnComplete([self](const AssetHandle<Template>& done) {
      if (!self || !done.Result()) return;
      GameObject* m = self->runtime().Instantiate(*done.Result(), self->transform());
      m->transform()->SetLocalPosition(self->modelOffset);
      self->model_ = m;
    });
    // Kept until OnDestroy, so the asset stays held for as long as the stand shows its model.
    releases_.push_back([handle]() mutable { handle.Release(); });
  }
  if (Owned()) return;  // no buttons for an item the player has
  auto make = [this](const Template& tpl, bool offered, const Vector3& offset, const char* name) -> GameObject* {
    if (!offered || !tpl) return nullptr;
    GameObject* b = runtime().Instantiate(tpl, transform()->position() + offset, transform()->rotation(), transform());
    // ShopBuyingSystem::Start compares this name to choose which price to show, so the strings in
    // both places must stay the same.
    b->name = name;
    if (auto* buying = b->GetComponent<ShopBuyingSystem>()) {
      buying->shopItemManagerComp = this;
      // A callback already set on the button's template is kept; the stand's own only fills an
      // empty one.
      if (onBought && !buying->onBought) buying->onBought = onBought;
    }
    return b;
  };
  gemButton_ = make(buyButton_Gem, canBuyFromGem && priceOfItem_Gem > 0, gemButtonOffset, "BuyButton3D_Gem(Clone)");
  goldButton_ =
      make(buyButton_Gold, canBuyFromGold && priceOfItem_Gold > 0, goldButtonOffset, "BuyButton3D_Gold(Clone)");
}

// The buttons are hidden, not destroyed, which lets a button call this in the middle of its own
// purchase.
void ShopItemManager::RemoveButtons() {
  for (Ref<GameObject>* b : {&gemButton_, &goldButton_}) {
    if (GameObject* o = b->Get()) o->SetActive(false);
  }
}

void ShopItemManager::OnDestroy() {
  for (auto& release : releases_) release();
  releases_.clear();
}

void ShopBuyingSystem::Start() {
  // Buttons made by a stand already have this set; the search through the parents serves buttons
  // placed in other ways.
  if (!shopItemManagerComp) shopItemManagerComp = gameObject()->GetComponentInParent<ShopItemManager>();
  if (!shopItemManagerComp) return;
  // These copies are for display. Check reads the stand's prices again when it charges.
  priceGem = shopItemManagerComp->priceOfItem_Gem;
  priceGold = shopItemManagerComp->priceOfItem_Gold;
  if (gameObject()->name == "BuyButton3D_Gem(Clone)") priceText = FormatBalance(priceGem);
  if (gameObject()->name == "BuyButton3D_Gold(Clone)") priceText = FormatBalance(priceGold);
}

// Only notes the balance and asks; nothing is charged until the confirmation calls CheckForGems.
// The Ref covers a button that disappears while the question is open.
void ShopBuyingSystem::CanBuyThisItem_Gem() {
  if (const CloudDataPawnix* r = LiveRecord()) clientGem = r->gemsClient;
  Ref<ShopBuyingSystem> self(this);
  EconomyUi::ConfirmPurchase([self] {
    if (self) self->CheckForGems();
  });
}

void ShopBuyingSystem::CanBuyThisItem_Gold() {
  if (const CloudDataPawnix* r = LiveRecord()) clientGold = r->goldClient;
  Ref<ShopBuyingSystem> self(this);
  EconomyUi::ConfirmPurchase([self] {
    if (self) self->CheckForGold();
  });
}

void ShopBuyingSystem::CheckForGems() { Check(Currency::Gems); }
void ShopBuyingSystem::CheckForGold() { Check(Currency::Gold); }

// Reads record and price afresh, since both may have changed while the player was deciding. Only a
// Bought result goes past the switch to the save, the marker and the callback.
void ShopBuyingSystem::Check(Currency currency) {
  ShopItemManager* stand = shopItemManagerComp;
  CloudDataPawnix* record = LiveRecord();
  if (!stand || !record) {
    Log::Error("ShopBuyingSystem: no stand or no player record");
    return;
  }
  const double price = currency == Currency::Gems ? stand->priceOfItem_Gem : stand->priceOfItem_Gold;
  switch (BuyItem(*record, stand->itemName, currency, price)) {
    case PurchaseResult::Bought: break;
    // Reached when the item became the player's after this stand had created its buttons; nothing
    // is charged, and the buttons are hidden now.
    case PurchaseResult::AlreadyOwned:
      stand->RemoveButtons();
      EconomyUi::Info("You own this already");
      return;
    case PurchaseResult::NotEnough:
    case PurchaseResult::NotForSale:
    case PurchaseResult::NoRecord: EconomyUi::Info(ShortageText(currency)); return;
  }
  // Saved before the marker and callbacks, so the purchase is already handed over when listeners
  // hear of it.
  SaveAndSync();
  if (auto* sold = stand->gameObject()->GetComponent<SoldItemsInShop>()) {
    sold->PlaceMarker();
  } else if (soldMarker) {
    const Vector3 at = transform()->position() + (currency == Currency::Gems ? gemSoldOffset : goldSoldOffset);
    // Placed relative to the button but parented to the stand, so hiding the button does not hide
    // the marker.
    runtime().Instantiate(soldMarker, at, transform()->rotation(), stand->transform());
  }
  if (onBought) onBought(stand->itemName);
  stand->RemoveButtons();
}

// Restores the marker for an item bought in an earlier visit; Check places it for a purchase made
// now.
void SoldItemsInShop::Start() {
  auto* stand = gameObject()->GetComponent<ShopItemManager>();
  if (stand && stand->Owned()) PlaceMarker();
}

void SoldItemsInShop::PlaceMarker() {
  // Both Start and a purchase can lead here, and an existing marker stops a second one.
  if (marker_ || !soldMarker) return;
  marker_ =
      runtime().Instantiate(soldMarker, transform()->position() + markerOffset, transform()->rotation(), transform());
}

// ------------------------------------------------------------------ taps

void ShopTouchControls::Update() {
  TouchInput* input = TouchInput::Of(runtime());
  if (!input) return;
  InputAction* tap = input->ScreenTouch().FindAction("Tap");
  InputAction* where = input->ScreenTouch().FindAction("TouchPosition");
  if (tap && where && tap->triggered()) TapAt(where->ReadVector2());
}

// Returns true only when a buy button was asked, not when something was bought. Only the object
// returned by the raycast is considered, so another collider hit first swallows the tap.
bool ShopTouchControls::TapAt(Vector2 screenPoint) {
  Camera* cam = Camera::main();
  if (!cam) return false;
  const Ray ray = cam->ScreenPointToRay(screenPoint);
  auto hit = PhysicsWorld::Of(runtime()).Raycast(ray.origin, ray.direction, maxDistance, Layers::Mask({"Default"}),
                                                 QueryTriggers::Collide);
  if (!hit || !hit->gameObject) return false;
  // The component may sit on a parent of the collider, but the tag is read from the hit object
  // itself.
  auto* buying = hit->gameObject->GetComponentInParent<ShopBuyingSystem>();
  if (!buying) return false;
  if (hit->gameObject->CompareTag("GemBuy")) {
    buying->CanBuyThisItem_Gem();
    return true;
  }
  if (hit->gameObject->CompareTag("GoldBuy")) {
    buying->CanBuyThisItem_Gold();
    return true;
  }
  return false;
}

// ------------------------------------------------------------------ small components

void ShopPanelControl::EnableObjects() {
  for (auto& o : enableList)
    if (o) o->SetActive(true);
}

void ShopPanelControl::DisableObjects() {
  for (auto& o : disableList)
    if (o) o->SetActive(false);
}

void InventorySystem::OnBoughtItemListDelegate(const std::string& item) {
  // Iterating over a copy lets a handler add or remove listeners during the call. Such changes
  // take effect with the next item.
  auto handlers = BoughtItemListEvent;
  // Added before the handlers run, so they already find the item in the list. Repeated items are
  // not filtered out.
  inventoryObject_Player.push_back(item);
  for (auto& h : handlers)
    if (h) h(item);
}

// ------------------------------------------------------------------ rockets

int ExtraItemsBuy::PriceOf(const std::string& key) const {
  auto it = pricePerRocket.find(key);
  return it == pricePerRocket.end() ? 0 : it->second;
}

// Each path sets lastResult, so a caller can read the outcome afterwards. With the default prices,
// 3 of "Nuke1" cost 24 gold.
void ExtraItemsBuy::Buy(const std::string& key, int n) {
  NetworkManagerLink* manager = NetworkManagerLink::Find(runtime());
  if (!manager) {
    Log::Error("ExtraItemsBuy: no network manager holds the rocket stock");
    lastResult = RocketPurchase::NoRecord;
    return;
  }
  if (PriceOf(key) <= 0) {
    Log::Error("ExtraItemsBuy: no price for '", key, "'");
    lastResult = RocketPurchase::NothingAsked;
    return;
  }
  lastResult = BuyRockets(*manager, key, n, PriceOf(key));
  switch (lastResult) {
    case RocketPurchase::Bought:
      // The stock has changed, so the cards are redrawn if a panel exists.
      if (auto* panel = ShopRocketNumPlayerHasDisplayScript::instance) panel->RefreshCards();
      break;
    case RocketPurchase::NotEnoughGold: EconomyUi::Info("Not Enough Gold"); break;
    case RocketPurchase::StockFull: EconomyUi::Info("You cannot carry more of these"); break;
    case RocketPurchase::NothingAsked:
    case RocketPurchase::NoRecord: break;
  }
}

// The first panel created becomes the shared instance. The scene's card list is moved into a map
// for lookup by key; if a key appears twice, the later text field wins.
void ShopRocketNumPlayerHasDisplayScript::OnCreate() {
  if (!instance) instance = this;
  for (auto& card : RocketShopNumberDisplayTextList) {
    RocketShopNumberDisplayTextDic[card.key] = card.textField;
    if (Text* t = card.textField.Get()) t->text = "0";
  }
  RocketShopNumberDisplayTextList.clear();
}

void ShopRocketNumPlayerHasDisplayScript::OnDestroy() {
  // A second panel being destroyed must not clear the pointer to the first.
  if (instance == this) instance = nullptr;
}

void ShopRocketNumPlayerHasDisplayScript::OnEnable() { RefreshCards(); }

void ShopRocketNumPlayerHasDisplayScript::RefreshCards() {
  NetworkManagerLink* manager = NetworkManagerLink::Find(runtime());
  if (!manager) return;
  for (size_t i = 0; i < manager->MyRocketsInfo.size(); ++i)
    UpdateRocketNumDisplayOnUICard(manager->MyRocketsInfo[i].ResourcePath, static_cast<int>(i));
}

void ShopRocketNumPlayerHasDisplayScript::UpdateRocketNumDisplayOnUICard(const std::string& key, int index) {
  NetworkManagerLink* manager = NetworkManagerLink::Find(runtime());
  auto it = RocketShopNumberDisplayTextDic.find(key);
  // Rockets without a card are skipped. The index is checked against the current stock list,
  // because this method can also be called directly.
  if (!manager || it == RocketShopNumberDisplayTextDic.end() || index < 0 ||
      index >= static_cast<int>(manager->MyRocketsInfo.size()))
    return;
  if (Text* t = it->second.Get())
    t->text = std::to_string(manager->MyRocketsInfo[static_cast<size_t>(index)].NumberOfRockets);
}

void ShopRocketNumPlayerHasDisplayScript::ShowNumberOfRocketsToButPannel(const std::string& key) {
  RocketToBuyKey = key;
  if (ExtraItemsBuy* buy = exterItemBuyScript) {
    // The stored callback may outlive the buying component, so it holds a Ref and does nothing
    // once that is gone.
    Ref<ExtraItemsBuy> b(buy);
    // Built once and shared by all calls; the keys must match those in ExtraItemsBuy's price
    // table.
    static const std::map<std::string, void (ExtraItemsBuy::*)(int)> kHandlers = {
        {"Rocket1", &ExtraItemsBuy::BuyRocket}, {"Barrel1", &ExtraItemsBuy::BuyBarrel},
        {"Grenade1", &ExtraItemsBuy::BuyNades}, {"Moltov1", &ExtraItemsBuy::BuyMoltove},
        {"Nuke1", &ExtraItemsBuy::BuyFatBomb},  {"Wings1", &ExtraItemsBuy::BuyAngle}};
    if (auto h = kHandlers.find(key); h != kHandlers.end()) {
      auto method = h->second;
      onBuyNumRocketsCalled = [b, method](int n) {
        if (ExtraItemsBuy* e = b.Get()) (e->*method)(n);
      };
    }
  }
  if (GameObject* panel = NumberOfRocketsToBuyPannel.Get()) panel->SetActive(true);
}

// Passes the quantity to the handler chosen when the panel was opened for a rocket; before any was
// chosen it does nothing.
void ShopRocketNumPlayerHasDisplayScript::BuyRocket(int numRockets) {
  if (onBuyNumRocketsCalled) onBuyNumRocketsCalled(numRockets);
}

}  // namespace ludo
