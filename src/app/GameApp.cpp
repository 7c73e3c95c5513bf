// Start-up of the game: systems, art, the objects created once, the scenes.
#include "app/GameApp.h"

#include "app/AppArt.h"
#include "app/MatchSceneHook.h"
#include "app/MatchWiring.h"
#include "app/MenuScenes.h"
#include "app/StoreScenes.h"
#include "app/UiKit.h"
#include "app/UpdatePanel.h"
#include "frontend/InfoPanel.h"
#include "frontend/PlayerProfile.h"
#include "frontend/SceneFlow.h"
#include "frontend/Settings.h"
#include "frontend/ShowPrivateRoom.h"
#include "frontend/SpriteLibrary.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/NetworkManagerLink.h"
#include "online/NetworkManagerSvrsScript.h"
#include "social/InvitationAndSharingScript.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsQuality.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Haptics.h"
#include "platform/storage/Preferences.h"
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
    // The online client shows the same player to the others.
    if (auto* online = dynamic_cast<NetworkManagerSvrsScript*>(nm)) {
      online->Name = profile->Name;
      online->PictureURL = profile->PictureURL;
    }
  }
}

namespace {

// The main server as stored (a --server value is stored first), else loopback.
ServerAddress StoredMainServer(const std::optional<ServerAddress>& given) {
  if (given) {
    Preferences::SetString(kMainServerHostKey, given->host);
    Preferences::SetInt(kMainServerPortKey, given->port);
  }
  ServerAddress stored{Preferences::GetString(kMainServerHostKey, "127.0.0.1"),
                       NetworkManagerSvrsScript::kDefaultMainServerPort};
  const int port = Preferences::GetInt(kMainServerPortKey, NetworkManagerSvrsScript::kDefaultMainServerPort);
  auto checked = ParseServerAddress(stored.host + ":" + std::to_string(port));
  if (!checked) {
    Log::Warning("online: the stored main server '", stored.host, ":", port, "' is not HOST:PORT; using 127.0.0.1:",
                 NetworkManagerSvrsScript::kDefaultMainServerPort);
    return ServerAddress{"127.0.0.1", NetworkManagerSvrsScript::kDefaultMainServerPort};
  }
  return *checked;
}

}  // namespace

GameApp::GameApp(const GameAppConfig& config) : config_(config), runtime_(std::make_unique<Runtime>()) {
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
  QuitServiceObjects(*runtime_);
  runtime_.reset();
}

namespace {
// Copies the network manager's on-screen log into its label every frame.
class OnScreenLogView : public Component {
 public:
  Text* label = nullptr;
  void LateUpdate() override {
    auto* nm = dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(runtime()));
    if (label && nm) label->text = nm->screenLog().Text();
  }
};
}  // namespace

