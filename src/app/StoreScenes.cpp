// The shop, the inventory, the main menu's economy additions and the economy's
// persistent wiring, as scene data: which objects each scene holds, how they
// look, and which game operation each widget calls. Behaviour lives in
// src/progression; this file builds and binds.
//
//   1. shared pieces: camera, light, sound, the header, tiles, the camera fit
//   2. scene data: prices of the items, the rockets and the packs
//   3. the shop: stands, 3D buttons, tabs and pages, rockets, gems, gold
//   4. the inventory
//   5. the main menu's additions
//   6. installation, scene hooks, pause and quit
#include "app/StoreScenes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "app/AppArt.h"
#include "app/MenuScenes.h"
#include "app/UiKit.h"
#include "app/match/LudoScene1.h"
#include "frontend/EconomyBinding.h"
#include "frontend/InfoPanel.h"
#include "frontend/ItemCatalogue.h"
#include "frontend/SceneFlow.h"
#include "frontend/Settings.h"
#include "frontend/SpriteLibrary.h"
#include "frontend/WorldLabel.h"
#include "match/NetworkManagerLink.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Procedural.h"
#include "platform/render/Renderers.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/services/AdvertService.h"
#include "platform/services/Crypto.h"
#include "platform/services/StoreService.h"
#include "progression/Adverts.h"
#include "progression/CloudSave2.h"
#include "progression/EconomyUi.h"
#include "progression/EndScreenRewards.h"
#include "progression/Inventory.h"
#include "progression/LocalTimers.h"
#include "progression/Shop.h"
#include "progression/StorePacks.h"

