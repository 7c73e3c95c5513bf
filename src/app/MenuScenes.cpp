// The title, the main menu, the shop and the inventory, as scene data: which
// objects each scene holds, how they look, and which game operation each widget
// calls. Behaviour lives in src/frontend; this file only builds and binds.
#include "app/MenuScenes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

#include "app/AppArt.h"
#include "app/FriendsPanel.h"
#include "app/GameApp.h"
#include "app/StoreScenes.h"
#include "app/UiKit.h"
#include "frontend/InfoPanel.h"
#include "frontend/ItemCatalogue.h"
#include "frontend/MainMenuManager.h"
#include "frontend/OnlineMenuWiring.h"
#include "frontend/PlayerProfile.h"
#include "frontend/SceneFlow.h"
#include "frontend/Settings.h"
#include "frontend/ShowPrivateRoom.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/NetworkManagerLink.h"
#include "match/Presentation.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsQuality.h"
#include "platform/render/Procedural.h"
#include "platform/render/Renderers.h"
#include "platform/routines/Time.h"
#include "platform/routines/Tween.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Preferences.h"
#include "progression/CloudProfileSync.h"
#include "progression/CloudSave2.h"
#include "progression/EndScreenRewards.h"
#include "progression/XpManager.h"
#include "social/InvitationAndSharingScript.h"

namespace ludo::app {
namespace {

using namespace ui;
const Color kWhite{1, 1, 1, 1};
const Color kGrey{0.6f, 0.64f, 0.72f, 1};
const Color kMuted{0.45f, 0.48f, 0.56f, 1};
const Color kTile{0.93f, 0.95f, 0.99f, 1};

// --- small scene components (presentation only)
class Spin : public Component {
 public:
  Vector3 degreesPerSecond{0, 30, 0};
  // Scaling by the frame time keeps the speed the same at any frame rate: 30 degrees a second over
  // a 0.02 s frame is 0.6 degrees. World space keeps the turn about the world's axes even when the
  // object itself is tilted, as the menu's die is.
  void Update() override { transform()->Rotate(degreesPerSecond * Time::deltaTime(), Space::World); }
};

// Floats its object up and down about where it was placed (the menu's die over its stand).
class Hover : public Component {
 public:
  float height = 0.12f;
  float speed = 1.6f;
  // The resting place is read once, so the object must be placed before Start runs. Moving it
  // afterwards has no lasting effect, because Update writes the position again from rest_.
  void Start() override { rest_ = transform()->localPosition(); }
  void Update() override {
    clock_ += Time::deltaTime();
    // The offset is taken from rest_ rather than added to the current position, so no error builds
    // up over time. With the defaults the object swings 0.12 units either way, and one cycle takes
    // 2π / 1.6, about 3.9 seconds.
    transform()->SetLocalPosition(rest_ + Vector3(0, height * std::sin(clock_ * speed), 0));
  }

 private:
  Vector3 rest_{0.0f};
  float clock_ = 0;
};

// Breathes a label's alpha so "Tap to start" invites a tap.
class PulseAlpha : public Component {
 public:
  void Update() override {
    clock_ += Time::deltaTime();
    // The sine runs from -1 to 1, so alpha moves between 0.30 and 1.00 and the text never
    // vanishes. One breath takes 2π / 3.2, about two seconds.
    if (auto* t = gameObject()->GetComponent<Text>()) t->color.a = 0.65f + 0.35f * std::sin(clock_ * 3.2f);
  }

 private:
  float clock_ = 0;
};

// Three dots taking turns to glow while a search goes on.
class SearchingDots : public Component {
 public:
  std::array<Image*, 3> dots{};
  void Update() override {
    clock_ += Time::deltaTime();
    // Each dot lags the one before it by 1.2 radians, which at 4 radians a second is 0.3 seconds.
    // The max cuts off the negative half of the wave, so a dot rests at 0.35 for half of each
    // cycle and peaks at 1.0. Empty slots are skipped.
    for (size_t i = 0; i < dots.size(); ++i)
      if (dots[i]) dots[i]->color.a = 0.35f + 0.65f * std::max(0.0f, std::sin(clock_ * 4.0f - 1.2f * static_cast<float>(i)));
  }