void GameApp::ShowLogOverlay() {
  Runtime& rt = *runtime_;
  auto* nm = dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(rt));
  if (!nm || rt.Find("LogOverlayCanvas")) return;
  nm->ShowLogOnScreen(true);
  GameObject* canvas = ui::Canvas(rt, "LogOverlayCanvas", 300);
  rt.DontDestroyOnLoad(canvas);
  Text* text = ui::Label(rt, "LogOverlayText", canvas->transform(), {0, 1}, {10 + 540, -20 - 540}, {1080, 1080}, "",
                         16, Color{0, 0, 0, 1}, false, TextAnchor::UpperLeft);
  text->raycastTarget = false;
  canvas->AddComponent<OnScreenLogView>()->label = text;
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

  // The online client; it adds the selection record beside itself. It connects
  // only when a search starts, so offline play needs no server.
  auto* nm = keep(rt.CreateObject(NetworkManagerLink::kObjectName));
  auto* online = nm->AddComponent<NetworkManagerSvrsScript>();
  BindRocketStockToRecord(*online);
  if (!nm->GetComponent<LudoGameModeSelectionData>()) nm->AddComponent<LudoGameModeSelectionData>();
  nm->AddComponent<LocalPlayerProfile>();
  const ServerAddress server = StoredMainServer(config_.mainServer);
  online->MainServerIPAddress = server.host;
  online->MainServerPort = server.port;
  online->networkAddress = server.host;
  online->transportPort = server.port;
  online->synchroniseCloudSave = [] {
    if (CloudSave2::instance) CloudSave2::instance->Synchronize();
  };
  online->onNotice = [&rt](OnlineNotice notice) { ShowPrivateRoom::ReturnToMainMenu(rt, OnlineNoticeText(notice)); };
  online->showPlayerMessage = [](const std::string& text) {
    if (TextInfoPanelScriptPersistant::instance) TextInfoPanelScriptPersistant::instance->TextInfoControl(text);
  };
  // Avatar pictures (the seats' "Offline" references) come from the avatar icons.
  online->loadAvatarPicture = [&rt](const std::string& address, std::function<void(std::shared_ptr<Texture>)> done) {
    auto handle = AssetLoader::Of(rt).LoadAsync<AvatarIcon>(address);
    handle.OnComplete([done](const AssetHandle<AvatarIcon>& h) {
      done(h.Result() && h.Result()->sprite ? h.Result()->sprite->texture : nullptr);
    });
    return HeldAsset::Of(handle);
  };
  // Invitation links and sharing: the room screen, the info panel.
  auto* sharing = keep(rt.CreateObject("InvitationAndSharing"))->AddComponent<InvitationAndSharingScript>();
  sharing->showInfo = [](const std::string& text) {
    if (TextInfoPanelScriptPersistant::instance) TextInfoPanelScriptPersistant::instance->TextInfoControl(text);
  };
  sharing->roomScreenExists = [] { return ShowPrivateRoom::Instance != nullptr; };
  sharing->showPrivateRoom = [] {
    if (ShowPrivateRoom::Instance) ShowPrivateRoom::Instance->ShouldShowPrivateRoom();
  };
  InstallSocialLogin(rt, *sharing);  // the login and friends; offline: the record's name and picture

  // The info panel: a card near the top of the screen, over every scene.
  auto* infoCanvas = keep(ui::Canvas(rt, "InfoPanelCanvas", 200));
  auto* panel = ui::Panel(rt, "InfoPanel", infoCanvas->transform(), {0.5f, 1}, {0, -330}, {980, 190},
                          Color{0.10f, 0.16f, 0.36f, 1.0f}, 50);  // opaque: what it covers does not show through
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
  CreateServiceObjects(rt, host_->headless());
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
  if (!config_.receivedLink.empty()) HandOverReceivedLink(config_.receivedLink);
}

void GameApp::HandOverReceivedLink(const std::string& url) {
  // The one place a received link enters the game: the sharing layer's
  // InvitationAndSharingScript::OnDynamicLinkReceived(url) takes it from here
  // once it is in the build.
  receivedLink = url;
  if (auto* sharing = InvitationAndSharingScript::Find(*runtime_)) {
    sharing->OnDynamicLinkReceived(url);
  } else {
    Log::Error("ludo: no invitation handling to take the link");
  }
}

void GameApp::Frame(double dt) {
  host_->PumpEvents();
  runtime_->Tick(dt);
}

void GameApp::Frames(int n, double dt) {
  for (int i = 0; i < n; ++i) Frame(dt);
}

GameObject* GameApp::FindWidget(std::string_view name) const {
  // A name that holds a slash itself ("OwnedItem:Dices/golden") is a name first.
  if (GameObject* exact = runtime_->Find(name)) return exact;
  const size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return nullptr;
  const std::string_view leaf = name.substr(slash + 1), parents = name.substr(0, slash);
  for (const auto& o : runtime_->objects()) {
    if (o->destroyed() || o->name != leaf) continue;
    // Each named parent, innermost first, is the next ancestor up.
    Transform* t = o->transform()->parent();
    std::string_view rest = parents;
    bool match = true;
    while (match && !rest.empty()) {
      const size_t cut = rest.rfind('/');
      const std::string_view part = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
      rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(0, cut);
      match = t && t->gameObject()->name == part;
      if (t) t = t->parent();
    }
    if (match) return o.get();
  }
  return nullptr;
}

bool GameApp::TapWidget(std::string_view name) {
  GameObject* o = FindWidget(name);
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