namespace ludo::app {
namespace {

using namespace ui;
const Color kWhite{1, 1, 1, 1};
const Color kGrey{0.6f, 0.64f, 0.72f, 1};
const Color kMuted{0.45f, 0.48f, 0.56f, 1};
const Color kTile{0.93f, 0.95f, 0.99f, 1};

// ============================================================ 1. shared pieces

CloudDataPawnix* Record() {
  // The one way this file reaches the player's saved record. It gives null while there is no save
  // object or no record in it, so callers have to test the result, and they ask again at the time
  // of use instead of keeping the pointer between frames.
  auto* save = CloudSave2::instance;
  return save && save->myCloudDataLudo ? save->myCloudDataLudo.get() : nullptr;
}

// Checks the key against both the selected die and the selected piece set, so the caller need not
// know its kind. Without a record nothing is in use.
bool InUse(const std::string& key) {
  const CloudDataPawnix* r = Record();
  return r && (r->playerSelectedDice == key || r->playerSelectedPiece == key);
}

Camera* AddCamera(Runtime& rt, Color background) {
  auto* cam = rt.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  auto* c = cam->AddComponent<Camera>();
  c->backgroundColor = background;
  c->nearClipPlane = 0.5f;
  c->farClipPlane = 2000.0f;
  c->fieldOfView = 40;
  cam->AddComponent<AudioListener>();
  return c;
}

void AddLight(Runtime& rt) {
  auto* sun = rt.CreateObject("Directional Light");
  sun->transform()->SetEulerAngles({35, 25, 0});
  auto* l = sun->AddComponent<Light>();
  l->intensity = 0.85f;
  l->ambientSky = Color{0.62f, 0.64f, 0.72f, 1};
}


// Keeps the header's balances on the record's.
class BalanceBinder : public Component {
 public:
  Text* gold = nullptr;
  Text* gems = nullptr;
  // Runs after the frame's updates, so a purchase made in Update shows in the same frame. Without
  // a record the texts keep what they had, which at first is the "0" they were built with.
  void LateUpdate() override {
    const CloudDataPawnix* r = Record();
    if (!r) return;
    if (gold) gold->text = FormatBalance(r->goldClient);
    if (gems) gems->text = FormatBalance(r->gemsClient);
  }
};

// A header with a way back and the balances; returns the scene's canvas.
Transform* StoreFrame(Runtime& rt, const std::string& title) {
  AddSceneMusic(rt, 0.55f);
  auto* canvas = MenuCanvas(rt, "Canvas");
  Transform* c = canvas->transform();
  auto* header = Panel(rt, "Header", c, {0.5f, 1}, {0, -120}, {1040, 200}, Palette::Card, 56);
  Label(rt, "SceneTitle", header->transform(), {0.5f, 0.5f}, {0, 0}, {460, 110}, title, 76, Palette::Navy, true);
  auto* loader = rt.CreateObject("LoadScenes")->AddComponent<LoadScenes>();
  // The click handler holds a Ref and tests it when the click comes, the pattern used for
  // component callbacks throughout this file.
  Ref<LoadScenes> ref(loader);
  TextButton(
      rt, "BackButton", header->transform(), {0, 0.5f}, {130, 0}, {200, 110}, "Back", kGrey,
      [ref] {
        if (ref) ref->LoadMainMenuScene();
      },
      44);
  Picture(rt, "GoldIcon", header->transform(), {1, 0.5f}, {-180, 40}, {62, 62}, "Gold");
  auto* gold = Label(rt, "GoldText", header->transform(), {1, 0.5f}, {-75, 40}, {150, 60}, "0", 46, Palette::Ink, true,
                     TextAnchor::MiddleLeft);
  Picture(rt, "GemIcon", header->transform(), {1, 0.5f}, {-180, -40}, {62, 62}, "Gem");
  auto* gems = Label(rt, "GemsText", header->transform(), {1, 0.5f}, {-75, -40}, {150, 60}, "0", 46, Palette::Ink, true,
                     TextAnchor::MiddleLeft);
  auto* binder = header->gameObject()->AddComponent<BalanceBinder>();
  binder->gold = gold;
  binder->gems = gems;
  // Called once by hand so that the balances are right before the first frame is drawn.
  binder->LateUpdate();
  return c;
}

// An item tile: its picture, its name and a caption below (names: prefix + "Picture",
// "Name", "Caption").
Image* ItemTile(Runtime& rt, const std::string& prefix, Transform* parent, Vector2 pos, Vector2 size,
                const std::string& key, const std::string& caption, Color captionColor) {
  auto* tile = Panel(rt, prefix, parent, {0.5f, 1}, pos, size, kTile, 40);
  Transform* t = tile->transform();
  // The picture is a square that leaves 60 units of width and 130 of height for the margins and
  // the two text lines. A tile of 320 x 270 gets min(260, 140) = 140, centred 14 + 70 = 84 below
  // its top.
  float picture = std::min(size.x - 60, size.y - 130);
  Picture(rt, prefix + "Picture", t, {0.5f, 1}, {0, -14 - picture * 0.5f}, {picture, picture},
          ItemCatalogue::PictureKey(key));
  // Tiles narrower than 300 get the smaller font. The names built from the prefix are relied upon:
  // the inventory finds "EquippedDicePicture" and "EquippedDiceName" by them.
  Label(rt, prefix + "Name", t, {0.5f, 0}, {0, 76}, {size.x - 10, 50}, ItemCatalogue::DisplayName(key),
        size.x < 300 ? 30.0f : 38.0f, Palette::Ink, true);
  Label(rt, prefix + "Caption", t, {0.5f, 0}, {0, 30}, {size.x - 20, 44}, caption, 32, captionColor);
  return tile;
}

// Builds a hidden dialog as root, then a dimming layer, then the card. The root is what gets
// returned and switched on and off; callers that fill the card find it by the name with "Card"
// added, so that suffix is part of the contract.
GameObject* ModalCard(Runtime& rt, const std::string& name, Transform* canvas, Vector2 size, const std::string& title) {
  auto* root = Stretched(rt, name, canvas);
  Image* dim = ModalDim(rt, name + "Dim", root->transform());
  auto* card = Panel(rt, name + "Card", dim->transform(), {0.5f, 0.5f}, {0, 0}, size, Palette::Card, 60);
  Label(rt, name + "Title", card->transform(), {0.5f, 1}, {0, -90}, {size.x - 80, 100}, title, 62, Palette::Navy, true);
  // Hidden until someone activates the root. The rocket dialog is filled after this, so its
  // lookups by name have to work on inactive objects.
  root->SetActive(false);
  return root;
}

// Runs an action after every frame's updates (captions that follow other state).
class LateAction : public Component {
 public:
  std::function<void()> action;
  void LateUpdate() override {
    if (action) action();
  }
};

// A label over a 3D point: a direct child of the canvas (nothing in it takes a tap).
GameObject* WorldTag(Runtime& rt, const std::string& name, Transform* canvas, GameObject* target, Vector3 offset) {
  auto* o = rt.CreateObject(name, canvas);
  o->AddComponent<RectTransform>()->Place({0, 0}, {0, 0}, {10, 10});
  auto* follow = o->AddComponent<WorldLabel>();
  // Only the target and its offset are set here. Callers that want a changing caption or a
  // condition for showing it add label, text and shownWhen to the component afterwards.
  follow->target = target;
  follow->offset = offset;
  return o;
}

Image* Pill(Runtime& rt, const std::string& name, Transform* parent, Vector2 size, Color color) {
  // Half the height as corner radius gives fully round ends. Taps are let through, because pills
  // lie over things that are tapped themselves, such as the rocket cards.
  Image* p = Panel(rt, name, parent, {0.5f, 0.5f}, {0, 0}, size, color, size.y * 0.5f);
  p->raycastTarget = false;
  return p;
}

// Puts the camera so the box (world units, in the plane z = 0) fills the screen's
// width and the band between `topInset` and `bottomInset` canvas units from the
// screen's edges, looked at from a little above.
class FitCameraToBox : public Component {
 public:
  float xMin = -10, xMax = 10, yMin = -10, yMax = 10;
  float topInset = 440, bottomInset = 420;
  float tilt = 10.0f;
  ludo::Canvas* canvas = nullptr;
  void LateUpdate() override {
    auto* cam = gameObject()->GetComponent<Camera>();
    if (!cam) return;
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Insets are in canvas units and the screen is in pixels; the canvas's scale converts them.
    // Without a canvas, a reference height of 1920 units is assumed.
    const float s = canvas ? canvas->scaleFactor() : h / 1920.0f;
    // The share of the screen's height left for the box. On a screen of 1920 at scale 1, insets of
    // 440 and 420 leave 1060 / 1920 = 0.55. The lower limit of 0.2 keeps the division below finite
    // when the insets eat up a low, wide window.
    const float band = std::clamp((h - (topInset + bottomInset) * s) / h, 0.2f, 1.0f);
    // Middle of that band as a fraction of the height, counted from the bottom: (420 + 1480) / 2 /
    // 1920 = 0.495 in the same example.
    const float bandMid = (bottomInset * s + (h - topInset * s)) * 0.5f / h;
    const float t = std::tan(cam->fieldOfView * 0.5f * math::kDeg2Rad);
    // Margins of 8 % in width and 6 % in height, so that nothing touches the edges of the band.
    const float halfW = (xMax - xMin) * 0.5f * 1.08f, halfH = (yMax - yMin) * 0.5f * 1.06f;
    // One distance suits the width and one the band; the larger satisfies both. For a shop page of
    // 34 x 46.5 units on 1080 x 1920 with a 40 degree view, the width asks for about 90 and the
    // height for about 123, so the camera stands 123 away.
    const float d = std::max(halfW / (t * w / h), halfH / (t * band));
    const Quaternion q = math::Euler(tilt, 0, 0);
    const Vector3 forward = q * math::kForward, up = q * math::kUp;
    const Vector3 centre{(xMin + xMax) * 0.5f, (yMin + yMax) * 0.5f, 0};
    // Stepping back along the view direction centres the box on the screen. The camera is then
    // moved by the difference between the screen's middle and the band's: a band lying lower than
    // the middle moves the camera up, which makes the box appear lower.
    const Vector3 pos = centre - forward * d + up * ((0.5f - bandMid) * 2.0f * d * t);
    transform()->SetPositionAndRotation(pos, q);
  }
};

// ============================================================ 2. scene data

struct ItemPrice {
  const char* key;
  double gems, gold;  // 0: not sold for that currency
};
// The defaults are owned from the start and not sold.
const ItemPrice kItemPrices[] = {
    {"Dices/golden", 180, 0},     {"Dices/ruby", 90, 900},        {"Dices/midnight", 45, 450},
    {"Dices/marble", 60, 600},    {"Dices/neon", 120, 1200},      {"Dices/wooden", 25, 250},
    {"Dices/candy", 30, 300},     {"Pieces/G_Royal", 250, 0},     {"Pieces/G_Crystal", 140, 1400},
    {"Pieces/G_Castle", 50, 500}, {"Pieces/G_Chrome", 100, 1000}, {"Pieces/G_Orb", 70, 700},
    {"Pieces/G_Skittle", 0, 350}, {"Pieces/G_Bishop", 45, 450},
};

// An unknown key gives zero in both currencies, which the shop turns into a stand without buy
// buttons. The key of that result is null, so test it before use.
ItemPrice PriceOf(const std::string& key) {
  for (const auto& p : kItemPrices)
    if (key == p.key) return p;
  return {nullptr, 0, 0};
}

// The rocket panel: the keys, names and prices per rocket (gold). Kept here until
// the rocket catalogue is shared with the match's arsenal.
struct RocketOffer {
  const char* key;
  const char* name;
  int gold;
};
// BuildRocketsPanel lays out six cards with a fixed loop, so a new row here needs a change there
// too.
const RocketOffer kRockets[] = {{"Grenade1", "Grenade", 2}, {"Moltov1", "Molotov", 2}, {"Rocket1", "Rocket", 2},
                                {"Barrel1", "Barrel", 4},   {"Wings1", "Wings", 4},    {"Nuke1", "Nuke", 8}};
// The dialog has four buttons, and both the loop that builds them and the one that captions them
// count to four.
const int kRocketQuantities[] = {1, 5, 10, 25};

// Matched by position with GemPacks() and kGemPackPrices, both on the shop's cards and in the
// store's catalogue. Reordering one of the three would show one pack and sell another.
const char* kGemPackTitles[6] = {"100 gems", "220 gems", "450 gems", "900 gems", "1800 gems", "6000 gems"};

// ============================================================ 3. the shop

Template BuyButtonTemplate(bool gems) {
  // The mesh is made once, on the first call, and shared by every buy button; colour and tag tell
  // the two currencies apart.
  static auto slab = procedural::Box({6.6f, 2.7f, 1.2f});
  return Template{gems ? "BuyButton3D_Gem" : "BuyButton3D_Gold", [gems](GameObject& o) {
                    o.tag = gems ? "GemBuy" : "GoldBuy";
                    auto* r = o.AddComponent<MeshRenderer>();
                    r->sharedMesh = slab;
                    r->material.color = gems ? Palette::Purple : Palette::Orange;
                    r->material.emission = Color{0.08f, 0.06f, 0.1f, 1};
                    auto* box = o.AddComponent<Collider>();
                    // Same measures as the slab, so the area that can be hit is the one that is
                    // seen. Change the two together.
                    box->size = {6.6f, 2.7f, 1.2f};
                    box->isTrigger = true;
                    o.AddComponent<ShopBuyingSystem>();
                  }};
}

Template SoldMarkerTemplate() {
  static auto ribbon = procedural::Box({9.0f, 2.0f, 0.8f});
  return Template{"SoldMarker", [](GameObject& o) {
                    auto* r = o.AddComponent<MeshRenderer>();
                    r->sharedMesh = ribbon;
                    r->material.color = Palette::Green;
                  }};
}

// Dice and Pieces show 3D stands with pages; the other three show a flat panel from
// ShopScreen::panels.
enum class ShopTab { Dice, Pieces, Rockets, Gems, Gold };

// Holds what the shop is showing and rebuilds it on change. Tab buttons, page arrows and a turned
// screen all go through Show, which settles the tab, the page and the colours and then has
// BuildStands replace the stands. The pointers are plain and used untested, so BuildShop has to
// fill them before the first Show.
class ShopScreen : public Component {
 public:
  Runtime* rt = nullptr;
  Transform* canvas = nullptr;
  Transform* standsRoot = nullptr;
  FitCameraToBox* fit = nullptr;
  std::map<ShopTab, GameObject*> panels;
  std::map<ShopTab, Button*> tabs;
  GameObject* pager = nullptr;
  Text* pageText = nullptr;
  ShopTab tab = ShopTab::Dice;
  int page = 0;
  static constexpr int kPerPage = 4;

  // Rounds up: 7 items at 4 a page are (7 + 3) / 4 = 2 pages. An empty list still counts as one
  // page, which keeps the clamp in Show valid.
  int Pages() const {
    if (tab != ShopTab::Dice && tab != ShopTab::Pieces) return 1;
    const auto items = ItemCatalogue::ShopItems(tab == ShopTab::Dice ? ItemKind::Dice : ItemKind::Pieces);
    return std::max(1, (static_cast<int>(items.size()) + kPerPage - 1) / kPerPage);
  }
  void Show(ShopTab t, int p) {
    // The tab has to be set before the page, because Pages counts the items of the current tab.
    tab = t;
    // The arrows pass page - 1 or page + 1 unchecked; the clamp keeps them on the first or last
    // page.
    page = std::clamp(p, 0, Pages() - 1);
    // Stored before the stands are built, since it decides the number of columns, and compared in
    // LateUpdate to notice a turn.
    landscape_ = Screen::width() > Screen::height();
    // Dice and Pieces have no entry in the map, so choosing either one hides the flat panels and
    // leaves the stands in view.
    for (auto& [which, panel] : panels) panel->SetActive(which == tab);
    for (auto& [which, button] : tabs) {
      const bool on = which == tab;
      // A tab button has two layers: its own image is the darker lip and the child "Face" the
      // surface. Both are recoloured, or the lip would keep the colour of the old state.
      if (auto* lip = button->gameObject()->GetComponent<Image>())
        lip->color = Darker(on ? Palette::Navy : kGrey, 0.72f);
      if (auto* face = button->gameObject()->transform()->Find("Face"))
        face->gameObject()->GetComponent<Image>()->color = on ? Palette::Navy : kGrey;
    }
    BuildStands();
  }
  void LateUpdate() override {
    if ((Screen::width() > Screen::height()) != landscape_) Show(tab, page);  // turned: lay out again
  }