 private:
  float clock_ = 0;
};

// Copies the level manager's views and the record's balances into the header.
class MenuHeaderBinder : public Component {
 public:
  Text* level = nullptr;
  RectTransform* xpFill = nullptr;
  float xpWidth = 0;
  Text* gold = nullptr;
  Text* gems = nullptr;
  void LateUpdate() override {
    if (auto* xp = XpManager::instance) {
      if (level) level->text = xp->_playerLevel.text;
      // The bar is resized rather than redrawn: a fillAmount of 0.25 with an xpWidth of 320 gives
      // 80 units. It grows to the right because BuildHeader puts the pivot on its left edge.
      if (xpFill) xpFill->sizeDelta.x = xpWidth * xp->_fillImage.fillAmount;
    }
    auto* save = CloudSave2::instance;
    // Without a loaded record the balances keep the text they have. The level above comes from
    // XpManager and is updated either way.
    if (!save || !save->myCloudDataLudo) return;
    if (gold) gold->text = FormatBalance(save->myCloudDataLudo->goldClient);
    if (gems) gems->text = FormatBalance(save->myCloudDataLudo->gemsClient);
  }
};

// Mirrors the menu's drop-down into the selection record's selector and lets go of
// it when the menu ends (the record outlives the scene).
class SelectorLink : public Component {
 public:
  Dropdown* dropdown = nullptr;
  UiDropdown* selector = nullptr;
  std::array<Button*, 4> seatButtons{};
  // BuildModeMenu calls this once when all the fields are set, and the drop-down's listener calls
  // it on each later change. It does nothing until both selectors are there.
  void Refresh() {
    if (!dropdown || !selector) return;
    // The option's index is the number of computers, "None" being 0, so the order of the options
    // matters. With 2 chosen, the loop below leaves the buttons for one and two people on (2 + 2
    // is 4) and turns three and four off (3 + 2 is 5).
    selector->value = dropdown->value();
    // At most four seats: a seat count that would not fit beside the computers is off.
    for (int i = 0; i < 4; ++i)
      if (seatButtons[static_cast<size_t>(i)]) seatButtons[static_cast<size_t>(i)]->interactable = i + 1 + selector->value <= 4;
  }
  // The pointer is cleared only while it is still this menu's selector. If another menu has put
  // its own selector there meanwhile, that one must stay.
  void OnDestroy() override {
    auto* nm = NetworkManagerLink::Find(runtime());
    if (auto* sel = nm ? nm->SelectionData() : nullptr; sel && sel->AIsSelector == selector)
      sel->AIsSelector = nullptr;
  }
};

// The position is relative to the parent. The mesh is shared, so one mesh can serve many objects,
// while the colour is set on each object's own renderer.
GameObject* Mesh3D(Runtime& rt, const char* name, std::shared_ptr<Mesh> mesh, Color c, Vector3 pos,
                   Transform* parent) {
  auto* o = rt.CreateObject(name, parent);
  o->transform()->SetLocalPosition(pos);
  auto* r = o->AddComponent<MeshRenderer>();
  r->sharedMesh = std::move(mesh);
  r->material.color = c;
  return o;
}

// The title and the main menu both call this, so the diorama is lit from the same angle in each.
// The ambient colour gives some light to the sides that face away from the sun.
void AddLight(Runtime& rt) {
  auto* sun = rt.CreateObject("Directional Light");
  sun->transform()->SetEulerAngles({50, -30, 0});
  auto* l = sun->AddComponent<Light>();
  l->intensity = 0.9f;
  l->ambientSky = Color{0.55f, 0.58f, 0.66f, 1};
}

// The caller places the camera: the title moves the camera itself, while the main menu moves the
// parent it passes in. The listener sits on the same object, so sounds are heard from where the
// camera is.
Camera* AddCamera(Runtime& rt, Transform* parent, Color background) {
  auto* cam = rt.CreateObject("Main Camera", parent);
  cam->tag = "MainCamera";
  auto* c = cam->AddComponent<Camera>();
  c->backgroundColor = background;
  c->nearClipPlane = 0.1f;
  c->fieldOfView = 50;
  cam->AddComponent<AudioListener>();
  return c;
}


// A button that cannot be pressed looks it: it fades.
void SetButtonEnabled(Button* button, bool enabled) {
  if (!button) return;
  button->interactable = enabled;
  Transform* t = button->transform();
  // Two images are faded together, the button's own and that of its child "Face". Either may be
  // missing and is then skipped. The label's alpha is left alone.
  if (Transform* face = t->Find("Face")) {
    if (auto* image = face->gameObject()->GetComponent<Image>()) image->color.a = enabled ? 1.0f : 0.45f;
  }
  if (auto* lip = button->gameObject()->GetComponent<Image>()) lip->color.a = enabled ? 1.0f : 0.45f;
}

// Returns the full-screen root, which callers show and hide as a whole. They fetch the card itself
// with rt.Find(name + "Card") after the root has been turned off, so the name must be unique in
// the scene and Find must reach inactive objects.
GameObject* ModalCard(Runtime& rt, const std::string& name, Transform* canvas, Vector2 size,
                      const std::string& title) {
  auto* root = Stretched(rt, name, canvas);
  // The card lies on the shade, so a tap on the card's own space is the shade's too.
  Image* dim = ModalDim(rt, name + "Dim", root->transform());
  auto* card = Panel(rt, name + "Card", dim->transform(), {0.5f, 0.5f}, {0, 0}, size, Palette::Card, 60);
  Label(rt, name + "Title", card->transform(), {0.5f, 1}, {0, -95}, {size.x - 80, 110}, title, 72,
        Palette::Navy, true);
  root->SetActive(false);
  return root;
}

// --- the title
void BuildTitle(Runtime& rt) {
  auto* cam = AddCamera(rt, nullptr, Palette::Sky);
  cam->transform()->SetPosition({0, 12.0f, -15.0f});
  cam->transform()->LookAt({0, 0.0f, 0});
  AddLight(rt);
  auto* world = rt.CreateObject("Diorama");
  world->transform()->SetPosition({0, 0.0f, 0.0f});
  BuildDiorama(rt, world->transform());
  // At 12 degrees a second the board takes 30 seconds for a full turn. The die hangs under the
  // same parent, so this turn is added to the die's own spin.
  world->AddComponent<Spin>()->degreesPerSecond = {0, 12, 0};
  AddSceneMusic(rt, 0.55f);

  auto* canvas = MenuCanvas(rt, "Canvas");
  Transform* c = canvas->transform();
  Title(rt, "TitleText", c, {0.5f, 0.80f}, {0, 0}, {1000, 260}, "Pawnix", 230, kWhite);
  Label(rt, "SubtitleText", c, {0.5f, 0.715f}, {0, 0}, {1000, 110}, "3D LUDO", 84, Palette::Seat[3], true);
  Panel(rt, "TapToStartPill", c, {0.5f, 0.17f}, {0, 0}, {720, 170}, Palette::Navy, 85)->raycastTarget = false;
  auto* tapText = Label(rt, "TapToStartText", c, {0.5f, 0.17f}, {0, 0}, {700, 150}, "Tap to start", 78,
                        kWhite, true);
  tapText->gameObject()->AddComponent<PulseAlpha>();
  Label(rt, "FooterText", c, {0.5f, 0.05f}, {0, 0}, {1000, 70}, "One to four players on this device", 40,
        Palette::Navy);

  auto* script = rt.CreateObject("LoginTapToStart")->AddComponent<LoginTapToStart_Script>();
  // The callback holds a Ref and tests it before use, so a tap that arrives after the script is
  // gone does nothing. Most button callbacks below follow the same pattern.
  Ref<LoginTapToStart_Script> ref(script);
  auto* tap = Stretched(rt, "TapToStartButton", c);
  // The whole screen takes the tap, not just the pill. An image with alpha 0 shows nothing but
  // gives the button an area that can be hit.
  tap->AddComponent<Image>()->color = Color{1, 1, 1, 0};
  tap->AddComponent<Button>()->onClick.AddListener([ref] {
    if (ref) ref->TapToStart();
  });
  // The stand-in for the social login: the local player is who the record says.
  script->onRecordRead = [&rt] { FillLocalProfileFromRecord(rt); };
}

// --- the main menu
struct MenuRefs {
  // The fields are filled in stages. BuildMainMenu sets manager, selection, online and reconnect;
  // BuildModeMenu sets the panels, the player's picture and name, the code field and the create
  // and join buttons; BuildOnlineScreens then reads them. The fields selection and online may stay
  // null, so each use has to allow for that.
  MainMenuManager* manager = nullptr;
  LudoGameModeSelectionData* selection = nullptr;
  NetworkManagerSvrsScript* online = nullptr;
  GameObject* menuPanel = nullptr;
  GameObject* offlineGroup = nullptr;
  GameObject* onlineGroup = nullptr;
  GameObject* onlineSeats = nullptr;
  GameObject* createButton = nullptr;
  GameObject* reconnect = nullptr;
  Image* ownPicture = nullptr;
  Text* ownName = nullptr;
  InputField* codeField = nullptr;
  Button* joinButton = nullptr;
};

// Nothing is returned, so BuildMainMenu finds "PlayerPicture", "PlayerNameText" and
// "EditNameButton" by name afterwards and uses them without a null check. Renaming one here means
// renaming it there too.
void BuildHeader(Runtime& rt, Transform* c) {
  auto* header = Panel(rt, "Header", c, {0.5f, 1}, {0, -120}, {1040, 200}, Palette::Card, 56);
  Transform* h = header->transform();
  auto* pic = Node(rt, "PlayerPicture", h, {0, 0.5f}, {110, 0}, {160, 160});
  auto* picImage = pic->AddComponent<Image>();
  picImage->color = kWhite;
  picImage->preserveAspect = true;
  pic->AddComponent<SetPlayerIconOnMainMenu>();
  pic->AddComponent<Button>();  // opens the avatar chooser (bound once that is built)
  if (auto* profile = LocalPlayerProfile::Find(rt)) profile->ownPictureImage = picImage;

  Label(rt, "PlayerNameText", h, {0, 0.5f}, {420, 36}, {400, 76}, "Guest", 54, Palette::Ink, true,
        TextAnchor::MiddleLeft);
  // Made without an action, because the panel it opens does not exist yet; BuildMainMenu adds the
  // listener.
  TextButton(rt, "EditNameButton", h, {0, 0.5f}, {690, 36}, {130, 66}, "Edit", Palette::Purple, nullptr, 34);
  auto* level = Label(rt, "PlayerLevelText", h, {0, 0.5f}, {300, -44}, {170, 56}, "Lvl 0", 42, Palette::Purple,
                      true, TextAnchor::MiddleLeft);
  Panel(rt, "XpBarBack", h, {0, 0.5f}, {560, -44}, {320, 30}, Color{0.85f, 0.87f, 0.93f, 1}, 15);
  // The empty bar is centred at 560 and 320 wide, so its left edge is at 560 - 160 = 400. The fill
  // is placed there with no width, and its pivot is moved to the left edge so that it widens to
  // the right only.
  auto* fill = Panel(rt, "XpBarFill", h, {0, 0.5f}, {400, -44}, {0, 30}, Palette::Purple, 15);
  fill->rectTransform()->pivot = {0, 0.5f};

  Picture(rt, "GoldIcon", h, {1, 0.5f}, {-180, 40}, {62, 62}, "Gold");
  auto* gold = Label(rt, "GoldText", h, {1, 0.5f}, {-75, 40}, {150, 60}, "0", 46, Palette::Ink, true,
                     TextAnchor::MiddleLeft);
  Picture(rt, "GemIcon", h, {1, 0.5f}, {-180, -40}, {62, 62}, "Gem");
  auto* gems = Label(rt, "GemsText", h, {1, 0.5f}, {-75, -40}, {150, 60}, "0", 46, Palette::Ink, true,
                     TextAnchor::MiddleLeft);
  auto* binder = header->gameObject()->AddComponent<MenuHeaderBinder>();
  binder->level = level;
  binder->xpFill = fill->rectTransform();
  // Must equal the width of "XpBarBack", or a full level would stop short of the bar's end or run
  // past it.
  binder->xpWidth = 320;
  binder->gold = gold;
  binder->gems = gems;
}

GameObject* BuildAvatarPanel(Runtime& rt, Transform* c) {
  auto* panel = ModalCard(rt, "AvatarPanel", c, {1000, 1460}, "Choose your avatar");
  Transform* card = rt.Find("AvatarPanelCard")->transform();
  auto* grid = Node(rt, "AvatarGrid", card, {0.5f, 1}, {0, -720}, {960, 1100});
  auto* sel = grid->AddComponent<PlayerIconSelection>();
  // Seven cells of 118 and six gaps of 12 make 898 units, which fits the 960 wide grid. An eighth
  // column would need 1028.
  sel->columns = 7;
  sel->cellSize = 118;
  sel->spacing = 12;
  // The frame has the size of one cell, so it has to change together with cellSize. It starts
  // hidden.
  auto* frame = Picture(rt, kSelectionFrameName, grid->transform(), {0.5f, 0.5f}, {0, 0}, {118, 118},
                        "SelectionFrame");
  frame->gameObject()->SetActive(false);
  Ref<GameObject> ref(panel);
  TextButton(rt, "AvatarCloseButton", card, {0.5f, 0}, {0, 110}, {420, 120}, "Done", Palette::Green, [ref] {
    if (ref) ref->SetActive(false);
  });
  return panel;
}

// nameCaption is the header's name label, which the script gets along with the input field. The
// header must therefore be built before this panel.
GameObject* BuildNamePanel(Runtime& rt, Transform* c, Text* nameCaption) {
  auto* panel = ModalCard(rt, "SetPlayerNamePanel", c, {920, 640}, "What's your name?");
  Transform* card = rt.Find("SetPlayerNamePanelCard")->transform();
  auto* field = Node(rt, "PlayerNameInput", card, {0.5f, 0.5f}, {0, 10}, {760, 120})->AddComponent<InputField>();
  field->placeholder = "Type your name";
  field->characterLimit = 16;
  field->fontSize = 54;
  // The script sits on an object of its own and not under the panel, so turning the panel off does
  // not turn the script off with it.
  auto* script = rt.CreateObject("PlayerName")->AddComponentWith<PlayerNameScript>([&](PlayerNameScript& s) {
    s.playerName_txt = nameCaption;
    s.playerInputField = field;
    s.setPlayerNamePanel = panel;
  });
  Ref<PlayerNameScript> ref(script);
  Ref<GameObject> pref(panel);
  // "Later" just hides the panel and leaves the name as it is. "OK" goes through the script's
  // SetPlayerName.
  TextButton(rt, "NameLaterButton", card, {0.5f, 0}, {-210, 110}, {360, 120}, "Later", Color{0.6f, 0.64f, 0.72f, 1},
             [pref] { if (pref) pref->SetActive(false); });
  TextButton(rt, "ConfirmNameButton", card, {0.5f, 0}, {210, 110}, {360, 120}, "OK", Palette::Green,
             [ref] { if (ref) ref->SetPlayerName(); });
  return panel;
}

void BuildSettingsPanel(Runtime& rt, Transform* c, GameApp& app) {
  auto* panel = ModalCard(rt, "SettingsPanel", c, {960, 1300}, "Settings");
  panel->AddComponent<onEnableDisableTween>();
  Transform* card = rt.Find("SettingsPanelCard")->transform();
  auto row = [&](const char* name, const char* caption, float y) {
    Label(rt, name, card, {0.5f, 1}, {0, y}, {760, 60}, caption, 44, Palette::Ink, true, TextAnchor::MiddleLeft);
  };
  row("MusicLabel", "Volume", -210);
  auto* master = Node(rt, "MasterVolumeSlider", card, {0.5f, 1}, {0, -290}, {760, 80})->AddComponent<Slider>();
  row("EffectsLabel", "Sound effects", -390);
  auto* fx = Node(rt, "EffectsVolumeSlider", card, {0.5f, 1}, {0, -470}, {760, 80})->AddComponent<Slider>();
  // Both sliders hold decibels rather than a fraction from 0 to 1: the right end is 0 dB, full
  // level. Code that reads their values must expect that scale.
  for (Slider* s : {master, fx}) {
    s->minValue = AudioMixer::kSilentDb;  // -80 dB, silence
    s->maxValue = 0;
  }
  row("GraphicsLabel", "Graphics quality", -570);
  auto* quality = Node(rt, "GraphicQualityDropdown", card, {0.5f, 1}, {0, -660}, {760, 100})->AddComponent<Dropdown>();
  // The list comes from the quality settings themselves, so the choices shown follow the levels
  // that exist there and in the same order.
  quality->options = QualitySettings::Names();
  quality->fontSize = 44;
  auto* view = Node(rt, "View2DToggle", card, {0.5f, 1}, {-330, -790}, {80, 80})->AddComponent<Toggle>();
  Label(rt, "View2DLabel", card, {0.5f, 1}, {60, -790}, {620, 70}, "Flat 2D board in matches", 44, Palette::Ink,
        false, TextAnchor::MiddleLeft);

  // The two settings scripts live outside the panel, so they do not go inactive with it when the
  // panel is hidden. They hold pointers to its widgets, so the widgets are made first.
  auto* settings = rt.CreateObject("Settings");
  settings->AddComponentWith<SettingScript>([&](SettingScript& s) {
    s.sliderObj = master;
    s.sliderObjFXVol = fx;
    s.graphicQualityDropDown = quality;
  });
  auto* user = settings->AddComponent<UserSettings>();
  Ref<UserSettings> uref(user);
  // On is passed as 1 for the flat view and off as 0 for 3D. InstallIntoMatch reads the stored
  // setting with the same meaning when it decides how the opening sweep ends.
  view->onValueChanged.AddListener([uref](bool on) {
    if (uref) uref->GetSetPlayer2d3dSetting(on ? 1 : 0);
  });
  // The toggle shows the stored choice.
  view->SetIsOnWithoutNotify(Preferences::GetInt(SettingKeys::User2D, 0) != 0);

  // Unlike the Refs used elsewhere, this is a plain pointer and is not tested in the callback, so
  // the app must outlive the menu scene.
  GameApp* appPtr = &app;
  TextButton(rt, "QuitButton", card, {0.5f, 0}, {0, 290}, {560, 120}, "Quit game", Palette::Seat[0], [appPtr] {
    auto* ui = UIController::Instance;
    // The flag works the other way round from its name: it has to be true for a popup to open. It
    // is cleared once the popup is set up, so further taps do nothing until it is set again. If no
    // popup can be created it stays true and the next tap tries again.
    if (!ui || !ui->isPopIsThere) return;
    Popup* popup = ui->CreatePopup();
    if (!popup) return;
    // Confirming does not end the program here. It just sets a flag on the app.
    popup->Init(ui->transform(), "Leave Pawnix now?", "Stay", "Quit", [appPtr] { appPtr->quitRequested = true; });
    ui->isPopIsThere = false;
  });
  Ref<GameObject> pref(panel);
  TextButton(rt, "SettingsCloseButton", card, {0.5f, 0}, {0, 120}, {560, 120}, "Done", Palette::Green, [pref] {
    if (pref) pref->SetActive(false);
  });
}

// Builds the sliding frame, the mode buttons and one panel for each way to play, then hands them
// to the manager and to refs. refs.manager must already be set, as its fields are written without
// a check; refs.selection and refs.online may be null.
void BuildModeMenu(Runtime& rt, Transform* c, MenuRefs& refs) {
  // The frame the manager slides (its bottom rests at 6.6) holds the card well above
  // its bottom: the card ends a little below the last row of the mode panels and
  // floats over the board, its rounded corners on screen.
  auto* frame = Node(rt, "FramePanel", c, {0.5f, 0}, {0, 0}, {1000, 1180});
  // With the pivot on the bottom edge, y is the height of that edge. At -1500 and 1180 high, the
  // frame's top is at -320, wholly below the screen until it is moved up.
  frame->GetComponent<RectTransform>()->Place({0.5f, 0}, {0, -1500}, {1000, 1180}, {0.5f, 0});
  auto* card = Panel(rt, "FrameCard", frame->transform(), {0.5f, 0}, {0, 250}, {1000, 930}, Palette::Card, 70);
  // With the pivot at the bottom, the 250 above is where the card's lower edge lies. 250 + 930 =
  // 1180 puts its upper edge level with the frame's top.
  card->rectTransform()->pivot = {0.5f, 0};
  Label(rt, "FrameTitle", frame->transform(), {0.5f, 1}, {60, -85}, {640, 90}, "Choose a game", 66, Palette::Navy, true);
  MainMenuManager* manager = refs.manager;
  Ref<MainMenuManager> mref(manager);
  TextButton(rt, "MenuBackButton", frame->transform(), {0, 1}, {130, -85}, {180, 96}, "Back", kGrey,
             [mref] { if (mref) mref->BackToMainMenuFromPanel(); }, 40);

  auto* menu = Node(rt, "MenuPanel", c, {0.5f, 0}, {0, -1500}, {940, 640});
  // As with the frame, y now means the bottom edge: -1500 + 640 leaves the top at -860, out of
  // sight.
  menu->GetComponent<RectTransform>()->pivot = {0.5f, 0};
  Transform* m = menu->transform();
  refs.menuPanel = menu;
  Ref<NetworkManagerSvrsScript> nref(refs.online);
  // One mode's panels at a time: choosing a mode or an online way to play closes
  // the others, so nothing of one covers another.
  auto closePanels = std::make_shared<std::vector<Ref<GameObject>>>();
  // The list is still empty here and is filled near the end, when the panels exist. The callbacks
  // share it through the pointer, so they see the later contents. An index past the end or a panel
  // that is gone is skipped.
  auto close = [closePanels](std::initializer_list<size_t> which) {
    for (size_t i : which)
      if (i < closePanels->size() && (*closePanels)[i]) (*closePanels)[i]->SetActive(false);
  };
  // These are positions in closePanels, so their order must match the order in which the list is
  // filled below.
  enum : size_t { kOffline = 0, kOnline = 1, kPlayOnline = 2, kHint = 3, kFriends = 4 };
  // Everything but the online panel itself is closed first; that one is left to the manager, which
  // is called last.
  TextButton(rt, "OnlineMultiplayerButton", m, {0.5f, 1}, {-235, -95}, {440, 130}, "Online", Palette::Seat[1],
             [mref, close] {
               close({kOffline, kPlayOnline, kHint, kFriends});
               if (mref) mref->OnlineMultiplayersButton();
             });
  // The network manager is told about offline play before the menu manager reacts. If there is no
  // online manager, that call is skipped and the menu manager is still called.
  TextButton(rt, "OfflineMultiplayerButton", m, {0.5f, 1}, {235, -95}, {440, 130}, "Offline", Palette::Green,
             [mref, nref, close] {
               close({kOnline, kPlayOnline, kHint, kFriends});
               if (nref) nref->SetOfflinePlay();
               if (mref) mref->OfflineMultiPlayerButton();
             });
  // Until a mode is chosen, what each one is.
  auto* hint = Label(rt, "ModeHintText", m, {0.5f, 1}, {0, -330}, {860, 200},
                     "Online: friends on their own phones.\nOffline: the computer, or friends\ntaking turns on this device.",
                     40, kMuted);

  // Offline: computer opponents, then how many people play on this device. The
  // seat buttons call the network manager by their names (OnlineMenuWiring.h).
  auto* offline = Node(rt, "subMenu_1_Offline", m, {0.5f, 1}, {0, -400}, {940, 440});
  Transform* o = offline->transform();
  Label(rt, "AIsLabel", o, {0.5f, 1}, {0, -35}, {800, 60}, "Computer opponents", 44, Palette::Ink, true);
  auto* dropdownObject = Node(rt, "AIsDropdown", o, {0.5f, 1}, {0, -115}, {620, 100});
  auto* dropdown = dropdownObject->AddComponent<Dropdown>();
  dropdown->options = {"None", "1 computer", "2 computers", "3 computers"};
  dropdown->fontSize = 44;
  auto* selector = dropdownObject->AddComponent<UiDropdown>();
  selector->options = dropdown->options;
  // The record now points at a component of this scene. The SelectorLink added below takes the
  // pointer back when the menu is destroyed, so the two belong together.
  if (refs.selection) refs.selection->AIsSelector = selector;
  Label(rt, "SeatsLabel", o, {0.5f, 1}, {0, -215}, {800, 60}, "Players on this device", 44, Palette::Ink, true);
  auto* link = dropdownObject->AddComponent<SelectorLink>();
  link->dropdown = dropdown;
  link->selector = selector;
  const char* seatNames[4] = {"OnePlayer", "TwoPlayers", "ThreePlayers", "FourPlayers"};
  // The buttons stand at x = -330, -110, 110 and 330; being 190 wide, they have gaps of 30. They
  // get no callback, so their object names are what ties them to an action and must not be changed
  // on their own.
  for (int i = 0; i < 4; ++i) {
    link->seatButtons[static_cast<size_t>(i)] =
        TextButton(rt, seatNames[i], o, {0.5f, 1}, {-330.0f + 220.0f * static_cast<float>(i), -330}, {190, 150},
                   std::to_string(i + 1), Palette::Seat[i], nullptr, 80);
  }
  Ref<SelectorLink> lref(link);
  dropdown->onValueChanged.AddListener([lref](int) { if (lref) lref->Refresh(); });
  // The listener runs on a change, so the first state has to be set by hand. This copies the
  // starting choice to the selector and sets the seat buttons to match; it must come after all of
  // the link's fields are filled.
  link->Refresh();
  offline->SetActive(false);

  // Online: a public match on the servers, or a private room with friends.
  auto* online = Node(rt, "subMenu_1_Online", m, {0.5f, 1}, {0, -400}, {940, 440});
  Transform* on = online->transform();
  Label(rt, "OnlineLabel", on, {0.5f, 1}, {0, -45}, {860, 70}, "Play with people on their own devices", 42,
        Palette::Ink, true);
  // What "Find a match" opens: how many players. The manager grows it to 2.4 times
  // its height (its children keep their sizes), 125 x 2.4 = 300 units.
  auto* playOnline = Panel(rt, "subMenu_1_PlayOnlinePanel", m, {0.5f, 1}, {0, -420}, {840, 125}, kTile, 40);
  Transform* po = playOnline->transform();
  Label(rt, "PlayOnlineTitle", po, {0.5f, 1}, {0, -48}, {760, 64}, "How many players?", 46, Palette::Navy, true);
  // These names repeat those of the offline seat buttons, so a search by name alone is ambiguous.
  // What tells them apart is their parent, and BuildOnlineScreens passes on each parent
  // separately.
  const char* onlineSeats[3] = {"TwoPlayers", "ThreePlayers", "FourPlayers"};
  for (int i = 0; i < 3; ++i) {
    // The buttons stand on the bottom edge while the title hangs from the top, so they move apart
    // as the panel grows. At 300 units the buttons cover heights 20 to 144 and the title 220 to
    // 284; at 125 they would overlap. Label and colour start at two players, matching the colours
    // of the offline buttons.
    TextButton(rt, onlineSeats[i], po, {0.5f, 0}, {-240.0f + 240.0f * static_cast<float>(i), 82}, {200, 124},
               std::to_string(i + 2), Palette::Seat[i + 1], nullptr, 72);
  }
  playOnline->gameObject()->SetActive(false);
  TextButton(rt, "PlayOnline", on, {0.5f, 1}, {0, -170}, {700, 130}, "Find a match", Palette::Seat[1],
             [mref, close] {
               close({kFriends});
               if (mref) mref->PlayOnlinePanel();
             });

  // With friends: make a room and share its code, or join one by its code.
  auto* friends = Node(rt, "PrivateRoomChoicePanel", m, {0.5f, 1}, {0, -400}, {940, 440});
  Transform* f = friends->transform();
  auto* ownPicture = Node(rt, "PlayerIconUI", f, {0.5f, 1}, {-130, -52}, {92, 92})->AddComponent<Image>();
  ownPicture->preserveAspect = true;
  ownPicture->raycastTarget = false;
  refs.ownPicture = ownPicture;
  refs.ownName = Label(rt, "PlayerNameUI", f, {0.5f, 1}, {125, -52}, {380, 70}, "Guest", 46, Palette::Ink, true,
                       TextAnchor::MiddleLeft);
  auto* create = TextButton(rt, "CreateLobbyButton", f, {0.5f, 1}, {0, -170}, {700, 120}, "Create a room",
                            Palette::Green, nullptr, 54);
  auto* lobby = create->gameObject()->AddComponent<CreateLobbyScript>();
  Ref<CreateLobbyScript> cref(lobby);
  // Added after the button is made, because the script it calls is a component of that same
  // button.
  create->onClick.AddListener([cref] { if (cref) cref->CreateprivateLobby(); });
  refs.createButton = create->gameObject();
  Label(rt, "JoinLobbyCaption", f, {0.5f, 1}, {0, -268}, {860, 60}, "Or join a friend's room with its code", 40,
        kMuted);
  auto* code = Node(rt, "JoinLobbyPassInputTextField", f, {0.5f, 1}, {-125, -362}, {490, 110})->AddComponent<InputField>();
  code->placeholder = "Room code";
  code->characterLimit = ShowPrivateRoom::kPasswordLength;
  code->fontSize = 52;
  refs.codeField = code;
  refs.joinButton = TextButton(rt, "JoinLobbyButton", f, {0.5f, 1}, {255, -362}, {230, 110}, "Join", Palette::Seat[1],
                               nullptr, 52);
  // Join is pressable once a whole code is typed. Room codes are capitals and
  // digits: letters typed small are taken as capitals.
  Ref<Button> jref(refs.joinButton);
  SetButtonEnabled(refs.joinButton, false);
  Ref<InputField> cfield(code);
  code->onValueChanged.AddListener([jref, cfield](const std::string& typed) {
    std::string text = typed;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold when the text is not ASCII.
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The field is rewritten only when a letter changed, and without notifying, so this listener
    // does not trigger itself. Typing "aB3" puts "AB3" in the field.
    if (text != typed && cfield) cfield->SetTextWithoutNotify(text);
    if (jref) SetButtonEnabled(jref.Get(), text.size() == static_cast<size_t>(ShowPrivateRoom::kPasswordLength));
  });
  friends->SetActive(false);
  Ref<GameObject> onlineRef(online), friendsRef(friends);
  // Both panels have the same place and size under the menu, so one must be hidden as the other is
  // shown.
  TextButton(rt, "PlayWithFriends", on, {0.5f, 1}, {0, -330}, {700, 130}, "Play with friends", Palette::Purple,
             [onlineRef, friendsRef] {
               if (onlineRef) onlineRef->SetActive(false);
               if (friendsRef) friendsRef->SetActive(true);
             });
  online->SetActive(false);
  *closePanels = {Ref<GameObject>(offline), Ref<GameObject>(online), Ref<GameObject>(playOnline->gameObject()),
                  Ref<GameObject>(hint->gameObject()), Ref<GameObject>(friends)};

  // The manager was created before these objects existed, so it receives them now. The same panels
  // go into refs, which is why this function has to run before BuildOnlineScreens.
  manager->menuPanel = menu->GetComponent<RectTransform>();
  manager->framePanel = frame->GetComponent<RectTransform>();
  manager->subPlanelOfflineMultiplayer = offline;
  manager->subPlanelOnlineMultiplayer = online;
  manager->playOnlinePanel = playOnline->gameObject();
  refs.offlineGroup = offline;
  refs.onlineGroup = online;
  refs.onlineSeats = playOnline->gameObject();
}

// The searching panel and the private room, over everything else of the menu,
// and the behaviour that follows the network manager (frontend/ShowPrivateRoom.h).
void BuildOnlineScreens(Runtime& rt, Transform* c, MenuRefs& refs) {
  Image* shade = ModalDim(rt, "OnlinePanelsDim", c);
  Transform* d = shade->transform();

  auto* searching = Panel(rt, "OnlineSearchingPannel", d, {0.5f, 0.5f}, {0, 0}, {860, 560}, Palette::Card, 60);
  Transform* s = searching->transform();
  Label(rt, "OnlineSearchingText", s, {0.5f, 1}, {0, -140}, {760, 120}, ShowPrivateRoom::kSearchingText, 84,
        Palette::Navy, true);
  auto* dots = searching->gameObject()->AddComponent<SearchingDots>();
  for (int i = 0; i < 3; ++i) {
    // The dots stand at x = -70, 0 and 70. Their order in the array is the order in which they
    // light up, left to right.
    dots->dots[static_cast<size_t>(i)] = Panel(rt, "OnlineSearchingDot" + std::to_string(i + 1), s, {0.5f, 0.5f},
                                               {-70.0f + 70.0f * static_cast<float>(i), 10}, {40, 40}, Palette::Seat[i + 1], 20);
    dots->dots[static_cast<size_t>(i)]->raycastTarget = false;
  }
  // This button and "Leave room" are made without an action and get their listeners further down,
  // once the ShowPrivateRoom they call has been created.
  auto* stop = TextButton(rt, "PublicOnlineSearchStopButton", s, {0.5f, 0}, {0, 110}, {420, 120}, "Stop",
                          Palette::Seat[0], nullptr, 54);
  searching->gameObject()->SetActive(false);

  auto* room = Panel(rt, "CreateLobby_panel", d, {0.5f, 0.5f}, {0, 0}, {980, 1360}, Palette::Card, 60);
  Transform* r = room->transform();
  Label(rt, "PrivateRoomTitle", r, {0.5f, 1}, {0, -95}, {860, 100}, "Private room", 72, Palette::Navy, true);
  Label(rt, "RoomCodeCaption", r, {0.5f, 1}, {0, -200}, {860, 60}, "Room code", 44, kMuted, true);
  auto* tile = Panel(rt, "RoomCodeTile", r, {0.5f, 1}, {0, -310}, {720, 150}, kTile, 40);
  auto* codeText = Label(rt, "RoomCodeTextField", tile->transform(), {0.5f, 0.5f}, {0, 0}, {700, 140}, "", 96,
                         Palette::Navy, true);
  Label(rt, "RoomCodeHint", r, {0.5f, 1}, {0, -430}, {860, 60}, "Friends join with this code", 40,
        Palette::Ink);
  std::array<ShowPrivateRoom::ConnectedPlayerSlot, ShowPrivateRoom::kSlots> slots{};
  for (int i = 0; i < ShowPrivateRoom::kSlots; ++i) {
    const std::string name = "ConnectedPlayerSlot" + std::to_string(i + 1);
    // The slots start at x = -345 and step by 230, which centres a row of four: -345, -115, 115,
    // 345. A different number of slots would need another starting x.
    auto* slot = Node(rt, name, r, {0.5f, 1}, {-345.0f + 230.0f * static_cast<float>(i), -640}, {220, 260});
    auto* back = Panel(rt, name + "Back", slot->transform(), {0.5f, 1}, {0, -85}, {170, 170}, kTile, 85);
    back->raycastTarget = false;
    auto* picture = Node(rt, name + "Picture", slot->transform(), {0.5f, 1}, {0, -85}, {150, 150})->AddComponent<Image>();
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    auto* label = Label(rt, name + "Name", slot->transform(), {0.5f, 0}, {0, 35}, {220, 60}, " ", 38, Palette::Ink, true);
    // The values are assigned by position, so they must stay in the order in which
    // ConnectedPlayerSlot declares its fields.
    slots[static_cast<size_t>(i)] = {slot, picture, label};
  }
  auto* status = Label(rt, "PrivateRoomStatusText", r, {0.5f, 1}, {0, -860}, {860, 70}, "Waiting for players...", 44,
                       Palette::Ink);
  // Sharing the invitation (the sharing layer binds these two).
  TextButton(rt, "GlobalShareButton", r, {0.5f, 0}, {-205, 290}, {380, 120}, "Share", Palette::Purple, nullptr, 50)
      ->gameObject()
      ->AddComponent<GlobalShareScript>();
  TextButton(rt, "WhatsappButton", r, {0.5f, 0}, {205, 290}, {380, 120}, "WhatsApp", Color{0.15f, 0.68f, 0.38f, 1},
             nullptr, 50)
      ->gameObject()
      ->AddComponent<WhatsappButtonScript>();
  auto* leave = TextButton(rt, "PrivateLobbyCloseButton", r, {0.5f, 0}, {0, 120}, {560, 120}, "Leave room", kGrey,
                           nullptr, 50);
  // Both cards and the shade start off. The shade is the parent of both, so a card can be seen
  // only while the shade is active as well.
  room->gameObject()->SetActive(false);
  shade->gameObject()->SetActive(false);

  auto* screen = rt.CreateObject("PrivateRoomScreen")->AddComponentWith<ShowPrivateRoom>([&](ShowPrivateRoom& p) {
    p.CreateLobby_panel = room->gameObject();
    p.playButton = refs.createButton;
    p.ReconnectButton = refs.reconnect;
    p.OnlineSearchingPannel = searching->gameObject();
    p.PlayerIconUI = refs.ownPicture;
    p.PlayerNameUI = refs.ownName;
    p.RoomCodeTextField = codeText;
    p.JoinLobbyPassInputTextField = refs.codeField;
    p.ConnectedPlayerSlots = slots;
    // The same step as in the loop that placed the slots; change both together.
    p.slotSpacing = 230;
    p.roomStatusText = status;
    p.seatTexture = [&rt](int seat) -> std::shared_ptr<Texture> {
      auto* nm = dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(rt));
      // A seat outside the list gives no texture: with two textures held, seats 0 and 1 are
      // answered, while -1 and 2 return null. The manager is looked up on each call, so none needs
      // to exist when the screen is built.
      if (!nm || seat < 0 || seat >= static_cast<int>(nm->OtherPlayersProfileTexture.size())) return nullptr;
      return nm->OtherPlayersProfileTexture[static_cast<size_t>(seat)];
    };
  });
  Ref<ShowPrivateRoom> pref(screen);
  if (refs.joinButton) refs.joinButton->onClick.AddListener([pref] { if (pref) pref->JoinPrivateLobbyUsingPassword(); });
  stop->onClick.AddListener([pref] { if (pref) pref->StopSearch(); });
  leave->onClick.AddListener([pref] { if (pref) pref->LeaveRoom(); });

