// The menus as a player meets them: pop-ups that hide and guard what is behind
// them, layouts that fit portrait, tall and landscape screens, the online panel, the
// inventory and shop without asset keys, a new player's record and profile, the
// header's balances, the quality levels, and the die's six. Headless unless a test
// says it needs a window (then it is skipped without a display).
// LUDO_SCREENSHOT_DIR=<dir> also writes the menus' documentation screenshots there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "FrontendFixture.h"
#include "app/AppArt.h"
#include "app/GameApp.h"
#include "app/MatchAutoPlay.h"
#include "dice/MatchDiceBinding.h"
#include "frontend/InfoPanel.h"
#include "frontend/SceneFlow.h"
#include "frontend/Settings.h"
#include "frontend/SpriteLibrary.h"
#include "match/LudoGameMode.h"
#include "match/NetworkManagerLink.h"
#include "platform/render/GraphicsQuality.h"
#include "platform/render/Renderers.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Haptics.h"
#include "platform/storage/CloudSaveService.h"
#include "platform/storage/Preferences.h"
#include "progression/CloudProfileSync.h"
#include "progression/CloudSave2.h"
#include "progression/Inventory.h"
#include "progression/Shop.h"
#include "frontend/ItemCatalogue.h"

namespace ludo {
namespace {

class MenuScreenTest : public testing::DataFolderTest {
 protected:
  void TearDown() override {
    app.reset();
    QualitySettings::SetQualityLevel(0);
    DataFolderTest::TearDown();
  }
  // A new run of the game over the test's data folder.
  void Start(const char* scene, app::GameAppConfig config = {}) {
    app.reset();
    Preferences::Reset();
    config.sound = false;
    config.vsync = false;
    app = std::make_unique<app::GameApp>(config);
    app->Boot(scene);
    app->Frames(3);
  }
  bool StartWindow(const char* scene, int width = 540, int height = 960) {
    app::GameAppConfig config;
    config.headless = false;
    config.width = width;
    config.height = height;
    Start(scene, config);
    return !app->headless();
  }
  void Tap(const char* widget, int frames = 2) {
    ASSERT_TRUE(app->TapWidget(widget)) << widget << " is not on screen";
    app->Frames(frames);
  }
  GameObject* Find(const char* name) { return app->FindWidget(name); }
  Rect RectOf(const char* name) {
    GameObject* o = Find(name);
    EXPECT_TRUE(o && o->activeInHierarchy()) << name;
    auto* r = o ? o->GetComponent<RectTransform>() : nullptr;
    return r ? r->screenRect() : Rect{};
  }
  CloudDataPawnix& Record() { return *CloudSave2::instance->myCloudDataLudo; }
  // Every shown text of the scene (canvas widgets).
  std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    for (Text* t : app->runtime().FindObjectsOfType<Text>())
      if (t->gameObject()->activeInHierarchy() && !t->text.empty()) texts.push_back(t->plainText());
    return texts;
  }
  std::unique_ptr<app::GameApp> app;
};

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.xMax() <= outer.xMax() + 0.5f &&
         inner.yMax() <= outer.yMax() + 0.5f;
}
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}
Rect Screen() { return Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

// The pixels of `band` (screen pixels) that are not the card's white.
int NotCardWhite(const std::vector<uint8_t>& rgba, int w, const Rect& band) {
  int bad = 0;
  for (int y = static_cast<int>(band.y); y < static_cast<int>(band.yMax()); ++y)
    for (int x = static_cast<int>(band.x); x < static_cast<int>(band.xMax()); ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      if (p[0] < 253 || p[1] < 253 || p[2] < 253) ++bad;
    }
  return bad;
}

// --- pop-ups and panels

TEST_F(MenuScreenTest, APopupTakesEveryTapBehindIt) {
  Start(SceneNames::MainMenu);
  Tap("SettingsButton", 25);
  Tap("QuitButton");
  ASSERT_NE(Find("Popup"), nullptr);
  auto& input = app->host().input();
  auto* volume = Find("MasterVolumeSlider")->GetComponent<Slider>();
  const float before = volume->value();
  // Taps on the settings behind the pop-up: the volume slider, the close button, the
  // quality list; and the touch never reaches the 3D scene either.
  for (const char* behind : {"MasterVolumeSlider", "SettingsCloseButton", "GraphicQualityDropdown"}) {
    SCOPED_TRACE(behind);
    Rect r = RectOf(behind);
    input.Press({r.x + 4, r.center().y});
    app->Frames(1);
    EXPECT_TRUE(input.touchConsumedByUI());
    input.Release();
    app->Frames(2);
  }
  EXPECT_FLOAT_EQ(volume->value(), before);
  EXPECT_TRUE(Find("SettingsPanel")->activeSelf());
  EXPECT_FALSE(Find("GraphicQualityDropdown")->GetComponent<Dropdown>()->expanded());
  ASSERT_NE(Find("Popup"), nullptr);
  // The pop-up's own buttons still answer.
  Tap("PopupNoButton");
  EXPECT_EQ(Find("Popup"), nullptr);
  EXPECT_FALSE(app->quitRequested);
  // Without the pop-up the same tap reaches the settings again.
  Tap("SettingsCloseButton");
  EXPECT_FALSE(Find("SettingsPanel")->activeSelf());
}

// With a display: no text of the settings shows through the pop-up's card, and no
// part of the title through the settings' card.
TEST_F(MenuScreenTest, CardsHideWhatIsBehindThem) {
  if (!StartWindow(SceneNames::MainMenu)) GTEST_SKIP() << "no display";
  Tap("SettingsButton", 40);
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(app->host().renderer().device().ReadPixels(rgba, w, h));
  // Between the top of the settings' card (below its rounded corner) and its title:
  // the title "Pawnix" lies behind this band.
  Rect card = RectOf("SettingsPanelCard"), title = RectOf("SettingsPanelTitle"), logo = RectOf("LogoText");
  Rect band{std::max(card.x, logo.x) + 40, title.yMax() + 1, 0, 0};
  band.width = std::min(card.xMax(), logo.xMax()) - 40 - band.x;
  band.height = card.yMax() - 2 - band.y;
  ASSERT_GT(band.height, 4);
  ASSERT_TRUE(Overlap(band, logo));
  EXPECT_EQ(NotCardWhite(rgba, w, band), 0);

  Tap("QuitButton", 5);
  ASSERT_TRUE(app->host().renderer().device().ReadPixels(rgba, w, h));
  // Between the pop-up's question and its buttons: the quality list lies behind.
  Rect popup = RectOf("PopupCard"), text = RectOf("PopupText"), no = RectOf("PopupNoButton");
  Rect gap{popup.x + 30, no.yMax() + 4, popup.width - 60, 0};
  gap.height = text.y - 4 - gap.y;
  ASSERT_GT(gap.height, 4);
  ASSERT_TRUE(Overlap(gap, RectOf("GraphicQualityDropdown")));
  EXPECT_EQ(NotCardWhite(rgba, w, gap), 0);
}

// Portrait phones short and tall, and landscape: the header, the title and the
// buttons each keep their own place on screen, and the mode menu's card fits
// between the header and the screen's bottom.
TEST_F(MenuScreenTest, MenusFitEveryScreenShape) {
  struct Shape {
    int width, height;
    bool landscape;
  };
  for (Shape shape : {Shape{540, 960, false}, Shape{1080, 2340, false}, Shape{540, 960, true}, Shape{1080, 2340, true},
                      Shape{768, 1024, false}}) {
    SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) + (shape.landscape ? " landscape" : ""));
    app::GameAppConfig config;
    config.width = shape.width;
    config.height = shape.height;
    config.landscape = shape.landscape;
    Start(SceneNames::MainMenu, config);
    app->Frames(70);  // the logo's punch has settled, the name routine has run
    const Rect screen = Screen(), header = RectOf("Header");
    const std::vector<const char*> parts = {"LogoText", "LogoSubtitle", "PlayButton", "ShopButton", "InventoryButton",
                                            "SettingsButton"};
    EXPECT_TRUE(Inside(header, screen));
    for (const char* part : parts) {
      EXPECT_TRUE(Inside(RectOf(part), screen)) << part;
      EXPECT_FALSE(Overlap(RectOf(part), header)) << part;
    }
    EXPECT_FALSE(Overlap(RectOf("LogoText"), RectOf("PlayButton")));
    for (std::string panel : {"SettingsPanel", "AvatarPanel", "SetPlayerNamePanel"}) {
      Find(panel.c_str())->SetActive(true);
      app->Frames(25);  // the settings pop in
      EXPECT_TRUE(Inside(RectOf((panel + "Card").c_str()), screen)) << panel;
      Find(panel.c_str())->SetActive(false);
    }

    Tap("PlayButton", 90);
    EXPECT_FALSE(Overlap(RectOf("FrameTitle"), RectOf("OnlineMultiplayerButton")));
    EXPECT_FALSE(Overlap(RectOf("ModeHintText"), RectOf("OnlineMultiplayerButton")));
    EXPECT_TRUE(Inside(RectOf("ModeHintText"), RectOf("FrameCard")));
    Tap("OfflineMultiplayerButton", 70);
    EXPECT_FALSE(Find("ModeHintText")->activeSelf()) << "the offline panel takes its place";
    const Rect card = RectOf("FrameCard");
    EXPECT_TRUE(Inside(card, screen));
    EXPECT_GT(card.y, 2.0f) << "the card's rounded bottom is on screen";
    EXPECT_FALSE(Overlap(card, header));
    for (const char* part : {"FrameTitle", "MenuBackButton", "OnlineMultiplayerButton", "OfflineMultiplayerButton",
                             "AIsLabel", "AIsDropdown", "SeatsLabel", "OnePlayer", "subMenu_1_Offline/FourPlayers"})
      EXPECT_TRUE(Inside(RectOf(part), card)) << part;
    EXPECT_FALSE(Overlap(RectOf("FrameTitle"), RectOf("OnlineMultiplayerButton")));
  }
}

