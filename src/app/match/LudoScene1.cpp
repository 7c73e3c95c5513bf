// The match scene's builder: the match world (camera, board colliders, seats, die,
// camera rig) with its art (light, drawn board, drawn die and pieces), the match
// controller with its templates and references, the match screen, and the
// developer set-up hook.
#include "app/match/LudoScene1.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "app/match/EmojiArt.h"
#include "app/match/MatchArt.h"
#include "app/match/MatchHud.h"
#include "app/match/MatchRockets.h"
#include "app/match/MatchViews.h"
#include "board/GlobalPosition.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderers.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "progression/EndScreenRewards.h"
#include "progression/XpManager.h"
#include "seats/PlayerScript.h"
#include "seats/camera/MatchCamera.h"
#include "world/MatchWorld.h"

namespace ludo::app {

LudoScene1Installs& Scene1Installs() {
  static LudoScene1Installs installs;
  return installs;
}

void RegisterMatchAssets(Runtime& runtime) {
  AssetLoader& loader = AssetLoader::Of(runtime);
  // The piece set and the die skin are this scene's art: registered even over an
  // earlier stand-in, so the match always draws them.
  loader.Register<Template>("Pieces/G_Default", [] { return std::make_shared<Template>(match::PieceTemplate()); },
                              {"LudoPieces"});
  loader.Register<Template>("Dices/default", [] { return std::make_shared<Template>(match::DieSkinTemplate()); },
                              {"Dices"});
  match::RegisterEmojiAssets(runtime);
  for (int k = 1; k <= 4; ++k) {
    std::string key = "WinsIcon" + std::to_string(k);
    if (!loader.Has(key)) loader.Register<UiPicture>(key, [key] { return std::make_shared<UiPicture>(UiPicture{key}); });
  }
}

namespace {

// ---------------------------------------------------------------- developer set-up

// LUDO_MATCH_SETUP: tokens separated by ';'
//   humans=N ais=N      seat counts of the selection record
//   view=3d             the camera at seat 0's side view instead of the top view
//   place=S.P@G,...     piece P of seat S put on global position G (restore placement)
//   throw=N             seat 0's first throw shows N (side panel, highlighters, prompt)
//   timer=K             the turn timer badge as the countdown shows it at count K
//   result=S,S,...      these seats finish in this order and the match ends
//   rockets=C#K,...     the player's rocket stock for this match (C of kind K each)
struct MatchSetup {
  int humans = -1, ais = -1;
  bool view3d = false;
  std::vector<std::array<int, 3>> places;
  int throwNumber = 0;
  int timer = 0;
  std::vector<int> result;
  std::vector<PlayersRocketInfo> rockets;
  bool any = false;
};

MatchSetup ParseSetup(const char* text) {
  MatchSetup s;
  if (!text || !*text) return s;
  s.any = true;
  std::stringstream all(text);
  std::string token;
  while (std::getline(all, token, ';')) {
    auto eq = token.find('=');
    std::string key = token.substr(0, eq), value = eq == std::string::npos ? "" : token.substr(eq + 1);
    auto number = [](const std::string& v) { return std::atoi(v.c_str()); };
    if (key == "humans") s.humans = number(value);
    else if (key == "ais") s.ais = number(value);
    else if (key == "view") s.view3d = value == "3d";
    else if (key == "throw") s.throwNumber = number(value);
    else if (key == "timer") s.timer = number(value);
    else if (key == "rockets") {
      std::stringstream list(value);
      std::string item;
      while (std::getline(list, item, ',')) {
        auto hash = item.find('#');
        if (hash != std::string::npos) s.rockets.emplace_back(number(item.substr(0, hash)), item.substr(hash + 1));
      }
    } else if (key == "place" || key == "result") {
      std::stringstream list(value);
      std::string item;
      while (std::getline(list, item, ',')) {
        if (key == "result") {
          s.result.push_back(number(item));
          continue;
        }
        int seat = 0, piece = 0, g = 0;
        if (std::sscanf(item.c_str(), "%d.%d@%d", &seat, &piece, &g) == 3) s.places.push_back({seat, piece, g});
      }
    } else if (!key.empty()) {
      Log::Warning("match setup: unknown entry '", token, "'");
    }
  }
  return s;
}

// Applies the set-up once every seat has its pieces and seat 0's first throw is awaited.
class MatchSetupHook : public Component {
 public:
  MatchSetup setup;
  LudoGameMode* gm = nullptr;
  void Update() override {
    if (done_ || !gm || gm->TotalPlayers == 0 || static_cast<int>(gm->PlayersIndex.size()) != gm->TotalPlayers) return;
    for (int s = 0; s < gm->TotalPlayers; ++s) {
      SeatController* seat = gm->SeatAt(s);
      if (!seat || seat->ludoPiecesListOffline.size() != 4) return;
    }
    auto* first = dynamic_cast<PlayerScript*>(gm->SeatAt(0));
    if (!first || gm->playerTurn != 0 || !first->isMyTurn) return;
    done_ = true;
    std::map<int, int> ordinarySquareSeat;  // a track square that is not safe -> the seat placed there
    for (const auto& [seat, piece, g] : setup.places) {
      SeatController* s = gm->SeatAt(seat);
      LudoPieceBehaviour* p = s && piece >= 0 && piece < kPiecesPerSeat ? s->Piece(piece) : nullptr;
      if (!p || !board::IsPlaceable(seat, g)) {
        Log::Warning("match setup: place ", seat, ".", piece, "@", g, " is not a place for that piece; skipped");
        continue;
      }
      if (board::IsTrack(g) && !board::IsSafeSquare(g)) {
        auto [it, fresh] = ordinarySquareSeat.emplace(g, seat);
        if (!fresh && it->second != seat) {
          Log::Warning("match setup: square ", g, " already holds seat ", it->second, "; ", seat, ".", piece, " skipped");
          continue;
        }
      }
      gm->SetLudoPieceCutPosition(p->PieceIndex(), g, false);
      p->CalculatePositionFromGlobalPosition(g, p->PieceIndex());
    }
    if (setup.throwNumber >= 1 && setup.throwNumber <= 6 && first->bCanRollDice && !first->bIsAI) {
      // As a throw that came to rest showing the number.
      int n = setup.throwNumber;
      gm->ReplaceDrawnNumber(n);
      if (gm->YourTurn_ThrowDiceMessageUIObject) gm->YourTurn_ThrowDiceMessageUIObject->SetActive(false);
      if (gm->IssueThrowDie(CommandIssuer::SeatOnTurn)) gm->IssueDieAtRest(n);
    }
    if (setup.timer > 0) gm->SetTurnTimerCountdown(true, setup.timer);
    if (!setup.result.empty()) {
      for (int s : setup.result) {
        if (s < 0 || s >= static_cast<int>(gm->playingPlayerInfos.size())) continue;
        if (gm->playingPlayerInfos[static_cast<size_t>(s)].Finished) continue;
        gm->ShowFinishPositionUI(s, gm->SeatFinishedAllPieces(s));
      }
      gm->GameEnd(false);
    }
  }

