// The whole app, headless, driven by synthetic taps on widgets found by name and
// on the board. The offline journey is one test built from steps: title -> main
// menu -> offline -> one player with one computer -> a whole match -> result
// screen -> claim -> main menu, then the record read back from the store on disk.
#include <gtest/gtest.h>

#include <set>

#include "FrontendFixture.h"
#include "app/AppOptions.h"
#include "app/GameApp.h"
#include "app/MatchAutoPlay.h"
#include "dice/MatchDiceBinding.h"
#include "frontend/Settings.h"
#include "match/LudoGameMode.h"
#include "progression/CloudDataPawnix.h"
#include "platform/storage/CloudSaveService.h"
#include "powerups/SeatRockets.h"
#include "seats/PlayerScript.h"
#include "frontend/InfoPanel.h"
#include "frontend/PlayerProfile.h"
#include "frontend/SceneFlow.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/NetworkManagerLink.h"
#include "platform/audio/AudioSource.h"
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
  GameObject* Find(const char* name) { return app->FindWidget(name); }
  template <typename T>
  T* Widget(const char* name) {
    GameObject* o = Find(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  LudoGameModeSelectionData* Selection() {
    auto* nm = NetworkManagerLink::Find(app->runtime());
    return nm ? nm->SelectionData() : nullptr;
  }
  // Main menu -> play -> offline -> one computer -> one player -> the match scene.
  void OpenOneAgainstOneComputer() {
    Tap("PlayButton", 90);
    Tap("OfflineMultiplayerButton", 70);
    Widget<Dropdown>("AIsDropdown")->SetValue(1);
    Tap("OnePlayer", 3);
    ASSERT_TRUE(app->RunUntilScene(SceneNames::LudoScene1));
  }
  // The record as the store on disk holds it, read through a fresh runtime.
  CloudDataPawnix RecordOnDisk() {
    app.reset();
    Preferences::Reset();
    Runtime fresh;
    std::string text = CloudSaveService::Of(fresh).GetString(CloudSave2::PROFILE_KEY);
    auto record = CloudDataPawnixFromJson(text);
    EXPECT_TRUE(record.has_value()) << text;
    return record.value_or(CloudDataPawnix{});
  }
  static constexpr double kMatchFrame = 0.1;         // game seconds per frame (5 physics steps)
  static constexpr double kMatchLimit = 3 * 3600.0;  // game seconds
  std::unique_ptr<app::GameApp> app;
};

// Title -> main menu -> play -> offline -> one computer -> one player -> a whole
// match played by touches on the die and the glowing pieces -> result -> claim.
TEST_F(AppFlowTest, OfflineJourneyFromTheTitleThroughAWholeMatchToTheClaimedReward) {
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
  EXPECT_TRUE(Find("subMenu_1_Offline")->activeSelf());
  EXPECT_FLOAT_EQ(Find("MenuPanel")->GetComponent<RectTransform>()->anchoredPosition.y, 310.0f);
  EXPECT_NEAR(Find("Main Camera")->transform()->localPosition().z, 1.8f, 1e-4);
  EXPECT_EQ(Selection()->GameModeSelector, EGameModeSelector::Offline);

  // Three computers leave room for one person only.
  Widget<Dropdown>("AIsDropdown")->SetValue(3);
  EXPECT_FALSE(Widget<Button>("subMenu_1_Offline/TwoPlayers")->interactable);
  Widget<Dropdown>("AIsDropdown")->SetValue(1);
  EXPECT_TRUE(Widget<Button>("subMenu_1_Offline/TwoPlayers")->interactable);

  // The 2D view, chosen in the settings panel: every touch of the match is on screen.
  Tap("MenuBackButton", 70);
  Tap("SettingsButton", 25);
  Tap("View2DToggle");
  Tap("SettingsCloseButton", 25);
  Tap("PlayButton", 90);
  Tap("OfflineMultiplayerButton", 70);
  Widget<Dropdown>("AIsDropdown")->SetValue(1);

  Tap("OnePlayer", 3);
  EXPECT_EQ(Selection()->PlayingPlayer, 1);
  EXPECT_EQ(Selection()->AIs, 1);
  ASSERT_TRUE(app->runtime().HasScene(SceneNames::LudoScene1));
  ASSERT_TRUE(app->RunUntilScene(SceneNames::LudoScene1));

  // The match as the app wires it: two seats with their pieces, the real die, the
  // camera, timer, computer driver, haptics and music.
  app::MatchAutoPlayer player(*app, app::HumanPlay::Tap);
  for (int i = 0; i < 100; ++i) player.Frame(kMatchFrame);
  LudoGameMode* gm = app::MatchAutoPlayer::Match();
  ASSERT_NE(gm, nullptr);
  ASSERT_EQ(gm->TotalPlayers, 2);
  auto* you = dynamic_cast<PlayerScript*>(gm->SeatAt(0));
  auto* computer = dynamic_cast<PlayerScript*>(gm->SeatAt(1));
  ASSERT_TRUE(you && computer);
  EXPECT_FALSE(you->bIsAI);
  EXPECT_TRUE(computer->bIsAI);
  EXPECT_EQ(you->ludoPiecesListOffline.size(), 4u);
  EXPECT_EQ(computer->ludoPiecesListOffline.size(), 4u);
  auto* rockets = you->gameObject()->GetComponent<SeatRockets>();
  ASSERT_NE(rockets, nullptr);  // rocket aiming in front of the die's throw control
  EXPECT_EQ(rockets->wrappedThrowControl(), &DiceSeatThrowControl::Shared());
  EXPECT_NE(dynamic_cast<MatchDiceBinding*>(gm->diceBehaviour), nullptr);
  EXPECT_NE(gm->cameraDirector, nullptr);
  EXPECT_NE(gm->turnTimer, nullptr);
  EXPECT_NE(gm->aiBrain, nullptr);
  EXPECT_NE(gm->aiPieceChooser, nullptr);
  EXPECT_EQ(gm->haptics, HapticFeedbackCaller::InstanceStatic);
  EXPECT_TRUE(gm->bIs2D);  // the opening sweep ends in the stored view
  ASSERT_NE(LudoSoundManager::Find(app->runtime()), nullptr);
  EXPECT_TRUE(LudoSoundManager::Find(app->runtime())->bgClip->isPlaying());

  ASSERT_TRUE(player.PlayToResult(kMatchLimit, kMatchFrame)) << "no result within the limit";
  EXPECT_GT(player.throwGestures, 10);
  EXPECT_GT(player.pieceTaps, 0);
  EXPECT_EQ(player.humanTimeouts, 0);  // every turn of the player was played by touch
  std::vector<int> ranks;
  for (const auto& s : app::MatchAutoPlayer::Standings()) ranks.push_back(s.rank);
  EXPECT_TRUE((ranks == std::vector<int>{1, 0} || ranks == std::vector<int>{0, 1})) << ranks[0] << "," << ranks[1];
  EXPECT_TRUE(Find("GameEnd_Result_UI_Screen")->activeInHierarchy());
  // The match was heard: piece hops, the die's knocks, its arrival at the centre.
  std::set<std::string> heard;
  for (const auto& p : AudioSystem::Of(app->runtime()).plays()) {
    if (p.group == AudioSystem::Of(app->runtime()).sfxGroup()->name()) heard.insert(p.clip);
  }
  for (const char* clip : {"PieceHop", "Knock1", "Whoosh"}) EXPECT_TRUE(heard.count(clip)) << clip;

  Tap("ClaimButton", 2);
  ASSERT_TRUE(app->RunUntilScene(SceneNames::MainMenu, 240));  // one second after the claim
  app->Frames(3);
  EXPECT_EQ(Widget<Text>("GoldText")->text, "20");

  // A new run reads the record from cloudsave.db.
  CloudDataPawnix saved = RecordOnDisk();
  EXPECT_EQ(saved.goldClient, 20.0);
  EXPECT_TRUE(saved.gemsClient == 0.0 || saved.gemsClient == 1.0 || saved.gemsClient == 2.0) << saved.gemsClient;
  EXPECT_EQ(saved.PlayerLevel, 0);  // 20 XP stay below the first target (199)
  EXPECT_EQ(saved.PlayerLevelXp, 20);
}

// A player who never touches the board: the turn timer throws and moves for them,
// and the match still ends with a result screen.
// --time-scale is the user's multiplier: the game's own scale (a throw's 2, the pause
// panel's 0) is multiplied by it, never overwritten.
TEST_F(AppFlowTest, TimeScaleFlagMultipliesTheGamesOwnScale) {
  app::AppOptions options;
  const char* argv[] = {"ludo", "--headless", "--time-scale", "3"};
  ASSERT_EQ(app::ParseOptions(4, const_cast<char**>(argv), options), -1);
  app::GameAppConfig config;
  config.timeScale = options.timeScale;
  app.reset();
  app = std::make_unique<app::GameApp>(config);
  app->Boot(SceneNames::MainMenu);
  Clock& clock = app->runtime().clock();
  for (float game : {1.0f, 2.0f, 0.0f, 1.0f}) {
    Time::SetTimeScale(game);
    app->Frames(1, 0.05);
    EXPECT_NEAR(clock.deltaTime(), 0.05 * game * 3, 1e-6) << game;
    EXPECT_EQ(Time::timeScale(), game);
    EXPECT_EQ(clock.userTimeScale(), 3.0f);
  }
}

TEST_F(AppFlowTest, UntouchedSeatIsPlayedByTheTurnTimer) {
  Start(SceneNames::MainMenu);
  OpenOneAgainstOneComputer();
  app::MatchAutoPlayer player(*app, app::HumanPlay::Timer);
  for (int i = 0; i < 100; ++i) player.Frame(kMatchFrame);
  ASSERT_NE(app::MatchAutoPlayer::Match(), nullptr);
  EXPECT_FALSE(app::MatchAutoPlayer::Match()->bIs2D);  // the 3D view by default
  ASSERT_TRUE(player.PlayToResult(kMatchLimit, kMatchFrame));
  EXPECT_EQ(player.throwGestures + player.pieceTaps, 0);
  EXPECT_GT(player.humanTimeouts, 10);
  int finished = 0;
  for (const auto& s : app::MatchAutoPlayer::Standings()) finished += s.rank == 1;
  EXPECT_EQ(finished, 1);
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
  EXPECT_EQ(Widget<Text>("EquippedDiceName"), nullptr);  // the inventory scene is gone
}

}  // namespace
}  // namespace ludo