// Online -> Find a match: the seat counts are inside their panel; choosing Offline
// closes it and nothing of it covers the offline panel's labels. The same for the
// friends panel (Online -> Play with friends).
TEST_F(MenuScreenTest, OnlinePanelsLeaveWhenOfflineIsChosen) {
  Start(SceneNames::MainMenu);
  Tap("PlayButton", 90);
  Tap("OnlineMultiplayerButton", 70);
  Tap("PlayOnline", 40);
  ASSERT_TRUE(Find("subMenu_1_PlayOnlinePanel")->activeInHierarchy());
  EXPECT_FALSE(Find("subMenu_1_Online")->activeSelf());
  const Rect panel = RectOf("subMenu_1_PlayOnlinePanel");
  for (const char* part : {"PlayOnlineTitle", "subMenu_1_PlayOnlinePanel/TwoPlayers",
                           "subMenu_1_PlayOnlinePanel/ThreePlayers", "subMenu_1_PlayOnlinePanel/FourPlayers"})
    EXPECT_TRUE(Inside(RectOf(part), panel)) << part;
  EXPECT_TRUE(Inside(panel, RectOf("FrameCard")));
  EXPECT_FALSE(Find("InfoPanel")->activeSelf()) << "no message: the panel says what it is";

  Tap("OfflineMultiplayerButton", 70);
  EXPECT_FALSE(Find("subMenu_1_PlayOnlinePanel")->activeSelf());
  EXPECT_FALSE(Find("subMenu_1_Online")->activeSelf());
  ASSERT_TRUE(Find("subMenu_1_Offline")->activeSelf());
  for (const char* label : {"AIsLabel", "SeatsLabel", "AIsDropdown"}) {
    EXPECT_EQ(app->host().ui().WidgetAt(RectOf(label).center()),
              std::string(label) == "AIsDropdown" ? static_cast<Selectable*>(Find(label)->GetComponent<Dropdown>())
                                                  : nullptr)
        << label;
  }
  // The friends panel: its parts inside the card, and gone with the offline choice.
  Tap("OnlineMultiplayerButton", 70);
  EXPECT_FALSE(Find("subMenu_1_Offline")->activeSelf());
  Tap("PlayWithFriends", 5);
  ASSERT_TRUE(Find("PrivateRoomChoicePanel")->activeInHierarchy());
  for (const char* part : {"PlayerIconUI", "PlayerNameUI", "CreateLobbyButton", "JoinLobbyCaption",
                           "JoinLobbyPassInputTextField", "JoinLobbyButton"})
    EXPECT_TRUE(Inside(RectOf(part), RectOf("FrameCard"))) << part;
  EXPECT_FALSE(Overlap(RectOf("JoinLobbyPassInputTextField"), RectOf("JoinLobbyButton")));
  Tap("OfflineMultiplayerButton", 70);
  EXPECT_FALSE(Find("PrivateRoomChoicePanel")->activeSelf());
  EXPECT_TRUE(Find("subMenu_1_Offline")->activeSelf());
}

