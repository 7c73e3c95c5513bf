// The economy as a player meets it, headless unless a test needs a window: buying
// on the shop's stands by tapping their 3D buttons, equipping in the inventory and
// seeing the set in a match, a gem pack through the purchase sheet, a reward code,
// the gold advert and the gold pot, and overlays that hide what is behind them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FrontendFixture.h"
#include "app/GameApp.h"
#include "app/match/LudoScene1.h"
#include "frontend/SceneFlow.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/NetworkManagerLink.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/services/AdvertService.h"
#include "platform/services/StoreService.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Widgets.h"
#include "progression/CloudSave2.h"
#include "progression/EndScreenRewards.h"
#include "progression/LocalTimers.h"
#include "progression/Shop.h"
#include "progression/StorePacks.h"

namespace ludo {
namespace {

// Runs the real app and works it through taps, then reads the outcome from the labels and from the
// live record. Tests call Start first, since the helpers need a booted app, and may call it again
// to act as a restart.
class EconomyFlowTest : public testing::DataFolderTest {
 protected:
  void Start(const char* scene = SceneNames::MainMenu, bool window = false) {
    // The old app goes before the store is reset, so it no longer uses the store when the new app
    // opens it.
    app.reset();
    Preferences::Reset();
    app::GameAppConfig config;
    config.headless = !window;
    config.sound = false;
    config.vsync = false;
    app = std::make_unique<app::GameApp>(config);
    app->Boot(scene);
    app->Frames(3);
  }
  void TearDown() override {
    app.reset();
    DataFolderTest::TearDown();
  }
  void Tap(const char* widget, int frames = 3) {
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
    // line.
    ASSERT_TRUE(app->TapWidget(widget)) << widget << " is not on screen";
    app->Frames(frames);
  }
  // A tap on the screen where the main camera shows the object (plus a lift).
  void TapWorld(GameObject* o, Vector3 lift = Vector3(0.0f)) {
    ASSERT_NE(o, nullptr);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    // The projected point is tapped as it is, without a check of depth or screen edges, so the
    // caller picks an object in the camera's view. The lift moves the aim from the object's origin
    // to a part that can be hit.
    const Vector3 p = cam->WorldToScreenPoint(o->transform()->position() + lift);
    app->host().input().Tap({p.x, p.y});
    app->Frames(4);
  }
  GameObject* Find(const std::string& name) { return app->runtime().Find(name); }
  // A missing object, one without a Text and an empty label all give the same empty result.
  std::string TextOf(const std::string& name) {
    GameObject* o = Find(name);
    auto* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "";
  }
  // False for an object that does not exist as well as for one hidden by itself or by a parent.
  bool Shown(const std::string& name) {
    GameObject* o = Find(name);
    return o && o->activeInHierarchy();
  }
  ShopItemManager* Stand(const char* key) {
    for (auto* s : app->runtime().FindObjectsOfType<ShopItemManager>())
      if (s->itemName == key) return s;
    return nullptr;
  }
  // Looked up through the instance at each call, so a test that restarts the app does not hold on
  // to the earlier record.
  CloudDataPawnix& Record() { return *CloudSave2::instance->myCloudDataLudo; }
  std::unique_ptr<app::GameApp> app;
};

TEST_F(EconomyFlowTest, TheShopSellsByTappingTheStandsButtons) {
  Start();
  // 90 gems is exactly the ruby die's price, and 449 gold is less than the midnight die costs.
  Record().gemsClient = 90;
  Record().goldClient = 449;
  Tap("ShopButton", 6);
  ASSERT_EQ(app->runtime().activeSceneName(), SceneNames::ShopScene);
  ShopItemManager* ruby = Stand("Dices/ruby");
  ASSERT_TRUE(ruby && ruby->gemButton() && ruby->goldButton());
  EXPECT_EQ(TextOf("ShopItem4GemPriceText"), "90");
  EXPECT_EQ(TextOf("ShopItem4GoldPriceText"), "900");

  // Exactly enough gems: bought, the stand shows it owned.
  TapWorld(ruby->gemButton());
  ASSERT_TRUE(Shown("Popup")) << "a tap on the 3D button asks first";
  EXPECT_EQ(TextOf("PopupText"), "Are you Sure?");
  Tap("PopupYesButton");
  EXPECT_DOUBLE_EQ(Record().gemsClient, 0);
  EXPECT_TRUE(OwnsItem(Record(), "Dices/ruby"));
  EXPECT_FALSE(ruby->gemButton()->activeInHierarchy());
  EXPECT_FALSE(Shown("ShopItem4GemPrice") && Shown("ShopItem4GemPriceText"));
  EXPECT_EQ(TextOf("ShopItem4OwnedText"), "Owned");
  EXPECT_TRUE(Shown("ShopItem4OwnedText"));
  EXPECT_EQ(TextOf("ShopItem1OwnedText"), "In use") << "the classic die is equipped";

  // Not enough: refused with the shortage, nothing changes.
  TapWorld(Stand("Dices/golden")->gemButton());
  // The ruby die took the last gems (90 - 90 = 0). The refusal comes after the player has
  // confirmed, not at the tap on the stand.
  Tap("PopupYesButton");
  EXPECT_EQ(TextOf("InfoPanelText"), "Not Enough Gems");
  TapWorld(Stand("Dices/midnight")->goldButton());
  Tap("PopupYesButton");
  EXPECT_EQ(TextOf("InfoPanelText"), "Not Enough Gold");
  EXPECT_DOUBLE_EQ(Record().goldClient, 449);
  EXPECT_FALSE(OwnsItem(Record(), "Dices/midnight"));
  Tap("InfoPanelCloseButton");

  // The piece sets on their own tab, the second page too.
  Tap("PiecesTab", 4);
  ASSERT_NE(Stand("Pieces/G_Royal"), nullptr);
  Tap("ShopNextPage", 4);
  ASSERT_NE(Stand("Pieces/G_Bishop"), nullptr);
  EXPECT_EQ(TextOf("ShopPageText"), "2 / 2");
  // Rockets: five grenades for their price.
  Record().goldClient = 10;
  Tap("RocketsTab", 3);
  Tap("RocketCard_Grenade1", 3);
  // The label is looked up as a child of this button, because "Text" alone would not say which
  // button's label is meant.
  EXPECT_EQ(Find("RocketBuy5")->transform()->Find("Text")->gameObject()->GetComponent<Text>()->text, "5 for 10 gold");
  Tap("RocketBuy5", 3);
  EXPECT_DOUBLE_EQ(Record().goldClient, 0);
  EXPECT_EQ(NetworkManagerLink::Find(app->runtime())->RocketCount("Grenade1"), 8) << "three a new player has, and five";
  // The label is checked besides the stored count, so a purchase that does not refresh the card
  // fails here.
  EXPECT_EQ(TextOf("RocketCount_Grenade1"), "8");
}

TEST_F(EconomyFlowTest, AnItemEquippedInTheInventoryIsTheOneInTheMatch) {
  Start();
  // The items are put straight into the record, so this test does not depend on buying, and saved
  // before the inventory scene is opened.
  for (const char* item : {"Dices/neon", "Pieces/G_Royal", "Dices/wooden"})
    Record().playerUnlocked_Items.push_back(item);
  CloudSave2::instance->SaveLiveRecord();
  Tap("InventoryButton", 6);
  ASSERT_EQ(app->runtime().activeSceneName(), SceneNames::InventoryScene);
  EXPECT_TRUE(Shown("OwnedItem:Dices/wooden"));
  EXPECT_EQ(TextOf("EquippedDiceName"), "Classic die");
  // The aim is raised 3.5 units above the die's position and 5 above the pieces'.
  TapWorld(Find("Neon die"), {0, 3.5f, 0});
  TapWorld(Find("Royal pieces"), {0, 5.0f, 0});
  EXPECT_EQ(Record().playerSelectedDice, "Dices/neon");
  EXPECT_EQ(Record().playerSelectedPiece, "Pieces/G_Royal");
  app->Frames(2);
  EXPECT_EQ(TextOf("EquippedDiceName"), "Neon die");
  EXPECT_EQ(TextOf("EquippedPiecesName"), "Royal pieces");
  auto* nm = NetworkManagerLink::Find(app->runtime());
  // Equipping has to reach two places: the record checked above and the network link's own map.
  EXPECT_EQ(nm->MyCustomResource["Dice"], "Dices/neon");
  EXPECT_EQ(nm->MyCustomResource["LudoPieces"], "Pieces/G_Royal");

  // In a match: the pieces wear crowns and the die shows the neon faces.
  Tap("BackButton", 3);
  auto* selection = nm->SelectionData();
  // Sets up the match without the menu: one person and three computers, so four seats.
  selection->OfflineMultiplayer();
  selection->PlayingPlayer = 1;
  selection->AIs = 3;
  app->runtime().LoadScene(SceneNames::LudoScene1);
  ASSERT_TRUE(app->RunUntilScene(SceneNames::LudoScene1));
  app->Frames(150);
  int crowns = 0;
  for (auto* r : app->runtime().FindObjectsOfType<MeshRenderer>())
    if (r->gameObject()->name == "Crown") ++crowns;
  // A lower bound, not an exact count: with one crown to a piece, a single seat's four pieces
  // could not reach eight.
  EXPECT_GE(crowns, 8) << "every seat's pieces are the royal set";
  // One matching renderer is enough, as the results are or-ed together. The texture is tested for
  // null before its name is read.
  bool neon = false;
  for (auto* r : app->runtime().FindObjectsOfType<MeshRenderer>())
    neon |=
        r->gameObject()->name == "DieFaces" && r->material.mainTexture && r->material.mainTexture->name == "Dices/neon";
  EXPECT_TRUE(neon) << "the die wears the neon skin";
}

TEST_F(EconomyFlowTest, AGemPackThroughThePurchaseSheetIsCreditedOnce) {
  Start();
  Tap("ShopButton", 4);
  Tap("GemsTab", 3);
  Tap("GemPack6", 2);
  ASSERT_TRUE(Shown("PurchaseSheet"));
  EXPECT_EQ(TextOf("PurchaseSheetTitle"), "6000 gems");
  EXPECT_EQ(TextOf("PurchaseSheetPrice"), "$49.99");
  Tap("PurchaseSheetBuyButton", 4);
  EXPECT_FALSE(Shown("PurchaseSheet"));
  // An exact 6000 also shows that the new record started without gems.
  EXPECT_DOUBLE_EQ(Record().gemsClient, 6000);
  EXPECT_EQ(TextOf("InfoPanelText"), "You got 6000 gems");
  EXPECT_EQ(TextOf("GemsText"), "6000");
  // A cancelled sheet must leave the balance as it was.
  Tap("GemPack1", 2);
  Tap("PurchaseSheetCancelButton", 4);
  EXPECT_DOUBLE_EQ(Record().gemsClient, 6000);
  Start();  // the next run: nothing is owed, nothing is paid again
  // Extra frames give a purchase still waiting for delivery the chance to be paid a second time,
  // which the balance below would show.
  app->Frames(5);
  EXPECT_DOUBLE_EQ(Record().gemsClient, 6000);
  EXPECT_EQ(StoreService::Of(app->runtime()).unconfirmedCount(), 0);
}

// The file holds the code's salt and hash, not the code itself, so the typed text has to be
// matched through the hash.
TEST_F(EconomyFlowTest, ARewardCodeFromTheDeploymentFilePaysOnce) {
  const RewardCode code = RewardCodeBook::Make("HELLO-PAWNIX", 500, 0, "5a17");
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before Start boots the app.
  std::ofstream(folder_ / EconomySettings::kFileName)
      << R"({"reward_codes": [{"salt": ")" << code.salt << R"(", "sha256": ")" << code.sha256
      << R"(", "gems": 500, "flag": 0}]})";
  Start();
  Tap("ShopButton", 4);
  Tap("GemsTab", 3);
  // The same code is entered twice. The first round pays and the second is refused, so the balance
  // ends at 500 and not 1000.
  for (const char* expected : {"You got 500 gems", "Already Redeemed"}) {
    SCOPED_TRACE(expected);
    // The tap gives the field the focus, which the typed text needs.
    Tap("RewardCodeInput", 2);
    app->host().input().TypeText("HELLO-PAWNIX");
    app->Frames(2);
    Tap("RedeemButton", 2);
    EXPECT_EQ(TextOf("InfoPanelText"), expected);
  }
  EXPECT_DOUBLE_EQ(Record().gemsClient, 500);
}

