// The shop's purchases (items, rockets, gold packs), equipping, the inventory grid
// and the inventory button's badge.
#include <gtest/gtest.h>

#include "EconomyTestSupport.h"
#include "match/NetworkManagerLink.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Preferences.h"
#include "progression/Inventory.h"
#include "progression/Shop.h"
#include "progression/StorePacks.h"

using namespace ludo;

namespace {

// Purchases run from a stand's button through a confirmation, which the test settles with
// Answer(), to the live record and its copy on disk.
class ShopTest : public ludo::testing::EconomyTest {
 protected:
  // A stand selling `item` with its two buttons (made when it starts).
  ShopItemManager* AddStand(const std::string& item, double gems, double gold) {
    // The item, prices and button templates are filled in through the callback so that they are in
    // place when the stand starts and makes its buttons from them.
    auto* stand = rt->CreateObject("Stand")->AddComponentWith<ShopItemManager>([&](ShopItemManager& m) {
      m.itemName = item;
      m.priceOfItem_Gem = gems;
      m.priceOfItem_Gold = gold;
      m.buyButton_Gem = Template{"Gem", [](GameObject& o) { o.AddComponent<ShopBuyingSystem>(); }};
      m.buyButton_Gold = Template{"Gold", [](GameObject& o) { o.AddComponent<ShopBuyingSystem>(); }};
    });
    // The sold marker belongs to a second component on the same object, which is why tests look it
    // up through the stand's game object.
    stand->gameObject()->AddComponentWith<SoldItemsInShop>([](SoldItemsInShop& s) {
      s.soldMarker = Template{"Sold", [](GameObject&) {}};
    });
    // The buttons exist only once the stand has started, so frames must pass before a caller asks
    // for them. For an owned item they stay null.
    Frame(2);
    return stand;
  }
  // A null button gives a null result, so a test can assert on the component without first
  // checking that the stand made the button.
  static ShopBuyingSystem* Buying(GameObject* button) {
    return button ? button->GetComponent<ShopBuyingSystem>() : nullptr;
  }
  // Without the binding the stock would not be tied to the record, and the check for bought
  // rockets on disk relies on that tie.
  NetworkManagerLink* AddNetworkManager() {
    auto* nm = rt->CreateObject(NetworkManagerLink::kObjectName)->AddComponent<NetworkManagerLink>();
    BindRocketStockToRecord(*nm);
    return nm;
  }
};

}  // namespace