// --- the record, the profile and the header

TEST_F(MenuScreenTest, ANewPlayerOwnsTheDefaultItemsAndPublishesThem) {
  Start(SceneNames::LoginTapToStart);
  Tap("TapToStartButton");
  ASSERT_TRUE(app->RunUntilScene(SceneNames::MainMenu));
  app->Frames(5);
  const std::vector<std::string> defaults = {"Pieces/G_Default", "Dices/default"};
  EXPECT_EQ(Record().playerUnlocked_Items, defaults);
  auto* link = NetworkManagerLink::Find(app->runtime());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->MyCustomResource["Dice"], "Dices/default");
  EXPECT_EQ(link->MyCustomResource["LudoPieces"], "Pieces/G_Default");
  // Saved, and not added again by a later visit.
  Tap("ShopButton", 3);
  Tap("BackButton", 5);
  EXPECT_EQ(Record().playerUnlocked_Items, defaults);
  Start(SceneNames::LoginTapToStart);
  EXPECT_EQ(Record().playerUnlocked_Items, defaults) << "read back from the store";
}

TEST_F(MenuScreenTest, BalancesShowTheirFractions) {
  Start(SceneNames::MainMenu);
  Record().goldClient = 12.5;
  Record().gemsClient = 3;
  CloudSave2::instance->SaveLiveRecord();
  app->Frames(2);
  EXPECT_EQ(Find("GoldText")->GetComponent<Text>()->text, "12.5");
  EXPECT_EQ(Find("GemsText")->GetComponent<Text>()->text, "3");
  Tap("ShopButton", 3);
  EXPECT_EQ(Find("GoldText")->GetComponent<Text>()->text, "12.5");
  EXPECT_EQ(Find("GemsText")->GetComponent<Text>()->text, "3");
}

