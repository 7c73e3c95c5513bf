/*
 * Builds a whole offline match in the constructor and afterwards only answers lookups on it. Seed,
 * time scale and screen size come first, then the input and step-counting systems, the world, the
 * object holding the mode selection, and last the match controller with its camera rig and timer.
 * One frame then runs before the scenario's view is set. The seat and die lookups start from the
 * controller on each call and store nothing, so they follow the match as it changes.
 */
#include "SimMatch.h"

#include "match/LudoGameModeSelectionData.h"
#include "match/MatchTemplates.h"
#include "platform/core/Random.h"
#include "platform/render/Screen.h"
#include "platform/routines/Time.h"
#include "platform/scene/Assets.h"
#include "seats/SeatTouchFeed.h"
#include "seats/camera/MatchCamera.h"

namespace ludo::sim {

SimMatch::SimMatch(const Scenario& s, double frameDelta) : loop(rt, frameDelta) {
  loop.SetFastClock(s.fastClock);
  // The generator is global, so it is seeded before the world and match are built: whatever they
  // draw from it follows from the scenario's seed.
  Random::Global().Seed(s.seed);
  Time::SetTimeScale(1.0f);
  Screen::SetSize(s.screenWidth, s.screenHeight);
  touch = rt.AddSystem<TouchInput>();
  SeatTouchFeed::Install(rt);
  steps = rt.AddSystem<StepCounter>();

  world::MatchWorldOptions options;
  options.sideView = s.view3d;
  // The introductory sweep ends in the scenario's view.
  options.camera.sweepEndsIn2D = !s.view3d;
  world = world::BuildMatchWorld(rt, options);
  camera = world.camera->GetComponent<Camera>();

  pieceTemplate = world::HeadlessPieceTemplate();
  // The loader copies the pieceTemplate member on each call, so that member must be filled first.
  // The path has to equal the one given for "LudoPieces" below.
  AssetLoader::Of(rt).Register<Template>("Pieces/G_Default", [this] { return std::make_shared<Template>(pieceTemplate); });
  GameObject* nmObject = rt.CreateObject(NetworkManagerLink::kObjectName);
  nm = nmObject->AddComponent<NetworkManagerLink>();
  nm->MyCustomResource = {{"LudoPieces", "Pieces/G_Default"}};
  auto* selection = nmObject->AddComponent<LudoGameModeSelectionData>();
  selection->OfflineMultiplayer();
  selection->PlayingPlayer = static_cast<int16_t>(s.humans);
  selection->AIs = s.ais;

  // The factory is static and captures this match, so only one SimMatch may be alive at a time: a
  // second would take over the hook, and the first destructor to run would clear it.
  LudoGameMode::aiBrainFactory = [this](GameObject& owner) {
    ai = owner.AddComponent<AIBrain>();
    return ai;
  };
  GameObject* matchObject = rt.CreateObject("LudoGameMode");
  gm = matchObject->AddComponentWith<LudoGameMode>([&](LudoGameMode& m) {
    m.bStationeryDice = s.stationaryDie;
    m.PermanentHeighLighter = MakeMarkerRingTemplate();
    m.PieceHeighlighter = MakeSelectionHighlighterTemplate();
    m.OverlapPiecesNumberDisplayPrefeb = MakeStackBadgeTemplate();
    m.aiPieceChooser = &chooser;
    m.MiddleDome = rt.CreateObject("MiddleDome");
    GameObject* badge = rt.CreateObject("TurnTimerBGImage");
    badge->AddComponent<UiImage>();
    badge->SetActive(false);
    m.TurnTimerBGImage = badge;
    GameObject* label = rt.CreateObject("TurnTimerText", badge->transform());
    label->AddComponent<TurnTimerLabel>();
    m.TurnTimerText = label;
    world.InstallInto(m);
  });
  matchCamera = world.InstallCameraRig(*gm);
  timer = matchObject->AddComponent<TurnTimer>();
  timer->_ludoGameMode = gm;
  gm->turnTimer = timer;
  // The view is the match's own choice at start (2D); the scenario's view replaces it
  // before the first turn.
  loop.RunFrames(1);
  if (s.view3d) matchCamera->SwitchTo3DView(*gm, true);
  gm->bIs2D = !s.view3d;
}

// Without this the static factory would keep a pointer to a destroyed match.
SimMatch::~SimMatch() { LudoGameMode::aiBrainFactory = nullptr; }

PlayerScript* SimMatch::Seat(int i) const { return gm ? dynamic_cast<PlayerScript*>(gm->SeatAt(i)) : nullptr; }

MatchDiceBinding* SimMatch::Binding() const {
  return gm && gm->diceBehaviour ? dynamic_cast<MatchDiceBinding*>(gm->diceBehaviour) : nullptr;
}

DiceBehaviour* SimMatch::Die() const {
  MatchDiceBinding* b = Binding();
  return b ? b->die : nullptr;
}

bool SimMatch::SeatsReady() const {
  // Zero players counts as not ready, otherwise the loop below would pass with nothing to check.
  // With TotalPlayers 2, PlayersIndex needs 2 entries and seats 0 and 1 need 4 pieces each.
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