TEST_F(EconomyFlowTest, TheGoldAdvertAndTheGoldPotInTheMenu) {
  // The manual clock is installed before the pot's time is written and before the app starts, so
  // they share one time and the test decides when it moves on.
  ManualClock clock;
  WallClock::Override(&clock);
  ASSERT_TRUE(SaveManagerB::WriteFloat(SaveManagerB::kAdBlockFile, 0));  // no block left
  ASSERT_TRUE(SaveManagerB::WriteInt(SaveManagerB::kPotFile, 37));
  // With the pot's time set to now, no waiting time has built up and the pot shows just the stored
  // 37.
  ASSERT_TRUE(SaveManagerB::WriteDateTime(SaveManagerB::kPotTimeFile, DateTime::From(WallClock::Current().Now())));
  Start();
  EXPECT_EQ(TextOf("GoldPotButtonText"), "37");
  Tap("GoldPotButton", 2);
  EXPECT_DOUBLE_EQ(Record().goldClient, 37);
  EXPECT_EQ(TextOf("GoldPotButtonText"), "0");

  EXPECT_EQ(TextOf("FreeGoldButtonText"), "+100 free");
  auto* nm = NetworkManagerLink::Find(app->runtime());
  nm->GamePlayedSinceLastAd = 3;
  // The count is set in memory and in the preferences, because closing the advert is expected to
  // clear both.
  Preferences::SetInt(NetworkManagerLink::kGamesSinceAdKey, 3);
  Tap("FreeGoldButton", 2);
  ASSERT_TRUE(Shown("AdvertOverlay"));
  // 360 frames, six seconds at 60 frames a second, let the advert run before it is closed.
  app->Frames(6 * 60);
  Tap("AdvertCloseButton", 2);
  EXPECT_FALSE(Shown("AdvertOverlay"));
  // 37 from the pot and 100 from the advert.
  EXPECT_DOUBLE_EQ(Record().goldClient, 137);
  EXPECT_EQ(TextOf("FreeGoldButtonText"), "01:59:59");
  EXPECT_EQ(nm->GamePlayedSinceLastAd, 0) << "an advert closed: the count of games starts again";
  EXPECT_EQ(Preferences::GetInt(NetworkManagerLink::kGamesSinceAdKey), 0);
  Tap("FreeGoldButton", 2);
  EXPECT_FALSE(Shown("AdvertOverlay")) << "blocked";
  // One hour on the manual clock takes exactly one hour off the label, from 01:59:59 to 00:59:59,
  // after a frame to redraw it.
  clock.Advance(std::chrono::seconds(3600));
  app->Frames(1);
  EXPECT_EQ(TextOf("FreeGoldButtonText"), "00:59:59");
  // The override points to a local object, so it is taken back before that object goes out of
  // scope.
  WallClock::Override(nullptr);
}

