// The rockets in a real headless match of two human seats: the world, the camera
// rig, touches through the input path (press, drag, release), the selection buttons
// through the user interface, and the player's record in a real data folder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "match/LudoGameModeSelectionData.h"
#include "match/MatchTemplates.h"
#include "online/LobyPlayerScript.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Haptics.h"
#include "platform/ui/PresentationHost.h"
#include "powerups/OnlineRockets.h"
#include "powerups/RocketArt.h"
#include "powerups/RocketButtons.h"
#include "powerups/RocketController.h"
#include "powerups/RocketLink.h"
#include "powerups/RocketsScripts.h"
#include "powerups/SeatRockets.h"
#include "QuietArbiterNetwork.h"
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
  ASSERT_NO_FATAL_FAILURE(StartMatch({"3#Grenade1", "2#Nuke1"}));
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

// Offline both seats hold a copy of the one stock: a kind one seat spends to zero
// is gone for the other seat too (buttons, ready model), and the stock stays at 0.
TEST_F(RocketMatchTest, AKindSpentToZeroLeavesEverySeatAndTheStockNeverGoesBelowZero) {
  ASSERT_NO_FATAL_FAILURE(StartMatch({"1#Grenade1", "2#Nuke1"}));
  RocketsScripts* grenade = Ready(0);
  ASSERT_EQ(grenade->RocketsKey, "Grenade1");
  Ref<GameObject> seat0Grenade(grenade->gameObject()), seat1Grenade(Ready(1)->gameObject());
  PressAndDrag(0, kTarget);
  host->input().Release();
  ASSERT_TRUE(RunUntil([&] { return !seat0Grenade || grenade->state() == RocketsScripts::State::Spent; }, 400));
  EXPECT_EQ(nm->RocketCount("Grenade1"), 0);
  Frame(40);  // the spent model goes 0.5 s after its blast
  EXPECT_FALSE(seat0Grenade);
  EXPECT_FALSE(seat1Grenade);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(Ready(s), nullptr) << s;
    EXPECT_EQ(Arsenal(s)->CountOf(0), 0) << s;
    EXPECT_EQ(Arsenal(s)->RocketIcons.count(0), 0u) << s << ": the spent kind's button is gone";
    EXPECT_EQ(Arsenal(s)->CountOf(1), 2) << s;
  }
  EXPECT_EQ(Button(0, 0), nullptr);
  ASSERT_NE(Button(0, 1), nullptr);

  // On seat 1's turn its buttons show; a press on the spent kind does nothing.
  PassTurnFromSeat0();
  EXPECT_EQ(Button(0, 1), nullptr);
  ASSERT_NE(Button(1, 1), nullptr);
  Arsenal(1)->PrepareRocket(0);
  Frame(3);
  EXPECT_EQ(Ready(1), nullptr);
  // Seat 1 fires a nuke: seat 0's copy follows the stock.
  TapButton(1, 1);
  ASSERT_TRUE(RunUntil([&] { return Ready(1) != nullptr; }, 10));
  Frame(2);
  RocketsScripts* nuke = Ready(1);
  PressAndDrag(1, kTarget);
  host->input().Release();
  ASSERT_TRUE(RunUntil([&] { return nuke->state() == RocketsScripts::State::Ready && nuke->ParticleSystemAtRocketEndInstance->activeSelf(); }, 400));
  EXPECT_EQ(nm->MyRocketsInfo, (Stock{{0, "Grenade1"}, {1, "Nuke1"}}));
  EXPECT_EQ(Arsenal(0)->CountOf(1), 1);
  EXPECT_EQ(Arsenal(1)->CountOf(1), 1);
  EXPECT_EQ(RecordOnDisk().Rockets, (std::vector<std::string>{"1#Nuke1"}));
}

