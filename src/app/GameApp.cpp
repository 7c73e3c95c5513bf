// Start-up of the game: systems, art, the objects created once, the scenes.
#include "app/GameApp.h"

#include "app/AppArt.h"
#include "app/MatchSceneHook.h"
#include "app/MatchWiring.h"
#include "app/MenuScenes.h"
#include "app/StoreScenes.h"
#include "app/UiKit.h"
#include "frontend/InfoPanel.h"
#include "frontend/PlayerProfile.h"
#include "frontend/SceneFlow.h"
#include "frontend/Settings.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/NetworkManagerLink.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsQuality.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Haptics.h"
#include "progression/CloudProfileSync.h"
#include "progression/CloudSave2.h"
#include "seats/SeatTouchFeed.h"

namespace ludo::app {

void FillLocalProfileFromRecord(Runtime& rt) {
  auto* profile = LocalPlayerProfile::Find(rt);
  auto* save = CloudSave2::instance;
  if (!profile || !save || !save->myCloudDataLudo) return;
  profile->Name = save->myCloudDataLudo->nameClient;
  profile->PictureURL = OfflinePictureReference(save->myCloudDataLudo->playerIcon);
  profile->playerLevel = save->myCloudDataLudo->PlayerLevel;
  if (auto* nm = NetworkManagerLink::Find(rt)) {
    nm->playerLevel = save->myCloudDataLudo->PlayerLevel;
    nm->LoadRocketsFromCloudSave();
  }
}

GameApp::GameApp(const GameAppConfig& config) : runtime_(std::make_unique<Runtime>()) {
  runtime_->clock().SetUserTimeScale(config.timeScale);
  PresentationConfig pc;
  pc.headless = config.headless;
  pc.window.width = config.width;
  pc.window.height = config.height;
  pc.window.landscape = config.landscape;
  pc.window.vsync = config.vsync;
  // The stored quality level, before the window opens: only High asks for multisample buffers.
  pc.window.multisample =
      QualitySettings::RendererLevel(QualitySettings::ApplyStored()) == QualityLevel::High;
  pc.virtualWidth = config.landscape ? config.height : config.width;
  pc.virtualHeight = config.landscape ? config.width : config.height;
  host_ = PresentationHost::Start(*runtime_, pc);
  bool device = config.sound && !host_->headless();
  AudioSystem::Install(*runtime_, device ? AudioOutput::Device : AudioOutput::Recording);
  Haptics::Of(*runtime_);
  // Touches reach the seats (after the host's TouchInput in every frame).
  SeatTouchFeed::Install(*runtime_);
  RegisterGameArt(*runtime_);
  // The match scene and what the die, seat, camera, timer and computer folders put into it.
  InstallMatchWiring();
  // A minimised window is the desktop's "app in the background": the gold pot and
  // the advert block are stored, the record saved and synchronised.
  host_->SetPauseListener([this](bool paused) {
    EconomyApplicationPause(*runtime_, paused);
    if (!CloudSave2::instance) return;
    if (auto* hook = CloudSave2::instance->gameObject()->GetComponent<CloudSavePauseExit>())
      hook->OnApplicationPause(paused);
  });
}

GameApp::~GameApp() {
  // The record is saved by every writer; the quit hook saves once more, as on a phone.
  EconomyApplicationQuit(*runtime_);
  if (CloudSave2::instance) {
    if (auto* exit = CloudSave2::instance->gameObject()->GetComponent<CloudSavePauseExit>()) exit->OnApplicationQuit();
  }
  runtime_.reset();
}

void GameApp::CreatePersistentObjects() {
  Runtime& rt = *runtime_;
  auto keep = [&rt](GameObject* o) {
    rt.DontDestroyOnLoad(o);
    o->AddComponent<L_DoNotDestroyObjectScript>();
    return o;
  };
  auto* save = keep(rt.CreateObject("CloudSave2"));
  save->AddComponent<CloudSave2>();
  save->AddComponent<CloudSavePauseExit>();
  // The secondary profile ("profile_key"): synchronised and loaded when it starts,
  // kept in step with the record by the main menu.
  keep(rt.CreateObject("CloudProfileSync"))->AddComponent<CloudProfileSync>();

  auto* nm = keep(rt.CreateObject(NetworkManagerLink::kObjectName));
  auto* link = nm->AddComponent<NetworkManagerLink>();
  BindRocketStockToRecord(*link);
  nm->AddComponent<LudoGameModeSelectionData>();
  nm->AddComponent<LocalPlayerProfile>();

  // The info panel: a card near the top of the screen, over every scene.
  auto* infoCanvas = keep(ui::Canvas(rt, "InfoPanelCanvas", 200));
  auto* panel = ui::Panel(rt, "InfoPanel", infoCanvas->transform(), {0.5f, 1}, {0, -330}, {980, 190},
                          Color{0.10f, 0.16f, 0.36f, 1.0f}, 50);  // opaque: nothing behind it shows through
  auto* text = ui::Label(rt, "InfoPanelText", panel->transform(), {0, 0.5f}, {390, 0}, {700, 160}, "", 46,
                         Color{1, 1, 1, 1}, true);
  auto* info = infoCanvas->AddComponentWith<TextInfoPanelScriptPersistant>([&](TextInfoPanelScriptPersistant& p) {
    p.textInfo = text;
    p.panelActive = panel->gameObject();
  });
  Ref<TextInfoPanelScriptPersistant> infoRef(info);
  ui::TextButton(rt, "InfoPanelCloseButton", panel->transform(), {1, 0.5f}, {-120, 0}, {170, 110}, "OK",
                 Color{0.99f, 0.77f, 0.13f, 1}, [infoRef] { if (infoRef) infoRef->HidePanel(); }, 46);
  panel->gameObject()->SetActive(false);

  auto* popupCanvas = keep(ui::Canvas(rt, "PopupCanvas", 150));
  popupCanvas->AddComponentWith<UIController>([&](UIController& c) {
    c.mainInterfaceRoot = popupCanvas;
    c.popupTemplate = MakePopupTemplate();
  });

  keep(rt.CreateObject("HapticFeedbackCaller"))->AddComponent<HapticFeedbackCaller>();
  // The store, the adverts and the billing service (after the record, the network
  // manager, the info panel and the pop-up controller).
  InstallEconomy(rt);
}

void GameApp::RegisterScenes() {
  RegisterMenuScenes(*runtime_, *this);
  if (const SceneBuilder& match = MatchSceneBuilder()) runtime_->RegisterScene(SceneNames::LudoScene1, match);
  runtime_->onSceneLoaded = [this](const std::string& name) {
    // Haptic shakes move the scene's main camera.
    Camera* cam = Camera::main();
    Haptics::Of(*runtime_).SetShakeTarget(cam ? cam->transform() : nullptr);
    OnEconomySceneLoaded(*runtime_, name);
  };
}

void GameApp::Boot(std::string_view firstScene) {
  CreatePersistentObjects();
  FillLocalProfileFromRecord(*runtime_);
  // The player's volumes apply from the first note of the title music.
  ApplyStoredVolumes(AudioSystem::Of(*runtime_).mixer());
  RegisterScenes();
  if (firstScene == SceneNames::LudoScene1) {
    // Opened straight into a match (developer start, screenshots): no menu made a
    // choice, so it is what the scene alone plays, offline with one player and
    // three computers (LUDO_MATCH_SETUP may still change the counts).
    if (auto* nm = NetworkManagerLink::Find(*runtime_)) {
      if (auto* selection = nm->SelectionData()) {
        selection->OfflineMultiplayer();
        selection->PlayingPlayer = 1;
        selection->AIs = 3;
      }
    }
  }
  runtime_->LoadSceneImmediate(firstScene);
}

void GameApp::Frame(double dt) {
  host_->PumpEvents();
  runtime_->Tick(dt);
}

void GameApp::Frames(int n, double dt) {
  for (int i = 0; i < n; ++i) Frame(dt);
}

bool GameApp::TapWidget(std::string_view name) {
  GameObject* o = runtime_->Find(name);
  if (!o || !o->activeInHierarchy()) return false;
  auto* rect = o->GetComponent<RectTransform>();
  if (!rect) return false;
  host_->input().Tap(rect->screenRect().center());
  Frames(3);
  return true;
}

bool GameApp::RunUntilScene(std::string_view name, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (runtime_->activeSceneName() == name) return true;
    Frame();
  }
  return runtime_->activeSceneName() == name;
}

}  // namespace ludo::app