TEST_F(EconomyFlowTest, TheEndScreensDoublingAdvertAndTheInterstitialAfterEveryThirdMatch) {
  Start();
  auto* nm = NetworkManagerLink::Find(app->runtime());
  auto* selection = nm->SelectionData();
  selection->OfflineMultiplayer();
  selection->PlayingPlayer = 1;
  selection->AIs = 1;
  // No match is played out: each round loads the match scene, runs a few frames and returns to the
  // menu, where the interstitial may appear.
  for (int match = 1; match <= 3; ++match) {
    SCOPED_TRACE(match);
    app->runtime().LoadScene(SceneNames::LudoScene1);
    ASSERT_TRUE(app->RunUntilScene(SceneNames::LudoScene1));
    app->Frames(5);
    // Done in the first round alone. The interstitial is still expected after the third match, so
    // this advert must not shift that count.
    if (match == 1) {
      // The "x2" of the reward offer: watched to the end, the offer doubles.
      auto* rewards = EndScreenRewards::instance;
      ASSERT_NE(rewards, nullptr);
      ASSERT_TRUE(app::Scene1Installs().doubleRewardAdvert);
      // The installed hook is called directly instead of through the button, after the check that
      // it is set.
      app::Scene1Installs().doubleRewardAdvert(*rewards);
      ASSERT_TRUE(Shown("AdvertOverlay"));
      app->Frames(6 * 60);
      Tap("AdvertCloseButton", 2);
      EXPECT_EQ(rewards->isAdSeen, 1);
    }
    app->runtime().LoadScene(SceneNames::MainMenu);
    ASSERT_TRUE(app->RunUntilScene(SceneNames::MainMenu));
    app->Frames(5);
    // Tests both sides: no advert after matches 1 and 2, and one after match 3.
    EXPECT_EQ(Shown("AdvertOverlay"), match == 3);
  }
  app->Frames(6 * 60);
  Tap("AdvertCloseButton", 2);
  EXPECT_FALSE(Shown("AdvertOverlay"));
}