TEST_F(MenuScreenTest, TheProfileKeyFollowsTheRecord) {
  Start(SceneNames::LoginTapToStart);
  Tap("TapToStartButton");
  ASSERT_TRUE(app->RunUntilScene(SceneNames::MainMenu));
  app->Frames(3);
  CloudSaveService& cloud = CloudSaveService::Of(app->runtime());
  const std::string guest = PlayerProfile{0, 0, "Guest"}.ToJson();
  EXPECT_EQ(Preferences::GetString(CloudProfileSync::kProfileKey), guest);
  EXPECT_EQ(cloud.GetString(CloudProfileSync::kProfileKey), guest);
  // A claim or a new name settles in the record; the menu brings the profile along.
  Record().goldClient = 40.5;
  Record().nameClient = "Mira";
  CloudSave2::instance->SaveLiveRecord();
  Tap("InventoryButton", 3);
  Tap("BackButton", 3);
  const std::string mira = PlayerProfile{0, 40, "Mira"}.ToJson();
  EXPECT_EQ(cloud.GetString(CloudProfileSync::kProfileKey), mira);
  EXPECT_EQ(Preferences::GetString(CloudProfileSync::kProfileKey), mira);
  auto* sync = app->runtime().FindObjectOfType<CloudProfileSync>();
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(sync->m_loadedProfile, (PlayerProfile{0, 40, "Mira"}));
  EXPECT_TRUE(sync->gameObject()->persistent());
}

// --- inventory and shop

TEST_F(MenuScreenTest, TheInventoryShowsNamesAndPicturesNeverKeys) {
  Start(SceneNames::MainMenu);  // the menu adds the default items
  Record().playerUnlocked_Items.push_back("Dices/golden");
  Record().playerUnlocked_Items.push_back("Pieces/G_Anubis_piece");  // not in this build's catalogue
  Record().playerSelectedDice = "Dices/golden";
  CloudSave2::instance->SaveLiveRecord();
  Tap("InventoryButton", 5);
  ASSERT_EQ(app->runtime().activeSceneName(), SceneNames::InventoryScene);
  std::vector<std::string> texts = ShownTexts();
  std::set<std::string> shown(texts.begin(), texts.end());
  for (const std::string& t : texts) {
    EXPECT_EQ(t.find('/'), std::string::npos) << t;
    EXPECT_EQ(t.find("G_"), std::string::npos) << t;
  }
  for (const char* name : {"Golden die", "Classic pieces", "Classic die", "Anubis pieces"})
    EXPECT_TRUE(shown.count(name)) << name;
  EXPECT_EQ(Find("EquippedDiceName")->GetComponent<Text>()->text, "Golden die");
  EXPECT_EQ(Find("EquippedPiecesName")->GetComponent<Text>()->text, "Classic pieces");
  // The tiles in use have pictures; each owned item is a model with its name under it.
  for (const char* tile : {"EquippedDice", "EquippedPieces"}) {
    auto* picture = Find((std::string(tile) + "Picture").c_str());
    ASSERT_NE(picture, nullptr) << tile;
    EXPECT_NE(picture->GetComponent<Image>()->sprite, nullptr) << tile;
  }
  for (const char* key : {"Dices/default", "Dices/golden", "Pieces/G_Default", "Pieces/G_Anubis_piece"})
    EXPECT_TRUE(Find((std::string("OwnedItem:") + key).c_str()) && Find((std::string("OwnedItem:") + key).c_str())->activeInHierarchy()) << key;
  EXPECT_EQ(app->runtime().FindObjectsOfType<ItemDescription>().size(), 4u) << "four different items";
}

