// The rockets in a real headless match of two human seats: the world, the camera
// rig, touches through the input path (press, drag, release), the selection buttons
// through the user interface, and the player's record in a real data folder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "match/LudoGameModeSelectionData.h"
#include "match/MatchTemplates.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Haptics.h"
#include "platform/ui/PresentationHost.h"
#include "powerups/RocketArt.h"
#include "powerups/RocketButtons.h"
#include "powerups/RocketController.h"
#include "powerups/RocketLink.h"
#include "powerups/RocketsScripts.h"
#include "powerups/SeatRockets.h"
#include "progression/ProgressionTestSupport.h"
#include "seats/PlayerScript.h"
#include "seats/SeatTouchFeed.h"
#include "world/MatchWorld.h"

using namespace ludo;
using ludo::testing::ProgressionTest;

namespace {

using Stock = std::vector<PlayersRocketInfo>;

class RocketMatchTest : public ProgressionTest {
 protected:
  void TearDown() override {
    EndMatch();
    ProgressionTest::TearDown();
  }

  // Two human seats offline; the record's Rockets list is `recordRockets` (the stock
  // is loaded from it). Returns once seat 0's throw is awaited and its rocket stands.
  void StartMatch(std::vector<std::string> recordRockets) {
    Screen::SetSize(540, 960);
    PresentationConfig pc;
    pc.headless = true;
    host = PresentationHost::Start(*rt, pc);
    SeatTouchFeed::Install(*rt);
    AddManager();
    Frame(3);
    Live().Rockets = std::move(recordRockets);
    GameObject* nmObject = rt->CreateObject(NetworkManagerLink::kObjectName);
    nm = nmObject->AddComponent<NetworkManagerLink>();
    BindRocketStockToRecord(*nm);
    nm->playerLevel = 3;
    nm->LoadRocketsFromCloudSave();
    nm->MyCustomResource = {{"LudoPieces", "Pieces/G_Default"}};
    auto* selection = nmObject->AddComponent<LudoGameModeSelectionData>();
    selection->OfflineMultiplayer();
    selection->PlayingPlayer = 2;
    selection->AIs = 0;

    AssetLoader& loader = AssetLoader::Of(*rt);
    loader.Register<Template>("Pieces/G_Default", [] { return std::make_shared<Template>(world::HeadlessPieceTemplate()); });
    RegisterRocketAssets(loader);
    world = world::BuildMatchWorld(*rt);
    GameObject* canvas = rt->CreateObject("MatchCanvas");
    canvas->AddComponent<RectTransform>()->Stretch();
    canvas->AddComponent<Canvas>();
    GameObject* row = rt->CreateObject("RocketUIParent", canvas->transform());
    row->AddComponent<RectTransform>()->Place({0, 0}, {20, 76}, {0, 0});
    controller = rt->CreateObject("RocketController")->AddComponent<RocketController>();
    gm = rt->CreateObject("LudoGameMode")->AddComponentWith<LudoGameMode>([&](LudoGameMode& m) {
      m.PermanentHeighLighter = MakeMarkerRingTemplate();
      m.PieceHeighlighter = MakeSelectionHighlighterTemplate();
      m.OverlapPiecesNumberDisplayPrefeb = MakeStackBadgeTemplate();
      m.MiddleDome = rt->CreateObject("MiddleDome");
      m.RocketUIParent = row;
      world::Dressing dressing;
      dressing.seat = [](GameObject& s) { s.AddComponent<SeatRockets>(); };
      world.InstallInto(m, dressing);
    });
    controller->match = gm;
    world.InstallCameraRig(*gm);
    camera = world.camera->GetComponent<Camera>();
    ASSERT_TRUE(RunUntil([&] {
      PlayerScript* s = Seat(0);
      return s && s->isMyTurn && s->bCanRollDice && !gm->bInitialCameraAnimationPlaying && !s->bLerpCameraFromTo &&
             Ready(0) && Ready(1);
    })) << "seat 0's turn with its rocket standing";
    Frame(2);
  }
  void EndMatch() {
    host.reset();
    gm = nullptr;
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  PlayerScript* Seat(int s) const { return gm ? dynamic_cast<PlayerScript*>(gm->SeatAt(s)) : nullptr; }
  SeatRockets* Arsenal(int s) const { return Seat(s) ? Seat(s)->gameObject()->GetComponent<SeatRockets>() : nullptr; }
  RocketsScripts* Ready(int s) const { return Arsenal(s) ? Arsenal(s)->RocketSelectedToLaunch : nullptr; }
  Vector2 ScreenOf(const Vector3& world) const {
    const Vector3 p = camera->WorldToScreenPoint(world);
    return {p.x, p.y};
  }
  // The button of seat `s` for arsenal index `i`, if it is shown.
  GameObject* Button(int s, int i) const {
    GameObject* b = rt->Find("RocketButton" + std::to_string(s) + "_" + std::to_string(i));
    return b && b->activeInHierarchy() ? b : nullptr;
  }
  void TapButton(int s, int i) {
    GameObject* b = Button(s, i);
    ASSERT_NE(b, nullptr) << "button " << s << "_" << i;
    host->input().Tap(b->GetComponent<RectTransform>()->screenRect().center());
    Frame(3);
  }
  // A finger on seat `s`'s ready rocket, dragged over the board to `target` in
  // `steps` frames and held there for `hold` frames.
  void PressAndDrag(int s, const Vector3& target, int steps = 10, int hold = 5) {
    const Vector2 from = ScreenOf(Ready(s)->transform()->position()), to = ScreenOf(target);
    host->input().Press(from);
    Frame(2);
    for (int k = 1; k <= steps; ++k) {
      host->input().Move(from + (to - from) * (static_cast<float>(k) / steps));
      Frame();
    }
    Frame(hold);
  }
  // Seat 0's turn passes: its throw shows a 1 and, with every piece at home, nothing moves.
  void PassTurnFromSeat0() {
    ASSERT_TRUE(gm->IssueThrowDie(CommandIssuer::SeatOnTurn));
    ASSERT_TRUE(gm->IssueDieAtRest(1));
    ASSERT_TRUE(RunUntil([&] { return gm->playerTurn == 1 && Seat(1)->bCanRollDice && !Seat(1)->bLerpCameraFromTo; }));
    Frame(2);
  }

  std::unique_ptr<PresentationHost> host;
  NetworkManagerLink* nm = nullptr;
  world::MatchWorld world;
  RocketController* controller = nullptr;
  LudoGameMode* gm = nullptr;
  Camera* camera = nullptr;
};

// A point on the board's floor inside seat 2's home: a target away from every corner.
const Vector3 kTarget{-30.0f, 38.5f, -40.0f};

}  // namespace

TEST_F(RocketMatchTest, ButtonsSelectAndADragAimsTheArcTheRocketBurstsThereAndTheStockIsSaved) {
  StartMatch({"3#Grenade1", "2#Nuke1"});
  // Every seat stands a grenade at its corner (the first kind), turned 45 degrees further.
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(Ready(s)->RocketsKey, "Grenade1");
    EXPECT_TRUE(math::Approximately(Ready(s)->transform()->position(), LudoSpawnPointData::Default().BoardCorner[s]));
    const Vector3 e = LudoSpawnPointData::Default().PlayerRotation[s];
    EXPECT_LT(math::Angle(Ready(s)->transform()->rotation(), math::Euler(e + Vector3{0, 45, 0})), 0.01f);
  }
  // The buttons shown are seat 0's, one per kind, with its count.
  ASSERT_NE(Button(0, 0), nullptr);
  ASSERT_NE(Button(0, 1), nullptr);
  EXPECT_EQ(Button(1, 0), nullptr);
  EXPECT_EQ(Button(0, 1)->GetComponent<RocketSelectButtonUI>()->Text_->text, "2");