// Only the six kinds are rockets, and what other players send is checked.
TEST_F(RocketMatchTest, UnknownKindsAndBadRemoteValuesAreRefused) {
  // A kind with no model of its own in the record is left out: it borrows no other's.
  ASSERT_NO_FATAL_FAILURE(StartMatch({"2#Molotov1", "2#Wings1"}));
  EXPECT_EQ(Ready(0)->RocketsKey, "Wings1");
  EXPECT_EQ(Arsenal(0)->RocketsAvailable.count(0), 0u);
  EXPECT_EQ(Arsenal(0)->RocketIcons.size(), 1u);

  SeatRockets* remote = Arsenal(1);
  RocketsScripts* before = Ready(1);
  EXPECT_FALSE(remote->RpcSendRocketSelectionInfo("Bomb9"));
  EXPECT_FALSE(remote->RpcSendRocketSelectionInfo(""));
  EXPECT_FALSE(remote->SelectRocket("Molotov1", 0));
  const float nan = std::nanf("");
  for (const Vector3& p : {Vector3{nan, 38.5f, 0}, Vector3{0, INFINITY, 0}, Vector3{500, 38.5f, 0}, Vector3{0, 38.5f, -130},
                           Vector3{0, -10, 0}})
    EXPECT_FALSE(remote->RemoteLaunchRocket(p, true));
  Frame(3);
  EXPECT_EQ(Ready(1), before);
  EXPECT_EQ(before->state(), RocketsScripts::State::Ready);
  // A kind it knows: the selection lands in arsenal index 0.
  EXPECT_TRUE(remote->RpcSendRocketSelectionInfo("Nuke1"));
  ASSERT_TRUE(RunUntil([&] { return Ready(1) && Ready(1)->RocketsKey == "Nuke1"; }, 10));
  EXPECT_EQ(Ready(1)->RocketsAvailableIndex, 0);
}

// A launch that arrives with no aim before it flies to the point it carries.
TEST_F(RocketMatchTest, ALaunchBeforeAnyAimFliesToTheLaunchPoint) {
  ASSERT_NO_FATAL_FAILURE(StartMatch({"2#Grenade1"}));
  RocketsScripts* replica = Ready(1);
  const Vector3 p{20.0f, 38.5f, -30.0f};
  ASSERT_TRUE(Arsenal(1)->RemoteLaunchRocket(p, false));
  EXPECT_EQ(replica->state(), RocketsScripts::State::Flying);
  EXPECT_TRUE(math::Approximately(replica->endPoint(), p));
  GameObject* blast = replica->ParticleSystemAtRocketEndInstance;
  ASSERT_TRUE(RunUntil([&] { return blast->activeSelf(); }, 400));
  EXPECT_TRUE(math::Approximately(blast->transform()->position(), p, 0.01f));
}

// A replica glides its aim to each received point over the send interval (0.5 s),
// over half of it once the launch has come, and flies the frame after.
TEST_F(RocketMatchTest, AReplicaGlidesToEachReceivedAimAndLaunchesAQuarterSecondAfterTheLaunch) {
  ASSERT_NO_FATAL_FAILURE(StartMatch({"2#Grenade1"}));
  RocketsScripts* replica = Ready(1);
  const Vector3 start = replica->transform()->position();
  const Vector3 a{40.0f, 38.5f, 40.0f}, b{-20.0f, 38.5f, 30.0f}, c{-30.0f, 38.5f, -40.0f};
  auto near = [](const Vector3& p, const Vector3& q) { return math::Distance(p, q) < 0.6f; };
  ASSERT_TRUE(Arsenal(1)->RemoteLaunchRocket(a, true));
  EXPECT_EQ(replica->state(), RocketsScripts::State::Aiming);
  EXPECT_TRUE(replica->lineRenderer->enabled());
  Frame(15);  // a quarter second: halfway from the rocket to the point
  EXPECT_TRUE(near(replica->endPoint(), start + (a - start) * 0.5f)) << replica->endPoint().x;
  Frame(15);
  EXPECT_TRUE(near(replica->endPoint(), a));
  ASSERT_TRUE(Arsenal(1)->RemoteLaunchRocket(b, true));
  Frame(30);
  EXPECT_TRUE(near(replica->endPoint(), b));
  EXPECT_EQ(replica->state(), RocketsScripts::State::Aiming);
  ASSERT_TRUE(Arsenal(1)->RemoteLaunchRocket(c, false));
  Frame(8);
  EXPECT_TRUE(near(replica->endPoint(), b + (c - b) * (8.0f / 15.0f)));
  EXPECT_EQ(replica->state(), RocketsScripts::State::Aiming);
  Frame(8);
  EXPECT_TRUE(near(replica->endPoint(), c));
  EXPECT_EQ(replica->state(), RocketsScripts::State::Flying);
  GameObject* blast = replica->ParticleSystemAtRocketEndInstance;
  ASSERT_TRUE(RunUntil([&] { return blast->activeSelf(); }, 400));
  EXPECT_TRUE(near(blast->transform()->position(), c));
}