// The average colour of a picture's opaque pixels.
Color AverageColour(const std::string& pictureKey) {
  auto sprite = SpriteLibrary::Standard().Get(pictureKey);
  Color sum{0, 0, 0, 0};
  if (!sprite) return sum;
  const Texture& t = *sprite->texture;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      Color c = t.GetPixel(x, y);
      if (c.a < 0.9f) continue;
      sum.r += c.r;
      sum.g += c.g;
      sum.b += c.b;
      sum.a += 1;
    }
  return sum.a > 0 ? Color{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, 1} : sum;
}

TEST_F(MenuScreenTest, ShopItemsLookLikeWhatTheyAre) {
  Start(SceneNames::MainMenu);
  Tap("ShopButton", 5);
  ASSERT_EQ(app->runtime().activeSceneName(), SceneNames::ShopScene);
  // The first page of dice: each stand's name, and a die model of its own.
  std::map<std::string, std::string> faces;  // name -> the model's die faces
  for (auto* stand : app->runtime().FindObjectsOfType<ShopItemManager>()) {
    GameObject* model = stand->model();
    ASSERT_NE(model, nullptr) << stand->itemName;
    for (auto* r : model->GetComponentsInChildren<MeshRenderer>())
      if (r->material.mainTexture) faces[ItemCatalogue::DisplayName(stand->itemName)] = r->material.mainTexture->name;
  }
  ASSERT_TRUE(faces.count("Golden die") && faces.count("Classic die"));
  std::set<std::string> distinct;
  for (auto& [name, texture] : faces) distinct.insert(texture);
  EXPECT_EQ(distinct.size(), faces.size()) << "every die looks different";
  // The pictures are drawn from the models: the golden die golden, the classic white.
  Color gold = AverageColour("ItemGoldenDie");
  EXPECT_GT(gold.r, 0.6f);
  EXPECT_GT(gold.r, gold.g + 0.1f);
  EXPECT_GT(gold.g, gold.b + 0.25f) << "golden, not blue";
  Color classic = AverageColour("ItemClassicDie");
  EXPECT_GT(classic.b, 0.6f);
  EXPECT_LT(std::abs(classic.r - classic.b), 0.1f) << "a white die";
  EXPECT_NE(ItemCatalogue::PictureKey("Pieces/G_Royal"), ItemCatalogue::PictureKey("Pieces/G_Crystal"));
  // The classic die is the player's already (and in use).
  bool owned = false;
  for (const std::string& t : ShownTexts()) owned |= t == "Owned" || t == "In use";
  EXPECT_TRUE(owned);
}

// --- quality levels

TEST_F(MenuScreenTest, QualityLevelsChangeShadowsAndRoundness) {
  Start(SceneNames::MainMenu);
  auto pawnTriangles = [&] {
    auto* pawn = Find("Pawn")->GetComponent<MeshRenderer>();
    return pawn->sharedMesh->triangles().size();
  };
  auto shadowShown = [&] { return Find("DieShadow") && Find("DieShadow")->activeSelf(); };
  Tap("SettingsButton", 25);
  auto* quality = Find("GraphicQualityDropdown")->GetComponent<Dropdown>();
  struct Row {
    int index;
    QualityLevel level;
    bool shadows;
  };
  std::map<int, size_t> triangles;
  for (Row row : {Row{0, QualityLevel::High, true}, Row{2, QualityLevel::Low, false},
                  Row{1, QualityLevel::Medium, true}}) {
    SCOPED_TRACE(row.index);
    quality->SetValue(row.index);  // the settings' drop-down, while the menu shows
    app->Frames(2);
    EXPECT_EQ(GraphicsQuality::Level(), row.level);
    EXPECT_EQ(shadowShown(), row.shadows);
    triangles[row.index] = pawnTriangles();
  }
  EXPECT_EQ(triangles[0], triangles[1]);
  EXPECT_LT(triangles[2] * 2, triangles[0]) << "Low pawns are coarser";
}

