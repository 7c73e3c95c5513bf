#include "SimMatch.h"

#include <algorithm>
#include <cmath>

#include "dice/DiceTemplate.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/MatchTemplates.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/Screen.h"
#include "platform/routines/Time.h"
#include "platform/scene/Assets.h"
#include "seats/PlayerSounds.h"
#include "seats/SeatTouchFeed.h"
#ifdef LUDO_SIM_MATCH_CAMERA
#include "seats/camera/MatchCamera.h"
#endif

namespace ludo::sim {

namespace {
const Vector3 kBoardCentre{1.5f, 0.0f, -4.0f};
constexpr float kBoardHalf = 90.0f;
constexpr float kWallHeight = 60.0f;
constexpr float kThickness = 10.0f;
constexpr float kTopViewHeight = 300.0f;    // 2D camera above the board surface
constexpr float kOrbitDistance = 230.0f;    // 3D camera from the board centre
constexpr float kOrbitPitch = 55.0f;

GameObject* AddBox(Runtime& rt, const char* name, const char* layer, const Vector3& centre, const Vector3& size) {
  GameObject* o = rt.CreateObject(name);
  o->SetLayer(layer);
  o->transform()->SetPosition(centre);
  o->AddComponent<BoxCollider>()->size = size;
  return o;
}
}  // namespace

void FixedCameraRig::DiceSaveCameraHalfFOV(PlayerScript& seat) {
  seat.CamHeight = camHeight;
  LudoGameMode* gm = seat._ludoGameMode;
  if (!gm || !gm->diceBehaviour) return;
  if (auto* die = gm->diceBehaviour->gameObject()->GetComponent<DiceBehaviour>()) {
    die->camHeight = camHeight;
    die->cameraHalfFOV = camera ? camera->fieldOfView * 0.5f : 30.0f;
  }
}

bool FixedCameraRig::ScreenPointToRay(const PlayerScript&, const Vector2& point, Vector3& origin,
                                      Vector3& direction) const {
  if (!camera) return false;
  Ray r = camera->ScreenPointToRay(point);
  origin = r.origin;
  direction = r.direction;
  return true;
}

SimMatch::SimMatch(const Scenario& s, double frameDelta) : loop(rt, frameDelta) {
  loop.SetFastClock(s.fastClock);
  Random::Global().Seed(s.seed);
  Time::SetTimeScale(1.0f);
  Screen::SetSize(s.screenWidth, s.screenHeight);
  rig.screen = Vector2{static_cast<float>(s.screenWidth), static_cast<float>(s.screenHeight)};
  touch = rt.AddSystem<TouchInput>();
  SeatTouchFeed::Install(rt);
  steps = rt.AddSystem<StepCounter>();
  BuildBoard();
  BuildCamera(s.view3d);

  pieceTemplate = MakeLudoPieceTemplate();
  AssetLoader::Of(rt).Register<Template>("Pieces/G_Default", [this] { return std::make_shared<Template>(pieceTemplate); });
  GameObject* nmObject = rt.CreateObject(NetworkManagerLink::kObjectName);
  nm = nmObject->AddComponent<NetworkManagerLink>();
  nm->MyCustomResource = {{"LudoPieces", "Pieces/G_Default"}};
  auto* selection = nmObject->AddComponent<LudoGameModeSelectionData>();
  selection->OfflineMultiplayer();
  selection->PlayingPlayer = static_cast<int16_t>(s.humans);
  selection->AIs = s.ais;

  LudoGameMode::aiBrainFactory = [this](GameObject& owner) {
    ai = owner.AddComponent<AIBrain>();
    return ai;
  };
  GameObject* matchObject = rt.CreateObject("LudoGameMode");
  FixedCameraRig* rigPtr = &rig;
  gm = matchObject->AddComponentWith<LudoGameMode>([&](LudoGameMode& m) {
    m.bStationeryDice = s.stationaryDie;
    m.playerPrefeb = Template{"Player", [rigPtr](GameObject& o) {
      auto* seat = o.AddComponent<PlayerScript>();
      seat->cameraRig = rigPtr;
      seat->throwControl = &DiceSeatThrowControl::Shared();
      seat->CamHeight = rigPtr->camHeight;
      o.AddComponent<PlayerSounds>()->FillWithNamedClips();
    }};
    m.dicePrefeb = Template{"Dice", [](GameObject& o) {
      dice::DiceTemplate().build(o);
      o.AddComponent<MatchDiceBinding>();
    }};
    m.PermanentHeighLighter = MakeMarkerRingTemplate();
    m.PieceHeighlighter = MakeSelectionHighlighterTemplate();
    m.OverlapPiecesNumberDisplayPrefeb = MakeStackBadgeTemplate();
    m.aiPieceChooser = &chooser;
    m.MiddleDome = rt.CreateObject("MiddleDome");
    m.Walls = {rt.Find("WallN"), rt.Find("WallS"), rt.Find("WallE"), rt.Find("WallW")};
    GameObject* badge = rt.CreateObject("TurnTimerBGImage");
    badge->AddComponent<UiImage>();
    badge->SetActive(false);
    m.TurnTimerBGImage = badge;
    GameObject* label = rt.CreateObject("TurnTimerText", badge->transform());
    label->AddComponent<TurnTimerLabel>();
    m.TurnTimerText = label;
    Camera* cam = camera;
    m.worldToScreenPoint = [cam](const Vector3& w) {
      Vector3 p = cam->WorldToScreenPoint(w);
      return Vector2{p.x, p.y};
    };
    m.screenSize = rigPtr->screen;
  });
#ifdef LUDO_SIM_MATCH_CAMERA
  // The match camera (seat views, glides, sweep, walls) on the scene's camera; it
  // becomes every seat's rig and the match's camera director.
  {
    MatchCameraOptions options;
    options.sweepEndsIn2D = !s.view3d;
    matchCamera = InstallMatchCamera(*gm, camera->gameObject(), options);
  }
#endif
  timer = matchObject->AddComponent<TurnTimer>();
  timer->_ludoGameMode = gm;
  gm->turnTimer = timer;
  // The view is the match's own choice at start (2D); the scenario's view replaces it
  // before the first turn.
  loop.RunFrames(1);
#ifdef LUDO_SIM_MATCH_CAMERA
  if (s.view3d && matchCamera) matchCamera->SwitchTo3DView(*gm, true);
#endif
  gm->bIs2D = !s.view3d;
}

SimMatch::~SimMatch() { LudoGameMode::aiBrainFactory = nullptr; }

void SimMatch::BuildBoard() {
  const Vector3 c = kBoardCentre;
  AddBox(rt, "Board", "BoardFloor", {c.x, kBoardTop - kThickness / 2, c.z},
         {2 * kBoardHalf + 2 * kThickness, kThickness, 2 * kBoardHalf + 2 * kThickness});
  const float wy = kBoardTop + kWallHeight / 2;
  const float off = kBoardHalf + kThickness / 2;
  const float len = 2 * kBoardHalf + 2 * kThickness;
  AddBox(rt, "WallN", "Walls", {c.x, wy, c.z + off}, {len, kWallHeight, kThickness});
  AddBox(rt, "WallS", "Walls", {c.x, wy, c.z - off}, {len, kWallHeight, kThickness});
  AddBox(rt, "WallE", "Walls", {c.x + off, wy, c.z}, {kThickness, kWallHeight, len});
  AddBox(rt, "WallW", "Walls", {c.x - off, wy, c.z}, {kThickness, kWallHeight, len});
}

void SimMatch::BuildCamera(bool view3d) {
  GameObject* o = rt.CreateObject("Main Camera");
  o->tag = "MainCamera";
  camera = o->AddComponent<Camera>();
  camera->farClipPlane = 2000.0f;
  const Vector3 centre{kBoardCentre.x, kBoardTop, kBoardCentre.z};
  if (!view3d) {
    // Straight down, seat 0 (z > 0) at the bottom of the screen.
    camera->orthographic = true;
    float aspect = rig.screen.x / rig.screen.y;
    camera->orthographicSize = std::max(kBoardHalf + 10.0f, (kBoardHalf + 10.0f) / std::max(aspect, 0.1f));
    o->transform()->SetPositionAndRotation(centre + Vector3{0, kTopViewHeight, 0},
                                           math::LookRotation(math::kDown, Vector3{0, 0, -1}));
    rig.camHeight = kTopViewHeight;
  } else {
    // Behind seat 0, looking at the board centre.
    const float pitch = glm::radians(kOrbitPitch);
    Vector3 pos = centre + Vector3{0, std::sin(pitch), std::cos(pitch)} * kOrbitDistance;
    o->transform()->SetPositionAndRotation(pos, math::LookRotation(centre - pos));
    rig.camHeight = pos.y - kBoardTop;
  }
  rig.camera = camera;
}

PlayerScript* SimMatch::Seat(int i) const { return gm ? dynamic_cast<PlayerScript*>(gm->SeatAt(i)) : nullptr; }

MatchDiceBinding* SimMatch::Binding() const {
  return gm && gm->diceBehaviour ? dynamic_cast<MatchDiceBinding*>(gm->diceBehaviour) : nullptr;
}

DiceBehaviour* SimMatch::Die() const {
  MatchDiceBinding* b = Binding();
  return b ? b->die : nullptr;
}

bool SimMatch::SeatsReady() const {
  if (!gm || gm->TotalPlayers == 0 || static_cast<int>(gm->PlayersIndex.size()) != gm->TotalPlayers) return false;
  for (int s = 0; s < gm->TotalPlayers; ++s) {
    if (!Seat(s) || Seat(s)->ludoPiecesListOffline.size() != 4) return false;
  }
  return true;
}

Vector2 SimMatch::ScreenPoint(const Vector3& world) const {
  Vector3 p = camera->WorldToScreenPoint(world);
  return Vector2{p.x, p.y};
}

}  // namespace ludo::sim