 private:
  void BuildStands();
  // What the last BuildStands made. Labels are children of the canvas and not of their stand, so
  // they are listed separately; an object left out of this list would stay on screen when the page
  // changes.
  std::vector<Ref<GameObject>> built_;
  bool landscape_ = false;
};

void ShopScreen::BuildStands() {
  // The old page goes first, since the new one may reuse the same object names when only the
  // orientation has changed.
  for (auto& o : built_)
    if (o) rt->Destroy(o.Get());
  built_.clear();
  const bool stands = tab == ShopTab::Dice || tab == ShopTab::Pieces;
  // Set before the early return, so that the arrows also disappear when a tab without stands is
  // chosen.
  pager->SetActive(stands && Pages() > 1);
  if (!stands) return;
  pageText->text = std::to_string(page + 1) + " / " + std::to_string(Pages());
  const auto items = ItemCatalogue::ShopItems(tab == ShopTab::Dice ? ItemKind::Dice : ItemKind::Pieces);
  // The last page may be short: with 7 items, page 1 starts at item 4 and holds min(4, 3) = 3.
  const int first = page * kPerPage, count = std::min<int>(kPerPage, static_cast<int>(items.size()) - first);
  // Three items in two columns take (3 + 1) / 2 = 2 rows.
  const int cols = landscape_ ? 4 : 2, rows = (count + cols - 1) / cols;
  const float cellW = 17.0f, cellH = 25.0f;
  // Starting values beyond any real position, so that the first stand sets all four bounds.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (int k = 0; k < count; ++k) {
    const CatalogueItem& item = *items[static_cast<size_t>(first + k)];
    // The number is the item's place in the whole catalogue plus one, found by pointer distance.
    // That works because ShopItems points into the storage of All(); with copies the subtraction
    // would be meaningless. The names therefore do not depend on the page or the tab.
    const int index = static_cast<int>(&item - ItemCatalogue::All().data()) + 1;  // stable names per item
    const std::string n = std::to_string(index);
    const int c = k % cols, r = k / cols;
    // The grid is centred in x and lowered by 4. Four items upright stand at x = -8.5 and 8.5,
    // with y = 8.5 for the upper row and -16.5 for the lower. A short last row is filled from the
    // left and not centred.
    const Vector3 at{(static_cast<float>(c) - static_cast<float>(cols - 1) * 0.5f) * cellW,
                     -(static_cast<float>(r) - static_cast<float>(rows - 1) * 0.5f) * cellH - 4.0f, 0};
    x0 = std::min(x0, at.x - cellW * 0.5f), x1 = std::max(x1, at.x + cellW * 0.5f);
    // The box reaches 6 below the stand's origin to take in the buttons at -4, and 15.5 above it
    // to take in the name, which sits as high as 14.
    y0 = std::min(y0, at.y - 6.0f), y1 = std::max(y1, at.y + 15.5f);
    const ItemPrice price = PriceOf(item.key);

    GameObject* stand = rt->CreateObject("Stand" + n, standsRoot);
    stand->transform()->SetLocalPosition(at);
    built_.push_back(stand);
    static auto plinth = procedural::Cylinder(4.6f, 1.4f, 40);
    static auto rim = procedural::Cylinder(4.9f, 0.5f, 40);
    GameObject* base = rt->CreateObject("Plinth", stand->transform());
    base->transform()->SetLocalPosition({0, -1.4f, 0});
    auto* br = base->AddComponent<MeshRenderer>();
    br->sharedMesh = plinth;
    br->material.color = kWhite;
    GameObject* band = rt->CreateObject("PlinthRim", stand->transform());
    band->transform()->SetLocalPosition({0, -1.6f, 0});
    auto* rr = band->AddComponent<MeshRenderer>();
    rr->sharedMesh = rim;
    rr->material.color = Palette::Navy;

    const bool gems = price.gems > 0, gold = price.gold > 0;
    // With two buttons the centres are 7.2 apart, and at 6.6 wide each they leave a gap of 0.6. A
    // single button sits in the middle.
    const float split = gems && gold ? 3.6f : 0.0f;
    auto* manager = stand->AddComponentWith<ShopItemManager>([&](ShopItemManager& m) {
      // Two different keys: item takes what ItemModelKey returns for the model, itemName the
      // catalogue key.
      m.item = ItemModelKey(item.key);
      m.itemName = item.key;
      m.priceOfItem_Gem = price.gems;
      m.priceOfItem_Gold = price.gold;
      m.canBuyFromGem = gems;
      m.canBuyFromGold = gold;
      m.buyButton_Gem = BuyButtonTemplate(true);
      m.buyButton_Gold = BuyButtonTemplate(false);
      m.modelOffset = {0, 0.0f, 0};
      m.gemButtonOffset = {-split, -4.0f, -2.0f};
      m.goldButtonOffset = {split, -4.0f, -2.0f};
    });
    auto* sold = stand->AddComponentWith<SoldItemsInShop>([&](SoldItemsInShop& s) {
      s.soldMarker = SoldMarkerTemplate();
      // The marker takes the height and depth of the buy buttons, centred between their places.
      s.markerOffset = {0, -4.0f, -2.0f};
    });
    Ref<SoldItemsInShop> soldRef(sold);
    Ref<ShopItemManager> standRef(manager);
    // The scene's list of what was bought here.
    auto* bought = stand->AddComponent<InventorySystem>();
    Ref<InventorySystem> boughtRef(bought);
    // The purchase is passed on to the list component of the same stand, with the item's key.
    manager->onBought = [boughtRef](const std::string& key) {
      if (boughtRef) boughtRef->OnBoughtItemListDelegate(key);
    };

    // Labels: the name above, the prices on the buttons, "Owned" / "In use" on the marker.
    GameObject* tag = WorldTag(*rt, "ShopItem" + n, canvas, stand, {0, item.kind == ItemKind::Dice ? 10.5f : 14.0f, 0});
    Pill(*rt, "ShopItem" + n + "Pill", tag->transform(), {290, 70}, Palette::Card);
    Label(*rt, "ShopItem" + n + "Name", tag->transform(), {0.5f, 0.5f}, {0, 0}, {284, 66}, item.name, 34, Palette::Ink,
          true);
    built_.push_back(tag);
    for (int b = 0; b < 2; ++b) {
      const bool gemButton = b == 0;
      // A currency without a price has no button on the stand, so it gets no label either.
      if (gemButton ? !gems : !gold) continue;
      const std::string name = "ShopItem" + n + (gemButton ? "GemPrice" : "GoldPrice");
      // The label uses the manager's own button offset, so moving a button in the set-up above
      // moves its price too.
      GameObject* label =
          WorldTag(*rt, name, canvas, stand, gemButton ? manager->gemButtonOffset : manager->goldButtonOffset);
      Picture(*rt, name + "Icon", label->transform(), {0.5f, 0.5f}, {-52, 0}, {46, 46}, gemButton ? "Gem" : "Gold");
      Text* text = Label(*rt, name + "Text", label->transform(), {0.5f, 0.5f}, {22, 0}, {120, 56},
                         FormatBalance(gemButton ? price.gems : price.gold), 38, kWhite, true, TextAnchor::MiddleLeft);
      auto* follow = label->GetComponent<WorldLabel>();
      follow->label = text;
      // Asked for through the stand each time instead of keeping the button, because the button
      // may not exist yet. Until it has a price text of its own, the caption reads "...".
      follow->text = [standRef, gemButton] {
        GameObject* button = standRef ? (gemButton ? standRef->gemButton() : standRef->goldButton()) : nullptr;
        auto* buying = button ? button->GetComponent<ShopBuyingSystem>() : nullptr;
        return buying && !buying->priceText.empty() ? buying->priceText : std::string("...");
      };
      // The price follows its button: when the button is missing or inactive, itself or through a
      // parent, the label is hidden.
      follow->shownWhen = [standRef, gemButton] {
        GameObject* button = standRef ? (gemButton ? standRef->gemButton() : standRef->goldButton()) : nullptr;
        return button && button->activeInHierarchy();
      };
      built_.push_back(label);
    }
    GameObject* owned = WorldTag(*rt, "ShopItem" + n + "Owned", canvas, stand, {0, -4.0f, -2.5f});
    Text* ownedText = Label(*rt, "ShopItem" + n + "OwnedText", owned->transform(), {0.5f, 0.5f}, {0, 0}, {300, 56},
                            "Owned", 36, kWhite, true);
    // A copy of the key for the caption below, which is worked out anew when asked for; equipping
    // another item changes "In use" back to "Owned" without a rebuild.
    const std::string key = item.key;
    owned->GetComponent<WorldLabel>()->label = ownedText;
    owned->GetComponent<WorldLabel>()->text = [key] {
      return InUse(key) ? std::string("In use") : std::string("Owned");
    };
    // Shown for as long as the stand has a sold marker.
    owned->GetComponent<WorldLabel>()->shownWhen = [soldRef] { return soldRef && soldRef->marker(); };
    built_.push_back(owned);
  }
  // Handing over the new bounds is enough; the camera moves in its next LateUpdate.
  fit->xMin = x0, fit->xMax = x1, fit->yMin = y0, fit->yMax = y1;
}

GameObject* Panel2D(Runtime& rt, const std::string& name, Transform* canvas, const std::string& title) {
  auto* body = Panel(rt, name, canvas, {0.5f, 0.5f}, {0, -170}, {1000, 1300}, Palette::Card, 60);
  Label(rt, name + "Title", body->transform(), {0.5f, 1}, {0, -80}, {900, 90}, title, 60, Palette::Navy, true);
  return body->gameObject();
}

// A pile of `count` pictures (1..6) inside a card's picture area: bigger packs, more gems.
void Pile(Runtime& rt, const std::string& name, Transform* card, const std::string& picture, int count, float area) {
  // Row n - 1 holds the places for n pictures as fractions of the area, measured from its middle;
  // the unused places of a row are zero and are not read.
  static const Vector2 at[6][6] = {
      {{0, 0}},
      {{-0.18f, -0.05f}, {0.18f, 0.05f}},
      {{-0.22f, -0.12f}, {0.22f, -0.12f}, {0, 0.14f}},
      {{-0.24f, -0.16f}, {0.24f, -0.16f}, {-0.12f, 0.16f}, {0.14f, 0.18f}},
      {{-0.28f, -0.18f}, {0, -0.2f}, {0.28f, -0.18f}, {-0.14f, 0.12f}, {0.14f, 0.14f}},
      {{-0.28f, -0.2f}, {0, -0.22f}, {0.28f, -0.2f}, {-0.15f, 0.06f}, {0.15f, 0.08f}, {0, 0.3f}}};
  // Keeps the row index inside the table for counts outside 1 to 6.
  const int n = std::clamp(count, 1, 6);
  // More pictures are drawn smaller. With three in an area of 130 each is 78 wide, and the third
  // sits at x = 0, y = -30 - 65 + 18.2 = -76.8 from the card's top.
  const float size = area * (n == 1 ? 0.8f : n <= 3 ? 0.6f : 0.5f);
  for (int k = 0; k < n; ++k)
    Picture(rt, name + std::to_string(k), card, {0.5f, 1},
            {at[n - 1][k].x * area, -30 - area * 0.5f + at[n - 1][k].y * area}, {size, size}, picture);
}

// A card button: a picture, a main line and a second line.
Button* OfferCard(Runtime& rt, const std::string& name, Transform* parent, Vector2 pos, Vector2 size,
                  const std::string& picture, const std::string& line1, const std::string& line2,
                  std::function<void()> onClick) {
  auto* o = Node(rt, name, parent, {0.5f, 1}, pos, size);
  auto* bg = o->AddComponent<Image>();
  bg->color = kTile;
  bg->cornerRadius = 36;
  // The picture takes the height left by the two text lines, 300 - 170 = 130 on a card 300 tall.
  // Gem and gold cards pass an empty key and have Pile fill the same space, which is why the areas
  // given there are 130 and 170 for heights of 300 and 340.
  if (!picture.empty())
    Picture(rt, name + "Picture", o->transform(), {0.5f, 1}, {0, -30 - (size.y - 170) * 0.5f},
            {size.y - 170, size.y - 170}, picture);
  Label(rt, name + "Line1", o->transform(), {0.5f, 0}, {0, 96}, {size.x - 16, 54}, line1, 38, Palette::Ink, true);
  Label(rt, name + "Line2", o->transform(), {0.5f, 0}, {0, 44}, {size.x - 16, 48}, line2, 34, kMuted);
  auto* b = o->AddComponent<Button>();
  Runtime* r = &rt;
  // The click sound comes first and is optional: the sound manager is looked up at the click, and
  // the action runs whether or not one is found.
  b->onClick.AddListener([r, cb = std::move(onClick)] {
    if (auto* sound = LudoSoundManager::Find(*r)) sound->MainMenuPlayButton();
    if (cb) cb();
  });
  return b;
}

// Builds the rocket cards, the dialog for choosing a quantity and the scripts behind them. A card
// tells the display script which rocket is meant; the dialog's buttons tell the same script how
// many. The script comes last, as it needs the dialog, the buying component and the finished list
// of count texts.
GameObject* BuildRocketsPanel(Runtime& rt, Transform* canvas) {
  GameObject* panel = Panel2D(rt, "RocketsPanel", canvas, "Rockets");
  Transform* p = panel->transform();
  Label(rt, "RocketsHint", p, {0.5f, 1}, {0, -150}, {900, 50}, "Launch them at the board in a match", 34, kMuted);
  Label(rt, "RocketsNote", p, {0.5f, 0}, {0, 60}, {900, 50}, "Tap a rocket to choose how many", 32, kMuted);
  auto* quantity = ModalCard(rt, "RocketQuantityPanel", canvas, {900, 900}, "Buy rockets");
  // Found by the name ModalCard gave it, as is the title further down; a renamed dialog would make
  // these lookups fail.
  Transform* qcard = rt.Find("RocketQuantityPanelCard")->transform();
  auto* buy = panel->AddComponent<ExtraItemsBuy>();
  // The price charged comes from the same row as the "gold each" line on the card, so the two
  // agree.
  for (const auto& r : kRockets) buy->pricePerRocket[r.key] = r.gold;
  std::vector<ShopRocketCardInfo> cards;
  for (int i = 0; i < 6; ++i) {
    const RocketOffer& r = kRockets[i];
    // Two columns and three rows. Rocket 3 is at (235, -690); rows are 320 apart for cards 300
    // tall, which leaves 20 between them.
    const Vector2 at{i % 2 ? 235.0f : -235.0f, -370.0f - 320.0f * static_cast<float>(i / 2)};
    const std::string key = r.key;
    OfferCard(rt, std::string("RocketCard_") + r.key, p, at, {440, 300}, std::string("ShopRocket/") + r.key, r.name,
              std::to_string(r.gold) + " gold each", [key] {
                // The script is looked up at the tap, because it is added only after the cards
                // have been built.
                if (auto* panelScript = ShopRocketNumPlayerHasDisplayScript::instance)
                  panelScript->ShowNumberOfRocketsToButPannel(key);
              });
    Transform* card = rt.Find(std::string("RocketCard_") + r.key)->transform();
    // Pill puts itself in the middle of its parent, so it is placed again here in the card's upper
    // right corner, under the count made next.
    Pill(rt, std::string("RocketCountPill_") + r.key, card, {120, 64}, Palette::Navy)
        ->rectTransform()
        ->Place({1, 1}, {-70, -46}, {120, 64});
    Text* count =
        Label(rt, std::string("RocketCount_") + r.key, card, {1, 1}, {-70, -46}, {120, 64}, "0", 36, kWhite, true);
    // Pairs the rocket's key with the text that shows how many the player has, so the script can
    // update it without knowing the widget names.
    cards.push_back({r.key, count});
  }
  Text* title = rt.Find("RocketQuantityPanelTitle")->GetComponent<Text>();
  std::vector<Text*> captions;
  for (int k = 0; k < 4; ++k) {
    // A constant of its own for each turn of the loop; the handler captures it by value, so the
    // third button buys 10.
    const int n = kRocketQuantities[k];
    Button* b = TextButton(
        rt, "RocketBuy" + std::to_string(n), qcard, {0.5f, 1},
        {k % 2 ? 205.0f : -205.0f, -270.0f - 190.0f * static_cast<float>(k / 2)}, {380, 150}, "", Palette::Orange,
        [n] {
          if (auto* s = ShopRocketNumPlayerHasDisplayScript::instance) s->BuyRocket(n);
        },
        40);
    // The caption of a TextButton lives in its child "Text". The buttons start out blank, and the
    // order of this list matches kRocketQuantities.
    captions.push_back(b->gameObject()->transform()->Find("Text")->gameObject()->GetComponent<Text>());
  }
  Ref<GameObject> qref(quantity);
  TextButton(rt, "RocketQuantityDone", qcard, {0.5f, 0}, {0, 110}, {420, 120}, "Done", Palette::Green, [qref] {
    if (qref) qref->SetActive(false);
  });
  auto* script =
      panel->AddComponentWith<ShopRocketNumPlayerHasDisplayScript>([&](ShopRocketNumPlayerHasDisplayScript& s) {
        s.NumberOfRocketsToBuyPannel = quantity;
        s.exterItemBuyScript = buy;
        s.RocketShopNumberDisplayTextList = cards;
      });
  // The quantity panel's captions follow the kind being bought.
  Ref<ShopRocketNumPlayerHasDisplayScript> sref(script);
  quantity->AddComponentWith<LateAction>([&](LateAction& a) {
    a.action = [sref, title, captions, buy] {
      // The script's current key is looked up in the table; if it matches no rocket, the captions
      // stay as they were.
      if (!sref) return;
      for (const auto& r : kRockets) {
        if (sref->RocketToBuyKey != r.key) continue;
        // "Grenade" becomes "Buy Grenades", while "Wings" already ends in s and stays "Buy Wings".
        // The buttons then show totals: nukes at 8 gold give "25 for 200 gold".
        title->text = std::string("Buy ") + r.name + (std::string(r.name).back() == 's' ? "" : "s");
        for (int k = 0; k < 4; ++k)
          captions[static_cast<size_t>(k)]->text = std::to_string(kRocketQuantities[k]) + " for " +
                                                   std::to_string(kRocketQuantities[k] * buy->PriceOf(r.key)) + " gold";
      }
    };
  });
  return panel;
}

GameObject* BuildGemsPanel(Runtime& rt, Transform* canvas) {
  GameObject* panel = Panel2D(rt, "GemsPanel", canvas, "Gems");
  Transform* p = panel->transform();
  for (int i = 0; i < 6; ++i) {
    // The handler keeps the product id itself and not the index, so the purchase names the very
    // product whose title and price are on the card.
    const std::string id = GemPacks()[static_cast<size_t>(i)].productId;
    // Three columns and two rows: pack 4, counted from zero, is at (0, -650).
    const Vector2 at{-310.0f + 310.0f * static_cast<float>(i % 3), -330.0f - 320.0f * static_cast<float>(i / 3)};
    Button* card = OfferCard(rt, "GemPack" + std::to_string(i + 1), p, at, {280, 300}, "", kGemPackTitles[i],
                             kGemPackPrices[i], [id] {
                               // With no billing object the tap makes its sound and does nothing
                               // more.
                               if (auto* billing = BillingService::instance) billing->BuyGemPack(id);
                             });
    Pile(rt, "GemPack" + std::to_string(i + 1) + "Gem", card->gameObject()->transform(), "Gem", i + 1, 130);
  }
  Label(rt, "RewardCodeTitle", p, {0.5f, 1}, {0, -900}, {900, 70}, "Have a reward code?", 46, Palette::Navy, true);
  auto* fieldObject = Node(rt, "RewardCodeInput", p, {0.5f, 1}, {-150, -1020}, {560, 110});
  auto* fieldBack = fieldObject->AddComponent<Image>();
  fieldBack->color = kTile;
  fieldBack->cornerRadius = 30;
  auto* field = fieldObject->AddComponent<InputField>();
  field->placeholder = "Type your code";
  field->characterLimit = 32;
  field->fontSize = 44;
  auto* deem = panel->AddComponent<Deem>();
  // The button below carries no text itself; Deem reads the code from this field, so the field has
  // to be set before a tap can arrive.
  deem->inputField = field;
  Ref<Deem> dref(deem);
  TextButton(
      rt, "RedeemButton", p, {0.5f, 1}, {300, -1020}, {260, 110}, "Redeem", Palette::Green,
      [dref] {
        if (dref) dref->DeemTheNumber();
      },
      44);
  Label(rt, "GemsNote", p, {0.5f, 0}, {0, 60}, {900, 50}, "Gems buy dice, piece sets and gold", 32, kMuted);
  return panel;
}

GameObject* BuildGoldPanel(Runtime& rt, Transform* canvas) {
  GameObject* panel = Panel2D(rt, "GoldPanel", canvas, "Gold");
  Transform* p = panel->transform();
  auto* packs = panel->AddComponent<GoldPacksBuy>();
  Ref<GoldPacksBuy> ref(packs);
  // One operation for each gold pack, in the order of GoldPacks(). The card's caption comes from
  // the pack and its action from this array at the same index, so the two orders have to stay
  // equal.
  void (GoldPacksBuy::*ops[6])() = {&GoldPacksBuy::OunceOfGold, &GoldPacksBuy::FistFullOfGold,
                                    &GoldPacksBuy::PouchOfGold, &GoldPacksBuy::BoxOfGold,
                                    &GoldPacksBuy::ChestOfGold, &GoldPacksBuy::VaultOfGold};
  for (int i = 0; i < 6; ++i) {
    const GoldPack& pack = GoldPacks()[static_cast<size_t>(i)];
    const Vector2 at{-310.0f + 310.0f * static_cast<float>(i % 3), -350.0f - 380.0f * static_cast<float>(i / 3)};
    auto op = ops[i];
    Button* card =
        OfferCard(rt, std::string("GoldPack_") + pack.name, p, at, {280, 340}, "", std::to_string(pack.gold) + " gold",
                  "for " + std::to_string(pack.gems) + " gems", [ref, op] {
                    // Calls the chosen member function on the component, once the Ref has shown
                    // that it still exists.
                    if (GoldPacksBuy* g = ref.Get()) (g->*op)();
                  });
    Pile(rt, std::string("GoldPack_") + pack.name + "Coin", card->gameObject()->transform(), "Gold", i + 1, 170);
  }
  Label(rt, "GoldNote", p, {0.5f, 0}, {0, 60}, {900, 50}, "Gold buys dice, piece sets and rockets", 32, kMuted);
  return panel;
}

}  // namespace