  // The nuke button: the grenade at seat 0's corner gives way to a nuke.
  GameObject* grenade = Ready(0)->gameObject();
  Ref<GameObject> grenadeRef(grenade);
  TapButton(0, 1);
  ASSERT_TRUE(RunUntil([&] { return Ready(0) && Ready(0)->RocketsKey == "Nuke1"; }, 10));
  EXPECT_FALSE(grenadeRef);
  EXPECT_EQ(Ready(0)->RocketsAvailableIndex, 1);
  EXPECT_TRUE(math::Approximately(Ready(0)->transform()->position(), LudoSpawnPointData::Default().BoardCorner[0]));
  Frame(2);

  RocketsScripts* nuke = Ready(0);
  Haptics::Of(*rt).ClearRecords();
  Random drawsBefore = Random::Global();
  PressAndDrag(0, kTarget);
  ASSERT_EQ(nuke->state(), RocketsScripts::State::Aiming);
  EXPECT_TRUE(gm->bAimingRocket);
  EXPECT_TRUE(nuke->lineRenderer->enabled());
  // The arc: 15 samples from the rocket, under a control point 90 above it halfway to the target.
  EXPECT_NEAR(nuke->endPoint().x, kTarget.x, 1.5f);  // a finger's pixel, the camera's idle drift
  EXPECT_NEAR(nuke->endPoint().z, kTarget.z, 1.5f);
  EXPECT_EQ(nuke->pathPoints().size(), 15u);
  EXPECT_EQ(nuke->lineRenderer->positions(), nuke->pathPoints());
  const Vector3 start = nuke->startPoint();
  const Vector3 top = nuke->PathPoint(0.5f), end = nuke->endPoint();
  EXPECT_NEAR(top.y, 0.75f * start.y + 0.25f * end.y + 45.0f, 0.01f);
  EXPECT_NEAR(top.x, 0.5f * (start.x + end.x), 0.01f);
  EXPECT_NEAR(top.z, 0.5f * (start.z + end.z), 0.01f);
  float length = 0;
  for (size_t i = 1; i < nuke->pathPoints().size(); ++i) length += math::Distance(nuke->pathPoints()[i - 1], nuke->pathPoints()[i]);
  EXPECT_NEAR(nuke->totalTime(), length / 130.0f, 1e-4f);

