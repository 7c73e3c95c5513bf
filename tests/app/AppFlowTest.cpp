// The whole app, headless, driven by synthetic taps on widgets found by name.
// The offline journey is one test built from steps, so the match steps (seat
// selection -> a whole match -> result screen -> claim -> main menu) extend it.
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "app/GameApp.h"
#include "frontend/InfoPanel.h"
#include "frontend/PlayerProfile.h"
#include "frontend/SceneFlow.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/NetworkManagerLink.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Preferences.h"
#include "progression/CloudSave2.h"

namespace ludo {
namespace {

class AppFlowTest : public testing::DataFolderTest {
 protected:
  void Start(const char* scene = SceneNames::LoginTapToStart) {
    app.reset();
    Preferences::Reset();  // a new process opens the store afresh
    app = std::make_unique<app::GameApp>(app::GameAppConfig{});
    app->Boot(scene);
    app->Frames(3);
  }
  void TearDown() override {
    app.reset();
    DataFolderTest::TearDown();
  }
  void Tap(const char* widget, int frames = 2) {
    ASSERT_TRUE(app->TapWidget(widget)) << widget << " is not on screen";
    app->Frames(frames);
  }
  GameObject* Find(const char* name) { return app->runtime().Find(name); }
  template <typename T>
  T* Widget(const char* name) {
    GameObject* o = Find(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  LudoGameModeSelectionData* Selection() {
    auto* nm = NetworkManagerLink::Find(app->runtime());
    return nm ? nm->SelectionData() : nullptr;
  }
  std::unique_ptr<app::GameApp> app;
};

// Title -> main menu -> play -> offline -> one computer -> one player.
TEST_F(AppFlowTest, OfflineJourneyFromTheTitleToTheSeatSelection) {
  Start();
  EXPECT_EQ(app->runtime().activeSceneName(), "LoginTapToStart");
  Tap("TapToStartButton");
  ASSERT_TRUE(app->RunUntilScene("MainMenu"));
  app->Frames(2);
  EXPECT_EQ(Widget<Text>("PlayerNameText")->text, "Guest");

  Tap("PlayButton", 90);  // the panels slide in over 1.3 s
  EXPECT_FALSE(Find("MainMenuUI")->activeSelf());
  EXPECT_FLOAT_EQ(Find("MenuPanel")->GetComponent<RectTransform>()->anchoredPosition.y, 410.0f);
  EXPECT_NEAR(Find("FramePanel")->GetComponent<RectTransform>()->anchoredPosition.y, 6.6f, 1e-4);

  Tap("OfflineMultiplayerButton", 70);
  EXPECT_TRUE(Find("SubPanelOfflineMultiplayer")->activeSelf());
  EXPECT_FLOAT_EQ(Find("MenuPanel")->GetComponent<RectTransform>()->anchoredPosition.y, 310.0f);
  EXPECT_NEAR(Find("Main Camera")->transform()->localPosition().z, 1.8f, 1e-4);
  EXPECT_EQ(Selection()->GameModeSelector, EGameModeSelector::Offline);

  // Three computers leave room for one person only.
  Widget<Dropdown>("AIsDropdown")->SetValue(3);
  EXPECT_FALSE(Widget<Button>("TwoPlayersButton")->interactable);
  Widget<Dropdown>("AIsDropdown")->SetValue(1);
  EXPECT_TRUE(Widget<Button>("TwoPlayersButton")->interactable);

  Tap("OnePlayerButton", 3);
  EXPECT_EQ(Selection()->PlayingPlayer, 1);
  EXPECT_EQ(Selection()->AIs, 1);
  if (!app->runtime().HasScene(SceneNames::LudoScene1)) {
    // Without the match scene the load changes nothing and the player is told.
    EXPECT_EQ(app->runtime().activeSceneName(), "MainMenu");
    EXPECT_EQ(TextInfoPanelScriptPersistant::instance->textInfo->text, "The match is not in this build yet");
    GTEST_SKIP() << "the match scene is not in this build: the journey stops at the seat selection";
  }
  ASSERT_TRUE(app->RunUntilScene(SceneNames::LudoScene1));
  // The match steps continue here once the match scene is registered.
}

TEST_F(AppFlowTest, SettingsSurviveARestart) {
  Start(SceneNames::MainMenu);
  Tap("SettingsButton", 25);
  ASSERT_TRUE(Find("SettingsPanel")->activeInHierarchy());
  // Drag the volume knob to the left end of its track: -80 dB is silence.
  auto* master = Widget<Slider>("MasterVolumeSlider");
  Rect r = master->rectTransform()->screenRect();
  auto& input = app->host().input();
  input.Press(r.center());
  app->Frames(2);
  input.Move({r.x - 20, r.center().y});
  app->Frames(2);
  input.Release();
  app->Frames(2);
  float db = 0;
  EXPECT_FLOAT_EQ(master->value(), -80.0f);
  ASSERT_TRUE(AudioSystem::Of(app->runtime()).mixer().GetFloat("MasterVolume", db));
  EXPECT_FLOAT_EQ(db, -80.0f);
  Widget<Slider>("EffectsVolumeSlider")->SetValue(-20.0f);
  Widget<Dropdown>("GraphicQualityDropdown")->SetValue(2);
  Tap("View2DToggle");
  EXPECT_TRUE(Widget<Toggle>("View2DToggle")->isOn());
  Tap("SettingsCloseButton");

  Start(SceneNames::LoginTapToStart);  // a new run of the game over the same data folder
  auto& mixer = AudioSystem::Of(app->runtime()).mixer();
  ASSERT_TRUE(mixer.GetFloat("MasterVolume", db));
  EXPECT_FLOAT_EQ(db, -80.0f);  // applied from the first scene on
  Tap("TapToStartButton");
  ASSERT_TRUE(app->RunUntilScene("MainMenu"));
  app->Frames(2);
  EXPECT_FLOAT_EQ(Widget<Slider>("MasterVolumeSlider")->value(), -80.0f);
  EXPECT_FLOAT_EQ(Widget<Slider>("EffectsVolumeSlider")->value(), -20.0f);
  EXPECT_EQ(Widget<Dropdown>("GraphicQualityDropdown")->value(), 2);
  EXPECT_TRUE(Widget<Toggle>("View2DToggle")->isOn());
  ASSERT_TRUE(mixer.GetFloat("sfxVolume", db));
  EXPECT_FLOAT_EQ(db, -20.0f);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("AudioLvlSave"), -80.0f);
  EXPECT_EQ(Preferences::GetInt("_User2D"), 1);
}

TEST_F(AppFlowTest, NameAvatarAndQuitPopupThroughTheMenu) {
  Start(SceneNames::MainMenu);
  Tap("EditNameButton");
  Tap("PlayerNameInput");
  app->host().input().TypeText("Mira");
  app->Frames(2);
  Tap("ConfirmNameButton");
  EXPECT_EQ(Widget<Text>("PlayerNameText")->text, "Mira");
  EXPECT_FALSE(Find("SetPlayerNamePanel")->activeSelf());

  Tap("PlayerPicture", 4);
  Tap("IconsButton (141)");
  Tap("AvatarCloseButton");
  EXPECT_EQ(LocalPlayerProfile::Find(app->runtime())->PictureURL, "OfflineSpLitFr0mH3r#IconsButton (141)");

  Tap("SettingsButton", 25);
  Tap("QuitButton");
  ASSERT_NE(Find("Popup"), nullptr);
  EXPECT_FALSE(UIController::Instance->isPopIsThere);
  Tap("PopupNoButton");
  EXPECT_EQ(Find("Popup"), nullptr);
  EXPECT_TRUE(UIController::Instance->isPopIsThere);
  EXPECT_FALSE(app->quitRequested);
  Tap("QuitButton");
  Tap("PopupYesButton");
  EXPECT_TRUE(app->quitRequested);

  Start(SceneNames::MainMenu);  // restart: the record on disk has both choices
  ASSERT_NE(CloudSave2::instance, nullptr);
  EXPECT_EQ(CloudSave2::instance->myCloudDataLudo->nameClient, "Mira");
  EXPECT_EQ(CloudSave2::instance->myCloudDataLudo->playerIcon, "IconsButton (141)");
  EXPECT_EQ(Widget<Text>("PlayerNameText")->text, "Mira");
}

TEST_F(AppFlowTest, ShopAndInventoryLeadBackToTheMenu) {
  Start(SceneNames::MainMenu);
  for (const char* button : {"ShopButton", "InventoryButton"}) {
    Tap(button, 2);
    EXPECT_NE(app->runtime().activeSceneName(), "MainMenu") << button;
    ASSERT_NE(Find("NetworkManagerSvrs"), nullptr);  // the persistent objects stay
    Tap("BackButton", 2);
    EXPECT_EQ(app->runtime().activeSceneName(), "MainMenu");
  }
  EXPECT_EQ(Widget<Text>("EquippedDiceText"), nullptr);
}

}  // namespace
}  // namespace ludo