namespace {

// The online client's side of the seam, recorded; what it sends is also handed to
// another seat's arsenal, as the other players' devices would receive it.
struct LoopbackLink : RocketLink {
  struct Call {
    std::string what;
    int seat;
    Vector3 point{0.0f};
    std::string key;
    double time;
  };
  Runtime* rt = nullptr;
  SeatRockets* receiver = nullptr;
  std::vector<Call> calls;
  void SelectRocket(int seat, const std::string& rkey) override {
    calls.push_back({"select", seat, {}, rkey, rt->clock().time()});
    if (receiver) receiver->RpcSendRocketSelectionInfo(rkey);
  }
  void AimUpdate(int seat, const Vector3& p) override {
    calls.push_back({"aim", seat, p, "", rt->clock().time()});
    if (receiver) receiver->RemoteLaunchRocket(p, true);
  }
  void Launch(int seat, const Vector3& p) override {
    calls.push_back({"launch", seat, p, "", rt->clock().time()});
    if (receiver) receiver->RemoteLaunchRocket(p, false);
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& c : calls) n += c.what == what;
    return n;
  }
};

// Online as far as the rockets ask: seat 0 is this device's player, seat 1 another's.
struct SeatZeroIsLocal : ludo::testing::QuietArbiterNetwork {
  bool IsLocalPlayersSeat(const SeatController& seat) const override { return seat.PlayerIndex() == 0; }
};

}  // namespace

// Online the local player's actions go through the link: a selection (each press),
// an aim point at the first board hit and then every 0.5 s, the launch; the
// receiving seat's replica shows the same kind and flies to the same point. Only
// the local seat's rocket is counted.
TEST_F(RocketMatchTest, OnlineTheLocalPlayersActionsGoThroughTheLinkAndAReplicaFollowsThem) {
  ASSERT_NO_FATAL_FAILURE(StartMatch({"3#Grenade1", "2#Nuke1"}));
  SeatZeroIsLocal network;
  LoopbackLink link;
  link.rt = rt.get();
  link.receiver = Arsenal(1);
  gm->network = &network;
  gm->bOnline = true;
  gm->_PlayerScript = Seat(0);
  controller->link = &link;

  TapButton(0, 1);
  TapButton(0, 1);  // the kind already standing: nothing changes here, the others are told again
  ASSERT_EQ(link.Count("select"), 2);
  EXPECT_EQ(link.calls[0].key, "Nuke1");
  ASSERT_TRUE(RunUntil([&] { return Ready(0)->RocketsKey == "Nuke1" && Ready(1)->RocketsKey == "Nuke1"; }, 10));
  Frame(2);
  RocketsScripts* mine = Ready(0);
  RocketsScripts* replica = Ready(1);

  PressAndDrag(0, kTarget, 10, 60);  // about 1.2 s of aiming
  ASSERT_GE(link.Count("aim"), 3);
  std::vector<double> sent;
  for (const auto& c : link.calls)
    if (c.what == "aim") sent.push_back(c.time);
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_NEAR(sent[i] - sent[i - 1], 0.5, 1.5 / 60) << i;
  EXPECT_EQ(replica->state(), RocketsScripts::State::Aiming);
  host->input().Release();
  Frame();
  ASSERT_EQ(link.Count("launch"), 1);
  EXPECT_TRUE(math::Approximately(link.calls.back().point, mine->endPoint()));
  GameObject* mineBlast = mine->ParticleSystemAtRocketEndInstance;
  GameObject* replicaBlast = replica->ParticleSystemAtRocketEndInstance;
  ASSERT_TRUE(RunUntil([&] { return mineBlast->activeSelf() && replicaBlast->activeSelf(); }, 400));
  EXPECT_TRUE(math::Approximately(replicaBlast->transform()->position(), mineBlast->transform()->position(), 0.01f));
  EXPECT_EQ(nm->RocketCount("Nuke1"), 1);  // the replica's blast spends nothing here
  EXPECT_EQ(Arsenal(1)->CountOf(1), 2);

  // Bound again after a rejoin: the kind standing ready is announced once more.
  Arsenal(0)->ReannounceSelection();
  EXPECT_EQ(link.Count("select"), 3);
  gm->bOnline = false;
  gm->network = nullptr;
  controller->link = nullptr;
}