// With a display: nothing behind the purchase sheet's card or an advert shows through.
TEST_F(EconomyFlowTest, OverlaysHideWhatIsBehindThem) {
  Start(SceneNames::ShopScene, true);
  // A window was asked for, but without a display the app runs headless and there are no pixels to
  // compare.
  if (app->headless()) GTEST_SKIP() << "no display";
  auto rectOf = [&](const char* name) { return Find(name)->GetComponent<RectTransform>()->screenRect(); };
  // Pixels of the band that are not `colour` (within a small tolerance).
  auto others = [&](Rect band, Color colour) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(app->host().renderer().device().ReadPixels(rgba, w, h));
    int bad = 0;
    // The right and top edges are exclusive. A band without width or height counts 0, so the
    // rectangles passed in must leave a real gap.
    for (int y = static_cast<int>(band.y); y < static_cast<int>(band.yMax()); ++y)
      for (int x = static_cast<int>(band.x); x < static_cast<int>(band.xMax()); ++x) {
        // Four bytes a pixel, row by row: at width 800, pixel (10, 2) starts at (2 * 800 + 10) * 4
        // = 6440.
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
        // Colours run from 0 to 1 and are scaled to bytes. For 0.97 the target is 247.35, so 245
        // to 250 pass. Alpha is not compared.
        bad += std::abs(p[0] - colour.r * 255) > 3 || std::abs(p[1] - colour.g * 255) > 3 ||
               std::abs(p[2] - colour.b * 255) > 3;
      }
    return bad;
  };
  Tap("GemsTab", 3);
  Tap("GemPack2", 20);
  // Between the sheet's note and its first button the stands' tab lies behind.
  const Rect note = rectOf("PurchaseSheetNote"), buy = rectOf("PurchaseSheetBuyButton"),
             card = rectOf("PurchaseSheetCard");
  // The band keeps 4 pixels from the button and the note, and 40 from the card's sides. With the
  // button's top at 200 and the note's bottom at 240 it covers rows 204 to 235.
  EXPECT_EQ(
      others(Rect{card.x + 40, buy.yMax() + 4, card.width - 80, note.y - buy.yMax() - 8}, {0.97f, 0.97f, 0.99f, 1}), 0);
  Tap("PurchaseSheetCancelButton", 5);
  // Beside the advert's badge, where the shop's header and tabs lie behind.
  AdvertService::Of(app->runtime()).Load("Interstitial Ad");
  // Show is expected to succeed at once, so the loading gets two frames first.
  app->Frames(2);
  ASSERT_TRUE(AdvertService::Of(app->runtime()).Show("Interstitial Ad"));
  app->Frames(20);
  const Rect badge = rectOf("AdvertBadge"), close = rectOf("AdvertCloseButton"), poster = rectOf("AdvertPoster");
  // Leaves 8 pixels to the badge, the poster and the close button, so their edges do not count as
  // strange pixels.
  EXPECT_EQ(others(Rect{badge.xMax() + 8, poster.yMax() + 8, close.x - badge.xMax() - 16, close.y - poster.yMax() - 16},
                   {0.03f, 0.04f, 0.1f, 1}),
            0);
}

