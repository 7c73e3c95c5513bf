// The match screen's settings panel and seat badges, driven by taps on the widgets.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/match/LudoScene1.h"
#include "frontend/PlayerProfile.h"
#include "match/LudoGameMode.h"
#include "match/NetworkManagerLink.h"
#include "platform/render/Camera.h"
#include "platform/routines/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/PresentationHost.h"
#include "platform/ui/RichText.h"
#include "app/match/MatchViews.h"
#include "seats/camera/MatchCamera.h"

namespace ludo::app {
namespace {

struct Match {
  explicit Match(bool withCamera = false, bool window = false, bool sweepEndsIn2D = true) {
    PresentationConfig config;
    config.headless = !window;
    config.window.width = 540;
    config.window.height = 960;
    config.window.vsync = false;
    host = PresentationHost::Start(rt, config);
    if (withCamera) {
      Scene1Installs().match = [sweepEndsIn2D](LudoGameMode& gm) {
        MatchCameraOptions options;
        options.sweepEndsIn2D = sweepEndsIn2D;
        InstallMatchCamera(gm, nullptr, options);
      };
    }
    rt.RegisterScene(kLudoScene1, BuildLudoScene1);
    rt.RegisterScene("MainMenu", [](Runtime& r) { r.CreateObject("MenuMarker"); });
    rt.LoadSceneImmediate(kLudoScene1);
    Scene1Installs().match = nullptr;
    gm = rt.FindObjectOfType<LudoGameMode>();
  }
  ~Match() { Time::SetTimeScale(1.0f); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (!host->headless()) host->PumpEvents();
      rt.Tick(1.0 / 60.0);
    }
  }
  bool Tap(const char* name) {
    GameObject* o = rt.Find(name);
    if (!o || !o->activeInHierarchy()) return false;
    host->input().Tap(o->GetComponent<RectTransform>()->screenRect().center());
    Frames(3);
    return true;
  }
  std::string TextOf(const char* name) { return rt.Find(name)->GetComponent<Text>()->plainText(); }
  Runtime rt;
  std::unique_ptr<PresentationHost> host;
  LudoGameMode* gm = nullptr;
};

TEST(MatchSettingsTest, SettingsButtonPausesTheOfflineMatchAndCloseResumes) {
  Match m;
  ASSERT_NE(m.gm, nullptr);
  m.Frames(60);
  EXPECT_EQ(m.gm->Setting_HomeButton, m.rt.Find("Setting_HomeButton"));
  EXPECT_EQ(m.gm->toggle_2dView, m.rt.Find("View2DToggle"));
  EXPECT_EQ(m.rt.Find("View2DButton"), nullptr) << "one control for the view";
  GameObject* panel = m.rt.Find("MatchSettingsPanel");
  EXPECT_FALSE(panel->activeSelf());

  ASSERT_TRUE(m.Tap("MatchSettingsButton"));
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(m.gm->bSettingMenuActive);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  // Taps on the panel's sliders reach the menu's volume logic.
  EXPECT_NE(m.rt.Find("MatchMasterVolumeSlider")->GetComponent<Slider>(), nullptr);

  ASSERT_TRUE(m.Tap("MatchSettingsCloseButton"));
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(m.gm->bSettingMenuActive);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(MatchSettingsTest, ViewToggleInThePanelSwitchesTheViewAfterTheGlide) {
  Match m(true);
  m.Frames(330);  // the opening sweep, ending in the 2D view
  ASSERT_TRUE(m.gm->bIs2D);
  ASSERT_FALSE(m.gm->bIsSwitching2D3D);
  Transform* cam = Camera::main()->transform();
  EXPECT_LT(cam->forward().y, -0.99f);

  ASSERT_TRUE(m.Tap("MatchSettingsButton"));
  ASSERT_TRUE(m.Tap("View2DToggle"));
  EXPECT_FALSE(m.rt.Find("View2DToggle")->GetComponent<Toggle>()->isOn());
  ASSERT_TRUE(m.Tap("MatchSettingsCloseButton"));
  m.Frames(120);
  EXPECT_FALSE(m.gm->bIs2D);
  EXPECT_FALSE(m.gm->bIsSwitching2D3D);
  EXPECT_GT(cam->forward().y, -0.9f);  // a side view
  EXPECT_FALSE(m.rt.Find("View2DToggle")->GetComponent<Toggle>()->isOn());
}

// The toggle shows the view the board is in: unticked the first time the panel
// opens in a match whose opening sweep ended in 3D, and a tap on it gives the 2D view.
TEST(MatchSettingsTest, ViewToggleShowsTheViewTheMatchIsIn) {
  Match m(true, false, false);
  m.Frames(330);
  ASSERT_FALSE(m.gm->bIs2D);
  ASSERT_TRUE(m.Tap("MatchSettingsButton"));
  Toggle* toggle = m.rt.Find("View2DToggle")->GetComponent<Toggle>();
  EXPECT_FALSE(toggle->isOn()) << "the 3D board shown as flat";
  ASSERT_TRUE(m.Tap("View2DToggle"));
  EXPECT_TRUE(toggle->isOn());
  ASSERT_TRUE(m.Tap("MatchSettingsCloseButton"));
  m.Frames(120);
  EXPECT_TRUE(m.gm->bIs2D);
  EXPECT_LT(Camera::main()->transform()->forward().y, -0.99f);
  EXPECT_TRUE(toggle->isOn());
}

// "Leave match" asks first: Stay keeps the paused match and its panel, Leave goes
// to the main menu with the time running.
TEST(MatchSettingsTest, HomeButtonAsksThenReturnsToTheMainMenuWithTimeRunning) {
  Match m;
  m.Frames(60);
  ASSERT_TRUE(m.Tap("MatchSettingsButton"));
  ASSERT_EQ(Time::timeScale(), 0.0f);
  ASSERT_TRUE(m.Tap("Setting_HomeButton"));
  m.Frames(2);
  EXPECT_EQ(m.rt.activeSceneName(), kLudoScene1) << "no leaving without a yes";
  ASSERT_TRUE(m.Tap("LeaveMatchCancelButton"));
  EXPECT_FALSE(m.rt.Find("LeaveMatchConfirm")->activeSelf());
  EXPECT_TRUE(m.rt.Find("MatchSettingsPanel")->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  ASSERT_TRUE(m.Tap("Setting_HomeButton"));
  ASSERT_TRUE(m.Tap("LeaveMatchConfirmButton"));
  m.Frames(2);
  EXPECT_EQ(m.rt.activeSceneName(), "MainMenu");
  EXPECT_NE(m.rt.Find("MenuMarker"), nullptr);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(MatchSettingsTest, SeatPanelsShowTheRecordsPlayerName) {
  Match m;
  auto* profile = m.rt.Find(NetworkManagerLink::kObjectName)->AddComponent<LocalPlayerProfile>();
  profile->Name = "Asha";
  profile->playerLevel = 7;
  m.Frames(30);
  EXPECT_EQ(m.TextOf("PlayerName0"), "");  // the badges fill 1.5 s after the start
  m.Frames(90);
  EXPECT_EQ(m.TextOf("PlayerName0"), "Asha");
  EXPECT_EQ(m.TextOf("PlayerLevelText0"), "7");
  EXPECT_TRUE(m.rt.Find("PlayerLevel0")->activeSelf());
  // Computer seats as the badges number them: seat 1 shows 3, seat 2 shows 2.
  EXPECT_EQ(m.TextOf("PlayerName1"), "Player 3");
  EXPECT_EQ(m.TextOf("PlayerName2"), "Player 2");
  EXPECT_EQ(m.TextOf("PlayerName3"), "Player 4");
  EXPECT_EQ(m.TextOf("PlayerLevelText3"), "7");
}

// A long name is kept inside the seat panel: smaller, then cut with "...".
TEST(MatchSettingsTest, SeatPanelFitsALongName) {
  Match m;
  auto* profile = m.rt.Find(NetworkManagerLink::kObjectName)->AddComponent<LocalPlayerProfile>();
  profile->Name = "ReviewTesterWithALongName";
  m.Frames(130);
  Text* name = m.rt.Find("PlayerName0")->GetComponent<Text>();
  const float width = name->rectTransform()->size().x;
  EXPECT_LE(match::NameFit::Width(name->plainText(), name->fontSize), width);
  EXPECT_EQ(name->plainText().substr(0, 6), "Review");
  EXPECT_EQ(name->plainText().substr(name->plainText().size() - 3), "...");
  profile->Name = "Asha";  // a short name keeps the full size
  EXPECT_EQ(m.TextOf("PlayerName1"), "Player 3");
  EXPECT_FLOAT_EQ(m.rt.Find("PlayerName1")->GetComponent<Text>()->fontSize, 40.0f);
}

// With a display: the open panel is drawn over the paused match (white card in the
// middle). LUDO_SCREENSHOT_DIR=<dir> also writes match-settings.png there.
TEST(MatchSettingsTest, DrawsTheOpenPanel) {
  Match m(true, true);
  if (m.host->headless()) GTEST_SKIP() << "no display";
  m.Frames(330);
  ASSERT_TRUE(m.Tap("MatchSettingsButton"));
  m.Frames(2);
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(m.host->renderer().device().ReadPixels(rgba, w, h));
  size_t i = (static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2 - 200)) * 4;
  EXPECT_GT(rgba[i] + rgba[i + 1] + rgba[i + 2], 3 * 235);
  if (const char* dir = std::getenv("LUDO_SCREENSHOT_DIR")) {
    EXPECT_TRUE(m.host->SaveScreenshot(std::string(dir) + "/match-settings.png"));
  }
  ASSERT_TRUE(m.Tap("MatchSettingsCloseButton"));
}

}  // namespace
}  // namespace ludo::app