// A relayed rocket message acts only on the seat its sender's object is bound to
// (both ways), never on the seat played here, and only with one of the six kinds or
// a finite point over the board; a refused one changes nothing and is not reported.
TEST_F(RocketMatchTest, RelayedRocketMessagesReachOnlyTheSendersOwnSeatAndOnlyWithSaneValues) {
  ASSERT_NO_FATAL_FAILURE(StartMatch({"3#Grenade1", "2#Nuke1"}));
  SeatZeroIsLocal network;
  gm->network = &network;
  gm->bOnline = true;
  gm->_PlayerScript = Seat(0);
  auto* online = controller->gameObject()->AddComponent<OnlineRockets>();
  online->controller = controller;
  int reported = 0;
  online->onEvent = [&](const OnlineRocketEvent&) { ++reported; };
  // Player objects as the client holds them: `p1` is seat 1's, bound both ways.
  auto player = [&](const char* name, int plrIndex, PlayerScript* boundTo) {
    auto* p = rt->CreateObject(name)->AddComponent<LobyPlayerScript>();
    p->plrIndex = plrIndex;
    p->playerScript = boundTo;
    return p;
  };
  LobyPlayerScript* p1 = player("Player1", 1, Seat(1));
  Seat(1)->playerObject = Ref<GameObject>(p1->gameObject());
  LobyPlayerScript* p0 = player("Player0", 0, Seat(0));
  Seat(0)->playerObject = Ref<GameObject>(p0->gameObject());
  LobyPlayerScript* unbound = player("Unbound", 1, nullptr);
  LobyPlayerScript* other = player("Other", 1, Seat(1));      // seat 1 is bound to p1
  LobyPlayerScript* misnamed = player("Misnamed", 0, Seat(1));  // bound to seat 1, names seat 0
  LobyPlayerScript* noSeat = player("NoSeat", 3, nullptr);      // a seat this match has not

  using M = MessageId;
  auto select = [](std::string key) { return NetMessage(M::RpcSendRocketSelectionInfo, {std::move(key)}); };
  auto aim = [](Vector3 p) { return NetMessage(M::RpcSendRocketAimingInfo, {p}); };
  auto launch = [](Vector3 p) { return NetMessage(M::RpcSendRocketLaunchInfo, {p}); };
  const float nan = std::nanf("");
  const Vector3 onBoard{20.0f, 38.5f, -30.0f};
  struct Row {
    const char* what;
    LobyPlayerScript* from;
    NetMessage message;
  };
  const Row refused[] = {
      {"an object bound to no seat", unbound, select("Nuke1")},
      {"an object the seat is not bound to", other, select("Nuke1")},
      {"an object naming another seat", misnamed, select("Nuke1")},
      {"the seat played here", p0, select("Nuke1")},
      {"the seat played here, aiming", p0, aim(onBoard)},
      {"a seat outside the match", noSeat, select("Nuke1")},
      {"a key of no kind", p1, select("Bomb9")},
      {"an empty key", p1, select("")},
      {"a key in other letters", p1, select("nuke1")},
      {"a key with more after it", p1, select("Nuke1;")},
      {"an aim that is not a number", p1, aim({nan, 38.5f, 0})},
      {"an aim at infinity", p1, aim({0, INFINITY, 0})},
      {"an aim far off the board", p1, aim({500, 38.5f, 0})},
      {"an aim past the board's edge", p1, aim({0, 38.5f, -130})},
      {"an aim under the board", p1, aim({0, -10, 0})},
      {"an aim high over the board", p1, aim({0, 250, 0})},
      {"a launch that is not a number", p1, launch({0, 38.5f, nan})},
      {"a launch off the board", p1, launch({-200, 38.5f, 0})},
  };
  RocketsScripts* mine = Ready(0);
  RocketsScripts* replica = Ready(1);
  for (const Row& row : refused) {
    SCOPED_TRACE(row.what);
    EXPECT_NE(online->Receive(*row.from, row.message), nullptr);
    Frame(2);
    EXPECT_EQ(Ready(1), replica);
    EXPECT_EQ(replica->RocketsKey, "Grenade1");
    EXPECT_EQ(replica->state(), RocketsScripts::State::Ready);
    EXPECT_EQ(Ready(0), mine);
    EXPECT_EQ(mine->state(), RocketsScripts::State::Ready);
  }
  EXPECT_EQ(reported, 0);

  // From seat 1's own object: the selection lands in its arsenal index 0, the aim and
  // the launch drive its replica to the point.
  EXPECT_EQ(online->Receive(*p1, select("Nuke1")), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Ready(1) && Ready(1)->RocketsKey == "Nuke1"; }, 10));
  EXPECT_EQ(Ready(1)->RocketsAvailableIndex, 0);
  replica = Ready(1);
  EXPECT_EQ(online->Receive(*p1, aim(onBoard)), nullptr);
  EXPECT_EQ(replica->state(), RocketsScripts::State::Aiming);
  EXPECT_EQ(online->Receive(*p1, launch(onBoard)), nullptr);
  GameObject* blast = replica->ParticleSystemAtRocketEndInstance;
  ASSERT_TRUE(RunUntil([&] { return blast->activeSelf(); }, 400));
  EXPECT_TRUE(math::Approximately(blast->transform()->position(), onBoard, 0.01f));
  EXPECT_EQ(reported, 3);
  EXPECT_EQ(Ready(0)->RocketsKey, "Grenade1");  // the local seat was never touched
  gm->bOnline = false;
  gm->network = nullptr;
}