// With a display: High and Low give visibly different menus (shadows, highlights,
// round edges), wherever the window has multisample buffers or not.
TEST_F(MenuScreenTest, LowAndHighMenusLookDifferent) {
  if (!StartWindow(SceneNames::MainMenu)) GTEST_SKIP() << "no display";
  auto picture = [&](int index) {
    QualitySettings::SetQualityLevel(index);
    app->Frames(3);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(app->host().renderer().device().ReadPixels(rgba, w, h));
    return rgba;
  };
  // The diorama turns: compare pictures of one moment.
  app->runtime().clock().SetTimeScale(0.0);
  std::vector<uint8_t> high = picture(0), low = picture(2);
  ASSERT_EQ(high.size(), low.size());
  size_t clearly = 0;
  for (size_t i = 0; i < high.size(); i += 4) {
    int d = std::abs(high[i] - low[i]) + std::abs(high[i + 1] - low[i + 1]) + std::abs(high[i + 2] - low[i + 2]);
    clearly += d > 40;
  }
  EXPECT_GT(clearly, high.size() / 4 / 100) << "more than 1% of the picture differs clearly";
}

// --- the die's six in a match

TEST_F(MenuScreenTest, ADieSettlingOnSixPlaysTheGotSixSet) {
  Start(SceneNames::LudoScene1);
  app::MatchAutoPlayer player(*app, app::HumanPlay::Timer);
  player.Frame(0.1);
  LudoGameMode* gm = app::MatchAutoPlayer::Match();
  ASSERT_NE(gm, nullptr);
  gm->drawnNumberOverride = [](int) { return 6; };
  auto* die = dynamic_cast<MatchDiceBinding*>(gm->diceBehaviour);
  ASSERT_NE(die, nullptr);
  Haptics& haptics = Haptics::Of(app->runtime());
  std::vector<std::string> atRest;  // the haptic played last when the die came to rest
  die->onRest = [&](int number, int, DiceRestMode) {
    if (number == 6) atRest.push_back(haptics.records().empty() ? "" : haptics.records().back().name);
  };
  for (int i = 0; i < 3000 && atRest.size() < 3; ++i) player.Frame(0.1);
  ASSERT_GE(atRest.size(), 3u);
  for (const std::string& name : atRest) EXPECT_EQ(name, HapticFeedbackSet::GotSix().name);
  // It is the settings' haptic manager's set that plays.
  auto* manager = HapticFeedbackCaller::InstanceStatic;
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(haptics.Preset(HapticPreset::GotSix).name, manager->feedBacksToTrigger_GotSix.name);
}

// --- the documentation's screenshots

TEST_F(MenuScreenTest, DocumentationScreenshots) {
  const char* dir = std::getenv("LUDO_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "LUDO_SCREENSHOT_DIR not set";
  if (!StartWindow(SceneNames::LoginTapToStart)) GTEST_SKIP() << "no display";
  auto save = [&](const char* file) {
    EXPECT_TRUE(app->host().SaveScreenshot((std::filesystem::path(dir) / file).string())) << file;
  };
  app->Frames(60);
  save("title.png");
  Tap("TapToStartButton");
  ASSERT_TRUE(app->RunUntilScene(SceneNames::MainMenu));
  app->Frames(60);
  save("main-menu.png");
  Tap("SettingsButton", 30);
  Tap("QuitButton", 10);
  save("settings-popup.png");
  Tap("PopupNoButton");
  Tap("SettingsCloseButton", 10);
  // The shop's and the inventory's screenshots: EconomyFlowTest.DocumentationScreenshots.
  Tap("PlayButton", 90);
  Tap("OfflineMultiplayerButton", 80);
  save("choose-a-game.png");

  app::GameAppConfig landscape;
  landscape.headless = false;
  landscape.landscape = true;
  Start(SceneNames::MainMenu, landscape);
  app->Frames(60);
  save("main-menu-landscape.png");
}

}  // namespace
}  // namespace ludo