// The order matters here. The camera and canvas come first because the fit needs both; the screen
// component exists before the tabs because their handlers refer to it; and Show comes last, when
// the panels, the pager and the page text it uses are in place.
void BuildShop(Runtime& rt) {
  Camera* cam = AddCamera(rt, Palette::Sky);
  AddLight(rt);
  Transform* c = StoreFrame(rt, "Shop");
  auto* fit = cam->gameObject()->AddComponent<FitCameraToBox>();
  fit->canvas = c->gameObject()->GetComponent<ludo::Canvas>();
  rt.CreateObject("ShopTouchControls")->AddComponent<ShopTouchControls>();
  GameObject* stands = rt.CreateObject("ItemStands");

  auto* screen = rt.CreateObject("ShopScreen")->AddComponentWith<ShopScreen>([&](ShopScreen& s) {
    s.rt = &rt;
    s.canvas = c;
    s.standsRoot = stands->transform();
    s.fit = fit;
  });
  Ref<ShopScreen> sref(screen);
  const std::pair<ShopTab, const char*> tabs[] = {{ShopTab::Dice, "Dice"},
                                                  {ShopTab::Pieces, "Pieces"},
                                                  {ShopTab::Rockets, "Rockets"},
                                                  {ShopTab::Gems, "Gems"},
                                                  {ShopTab::Gold, "Gold"}};
  for (int i = 0; i < 5; ++i) {
    const ShopTab t = tabs[i].first;
    // Tabs are 208 apart and 196 wide, running from -416 to +416, so the row is centred with gaps
    // of 12. They start grey, and the closing Show colours the chosen one.
    screen->tabs[t] = TextButton(
        rt, std::string(tabs[i].second) + "Tab", c, {0.5f, 1}, {-416.0f + 208.0f * static_cast<float>(i), -300},
        {196, 100}, tabs[i].second, kGrey,
        [sref, t] {
          if (sref) sref->Show(t, 0);
        },
        40);
  }
  screen->panels[ShopTab::Rockets] = BuildRocketsPanel(rt, c);
  screen->panels[ShopTab::Gems] = BuildGemsPanel(rt, c);
  screen->panels[ShopTab::Gold] = BuildGoldPanel(rt, c);
  auto* pager = Node(rt, "ShopPager", c, {0.5f, 0}, {0, 250}, {700, 120});
  screen->pager = pager;
  TextButton(
      rt, "ShopPreviousPage", pager->transform(), {0.5f, 0.5f}, {-250, 0}, {160, 110}, "<", Palette::Navy,
      [sref] {
        // No range check here: Show clamps the page, so the arrow does no harm on the first page.
        if (sref) sref->Show(sref->tab, sref->page - 1);
      },
      60);
  TextButton(
      rt, "ShopNextPage", pager->transform(), {0.5f, 0.5f}, {250, 0}, {160, 110}, ">", Palette::Navy,
      [sref] {
        if (sref) sref->Show(sref->tab, sref->page + 1);
      },
      60);
  Pill(rt, "ShopPagePill", pager->transform(), {220, 90}, Palette::Card);
  screen->pageText =
      Label(rt, "ShopPageText", pager->transform(), {0.5f, 0.5f}, {0, 0}, {220, 90}, "", 42, Palette::Navy, true);
  rt.CreateObject("BannerAds")->AddComponent<BannerAdsLudo>();
  // Fills the screen for the first time; without it no stands would appear and the flat panels
  // would lie over one another.
  screen->Show(ShopTab::Dice, 0);
}