// Online a seat is built when it is bound to its player (a rejoin places every seat
// before the server gives them back): the local seat then gets its buttons and tells
// the others its ready kind as soon as the model stands; another player's seat
// stands the first kind of its "Rockets" resource that is a rocket with a count 0..999.
TEST_F(RocketMatchTest, OnlineASeatIsBuiltWhenBoundAndARejoinerTellsItsKindOnceItStands) {
  ASSERT_NO_FATAL_FAILURE(StartMatch({"3#Grenade1", "2#Nuke1"}));
  SeatZeroIsLocal network;
  LoopbackLink link;
  link.rt = rt.get();
  gm->network = &network;
  gm->bOnline = true;
  controller->link = &link;
  auto* online = controller->gameObject()->AddComponent<OnlineRockets>();
  online->controller = controller;
  // Both seats placed again with no player yet, as a rejoin places them.
  for (int s : {0, 1}) rt->Destroy(Arsenal(s));
  Frame();
  for (int s : {0, 1}) {
    Seat(s)->playerObject = Ref<GameObject>();
    Seat(s)->gameObject()->AddComponent<SeatRockets>();
  }
  Seat(1)->RocketsAvailable = "1000#Nuke1;-1#Grenade1;2#Wings1;";
  Frame(5);
  for (int s : {0, 1}) {
    EXPECT_EQ(Ready(s), nullptr) << s;
    EXPECT_TRUE(Arsenal(s)->RocketsAvailable.empty()) << s;
  }
  gm->bGameInitialised = true;  // a binding now is a binding anew
  for (int s : {1, 0}) {
    Seat(s)->playerObject = Ref<GameObject>(rt->CreateObject("Player" + std::to_string(s)));
    online->SeatBound(*Seat(s));
  }
  EXPECT_EQ(link.Count("select"), 0);  // nothing stands yet
  ASSERT_TRUE(RunUntil([&] { return Ready(0) && Ready(1); }, 30));
  Frame(3);
  EXPECT_EQ(Ready(0)->RocketsKey, "Grenade1");
  EXPECT_EQ(Arsenal(0)->RocketIcons.size(), 2u);  // the whole stock
  ASSERT_EQ(link.Count("select"), 1);
  EXPECT_EQ(link.calls[0].seat, 0);
  EXPECT_EQ(link.calls[0].key, "Grenade1");
  // The other seat: no buttons, and the counts outside 0..999 are left out.
  EXPECT_EQ(Ready(1)->RocketsKey, "Wings1");
  EXPECT_TRUE(Arsenal(1)->RocketIcons.empty());
  EXPECT_EQ(Arsenal(1)->RocketsAvailable.size(), 1u);
  // Bound again (the arbiter re-attaches the seat): told again, built once.
  online->SeatBound(*Seat(0));
  EXPECT_EQ(link.Count("select"), 2);
  Frame(3);
  EXPECT_EQ(Arsenal(0)->RocketIcons.size(), 2u);
  gm->bOnline = false;
  gm->network = nullptr;
  controller->link = nullptr;
}