  // Release: it flies the arc and bursts where it was aimed, in the flight time.
  host->input().Release();
  Frame();
  ASSERT_EQ(nuke->state(), RocketsScripts::State::Flying);
  EXPECT_FALSE(gm->bAimingRocket);
  EXPECT_FALSE(nuke->lineRenderer->enabled());
  const double launched = rt->clock().time();
  GameObject* blast = nuke->ParticleSystemAtRocketEndInstance;
  ASSERT_TRUE(RunUntil([&] { return blast->activeSelf(); }, 400));
  EXPECT_NEAR(rt->clock().time() - launched, nuke->totalTime(), 2.0 / 60.0);
  EXPECT_NEAR(blast->transform()->position().x, nuke->endPoint().x, 0.01f);
  EXPECT_NEAR(blast->transform()->position().z, nuke->endPoint().z, 0.01f);
  EXPECT_GT(blast->GetComponentsInChildren<ParticleSystem>()[1]->particleCount(), 0);
  EXPECT_NE(rt->Find("ScorchMark"), nullptr);
  ASSERT_FALSE(Haptics::Of(*rt).records().empty());
  EXPECT_EQ(Haptics::Of(*rt).records().back().name, "rocket-Nuke1");
  bool heard = false;
  for (const auto& p : AudioSystem::Of(*rt).plays()) heard |= p.clip == "RocketBlast_Nuke1";
  EXPECT_TRUE(heard);
  // Back at the corner, ready again; one nuke spent, in the match and in the stock.
  EXPECT_EQ(nuke->state(), RocketsScripts::State::Ready);
  EXPECT_TRUE(math::Approximately(nuke->transform()->position(), LudoSpawnPointData::Default().BoardCorner[0]));
  EXPECT_EQ(Arsenal(0)->CountOf(1), 1);
  EXPECT_EQ(nm->MyRocketsInfo, (Stock{{3, "Grenade1"}, {1, "Nuke1"}}));
  Frame(2);
  EXPECT_EQ(Button(0, 1)->GetComponent<RocketSelectButtonUI>()->Text_->text, "1");
  // Nothing of the match moved, and the game's draws are where they were.
  EXPECT_EQ(gm->phase, TurnPhase::AwaitingThrow);
  EXPECT_EQ(drawsBefore.NextU32(), Random::Global().NextU32());

  // The record on disk holds one nuke less, also after a restart.
  EXPECT_EQ(RecordOnDisk().Rockets, (std::vector<std::string>{"3#Grenade1", "1#Nuke1"}));
  EndMatch();
  Restart();
  AddManager();
  Frame(3);
  auto* next = rt->CreateObject(NetworkManagerLink::kObjectName)->AddComponent<NetworkManagerLink>();
  BindRocketStockToRecord(*next);
  next->playerLevel = 3;
  next->LoadRocketsFromCloudSave();
  EXPECT_EQ(next->MyRocketsInfo, (Stock{{3, "Grenade1"}, {1, "Nuke1"}}));
}