  // The manager operations of the menu's buttons, by their names.
  refs.menuPanel->AddComponentWith<SubMenu_1_Online_Set_NMServer_Info>([&](SubMenu_1_Online_Set_NMServer_Info& w) {
    // The two seat groups hold buttons with equal names, so each goes into its own field.
    // OnlinePlyerSelector gets the panel with the player counts, while the online group that opens
    // it goes to SetOnlineMultiplayer.
    w.OfflinePlyerSelector = refs.offlineGroup;
    w.OnlinePlyerSelector = refs.onlineSeats;
    w.SetOnlineMultiplayer = refs.onlineGroup;
    w.PrivateLobbyCloseButton = leave;
    w.PublicOnlineSearchStopButton = stop;
  });
  // The same object was given to ShowPrivateRoom as ReconnectButton, so two scripts hold it.
  // BuildMainMenu must have set refs.reconnect before this point.
  if (refs.manager) refs.manager->privateRoomReconnectButton = refs.reconnect;
}

// The order of the steps matters. The manager comes before BuildModeMenu, which fills refs for
// BuildOnlineScreens; the header comes before the name panel that writes to its label; and the
// settings panel comes before the button that looks it up.
void BuildMainMenu(Runtime& rt, GameApp& app) {
  auto* rig = rt.CreateObject("CameraRig");
  rig->transform()->SetPosition({0, 8.0f, -9.0f});
  rig->transform()->LookAt({0, 0.2f, 0.6f});
  // The rig holds the view's position and angle, and the camera hangs under it. The camera's own
  // transform is thus free for the manager and for the punch effect below.
  Camera* cam = AddCamera(rt, rig->transform(), Palette::Sky);
  AddLight(rt);
  auto* world = rt.CreateObject("Diorama");
  world->transform()->SetPosition({0, 0, 0});
  BuildDiorama(rt, world->transform());
  AddSceneMusic(rt, 0.55f);
  rt.CreateObject("XpManager")->AddComponent<XpManager>();
  // Found again by this name when the Shop and Items buttons are made, with no null check, so it
  // must be created before them.
  rt.CreateObject("LevelLoadManager")->AddComponent<LevelLoadManager>();
  // The record and the network manager exist (persistent): a new player gets the
  // default die and piece set, and the equipped ones are published as this player's
  // custom resources.
  rt.CreateObject("AddingDefaultItems")->AddComponentWith<AddingDefaultItems>([&rt](AddingDefaultItems& a) {
    // The manager is looked up each time a value is published, and the value is dropped if there
    // is none. The map is the one in which ApplyPlayerCosmetics writes "LudoPieces".
    a.setCustomResource = [&rt](const std::string& key, const std::string& value) {
      if (auto* link = NetworkManagerLink::Find(rt)) link->MyCustomResource[key] = value;
    };
  });
  // The secondary profile follows the record's balances and name (the menu is where
  // every change of them, a claim, a purchase, a new name, comes back to).
  if (auto* profile = rt.FindObjectOfType<CloudProfileSync>(); profile && CloudSave2::instance &&
                                                               CloudSave2::instance->myCloudDataLudo)
    profile->SaveRecordProfile(*CloudSave2::instance->myCloudDataLudo);

  auto* canvas = MenuCanvas(rt, "Canvas");
  Transform* c = canvas->transform();
  auto* nm = NetworkManagerLink::Find(rt);
  MenuRefs refs;
  refs.selection = nm ? nm->SelectionData() : nullptr;
  // This is null both when there is no manager and when it is of another kind, so one test of
  // refs.online covers the two cases.
  refs.online = dynamic_cast<NetworkManagerSvrsScript*>(nm);

  // The logo and the Play, Rejoin, Shop, Items and Settings buttons hang under this node, so the
  // manager receives them as one mainMenuUI. The header and the panels hang on the canvas itself
  // and are not part of it.
  auto* mainUI = Stretched(rt, "MainMenuUI", c);
  Transform* u = mainUI->transform();
  Title(rt, "LogoText", u, {0.5f, 0.80f}, {0, 0}, {1000, 220}, "Pawnix", 200, kWhite);
  Label(rt, "LogoSubtitle", u, {0.5f, 0.735f}, {0, 0}, {1000, 90}, "3D LUDO", 70, Palette::Seat[3], true);

  auto* managerObject = rt.CreateObject("MainMenuManager");
  refs.manager = managerObject->AddComponentWith<MainMenuManager>([&](MainMenuManager& mm) {
    mm.mainMenuUI = mainUI;
    mm.cameraMain = cam->transform();
    Ref<GameObject> logo(rt.Find("LogoText"));
    Runtime* r = &rt;
    mm.feedBacksToTrigger.effects.push_back([logo, r] {
      if (logo) Tweens::Of(*r).PunchScale(logo->transform(), Vector3{0.12f}, 0.8f);
    });
    Ref<GameObject> diorama(world);
    mm.feedBacksAlwaysOn.effects.push_back([diorama] {
      // The effect may run more than once, so it first checks for a Spin. A second one would add
      // its turn to the first, making 16 degrees a second instead of 8.
      if (diorama && !diorama->GetComponent<Spin>()) diorama->AddComponent<Spin>()->degreesPerSecond = {0, 8, 0};
    });
    Ref<GameObject> camObject(cam->gameObject());
    mm.feedBacksCamera.effects.push_back([camObject, r] {
      if (camObject) Tweens::Of(*r).PunchScale(camObject->transform(), Vector3{0.05f}, 0.4f);
    });
  });
  Ref<MainMenuManager> mref(refs.manager);
  TextButton(rt, "PlayButton", u, {0.5f, 0.30f}, {0, 0}, {640, 200}, "PLAY", Palette::Green,
             [mref] { if (mref) mref->PlayButton(); }, 100);
  // Back into an online match the connection dropped out of (shown while the
  // network manager keeps that match).
  auto* reconnect = Node(rt, "ReconnectButton", u, {0.5f, 0.42f}, {0, 0}, {560, 130});
  TextButton(rt, "ReconnectGameButton", reconnect->transform(), {0.5f, 0.5f}, {0, 0}, {560, 130}, "Rejoin match",
             Palette::Orange, nullptr, 56);
  reconnect->SetActive(false);
  refs.reconnect = reconnect;
  if (refs.online) {
    Ref<NetworkManagerSvrsScript> online(refs.online);
    // The manager gets a function rather than a value, so each call reads the current state. It
    // answers false once the network manager is gone.
    refs.manager->bShowReconnectButton = [online] { return online && online->bShowReconnectButton; };
  }
  Ref<LevelLoadManager> lref(rt.Find("LevelLoadManager")->GetComponent<LevelLoadManager>());
  TextButton(rt, "ShopButton", u, {0.5f, 0.09f}, {-340, 0}, {300, 140}, "Shop", Palette::Orange,
             [lref] { if (lref) lref->ShopMenuScene(); }, 50);
  TextButton(rt, "InventoryButton", u, {0.5f, 0.09f}, {0, 0}, {300, 140}, "Items", Palette::Seat[1],
             [lref] { if (lref) lref->InventoryMenuScene(); }, 50);

  BuildModeMenu(rt, c, refs);
  BuildHeader(rt, c);
  Ref<GameObject> aref(BuildAvatarPanel(rt, c));
  rt.Find("PlayerPicture")->GetComponent<Button>()->onClick.AddListener([aref] {
    if (aref) aref->SetActive(true);
  });
  auto* realNamePanel = BuildNamePanel(rt, c, rt.Find("PlayerNameText")->GetComponent<Text>());
  // The header's edit button opens the name panel (built after the header).
  Ref<GameObject> nref(realNamePanel);
  rt.Find("EditNameButton")->GetComponent<Button>()->onClick.AddListener([nref] {
    if (nref) nref->SetActive(true);
  });
  BuildSettingsPanel(rt, c, app);
  Ref<GameObject> sref(rt.Find("SettingsPanel"));
  TextButton(rt, "SettingsButton", u, {0.5f, 0.09f}, {340, 0}, {300, 140}, "Settings", Palette::Purple,
             [sref] { if (sref) sref->SetActive(true); }, 50);
  BuildOnlineScreens(rt, c, refs);
  BuildFriendsPanel(rt, c);  // over the online screens; its buttons in the menu, the room and the header
  // The header's picture routine waits for the room screen, which is there now.
  if (auto* icon = rt.FindObjectOfType<SetPlayerIconOnMainMenu>(true))
    icon->privateRoomScreenExists = [] { return ShowPrivateRoom::Instance != nullptr; };
}

}  // namespace