// LUDO_SCREENSHOT_DIR=<dir> (and a display): the economy's documentation screenshots.
TEST_F(EconomyFlowTest, DocumentationScreenshots) {
  const char* dir = std::getenv("LUDO_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "LUDO_SCREENSHOT_DIR not set";
  // Written before the app starts, so the free gold advert opened further down is not blocked.
  ASSERT_TRUE(SaveManagerB::WriteFloat(SaveManagerB::kAdBlockFile, 0));
  Start(SceneNames::MainMenu, true);
  if (app->headless()) GTEST_SKIP() << "no display";
  // Uses EXPECT, so one picture that cannot be saved does not stop the rest.
  auto save = [&](const char* file) {
    EXPECT_TRUE(app->host().SaveScreenshot((std::filesystem::path(dir) / file).string())) << file;
  };
  Record().gemsClient = 320;
  Record().goldClient = 1460;
  for (const char* item :
       {"Dices/golden", "Dices/neon", "Dices/marble", "Pieces/G_Royal", "Pieces/G_Crystal", "Pieces/G_Orb"})
    Record().playerUnlocked_Items.push_back(item);
  Record().playerSelectedDice = "Dices/golden";
  Record().playerSelectedPiece = "Pieces/G_Royal";
  CloudSave2::instance->SaveLiveRecord();
  auto* nm = NetworkManagerLink::Find(app->runtime());
  // Equipping in the inventory would set this entry too. Here the record was edited directly, so
  // it is set by hand.
  nm->MyCustomResource["Dice"] = "Dices/golden";
  Tap("ShopButton", 60);
  save("shop.png");
  Tap("GemsTab", 5);
  Tap("GemPack3", 30);
  save("purchase-sheet.png");
  Tap("PurchaseSheetCancelButton", 5);
  Tap("BackButton", 10);
  Tap("InventoryButton", 60);
  save("inventory.png");
  Tap("BackButton", 20);
  Tap("FreeGoldButton", 90);
  save("advert.png");
  // With the 90 frames of the tap this makes 390, more than the 360 the other tests wait before
  // closing an advert.
  app->Frames(5 * 60);
  Tap("AdvertCloseButton", 10);
  Tap("InfoPanelCloseButton", 5);
  // A match in the 3D view behind the player's seat: the golden die and the royal pieces.
  setenv("LUDO_MATCH_SETUP", "humans=1;ais=3;view=3d", 1);
  app->runtime().LoadScene(SceneNames::LudoScene1);
  ASSERT_TRUE(app->RunUntilScene(SceneNames::LudoScene1));
  app->Frames(240);
  save("match-custom-set.png");
  // The environment belongs to the whole process, so the variable is removed before a later test
  // loads a match.
  unsetenv("LUDO_MATCH_SETUP");

  app::GameAppConfig landscape;
  landscape.headless = false;
  landscape.landscape = true;
  landscape.sound = false;
  // Start has no landscape option, so its steps are repeated here in the same order: old app,
  // store, new app.
  app.reset();
  Preferences::Reset();
  app = std::make_unique<app::GameApp>(landscape);
  app->Boot(SceneNames::ShopScene);
  app->Frames(10);
  Tap("PiecesTab", 60);
  save("shop-landscape.png");
}

}  // namespace
}  // namespace ludo