// Each row: a purchase through the stand's button and its confirmation.
TEST_F(ShopTest, ItemPurchasesChargeTheBalanceAtTheMomentOfPurchase) {
  struct Row {
    const char* what;
    Currency currency;
    // Only the price in the row's own currency matters; the other is left at 0. The balance is
    // what the player holds before the button is pressed.
    double balance, gems, gold;  // the balance in that currency, the stand's prices
    double changeWhileAsking;    // a reward arriving while the confirmation is open
    bool bought;
    double after;
    const char* message;
  };
  // The two rows with a change show that the balance is read when the answer comes, not when the
  // question opens. Gold 450 + 40 - 450 leaves 40, whereas gems 100 - 30 = 70 no longer cover 100
  // and stay at 70.
  const Row rows[] = {
      {"a balance equal to the price is enough", Currency::Gems, 100, 100, 0, 0, true, 0, nullptr},
      {"one short is refused", Currency::Gems, 99, 100, 0, 0, false, 99, "Not Enough Gems"},
      {"more than enough", Currency::Gems, 101, 100, 0, 0, true, 1, nullptr},
      {"gold, equal", Currency::Gold, 450, 0, 450, 0, true, 0, nullptr},
      {"gold, short", Currency::Gold, 449, 0, 450, 0, false, 449, "Not Enough Gold"},
      {"a reward while asking is kept", Currency::Gold, 450, 0, 450, 40, true, 40, nullptr},
      {"a balance that ran short while asking is refused", Currency::Gems, 100, 100, 0, -30, false, 70,
       "Not Enough Gems"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    StartRecord();
    // Restart() keeps the data folder, so the item bought in an earlier row would still be owned.
    // The blank record is saved as well, because the ownership check below also reads the disk.
    Live() = CloudDataPawnix{};  // each row a new player
    CloudSave2::instance->SaveLiveRecord();
    double& balance = row.currency == Currency::Gems ? Live().gemsClient : Live().goldClient;
    balance = row.balance;
    auto* stand = AddStand("Dices/ruby", row.gems, row.gold);
    ShopBuyingSystem* button = Buying(row.currency == Currency::Gems ? stand->gemButton() : stand->goldButton());
    ASSERT_NE(button, nullptr);
    // Messages pile up across rows. Clearing them lets a successful purchase be recognised by an
    // empty LastInfo().
    infos.clear();
    row.currency == Currency::Gems ? button->CanBuyThisItem_Gem() : button->CanBuyThisItem_Gold();
    // The question opens even when the balance is too low; the refusal comes only after the player
    // agrees.
    EXPECT_EQ(question, "Are you Sure?");
    (row.currency == Currency::Gems ? Live().gemsClient : Live().goldClient) += row.changeWhileAsking;
    Answer(true);
    const CloudDataPawnix& live = Live();
    EXPECT_DOUBLE_EQ(row.currency == Currency::Gems ? live.gemsClient : live.goldClient, row.after);
    EXPECT_EQ(OwnsItem(live, "Dices/ruby"), row.bought);
    EXPECT_EQ(OwnsItem(RecordOnDisk(), "Dices/ruby"), row.bought) << "saved at once";
    EXPECT_EQ(LastInfo(), row.message ? row.message : "");
    // The marker must follow the purchase at once, since no frame runs between the answer and this
    // check.
    EXPECT_EQ(stand->gameObject()->GetComponent<SoldItemsInShop>()->marker() != nullptr, row.bought);
  }
}

TEST_F(ShopTest, AnOwnedItemIsShownOwnedAndNeverSoldTwice) {
  StartRecord();
  Live().gemsClient = 500;
  auto* stand = AddStand("Pieces/G_Orb", 70, 700);
  ShopBuyingSystem* gem = Buying(stand->gemButton());
  ShopBuyingSystem* gold = Buying(stand->goldButton());
  // Both buttons sell the same item, so buying with gems must also take the gold button away, as
  // checked below.
  ASSERT_TRUE(gem && gold);
  EXPECT_EQ(gem->priceText, "70");
  EXPECT_EQ(gold->priceText, "700");
  gem->CanBuyThisItem_Gem();
  gem->CanBuyThisItem_Gem();  // a second tap while asking opens nothing
  // One answer settles the question and leaves none open, so the second tap was not queued. The
  // price is taken once: 500 - 70 = 430.
  Answer(true);
  EXPECT_FALSE(asking);
  EXPECT_DOUBLE_EQ(Live().gemsClient, 430);
  EXPECT_FALSE(stand->gemButton()->activeSelf());
  EXPECT_FALSE(stand->goldButton()->activeSelf());
  // A purchase reached again (a confirmation left open elsewhere) charges nothing.
  gem->CheckForGems();
  EXPECT_DOUBLE_EQ(Live().gemsClient, 430);
  EXPECT_EQ(std::count(Live().playerUnlocked_Items.begin(), Live().playerUnlocked_Items.end(), "Pieces/G_Orb"), 1);

  // A stand for an owned item has no buttons and one marker, however often the
  // owned list names it.
  Live().playerUnlocked_Items.push_back("Pieces/G_Orb");
  // The first stand is removed so that the new one has to work out ownership from the record when
  // it starts.
  rt->Destroy(stand->gameObject());
  auto* again = AddStand("Pieces/G_Orb", 70, 700);
  EXPECT_EQ(again->gemButton(), nullptr);
  EXPECT_EQ(again->goldButton(), nullptr);
  EXPECT_NE(again->gameObject()->GetComponent<SoldItemsInShop>()->marker(), nullptr);
  EXPECT_EQ(BuyItem(Live(), "Pieces/G_Orb", Currency::Gems, 70), PurchaseResult::AlreadyOwned);
  // A price of 0 means the item is not sold in that currency. It is refused, not given away.
  EXPECT_EQ(BuyItem(Live(), "Dices/neon", Currency::Gems, 0), PurchaseResult::NotForSale);
}

TEST_F(ShopTest, RocketsAreBoughtInNumbersAndOnlyWhatFitsIsCharged) {
  StartRecord();
  NetworkManagerLink* nm = AddNetworkManager();
  struct Row {
    const char* key;
    // The price is per rocket, so a row's full cost is count times price.
    int have, count, price;
    double gold;
    RocketPurchase result;
    int haveAfter;
    double goldAfter;
  };
  // Nuke1 costs 3 x 8 = 24 against 23 gold and is refused whole: two are not sold instead. Barrel1
  // at 998 has room for one below the limit of 999, so 4 gold is taken and 96 remains.
  const Row rows[] = {
      {"Grenade1", 0, 5, 2, 10, RocketPurchase::Bought, 5, 0},  // equal is enough
      {"Nuke1", 0, 3, 8, 23, RocketPurchase::NotEnoughGold, 0, 23},
      {"Barrel1", 998, 5, 4, 100, RocketPurchase::Bought, 999, 96},  // one fits, one is charged
      {"Barrel1", 999, 1, 4, 100, RocketPurchase::StockFull, 999, 100},
      {"Rocket1", 0, 0, 2, 100, RocketPurchase::NothingAsked, 0, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " x" + std::to_string(row.count));
    // The whole stock is replaced in each row, so no count carries over from the row before.
    nm->MyRocketsInfo = {{row.have, row.key}};
    Live().goldClient = row.gold;
    // Starting at -1 shows that refusals write the result too: they must set it to 0, which is
    // haveAfter - have.
    int bought = -1;
    EXPECT_EQ(BuyRockets(*nm, row.key, row.count, row.price, &bought), row.result);
    EXPECT_EQ(nm->RocketCount(row.key), row.haveAfter);
    EXPECT_DOUBLE_EQ(Live().goldClient, row.goldAfter);
    EXPECT_EQ(bought, row.haveAfter - row.have);
  }
  // The panel's quantity buttons reach the kind chosen; the stock is saved in the record.
  auto* panel = rt->CreateObject("RocketPanel");
  auto* buy = panel->AddComponent<ExtraItemsBuy>();
  auto* script = panel->AddComponentWith<ShopRocketNumPlayerHasDisplayScript>(
      [&](ShopRocketNumPlayerHasDisplayScript& s) { s.exterItemBuyScript = buy; });
  nm->MyRocketsInfo.clear();
  Live().goldClient = 40;
  // The kind has to be chosen first, because BuyRocket() on this script takes only a number.
  script->ShowNumberOfRocketsToButPannel("Wings1");
  // Ten cost the whole 40 gold, so the next single rocket is refused for lack of gold.
  script->BuyRocket(10);
  EXPECT_EQ(nm->RocketCount("Wings1"), 10);
  EXPECT_DOUBLE_EQ(Live().goldClient, 0);
  EXPECT_EQ(RecordOnDisk().Rockets, (std::vector<std::string>{"10#Wings1"}));
  script->BuyRocket(1);
  EXPECT_EQ(LastInfo(), "Not Enough Gold");
}

TEST_F(ShopTest, GoldPacksAcceptAnEqualBalanceBehindTheGuardedConfirmation) {
  StartRecord();
  auto* packs = rt->CreateObject("GoldPacks")->AddComponent<GoldPacksBuy>();
  Live().gemsClient = 40;
  // The count is read before the purchase so that requests made while the record started do not
  // satisfy the check below.
  const int synchronisations = Service().synchronizeRequests();
  packs->OunceOfGold();
  // The answer therefore applies to the first pack, whose price is 40 gems for 240 gold.
  packs->VaultOfGold();  // a second tap while asking opens nothing
  Answer(true);
  EXPECT_DOUBLE_EQ(Live().gemsClient, 0);
  EXPECT_DOUBLE_EQ(Live().goldClient, 240);
  EXPECT_DOUBLE_EQ(RecordOnDisk().goldClient, 240);
  EXPECT_GT(Service().synchronizeRequests(), synchronisations);
  // With 0 gems left the pack is refused after the confirmation, and the gold stays at 240.
  packs->OunceOfGold();
  Answer(true);
  EXPECT_EQ(LastInfo(), "Not Enough Gems");
  EXPECT_DOUBLE_EQ(Live().goldClient, 240);
}

TEST_F(ShopTest, EquippingWritesTheRecordAndThisPlayersCustomResource) {
  StartRecord();
  std::map<std::string, std::string> published;
  auto* controls =
      rt->CreateObject("Controls")->AddComponentWith<InventoryTouchControls>([&](InventoryTouchControls& c) {
        c.setCustomResource = [&](const std::string& k, const std::string& v) { published[k] = v; };
      });
  // The tag and the item path sit on the parent while the child is returned, so Equip() has to
  // climb from the tapped object to find them.
  auto model = [&](const char* tag, const char* path) {
    GameObject* o = rt->CreateObject(path);
    o->tag = tag;
    o->AddComponent<ItemDescription>()->item_Path = path;
    return rt->CreateObject("Child", o->transform());  // a tap hits a child of the model
  };
  EXPECT_TRUE(controls->Equip(*model("Dice", "Dices/neon")));
  EXPECT_TRUE(controls->Equip(*model("Goti", "Pieces/G_Castle")));
  // An object with neither tag is refused. The exact comparisons below would show it if its path
  // had been stored or published.
  EXPECT_FALSE(controls->Equip(*model("Untagged", "Dices/candy")));
  EXPECT_EQ(RecordOnDisk().playerSelectedDice, "Dices/neon");
  EXPECT_EQ(RecordOnDisk().playerSelectedPiece, "Pieces/G_Castle");
  // The tag decides both the record field and the published key. A "Goti" model is published under
  // "LudoPieces", not under its tag.
  EXPECT_EQ(published, (std::map<std::string, std::string>{{"Dice", "Dices/neon"}, {"LudoPieces", "Pieces/G_Castle"}}));
}

TEST_F(ShopTest, TheInventoryGridSortsByNameWhateverTheLoadingOrder) {
  StartRecord();
  // The names are out of order and Dices/a appears twice, so the grid has to both sort and drop
  // repeats: five dice entries become four.
  Live().playerUnlocked_Items = {"Dices/c", "Pieces/G_Default", "Dices/a", "Dices/d", "Dices/a", "Dices/b"};
  AssetLoader& loader = AssetLoader::Of(*rt);
  for (const char* key : {"Dices/a", "Dices/b", "Dices/c", "Dices/d", "Pieces/G_Default"}) {
    const std::string k = key;
    const bool die = k.starts_with("Dices/");
    // Each template is named by the part after the slash, so "Dices/a" becomes "a", and its tag
    // decides which of the two lists it joins.
    loader.Register<Template>("Model/" + k, [k, die] {
      return std::make_shared<Template>(
          Template{k.substr(k.find('/') + 1), [die](GameObject& o) { o.tag = die ? "Dice" : "Goti"; }});
    });
  }
  auto* inventory = rt->CreateObject("Inventory")->AddComponentWith<PlayerInventory>([](PlayerInventory& p) {
    // This mapping must give the same "Model/" keys as were registered above, or the loader would
    // find no model for an owned item.
    p.modelKeyFor = [](const std::string& k) { return "Model/" + k; };
  });
  Frame(3);
  ASSERT_EQ(inventory->sortedList_Dice.size(), 4u) << "an item named twice is shown once";
  ASSERT_EQ(inventory->sortedList_Goti.size(), 1u);
  const char* order[] = {"a", "b", "c", "d"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(order[k]);
    EXPECT_EQ(inventory->sortedList_Dice[static_cast<size_t>(k)]->name, order[k]);
  }
  // Three columns of 10 from (0, 0): the fourth die starts the second row, 10 lower.
  EXPECT_EQ(inventory->sortedList_Dice[0]->transform()->localPosition(), Vector3(0, 0, 0));
  EXPECT_EQ(inventory->sortedList_Dice[2]->transform()->localPosition(), Vector3(20, 0, 0));
  // Index 3 falls in column 3 % 3 = 0 and row 3 / 3 = 1, hence x 0 and y -10.
  EXPECT_EQ(inventory->sortedList_Dice[3]->transform()->localPosition(), Vector3(0, -10, 0));
  // The pieces have a grid of their own, starting at y 200, so their positions do not depend on
  // the number of dice.
  EXPECT_EQ(inventory->sortedList_Goti[0]->transform()->localPosition(), Vector3(0, 200, 0));
  auto* description = inventory->sortedList_Dice[1]->GetComponent<ItemDescription>();
  ASSERT_NE(description, nullptr);
  // The description keeps the full path although the object is named just "b"; equipping needs the
  // full path.
  EXPECT_EQ(description->item_Path, "Dices/b");
}

TEST_F(ShopTest, TheBadgeShowsItemsThatArrivedSinceTheInventoryWasOpened) {
  StartRecord();
  Live().playerUnlocked_Items = {"Pieces/G_Default", "Dices/default"};
  // Each call builds a new badge and button, as a fresh visit to the menu would. Only the count in
  // the preferences links one call to the next.
  auto badgeAfterStart = [&](bool open) {
    GameObject* badge = rt->CreateObject("Badge");
    auto* notify =
        rt->CreateObject("InventoryButton")->AddComponentWith<NotifyScript>([&](NotifyScript& n) { n.badge = badge; });
    Frame(1);
    // Visibility is read before the inventory is opened, so it reflects the state at the start.
    // newItems() is read afterwards and still gives the figure from the start.
    const bool shown = badge->activeSelf();
    if (open) notify->InventoryNotifyChange();
    return std::pair{shown, notify->newItems()};
  };
  EXPECT_EQ(badgeAfterStart(true), (std::pair{true, 2})) << "a first run: everything is new";
  EXPECT_EQ(badgeAfterStart(false), (std::pair{false, 0}));
  Live().playerUnlocked_Items.push_back("Dices/marble");
  // Three items against a seen count of 2 leave one new. Not opening the inventory keeps it new
  // for the next call; opening it stores 3.
  EXPECT_EQ(badgeAfterStart(false), (std::pair{true, 1}));
  EXPECT_EQ(badgeAfterStart(true), (std::pair{true, 1}));
  EXPECT_EQ(badgeAfterStart(false), (std::pair{false, 0}));
  EXPECT_EQ(Preferences::GetInt(NotifyScript::kCountKey), 3);
}