// ============================================================ 4. the inventory

namespace {

// The "In use" tiles follow the record.
class EquippedTiles : public Component {
 public:
  Image* dicePicture = nullptr;
  Text* diceName = nullptr;
  Image* piecePicture = nullptr;
  Text* pieceName = nullptr;
  void LateUpdate() override {
    const CloudDataPawnix* r = Record();
    // The keys last shown are remembered, so names and sprites are looked up after a change of
    // equipment and not in each frame. The memory starts empty, so the first selection found is
    // shown as a change.
    if (!r || r->playerSelectedDice + r->playerSelectedPiece == shown_) return;
    shown_ = r->playerSelectedDice + r->playerSelectedPiece;
    diceName->text = ItemCatalogue::DisplayName(r->playerSelectedDice);
    pieceName->text = ItemCatalogue::DisplayName(r->playerSelectedPiece);
    dicePicture->sprite = SpriteLibrary::Standard().Get(ItemCatalogue::PictureKey(r->playerSelectedDice));
    piecePicture->sprite = SpriteLibrary::Standard().Get(ItemCatalogue::PictureKey(r->playerSelectedPiece));
  }

 private:
  std::string shown_;
};

// A glowing ring behind the equipped item, facing the camera, round a soft disc.
Template SelectionPlate(float lift) {
  static auto ring = procedural::Torus(6.0f, 0.45f, 48, 10);
  static auto disc = procedural::Cylinder(5.8f, 0.2f, 48);
  return Template{"SelectionPlate", [lift](GameObject& o) {
                    GameObject* p = o.runtime().CreateObject("Ring", o.transform());
                    p->transform()->SetLocalPosition({0, lift, 0});
                    // The torus is made lying flat; a quarter turn about x stands it up to face
                    // the viewer. The disc is a child of the ring and turns with it, so its offset
                    // of -0.6 along y becomes an offset in depth.
                    p->transform()->SetLocalRotation(math::Euler(90, 0, 0));
                    auto* r = p->AddComponent<MeshRenderer>();
                    r->sharedMesh = ring;
                    r->material.color = Palette::Seat[3];
                    r->material.emission = Color{0.4f, 0.3f, 0.0f, 1};
                    GameObject* d = o.runtime().CreateObject("Disc", p->transform());
                    d->transform()->SetLocalPosition({0, -0.6f, 0});
                    auto* dr = d->AddComponent<MeshRenderer>();
                    // A radius of 5.8 just fills the ring's 6.0. The colour is partly transparent
                    // and unlit, so the scene's light does not shade it.
                    dr->sharedMesh = disc;
                    dr->material.color = Color{1.0f, 0.95f, 0.7f, 0.55f};
                    dr->material.unlit = true;
                  }};
}

}  // namespace