// Each scene that wants music calls this and gets its own "SoundManager" object. The title and the
// main menu use volume 0.55, the match 0.45.
void AddSceneMusic(Runtime& rt, float volume) {
  auto* o = rt.CreateObject("SoundManager");
  auto& audio = AudioSystem::Of(rt);
  auto music = AudioClipLibrary::Standard().Get("MusicLoop");
  auto* source = o->AddComponent<AudioSource>();
  source->clip = music;
  source->loop = true;
  source->volume = volume;
  // The loop goes to the music group, while the match's one-shots use the effects group, so the
  // two can be set apart in the mixer.
  source->outputAudioMixerGroup = audio.musicGroup();
  o->AddComponentWith<LudoSoundManager>([&](LudoSoundManager& s) {
    s.bgMusic = music;
    s.bgClip = source;
    s.playButtonClip = AudioClipLibrary::Standard().Get("Click");
  });
  // Started last, when the clip, the loop flag, the volume and the group are set and
  // LudoSoundManager already holds the source.
  source->Play();
}

// Everything hangs under parent, so turning or moving the parent carries the whole scene. The
// board is 0.4 thick and centred at -0.2, which puts its top at height 0; the heights below are
// counted from there.
void BuildDiorama(Runtime& rt, Transform* parent) {
  // The board in soft tints, so the white die stands out against it.
  Mesh3D(rt, "Board", procedural::Box({10, 0.4f, 10}), Color{0.80f, 0.74f, 0.64f, 1}, {0, -0.2f, 0}, parent);
  const Color track{0.64f, 0.71f, 0.84f, 1};
  // A strip 0.06 thick and centred at 0.03 lies exactly on the board. Both strips share one height
  // and one colour, so where they cross no seam shows.
  Mesh3D(rt, "TrackX", procedural::Box({10, 0.06f, 1.8f}), track, {0, 0.03f, 0}, parent);
  Mesh3D(rt, "TrackZ", procedural::Box({1.8f, 0.06f, 10}), track, {0, 0.03f, 0}, parent);
  // The pairs are x and z, so a Vector2's y becomes depth on the board. The index is the seat's
  // index into Palette::Seat, so the order decides which colour stands in which corner. A slab 3.4
  // wide centred at 3.1 reaches from 1.4 to 4.8, clear of the track's edge at 0.9 and inside the
  // board's edge at 5.
  const Vector2 homes[4] = {{-3.1f, 3.1f}, {3.1f, -3.1f}, {3.1f, 3.1f}, {-3.1f, -3.1f}};
  auto slab = procedural::Box({3.4f, 0.1f, 3.4f});
  // Round meshes in two details, full and Low's: the quality level picks one (QualityMesh).
  auto low = [](int full) { return GraphicsQuality::RoundSegmentsAt(QualityLevel::Low, full); };
  const auto profile = procedural::PawnProfile(1.1f);
  // Each mesh is built once and shared by all sixteen pawns, so another pawn costs no new
  // geometry.
  auto pawnFine = procedural::Lathe(profile, 28), pawnCoarse = procedural::Lathe(profile, low(28));
  auto round = [&rt, parent](const char* name, std::shared_ptr<Mesh> fine, std::shared_ptr<Mesh> coarse, Color c,
                             Vector3 pos) {
    // fine is copied into the call here and moved away only afterwards. Moving it first would
    // leave the renderer with an empty pointer. The object starts with the fine mesh, and
    // QualityMesh holds both.
    GameObject* o = Mesh3D(rt, name, fine, c, pos, parent);
    auto* q = o->AddComponent<QualityMesh>();
    q->fine = std::move(fine);
    q->coarse = std::move(coarse);
    return o;
  };
  for (int s = 0; s < 4; ++s) {
    Vector3 centre(homes[s].x, 0.05f, homes[s].y);
    Mesh3D(rt, "Home", slab, Palette::Seat[s], centre, parent);
    for (int k = 0; k < 4; ++k) {
      // The low bit of k picks the side in x and the high bit the side in z, so the four pawns
      // form a square. For seat 0 and k = 3 the pawn stands at (-2.35, 0.10, 3.85); 0.10 is the
      // top of the slab.
      Vector3 p = centre + Vector3(k % 2 ? 0.75f : -0.75f, 0.05f, k / 2 ? 0.75f : -0.75f);
      auto* shadow = round("Pawn", pawnFine, pawnCoarse, Palette::Seat[s], p)->AddComponent<BlobShadow>();
      shadow->radius = 0.7f;
      shadow->groundY = 0.10f;
    }
  }
  // The die's stand: a navy plinth under the yellow centre, the die floating over it
  // with its shadow on the stand.
  round("CentrePlinth", procedural::Cylinder(1.05f, 0.12f, 40), procedural::Cylinder(1.05f, 0.12f, low(40)),
        Palette::Navy, {0, 0.03f, 0});
  round("Centre", procedural::Cylinder(0.9f, 0.22f, 40), procedural::Cylinder(0.9f, 0.22f, low(40)), Palette::Seat[3],
        {0, 0.1f, 0});
  const std::array<Vector3, 6> faces = {Vector3(0, 0, 1),  Vector3(0, -1, 0), Vector3(1, 0, 0),
                                        Vector3(0, 1, 0),  Vector3(-1, 0, 0), Vector3(0, 0, -1)};
  // Half the diagonal of a 1.3 cube is about 1.13. At the lowest point of its hover, 2.05 - 0.12,
  // a corner therefore stays above 0.8, and the turning die cannot touch the stand.
  auto* die = Mesh3D(rt, "Die", procedural::DieBox(1.3f, faces), kWhite, {0, 2.05f, 0}, parent);
  die->transform()->SetEulerAngles({-25, 35, 15});
  die->GetComponent<MeshRenderer>()->material.mainTexture =
      procedural::DieFaces(128, Color{1, 1, 1, 1}, Color{0.08f, 0.09f, 0.14f, 1});
  die->AddComponent<Spin>()->degreesPerSecond = {20, 50, 0};
  // Works together with the Spin above, since one writes the position and the other the rotation.
  // It swings about the height of 2.05 given when the die was made.
  die->AddComponent<Hover>();
  auto* dieShadow = die->AddComponent<BlobShadow>();
  dieShadow->radius = 0.8f;
  // This is the yellow centre's height of 0.1 plus its thickness of 0.22, so it has to follow when
  // either changes.
  dieShadow->groundY = 0.32f;
  dieShadow->opacity = 0.45f;
}