TEST_F(RocketMatchTest, HoldingTheAimForFiveSecondsLaunchesWithTheFingerStillDown) {
  ASSERT_NO_FATAL_FAILURE(StartMatch({"2#Grenade1"}));
  RocketsScripts* grenade = Ready(0);
  PressAndDrag(0, kTarget, 10, 0);
  ASSERT_EQ(grenade->state(), RocketsScripts::State::Aiming);
  Frame(4 * 60 + 30);
  EXPECT_EQ(grenade->state(), RocketsScripts::State::Aiming);
  Frame(20);
  EXPECT_EQ(grenade->state(), RocketsScripts::State::Flying);
  EXPECT_TRUE(host->input().touching());
  EXPECT_FALSE(gm->bAimingRocket);
  host->input().Release();
  Frame(2);
}

TEST_F(RocketMatchTest, ASeatThatLeavesTakesItsRocketsAndButtonsWithIt) {
  ASSERT_NO_FATAL_FAILURE(StartMatch({"2#Grenade1", "1#Wings1"}));
  Ref<GameObject> model(Ready(1)->gameObject());
  Ref<GameObject> stand(Arsenal(1)->stand);
  std::vector<Ref<GameObject>> buttons;
  for (auto& [i, b] : Arsenal(1)->RocketIcons) buttons.emplace_back(b);
  ASSERT_EQ(buttons.size(), 2u);
  gm->QueueSeatRemoval(1);
  gm->RemoveTimedUpPlayers();
  Frame(2);
  EXPECT_FALSE(model);
  EXPECT_FALSE(stand);
  for (auto& b : buttons) EXPECT_FALSE(b);
  EXPECT_NE(Ready(0), nullptr);  // the other seat keeps its own
  EXPECT_EQ(nm->RocketCount("Grenade1"), 2);
}

TEST_F(RocketMatchTest, OfflineTheRocketGoesOnTheFrameAfterTheTurnPassesDuringTheAim) {
  ASSERT_NO_FATAL_FAILURE(StartMatch({"2#Grenade1"}));
  RocketsScripts* grenade = Ready(0);
  PressAndDrag(0, kTarget, 10, 0);
  ASSERT_EQ(grenade->state(), RocketsScripts::State::Aiming);
  ASSERT_TRUE(gm->IssueThrowDie(CommandIssuer::SeatOnTurn));
  ASSERT_TRUE(gm->IssueDieAtRest(1));  // nothing can move: the turn goes to seat 1
  ASSERT_TRUE(RunUntil([&] { return gm->playerTurn == 1; }, 120));
  EXPECT_EQ(grenade->state(), RocketsScripts::State::Aiming);  // the frame the turn passed
  // The aim sees the new turn in the next frame (it releases the finger there) and
  // the rocket goes in the frame after.
  Frame(2);
  EXPECT_EQ(grenade->state(), RocketsScripts::State::Flying);
  EXPECT_FALSE(gm->bAimingRocket);
  host->input().Release();
  Frame(2);
}