void BuildInventory(Runtime& rt) {
  Camera* cam = AddCamera(rt, Palette::Sky);
  AddLight(rt);
  Transform* c = StoreFrame(rt, "Items");
  CloudDataPawnix* record = Record();
  // The unlocked items with duplicates dropped and the first order kept. Without a record the list
  // stays empty and the scene is still built, with default items in the strip and the message
  // about having nothing yet.
  std::vector<std::string> owned;
  if (record)
    for (const auto& item : record->playerUnlocked_Items)
      if (std::find(owned.begin(), owned.end(), item) == owned.end()) owned.push_back(item);
  // These counts exist to work out rows for the camera and the titles; PlayerInventory makes the
  // models itself.
  const int dice = static_cast<int>(std::count_if(
      owned.begin(), owned.end(), [](const std::string& k) { return ItemCatalogue::KindOf(k) == ItemKind::Dice; }));
  const int pieces = static_cast<int>(std::count_if(
      owned.begin(), owned.end(), [](const std::string& k) { return ItemCatalogue::KindOf(k) == ItemKind::Pieces; }));

  // "In use": the equipped die and piece set.
  auto* strip = Panel(rt, "EquippedStrip", c, {0.5f, 1}, {0, -400}, {1000, 300}, Palette::Card, 50);
  Label(rt, "EquippedTitle", strip->transform(), {0, 0.5f}, {140, 0}, {240, 80}, "In use", 52, Palette::Navy, true);
  ItemTile(rt, "EquippedDice", strip->transform(), {0, -150}, {320, 270},
           record ? record->playerSelectedDice : "Dices/default", "Die", kMuted);
  ItemTile(rt, "EquippedPieces", strip->transform(), {335, -150}, {320, 270},
           record ? record->playerSelectedPiece : "Pieces/G_Default", "Pieces", kMuted);
  // Has to come after both tiles, since it finds their pictures and names through the prefixes
  // given above. A changed prefix would leave a lookup empty.
  strip->gameObject()->AddComponentWith<EquippedTiles>([&](EquippedTiles& t) {
    t.dicePicture = rt.Find("EquippedDicePicture")->GetComponent<Image>();
    t.diceName = rt.Find("EquippedDiceName")->GetComponent<Text>();
    t.piecePicture = rt.Find("EquippedPiecesPicture")->GetComponent<Image>();
    t.pieceName = rt.Find("EquippedPiecesName")->GetComponent<Text>();
  });
  Label(rt, "InventoryHint", c, {0.5f, 0}, {0, 90}, {1000, 60}, "Tap a die or a piece set to use it", 40, Palette::Navy,
        true);

  // The 3D grid: dice above the piece sets (side by side on a wide screen).
  const bool wide = Screen::width() > Screen::height();
  const int kColumns = 3, kCellX = 15, kCellY = 19;
  // Rounded up, and at least one row even with nothing owned: 7 dice in 3 columns take 3 rows. The
  // minimum keeps the positions and the camera box sensible for an empty kind.
  const int diceRows = std::max(1, (dice + kColumns - 1) / kColumns),
            pieceRows = std::max(1, (pieces + kColumns - 1) / kColumns);
  GameObject* grid = rt.CreateObject("PlayerInventory");
  auto* inventory = grid->AddComponentWith<PlayerInventory>([&](PlayerInventory& p) {
    p.Number_Of_Column = kColumns;
    p.X_Space_Between_Items = kCellX;
    p.Y_Space_Between_Items = kCellY;
    // Wide: the two grids side by side, a gap of one cell between them.
    p.X_Start_Dice = wide ? -(kColumns * kCellX + kCellX / 2) : -kCellX;
    p.Y_Start_Dice = 0;
    // In whole numbers, a wide screen starts the dice at -52 and the pieces at 7, giving columns
    // at -52, -37, -22 and 7, 22, 37. Upright, both start at -15, so their columns -15, 0, 15 are
    // centred.
    p.X_Start_Goti = wide ? kCellX / 2 : -kCellX;
    // Upright, the pieces start below the last row of dice with 8 units to spare for their title:
    // with 3 rows of dice that is -(57 + 8) = -65.
    p.Y_Start_Goti = wide ? 0 : -(diceRows * kCellY + 8);
    p.tapBoxSize = {10.0f, 12.0f, 8.0f};
    p.modelKeyFor = [](const std::string& address) { return ItemModelKey(address); };
    // Runs for a model once it has been made and hangs its name on the canvas, with the model as
    // the target. The address is part of the tag's name, which makes the tag of one item easy to
    // find.
    p.onItemCreated = [&rt, c](GameObject& model, const std::string& address) {
      GameObject* tag = WorldTag(rt, "OwnedItem:" + address, c, &model, {0, -2.2f, -3.0f});
      Pill(rt, "OwnedItemPill", tag->transform(), {210, 54}, Color{1, 1, 1, 1});
      Label(rt, "OwnedItemName", tag->transform(), {0.5f, 0.5f}, {0, 0}, {206, 54}, ItemCatalogue::DisplayName(address),
            26, Palette::Ink, true);
    };
  });
  // The camera box is derived from the starts set above, with 7 units of margin at the sides: -22
  // to 22 upright, -59 to 44 on a wide screen. A change to the grid's spacing carries over to the
  // view.
  const float gx0 = static_cast<float>(std::min(inventory->X_Start_Dice, inventory->X_Start_Goti)) - 7.0f;
  const float gx1 =
      static_cast<float>(std::max(inventory->X_Start_Dice, inventory->X_Start_Goti) + kCellX * (kColumns - 1)) + 7.0f;
  const float gy1 = 17.5f;
  // Side by side, the taller grid sets the lower edge. Upright it is the last row of pieces: with
  // the start at -65 and two rows, -65 - 19 - 5 = -89.
  const float gy0 =
      wide ? -static_cast<float>(std::max(diceRows, pieceRows) - 1) * kCellY - 5.0f
           : static_cast<float>(inventory->Y_Start_Goti) - static_cast<float>(pieceRows - 1) * kCellY - 5.0f;
  auto* fit = cam->gameObject()->AddComponent<FitCameraToBox>();
  fit->canvas = c->gameObject()->GetComponent<ludo::Canvas>();
  fit->xMin = gx0, fit->xMax = gx1, fit->yMin = gy0, fit->yMax = gy1;
  // More room at the top than the shop needs: the strip of equipped items is centred 400 below the
  // edge and 300 tall, so it ends at 550.
  fit->topInset = 590;
  fit->bottomInset = 150;
  fit->tilt = 6;
  // Section titles over each grid.
  GameObject* diceAnchor = rt.CreateObject("DiceGridTitleAnchor", grid->transform());
  // One cell to the right of the start is the middle of three columns, so the title is centred
  // over its grid. At 14.5 it stays inside the box's upper edge of 17.5.
  diceAnchor->transform()->SetLocalPosition({static_cast<float>(inventory->X_Start_Dice + kCellX), 14.5f, 0});
  GameObject* pieceAnchor = rt.CreateObject("PieceGridTitleAnchor", grid->transform());
  pieceAnchor->transform()->SetLocalPosition(
      {static_cast<float>(inventory->X_Start_Goti + kCellX), static_cast<float>(inventory->Y_Start_Goti) + 14.5f, 0});
  for (auto [anchor, title] : {std::pair{diceAnchor, "Dice"}, std::pair{pieceAnchor, "Piece sets"}}) {
    GameObject* tag = WorldTag(rt, std::string(title) + "GridTitle", c, anchor, {0, 0, 0});
    Label(rt, std::string(title) + "GridTitleText", tag->transform(), {0.5f, 0.5f}, {0, 0}, {500, 70}, title, 46,
          kWhite, true);
  }
  if (owned.empty())
    Label(rt, "OwnedItemsText", c, {0.5f, 0.5f}, {0, -200}, {880, 120}, "Nothing yet: win matches and visit the shop.",
          44, Palette::Ink);

  // Both plates are made once and handed to the touch controls. The lift of 5.4 here equals the
  // 2.6 of the other plate plus the 2.8 in pieceIconOffset.
  GameObject* diceIcon = rt.Instantiate(SelectionPlate(5.4f), Vector3(0.0f), math::Identity(), grid->transform());
  diceIcon->name = "DiceSelectionIcon";
  GameObject* pieceIcon = rt.Instantiate(SelectionPlate(2.6f), Vector3(0.0f), math::Identity(), grid->transform());
  pieceIcon->name = "PieceSelectionIcon";
  rt.CreateObject("InventoryTouchControls")->AddComponentWith<InventoryTouchControls>([&](InventoryTouchControls& t) {
    t.diceSelectionIcon = diceIcon;
    t.pieceSelectionIcon = pieceIcon;
    t.diceIconOffset = {0, 0, 2.5f};
    t.pieceIconOffset = {0, 2.8f, 2.5f};
    // Passes a newly chosen die or piece set to the match's link, into the same table that
    // InstallEconomy fills at the start. Without a link the choice is not passed on.
    t.setCustomResource = [&rt](const std::string& key, const std::string& value) {
      if (auto* link = NetworkManagerLink::Find(rt)) link->MyCustomResource[key] = value;
    };
  });
}

