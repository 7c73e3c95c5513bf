// What the player sees of the match, judged by the camera's own projection: the
// game as the app wires it (GameApp, headless, the phone's screen size) with the
// match screen's panels as they are laid out for that screen.
//  - In the 3D view the local seat's yard, its start square, every highlighted
//    piece and every square a highlighted piece can move to show inside the
//    picture and outside every panel.
//  - The die stays inside the picture through every throw of a seeded match of
//    computer seats, in both views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "app/GameApp.h"
#include "app/match/LudoScene1.h"
#include "app/match/MatchArt.h"
#include "board/GlobalPosition.h"
#include "frontend/Settings.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderers.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Widgets.h"
#include "seats/PlayerScript.h"

namespace ludo::app {
namespace {

struct ScreenSize {
  int w, h;
};

class MatchFraming : public testing::DataFolderTest {
 protected:
  // Boots the app straight into the match with the set-up hook's entries.
  void Open(ScreenSize size, const std::string& setup, bool view2D = false) {
    Preferences::SetInt(SettingKeys::User2D, view2D ? 1 : 0);
    setenv(kMatchSetupVariable, setup.c_str(), 1);
    GameAppConfig config;
    config.headless = true;
    config.width = size.w;
    config.height = size.h;
    app = std::make_unique<GameApp>(config);
    app->Boot(kLudoScene1);
    unsetenv(kMatchSetupVariable);
    gm = app->runtime().FindObjectOfType<LudoGameMode>();
    ASSERT_NE(gm, nullptr);
  }
  void TearDown() override {
    app.reset();
    DataFolderTest::TearDown();
  }
  // Widgets a player cannot see through: every shown seat panel part, the
  // settings button, the banners, the countdown badge.
  std::vector<std::pair<std::string, Rect>> Panels() {
    std::vector<std::pair<std::string, Rect>> out;
    auto add = [&](const std::string& name) {
      GameObject* o = app->runtime().Find(name);
      if (!o || !o->activeInHierarchy()) return;
      if (auto* r = o->GetComponent<RectTransform>()) out.push_back({name, r->screenRect()});
    };
    for (int s = 0; s < 4; ++s) {
      const std::string n = std::to_string(s);
      for (const char* part : {"PlayerPanel", "PlayerIcon", "PlayerName", "DiceSidePannel", "FinishPosition"})
        add(part + n);
    }
    for (const char* name : {"MatchSettingsButton", "YourTurn_ThrowDiceMessage", "MoveLudoPieceMessage",
                             "TurnTimerBGImage"})
      add(name);
    return out;
  }
  // A world point's place on the screen, checked against the picture and the panels.
  void ExpectSeen(const Vector3& world, const std::string& what) {
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    Vector3 p = cam->WorldToScreenPoint(world);
    const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
    EXPECT_GT(p.z, 0.0f) << what << " is behind the camera";
    EXPECT_TRUE(p.x >= 0 && p.x <= W && p.y >= 0 && p.y <= H)
        << what << " at (" << p.x << ", " << p.y << ") is outside the " << W << " x " << H << " picture";
    for (const auto& [name, rect] : Panels())
      EXPECT_FALSE(rect.Contains({p.x, p.y})) << what << " at (" << p.x << ", " << p.y << ") is under " << name;
  }
  void ExpectSquareSeen(const Vector3& centre, const std::string& what) {
    for (float dx : {-4.5f, 4.5f})
      for (float dz : {-4.5f, 4.5f}) ExpectSeen(centre + Vector3(dx, 0, dz), what);
  }
  // The die's drawn box on the screen.
  Rect DieRect() {
    GameObject* o = app->runtime().Find("Dice");
    MeshRenderer* die = o ? o->GetComponent<MeshRenderer>() : nullptr;
    if (!die) return Rect{};
    Bounds b = die->bounds();
    Camera* cam = Camera::main();
    Vector2 lo{1e9f}, hi{-1e9f};
    for (int corner = 0; corner < 8; ++corner) {
      Vector3 w{corner & 1 ? b.max().x : b.min().x, corner & 2 ? b.max().y : b.min().y,
                corner & 4 ? b.max().z : b.min().z};
      Vector3 p = cam->WorldToScreenPoint(w);
      lo = glm::min(lo, Vector2{p.x, p.y});
      hi = glm::max(hi, Vector2{p.x, p.y});
    }
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  bool Settled() const {
    auto* local = dynamic_cast<PlayerScript*>(gm->_PlayerScript);
    return !gm->bInitialCameraAnimationPlaying && !gm->bIsSwitching2D3D && (!local || !local->bLerpCameraFromTo);
  }
  std::unique_ptr<GameApp> app;
  LudoGameMode* gm = nullptr;
};

// The local seat's yard, start square and movable pieces, with a six and with a
// four, at the portrait sizes of a small and of a tall phone.
TEST_F(MatchFraming, ThreeDViewShowsTheOwnYardStartAndMovablePieces) {
  struct Case {
    const char* setup;
    int number;
  };
  const Case cases[] = {
      {"place=0.1@6,0.2@20;throw=6", 6},                  // out of the yard, near squares
      {"place=0.0@27,0.1@40,0.2@47,0.3@51;throw=4", 4},  // far arm and both side arms
      {"place=0.0@12,0.1@62,0.2@64;throw=1", 1},         // the end line
  };
  for (ScreenSize size : {ScreenSize{540, 960}, ScreenSize{1080, 2340}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << " " << c.setup);
      Open(size, c.setup);
      for (int i = 0; i < 1200 && !(Settled() && gm->MoveLudoPieceMessageUIObject->activeSelf()); ++i)
        app->Frame();
      ASSERT_TRUE(gm->MoveLudoPieceMessageUIObject->activeSelf()) << "no piece to choose";
      app->Frames(30);  // the banner has faded in
      ASSERT_FALSE(gm->bIs2D);
      ASSERT_FALSE(Camera::main()->orthographic);

      const auto& data = LudoSpawnPointData::Default();
      Vector3 yard{0.0f};
      for (const Vector3& p : data.ludoPiecesSpawnPoints[0]) yard += p * 0.25f;
      for (float dx : {-28.0f, 28.0f})
        for (float dz : {-28.0f, 28.0f}) ExpectSeen(yard + Vector3(dx, 0, dz), "a corner of the own yard");
      const auto squares = match::TrackSquares();
      ExpectSquareSeen(squares[2].position, "the start square");
      int lit = 0;
      for (size_t k = 0; k < gm->PieceHeighlighterList.size(); ++k) {
        GameObject* h = gm->PieceHeighlighterList[k];
        if (!h || !h->activeSelf()) continue;
        ++lit;
        LudoPieceBehaviour* piece = gm->SeatAt(0)->Piece(static_cast<int>(k));
        ASSERT_NE(piece, nullptr);
        Vector3 at = piece->transform()->position();
        const std::string name = "highlighted piece " + std::to_string(k);
        ExpectSeen(at, name);
        ExpectSeen(at + Vector3(0, match::kPieceTop, 0), name + "'s top");
        Camera* cam = Camera::main();
        for (float y : {0.0f, match::kPieceTop}) {
          Vector3 p = cam->WorldToScreenPoint(at + Vector3(0, y, 0));
          EXPECT_FALSE(DieRect().Contains({p.x, p.y})) << "the die covers " << name;
        }
        const int g = piece->GlobalPosition;
        const int to = g < 1 ? 2 : g + c.number;
        if (board::IsTrack(to)) ExpectSquareSeen(squares[static_cast<size_t>(to)].position, name + "'s landing square");
      }
      EXPECT_GE(lit, 2);
    }
  }
}

// The die's screen rectangle (its drawn box projected) through a whole seeded match
// of four computer seats: waiting, flipping or flying, and at the centre.
TEST_F(MatchFraming, DieStaysInThePictureThroughEveryComputerThrow) {
  for (bool view2D : {false, true}) {
    SCOPED_TRACE(view2D ? "2D view" : "3D view");
    Random::Global().Seed(11);
    Open({540, 960}, "humans=0;ais=4", view2D);
    app->Frames(5);
    GameObject* dieObject = app->runtime().Find("Dice");
    ASSERT_NE(dieObject, nullptr);
    MeshRenderer* die = dieObject->GetComponent<MeshRenderer>();
    ASSERT_NE(die, nullptr);
    int throws = 0, outside = 0;
    bool wasThrown = false;
    const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
    for (int frame = 0; frame < 60 * 60 * 40 && !gm->bGameEnded; ++frame) {
      app->Frame(1.0 / 30.0);
      if (!Settled() || !die->gameObject()->activeInHierarchy()) continue;
      const bool thrown = gm->phase != TurnPhase::AwaitingThrow;
      if (thrown && !wasThrown) ++throws;
      wasThrown = thrown;
      Camera* cam = Camera::main();
      Bounds b = die->bounds();
      for (int corner = 0; corner < 8; ++corner) {
        Vector3 w{corner & 1 ? b.max().x : b.min().x, corner & 2 ? b.max().y : b.min().y,
                corner & 4 ? b.max().z : b.min().z};
        Vector3 p = cam->WorldToScreenPoint(w);
        if (p.z > 0 && p.x >= 0 && p.x <= W && p.y >= 0 && p.y <= H) continue;
        if (++outside <= 5)
          ADD_FAILURE() << "frame " << frame << " throw " << throws << ": the die's corner at (" << p.x << ", "
                        << p.y << ", " << p.z << ") is outside the picture; die at "
                        << die->transform()->position().x << ", " << die->transform()->position().y << ", "
                        << die->transform()->position().z;
        break;
      }
    }
    EXPECT_TRUE(gm->bGameEnded);
    EXPECT_GT(throws, 20);
    EXPECT_EQ(outside, 0);
  }
}

// A wide screen: the 2D view shows every yard whole and clear of the panels and the
// banner, and the settings card, laid out for a portrait screen, fits the picture.
TEST_F(MatchFraming, LandscapeShowsTheWholeBoardAndTheSettingsCard) {
  for (ScreenSize size : {ScreenSize{960, 540}, ScreenSize{2340, 1080}}) {
    SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
    Open(size, "humans=1;ais=3", true);
    for (int i = 0; i < 1200 && !(Settled() && gm->bIs2D && gm->TurnTimerState == ETurnTimerState::Dice_Throw); ++i)
      app->Frame();
    ASSERT_TRUE(gm->bIs2D);
    ASSERT_TRUE(Camera::main()->orthographic);
    const auto& data = LudoSpawnPointData::Default();
    for (int seat = 0; seat < 4; ++seat) {
      Vector3 yard{0.0f};
      for (const Vector3& p : data.ludoPiecesSpawnPoints[static_cast<size_t>(seat)]) yard += p * 0.25f;
      for (float dx : {-28.0f, 28.0f})
        for (float dz : {-28.0f, 28.0f})
          ExpectSeen(yard + Vector3(dx, 0, dz), "a corner of seat " + std::to_string(seat) + "'s yard");
    }
    ASSERT_TRUE(app->TapWidget("MatchSettingsButton"));
    app->Frames(5);
    GameObject* card = app->runtime().Find("MatchSettingsCard");
    ASSERT_TRUE(card && card->activeInHierarchy());
    Rect r = card->GetComponent<RectTransform>()->screenRect();
    EXPECT_GE(r.y, 0.0f);
    EXPECT_LE(r.yMax(), static_cast<float>(Screen::height()));
    EXPECT_GE(r.x, 0.0f);
    EXPECT_LE(r.xMax(), static_cast<float>(Screen::width()));
  }
}

}  // namespace
}  // namespace ludo::app