 private:
  bool done_ = false;
};

// ---------------------------------------------------------------- scene parts

// The match world (the camera at its first place, the board's colliders), then
// the art: the camera's sky colour, the light, the drawn board.
world::MatchWorld BuildWorldAndArt(Runtime& rt, bool view3d, GameObject*& dome) {
  world::MatchWorldOptions options;
  options.sideView = view3d;
  world::MatchWorld w = world::BuildMatchWorld(rt, options);
  w.camera->GetComponent<Camera>()->backgroundColor = Color{0.42f, 0.68f, 0.93f, 1};
  GameObject* sun = rt.CreateObject("Directional Light");
  sun->transform()->SetEulerAngles(Vector3{58, 200, 0});
  auto* light = sun->AddComponent<Light>();
  light->intensity = 0.5f;
  light->ambientSky = Color{0.5f, 0.52f, 0.57f, 1};
  light->ambientGround = Color{0.3f, 0.28f, 0.26f, 1};
  dome = match::DrawBoard(rt, w.board);
  return w;
}

// The persistent manager the menus fill; a scene-local one when the scene runs alone.
LudoGameModeSelectionData* SelectionFor(Runtime& rt) {
  GameObject* nmObject = rt.Find(NetworkManagerLink::kObjectName);
  if (!nmObject) {
    nmObject = rt.CreateObject(NetworkManagerLink::kObjectName);
    auto* nm = nmObject->AddComponent<NetworkManagerLink>();
    nm->MyCustomResource = {{"LudoPieces", "Pieces/G_Default"}};
    auto* selection = nmObject->AddComponent<LudoGameModeSelectionData>();
    selection->OfflineMultiplayer();
    selection->PlayingPlayer = 1;
    selection->AIs = 3;
    return selection;
  }
  return nmObject->GetComponent<LudoGameModeSelectionData>();
}

}  // namespace

void BuildLudoScene1(Runtime& rt) {
  RegisterMatchAssets(rt);
  MatchSetup setup = ParseSetup(std::getenv(kMatchSetupVariable));
  LudoGameModeSelectionData* selection = SelectionFor(rt);
  if (selection && setup.humans >= 0) {
    selection->OfflineMultiplayer();
    selection->PlayingPlayer = static_cast<int16_t>(setup.humans);
  }
  if (selection && setup.ais >= 0) selection->AIs = setup.ais;
  if (auto* nm = NetworkManagerLink::Find(rt); nm && !setup.rockets.empty()) nm->MyRocketsInfo = setup.rockets;

  GameObject* dome = nullptr;
  world::MatchWorld matchWorld = BuildWorldAndArt(rt, setup.view3d, dome);

  GameObject* rewardsObject = rt.CreateObject("EndScreenRewards");
  auto* rewards = rewardsObject->AddComponent<EndScreenRewards>();
  rt.CreateObject("XpManager")->AddComponent<XpManager>();

  GameObject* fx = rt.CreateObject("PieceFinishParticleEffect");
  fx->transform()->SetPosition(world::kGameBoard.Centre(match::kTileTop + 2));
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->burstCount = 60;
  ps->startSpeed = 45;
  ps->gravity = 60;
  ps->startSize = 2.5f;
  ps->coneAngle = 40;
  ps->startLifetime = 1.2f;
  ps->startColor = Color{1, 0.95f, 0.5f, 1};
  ps->endColor = Color{1, 0.4f, 0.8f, 0};
  fx->AddComponent<ParticleEffect>();
  fx->AddComponent<match::ParticleEffectView>();

  GameObject* matchObject = rt.CreateObject("LudoGameMode");
  auto* gm = matchObject->AddComponentWith<LudoGameMode>([&](LudoGameMode& m) {
    m.ludoPiecesToSpawn = match::PieceTemplate();
    m.PermanentHeighLighter = match::MarkerRingTemplate();
    m.PieceHeighlighter = match::HighlighterTemplate();
    m.OverlapPiecesNumberDisplayPrefeb = match::StackBadgeTemplate();
    m.TemporaryProtectedPositionsEffect = match::BlockMarkerTemplate();
    m.MiddleDome = dome;
    m.PieceFinishParticleEffect = fx->GetComponent<ParticleEffect>();
    match::BuildMatchHud(rt, m, *rewards);
    match::BuildMatchRockets(rt, m);
    // The world's seats, die and walls, dressed with the art and what the other
    // folders install; the camera rig comes with the match install (the app's
    // wiring installs the match camera on the world's camera).
    world::Dressing dressing;
    dressing.seat = [](GameObject& s) {
      if (auto& install = Scene1Installs().seat) install(s);
      match::AddSeatRockets(s);
    };
    dressing.die = [](GameObject& d) {
      match::DrawDie(d);
      if (auto& install = Scene1Installs().die) install(d);
    };
    matchWorld.InstallInto(m, dressing);
    if (auto& install = Scene1Installs().match) install(m);
    // The 3D view frames the board in what the match screen leaves free.
    if (auto* camera = m.gameObject()->GetComponent<MatchCamera>())
      camera->boardFrame = [](int W, int H) { return match::HudLayoutFor(W, H).boardFrame; };
  });
  rewards->goToMainMenu = [gm] { gm->GameEnd_GoToMainMenuFromEndScreen(); };
  matchObject->AddComponent<match::MatchScreenBinding>()->match = gm;
  if (setup.any) {
    auto* hook = matchObject->AddComponent<MatchSetupHook>();
    hook->setup = setup;
    hook->gm = gm;
  }
}

}  // namespace ludo::app