// ============================================================ 5. the main menu's additions

namespace {

constexpr int kMatchesPerInterstitial = 3;

// On the persistent "Economy" object: what the scene hooks remember between scenes.
class EconomyPacing : public Component {
 public:
  int matchesSinceInterstitial = 0;
  std::string lastScene;
  static EconomyPacing* Find(Runtime& rt) {
    GameObject* o = rt.Find("Economy");
    return o ? o->GetComponent<EconomyPacing>() : nullptr;
  }
};

// The pot's and the advert's captions, from their components.
class MenuEconomyBinder : public Component {
 public:
  DateTimeManager* pot = nullptr;
  RewarededVidAdsLudo* advert = nullptr;
  Text* potText = nullptr;
  Text* advertText = nullptr;
  Button* potButton = nullptr;
  void LateUpdate() override {
    if (pot && potText) potText->text = pot->piggybankGold_txt.text;
    // The pot can be tapped only while there is gold in it to collect.
    if (pot && potButton) potButton->interactable = pot->accumulatedGoldOnClosedApp > 0;
    // While the advert is blocked, the caption shows the text of its timeSpan in place of the
    // offer.
    if (advert && advertText) advertText->text = advert->blocked() ? advert->timeSpan.text : "+100 free";
  }
};

// Shows the interstitial once it has loaded (a few seconds at most).
class InterstitialWhenLoaded : public Component {
 public:
  InterstisialAdsLudo* ads = nullptr;
  float waited = 0;
  void Update() override {
    // Real time, so the wait also runs out when game time is slowed or stopped.
    waited += Time::unscaledDeltaTime();
    // Showing is tried in each frame until it succeeds. Success sets the count of matches to zero;
    // giving up after 5 seconds leaves it, so the next return from a match tries again.
    if (ads && ads->ShowInterstitial()) {
      if (auto* pacing = EconomyPacing::Find(runtime())) pacing->matchesSinceInterstitial = 0;
      // Destroys this component and not its object, which also carries the pot and the rewarded
      // advert.
      runtime().Destroy(this);
    } else if (waited > 5.0f) {
      runtime().Destroy(this);
    }
  }
};

Button* MenuPill(Runtime& rt, const std::string& name, Transform* parent, Vector2 pos, const std::string& picture,
                 Color color, Text*& caption, std::function<void()> onClick) {
  // The button's own caption stays empty, because a label moved to the right makes room for the
  // icon. That label is returned through the reference, which lets the caller have the binder's
  // field filled directly.
  Button* b = TextButton(rt, name, parent, {0.5f, 0.185f}, pos, {330, 120}, "", color, std::move(onClick), 40);
  Transform* t = b->gameObject()->transform();
  Picture(rt, name + "Icon", t, {0, 0.5f}, {62, 6}, {76, 76}, picture);
  caption = Label(rt, name + "Text", t, {0.5f, 0.5f}, {40, 6}, {230, 90}, "", 40, kWhite, true);
  return b;
}

// Adds the economy's widgets to a main menu that is already built, finding its parts by name.
// Without "MainMenuUI" it does nothing, and without "InventoryButton" just the badge is left out.
void DecorateMainMenu(Runtime& rt) {
  GameObject* mainUI = rt.Find("MainMenuUI");
  if (!mainUI) return;
  Transform* u = mainUI->transform();
  GameObject* economy = rt.CreateObject("MainMenuEconomy");
  auto* pot = economy->AddComponent<DateTimeManager>();
  auto* advert = economy->AddComponent<RewarededVidAdsLudo>();
  auto* binder = economy->AddComponent<MenuEconomyBinder>();
  binder->pot = pot;
  binder->advert = advert;
  Ref<DateTimeManager> potRef(pot);
  Ref<RewarededVidAdsLudo> advertRef(advert);
  binder->potButton =
      MenuPill(rt, "GoldPotButton", u, {-250, 0}, "Gold", Color{0.85f, 0.55f, 0.1f, 1}, binder->potText, [potRef] {
        if (potRef) potRef->GiveGoldAtAppClosed();
      });
  // The button is found by name, so this has to follow the MenuPill call above.
  auto* full = Panel(rt, "GoldPotFull", rt.Find("GoldPotButton")->transform(), {1, 1}, {-30, -8}, {110, 50},
                     Palette::Seat[0], 25);
  full->raycastTarget = false;
  Label(rt, "GoldPotFullText", full->transform(), {0.5f, 0.5f}, {0, 0}, {110, 50}, "Full", 30, kWhite, true);
  // The pot's component is given the flag to show and hide; nothing in this function decides when
  // the pot is full.
  pot->fullIndicator = full->gameObject();
  MenuPill(rt, "FreeGoldButton", u, {250, 0}, "Gold", Palette::Purple, binder->advertText, [advertRef] {
    if (advertRef) advertRef->ShowRewardedADLudo();
  });
  for (auto [button, caption] :
       {std::pair{"FreeGoldButton", "Watch an advert"}, std::pair{"GoldPotButton", "Gold pot"}}) {
    Transform* b = rt.Find(button)->transform();
    // The pills and badges laid over buttons let taps through, so that they do not cover part of
    // the button.
    Panel(rt, std::string(button) + "CaptionPill", b, {0.5f, 1}, {0, 26}, {250, 48}, Palette::Card, 24)->raycastTarget =
        false;
    Label(rt, std::string(button) + "Caption", b, {0.5f, 1}, {0, 26}, {250, 48}, caption, 30, Palette::Navy, true);
  }

  // The inventory button's badge.
  if (GameObject* inventoryButton = rt.Find("InventoryButton")) {
    auto* badge =
        Panel(rt, "InventoryBadge", inventoryButton->transform(), {1, 1}, {-14, -10}, {64, 64}, Palette::Seat[0], 32);
    badge->raycastTarget = false;
    Text* count =
        Label(rt, "InventoryBadgeText", badge->transform(), {0.5f, 0.5f}, {0, 0}, {64, 64}, "", 34, kWhite, true);
    auto* notify =
        inventoryButton->AddComponentWith<NotifyScript>([&](NotifyScript& n) { n.badge = badge->gameObject(); });
    Ref<NotifyScript> nref(notify);
    // An additional listener: the button keeps what it did before, and the notification is told as
    // well.
    inventoryButton->GetComponent<Button>()->onClick.AddListener([nref] {
      if (nref) nref->InventoryNotifyChange();
    });
    badge->gameObject()->AddComponentWith<LateAction>([&](LateAction& a) {
      a.action = [nref, count] {
        // Shows the number of new items, or "!" when the badge is up with none to count.
        if (nref) count->text = nref->newItems() > 0 ? std::to_string(nref->newItems()) : "!";
      };
    });
  }

  // The interstitial after every third match.
  auto* interstitial = economy->AddComponent<InterstisialAdsLudo>();
  EconomyPacing* pacing = EconomyPacing::Find(rt);
  // The count goes up only when the scene before this one was the match, as the test of lastScene
  // comes before the increment; coming back from the shop changes nothing. With a limit of 3, the
  // third return adds the component that waits for the advert.
  if (pacing && pacing->lastScene == SceneNames::LudoScene1 &&
      ++pacing->matchesSinceInterstitial >= kMatchesPerInterstitial)
    economy->AddComponentWith<InterstitialWhenLoaded>([&](InterstitialWhenLoaded& w) { w.ads = interstitial; });
}

}  // namespace