Template MakePopupTemplate() {
  // The function runs for each object made from the template and gets its runtime from that
  // object, so the template itself is tied to no scene. Unlike ModalCard, it turns nothing off.
  return Template{"Popup", [](GameObject& o) {
    Runtime& rt = o.runtime();
    o.AddComponent<RectTransform>();
    Image* dim = ModalDim(rt, "PopupDim", o.transform());
    auto* card = Panel(rt, "PopupCard", dim->transform(), {0.5f, 0.5f}, {0, 0}, {900, 560}, Palette::Card, 60);
    auto* popup = o.AddComponent<Popup>();
    popup->popupText = Label(rt, "PopupText", card->transform(), {0.5f, 1}, {0, -170}, {800, 220}, "", 56,
                             Palette::Ink, true);
    popup->no_btn = TextButton(rt, "PopupNoButton", card->transform(), {0.5f, 0}, {-210, 110}, {360, 130}, "No",
                               Color{0.6f, 0.64f, 0.72f, 1}, nullptr);
    popup->yes_btn = TextButton(rt, "PopupYesButton", card->transform(), {0.5f, 0}, {210, 110}, {360, 130}, "Yes",
                                Palette::Seat[0], nullptr);
    // The caption is the child named "Text" that TextButton is expected to make. Neither lookup is
    // checked, so a change of that name would fail here.
    popup->no_btn_Text = popup->no_btn->gameObject()->transform()->Find("Text")->gameObject()->GetComponent<Text>();
    popup->yes_btn_Text = popup->yes_btn->gameObject()->transform()->Find("Text")->gameObject()->GetComponent<Text>();
  }};
}

// This just stores the builders, and a scene is built when the runtime loads it. The main menu's
// builder keeps a reference to app for its Quit button, so app must live as long as the scene can
// be loaded.
void RegisterMenuScenes(Runtime& runtime, GameApp& app) {
  runtime.RegisterScene(SceneNames::LoginTapToStart, [](Runtime& rt) { BuildTitle(rt); });
  runtime.RegisterScene(SceneNames::MainMenu, [&app](Runtime& rt) { BuildMainMenu(rt, app); });
  runtime.RegisterScene(SceneNames::ShopScene, [](Runtime& rt) { BuildShop(rt); });
  runtime.RegisterScene(SceneNames::InventoryScene, [](Runtime& rt) { BuildInventory(rt); });
}

}  // namespace ludo::app