// ============================================================ 6. installation and hooks

void InstallEconomy(Runtime& rt) {
  BindEconomyUi();
  // A reference to the shared settings, so that a key made below is also seen by the code that
  // reads them later.
  EconomySettings& settings = EconomySettings::Current();
  settings = EconomySettings::Load();
  if (settings.receiptKey.empty()) {
    // No deployment key: the simulated store and the game share one made for this run.
    Log::Info("economy: no receipt key (", EconomySettings::kKeyVariable,
              " or the settings file); the simulated store signs with a key of this run only");
    settings.receiptKey = crypto::RandomHex(32);
  }
  StoreService& store = StoreService::Of(rt);
  std::vector<StoreProduct> products;
  // Title and price are taken at the pack's index, so those two arrays need at least as many
  // entries as GemPacks().
  for (size_t i = 0; i < GemPacks().size(); ++i)
    products.push_back({GemPacks()[i].productId, kGemPackTitles[i], kGemPackPrices[i]});
  store.SetCatalogue(std::move(products));
  // The store signs with the key the game's settings hold. It has to be set after the fallback
  // above, or the two could differ.
  store.SetSigningKey(settings.receiptKey);

  AdvertService& ads = AdvertService::Of(rt);
  ads.RegisterPlacement(AdvertPlacements::Rewarded, AdvertFormat::Rewarded);
  ads.RegisterPlacement(AdvertPlacements::RewardedNoReward, AdvertFormat::Rewarded);
  ads.RegisterPlacement(AdvertPlacements::Interstitial, AdvertFormat::Interstitial);
  ads.RegisterPlacement(AdvertPlacements::Banner, AdvertFormat::Banner);
  // Every full-screen advert that closes starts the count of games again.
  ads.AddClosedListener([&rt](const AdvertClosed& closed) {
    // A banner closing is no interruption of play and leaves the count alone.
    if (closed.format == AdvertFormat::Banner) return;
    if (auto* nm = NetworkManagerLink::Find(rt)) nm->ResetGamesPlayedSinceLastAd();
  });

  GameObject* economy = rt.CreateObject("Economy");
  rt.DontDestroyOnLoad(economy);
  economy->AddComponent<L_DoNotDestroyObjectScript>();
  economy->AddComponent<BillingService>();
  economy->AddComponent<RewardedVidAdNormal>();
  economy->AddComponent<EconomyPacing>();
  // Comes after the catalogue, the signing key and BillingService, so that purchases handed over
  // at the start meet a finished set-up.
  store.Initialize();  // purchases not credited in an earlier run come again

  if (auto* nm = NetworkManagerLink::Find(rt)) {
    nm->showRewardedAdvert = [] {
      if (auto* normal = RewardedVidAdNormal::instance) normal->ShowRewardedADLudo();
    };
    // The equipped die and piece set reach every match, from whichever scene it starts.
    if (const CloudDataPawnix* r = Record()) {
      // A selection whose asset the loader does not have is replaced by the default, so a match is
      // not asked to load a missing model.
      AssetLoader& loader = AssetLoader::Of(rt);
      nm->MyCustomResource["Dice"] = loader.Has(r->playerSelectedDice) ? r->playerSelectedDice : "Dices/default";
      nm->MyCustomResource["LudoPieces"] =
          loader.Has(r->playerSelectedPiece) ? r->playerSelectedPiece : "Pieces/G_Default";
    }
  }

  // The end screen's "x2": the rewarded advert; watched to the end, the offer doubles.
  Scene1Installs().doubleRewardAdvert = [](EndScreenRewards& rewards) {
    AdvertService& service = AdvertService::Of(rewards.runtime());
    // With no advert ready the player is told so, and loading starts for the next attempt; the
    // reward stays undoubled.
    if (!service.Show(AdvertPlacements::Rewarded)) {
      EconomyUi::Info("Ad not loaded");
      service.Load(AdvertPlacements::Rewarded);
      return;
    }
    Ref<EndScreenRewards> ref(&rewards);
    // The listener has to remove itself, but its id is known only after it has been added. The
    // shared number is captured first and filled in when AddClosedListener returns.
    auto id = std::make_shared<int>(0);
    *id = service.AddClosedListener([ref, id, &service](const AdvertClosed& closed) {
      // Another placement's advert closing is not the answer to this one, so the listener goes on
      // waiting.
      if (closed.placement != AdvertPlacements::Rewarded) return;
      // Serves one showing. A listener left in place would claim the reward again after a later
      // rewarded advert.
      service.RemoveListener(*id);
      // The reward needs both an advert watched to the end and an end screen that still exists.
      if (closed.completed && ref) ref->ClaimRewardAfterAd();
      // The next advert is loaded whether or not this one was completed.
      service.Load(AdvertPlacements::Rewarded);
    });
  };
}

void OnEconomySceneLoaded(Runtime& rt, const std::string& scene) {
  if (scene == SceneNames::MainMenu) DecorateMainMenu(rt);
  if (scene == SceneNames::LudoScene1) {
    AdvertService& ads = AdvertService::Of(rt);
    ads.Initialize();
    ads.Load(AdvertPlacements::Rewarded);  // for the end screen's "x2"
  }
  // Has to stay last: DecorateMainMenu reads the scene before this one from lastScene, and an
  // earlier write would hide that the player came from a match.
  if (auto* pacing = EconomyPacing::Find(rt)) pacing->lastScene = scene;
}

// Forwards pausing and resuming to the components that take part in it. They are looked up at the
// call; in a scene that has none, the loops simply do nothing.
void EconomyApplicationPause(Runtime& rt, bool paused) {
  for (auto* pot : rt.FindObjectsOfType<DateTimeManager>()) pot->OnApplicationPause(paused);
  for (auto* advert : rt.FindObjectsOfType<RewarededVidAdsLudo>()) advert->OnApplicationPause(paused);
}

void EconomyApplicationQuit(Runtime& rt) {
  for (auto* pot : rt.FindObjectsOfType<DateTimeManager>()) pot->OnApplicationQuit();
  for (auto* advert : rt.FindObjectsOfType<RewarededVidAdsLudo>()) advert->OnApplicationQuit();
}

}  // namespace ludo::app
