// The match screen. Portrait layout on the 1080 x 1920 reference canvas: the
// board fills the middle; the seats' panels sit in the corners where their homes
// are seen from seat 0's side (seat 0 bottom-left, 3 bottom-right, 2 top-left,
// 1 top-right); the prompts sit just under the board; the result screen covers
// everything when the match ends. Chat bubbles show beside the seats' pictures
// (MatchChatHud.cpp).
#include "app/match/MatchHud.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/match/LudoScene1.h"
#include "app/match/MatchChatHud.h"
#include "app/match/MatchArt.h"
#include "app/match/MatchViews.h"
#include "app/UiKit.h"
#include "frontend/MatchBadges.h"
#include "frontend/Settings.h"
#include "match/LudoGameMode.h"
#include "platform/audio/AudioMixer.h"
#include "platform/ui/RichText.h"
#include "platform/scene/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/Widgets.h"
#include "progression/EndScreenRewards.h"

namespace ludo::app::match {
namespace {

// Canvas units of the layout (reference canvas 1080 x 1920, scaled as phones do).
constexpr float kPanelFromEdge = 250.0f;   // a seat panel's centre, from the top or bottom edge
constexpr float kPanelReach = 400.0f;      // what the panels, their glow and the gear take from an edge
constexpr float kPanelInnerEdge = 470.0f;  // a panel's inner end, from the side edge, and a margin
constexpr float kBannerHeight = 92.0f;
constexpr float kPortraitBannerY = 448.0f;  // above the bottom panels' glow
constexpr float kLandscapeBannerY = 100.0f; // between the bottom panels

// A card laid out for a portrait screen shrinks, while it is shown, until it fits a
// short screen (landscape) with a small margin; it never grows past its layout.
class FitCardOnScreen : public Component {
 public:
  void Update() override {
    auto* rect = gameObject()->GetComponent<RectTransform>();
    auto* canvas = gameObject()->GetComponentInParent<Canvas>();
    if (!rect || !canvas) return;
    const float px = canvas->scaleFactor();
    const Vector2 need = rect->sizeDelta * px;
    const float fit = std::min({1.0f, 0.96f * static_cast<float>(Screen::height()) / std::max(need.y, 1.0f),
                                0.96f * static_cast<float>(Screen::width()) / std::max(need.x, 1.0f)});
    if (transform()->localScale().x != fit) transform()->SetLocalScale(Vector3{fit, fit, 1.0f});
  }
};

// The corner each seat's panel sits in, as seat 0's side sees the homes.
const std::array<Vector2, 4> kSeatCorner = {Vector2{0, 0}, Vector2{1, 1}, Vector2{0, 1}, Vector2{1, 0}};

const Color kInk{0.13f, 0.16f, 0.26f, 1};
const Color kWhite{1, 1, 1, 1};

using ui::Node;

Image* Picture(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
               Vector2 size, std::shared_ptr<Sprite> sprite, Color c = kWhite) {
  auto* img = Node(rt, name, parent, anchor, pos, size)->AddComponent<Image>();
  img->sprite = std::move(sprite);
  img->color = c;
  img->raycastTarget = false;
  img->preserveAspect = true;
  return img;
}

// The menus' label, never bold here (the match texts set <b> where they want it).
Text* Label(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
            Vector2 size, const std::string& text, float fontSize, Color c,
            TextAnchor align = TextAnchor::MiddleCenter) {
  return ui::Label(rt, name, parent, anchor, pos, size, text, fontSize, c, false, align);
}

Image* Plate(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
             Vector2 size, Color c, float radius) {
  auto* img = Node(rt, name, parent, anchor, pos, size)->AddComponent<Image>();
  img->color = c;
  img->cornerRadius = radius;
  img->raycastTarget = false;
  return img;
}

Button* MakeButton(Runtime& rt, const std::string& name, Transform* parent, Vector2 pos, Vector2 size,
                   const std::string& text, Color c) {
  GameObject* o = Node(rt, name, parent, {0.5f, 0.5f}, pos, size);
  auto* img = o->AddComponent<Image>();
  img->color = c;
  img->cornerRadius = size.y * 0.5f;
  auto* b = o->AddComponent<Button>();
  Label(rt, "Text", o->transform(), {0.5f, 0.5f}, {0, 0}, size, "<b>" + text + "</b>", 50, kWhite);
  return b;
}

// Keeps the banners where the layout puts them for the current screen.
class HudLayoutView : public Component {
 public:
  std::vector<RectTransform*> banners;
  void LateUpdate() override {
    if (Screen::width() == shownW_ && Screen::height() == shownH_) return;
    shownW_ = Screen::width();
    shownH_ = Screen::height();
    HudLayout layout = HudLayoutFor(shownW_, shownH_);
    for (RectTransform* r : banners) {
      if (!r) continue;
      r->anchoredPosition = layout.banner;
      r->sizeDelta.x = layout.bannerWidth;
    }
  }

 private:
  int shownW_ = -1, shownH_ = -1;
};

// ---------------------------------------------------------------- seat panels

void BuildSeatPanels(Runtime& rt, LudoGameMode& gm, Transform* canvas) {
  const auto& pics = Pictures();
  gm.playerUIDisplays.assign(4, PlayerUIDisplay{});
  gm.DiceSidePannelDisplay.assign(4, nullptr);
  gm.FinishPositionUIDisplay.assign(4, nullptr);
  const auto& corner = kSeatCorner;
  // The in-match badges: every seat's name, level and picture, filled when the
  // match has started (offline: "Player n", the player's level, an icon per seat).
  auto* badges = canvas->gameObject()->AddComponent<SetLudoScenePlayersIconAndName>();
  for (int s = 0; s < 4; ++s) {
    const std::string n = std::to_string(s);
    Vector2 a = corner[s];
    float dx = a.x < 0.5f ? 1.0f : -1.0f, dy = a.y < 0.5f ? 1.0f : -1.0f;
    float y = dy * kPanelFromEdge;
    Color seat = kSeatShade[static_cast<size_t>(s)];
    auto& d = gm.playerUIDisplays[static_cast<size_t>(s)];

    Image* plate = Plate(rt, "PlayerPanel" + n, canvas, a, {dx * 240.0f, y}, {440, 200}, Color{1, 1, 1, 0.9f}, 44);
    Plate(rt, "Stripe", plate->transform(), {a.x, 0.5f}, {dx * 8.0f, 0}, {16, 150}, seat, 8);

    GameObject* glow = Node(rt, "PlayerGlow" + n, canvas, a, {dx * 125.0f, y}, {290, 290});
    auto* glowImage = glow->AddComponent<Image>();
    glowImage->sprite = pics.glow;
    glowImage->raycastTarget = false;
    glow->AddComponent<UiImage>()->color = Color{1, 1, 1, 1};
    auto* glowView = glow->AddComponent<UiImageView>();
    glowView->image = glowImage;
    glowView->baseColor = Color{seat.r, seat.g, seat.b, 0.95f};

    Image* avatar = Picture(rt, "PlayerIcon" + n, canvas, a, {dx * 125.0f, y}, {164, 164},
                            pics.avatars[static_cast<size_t>(s)]);
    // Name and level as the in-match badges fill them (below).
    Text* name = Label(rt, "PlayerName" + n, canvas, a, {dx * 345.0f, y + 50}, {206, 56}, "", 40, kInk,
                       dx > 0 ? TextAnchor::MiddleLeft : TextAnchor::MiddleRight);
    name->bold = true;
    auto* fit = name->gameObject()->AddComponent<NameFit>();
    fit->label = name;
    Image* levelPill = Plate(rt, "PlayerLevel" + n, avatar->transform(), {0.5f, 0.5f}, {dx * 58.0f, -62},
                             {74, 48}, kInk, 24);
    Text* level = Label(rt, "PlayerLevelText" + n, levelPill->transform(), {0.5f, 0.5f}, {0, 1}, {74, 48}, "",
                        32, kWhite);
    level->bold = true;
    auto* levelView = avatar->gameObject()->AddComponent<SeatLevelView>();
    levelView->label = level;
    levelView->badge = levelPill->gameObject();
    levelPill->gameObject()->SetActive(false);
    badges->PlayersNameUI.push_back(name);
    badges->PlayersIconUI.push_back(avatar->gameObject());
    badges->PlayersLevelUI.push_back(level);
    if (s == 0) {
      auto* own = avatar->gameObject()->AddComponent<OwnSeatBadge>();
      own->match = &gm;
      own->name = name;
      own->level = level;
      own->picture = avatar;
    }

    GameObject* strip = Node(rt, "DiceSidePannel" + n, canvas, a, {dx * 330.0f, y - 32}, {236, 76});
    auto* bg = strip->AddComponent<Image>();
    bg->color = Color{0.9f, 0.92f, 0.96f, 1};
    bg->cornerRadius = 20;
    bg->raycastTarget = false;
    strip->AddComponent<SidePanelView>()->direction = dx;
    gm.DiceSidePannelDisplay[static_cast<size_t>(s)] = strip;

    // The place medal on the panel beside the avatar (a finished seat throws no more).
    GameObject* badge = Node(rt, "FinishPosition" + n, canvas, a, {dx * 262.0f, y - 32}, {92, 92});
    auto* badgeImage = badge->AddComponent<Image>();
    badgeImage->raycastTarget = false;
    badgeImage->preserveAspect = true;
    badge->AddComponent<UiImage>();
    badge->AddComponent<UiImageView>()->image = badgeImage;
    badge->SetActive(false);
    gm.FinishPositionUIDisplay[static_cast<size_t>(s)] = badge;

    d.PlayerIconUIElementsNonInterective = {plate->gameObject(), avatar->gameObject(), name->gameObject(), strip};
    d.Glow = glow;
    d.Icon = avatar->gameObject();
  }
  // One side-panel entry: a die face picture.
  gm.NumDiceSidePannelDisplay = Template{"NumDiceSidePannelDisplay", [](GameObject& o) {
    o.AddComponent<RectTransform>()->Place({0, 0.5f}, {0, 0}, {66, 66});
    auto* img = o.AddComponent<Image>();
    img->raycastTarget = false;
    o.AddComponent<UiImage>();
    auto* view = o.AddComponent<UiImageView>();
    view->image = img;
    for (const auto& f : Pictures().dieFaces) view->sprites.push_back(f);
  }};
  gm.DiceNumSpritesList.clear();
  for (int k = 1; k <= 6; ++k) gm.DiceNumSpritesList.push_back("DiceFace" + std::to_string(k));
}

// ---------------------------------------------------------------- turn display

void BuildTurnDisplay(Runtime& rt, LudoGameMode& gm, Transform* canvas) {
  const auto& pics = Pictures();
  GameObject* timerHolder = Node(rt, "TurnTimer", canvas, {0, 0}, {0, 0}, {0, 0});
  timerHolder->GetComponent<RectTransform>()->Stretch();
  // The badge sits on the upper inner corner of the avatar of the seat on turn.
  GameObject* badge = Node(rt, "TurnTimerBGImage", timerHolder->transform(), {0, 0}, {175, 312}, {116, 116});
  auto* ring = badge->AddComponent<Image>();
  ring->sprite = pics.disc;
  ring->color = kWhite;
  ring->raycastTarget = false;
  badge->AddComponent<UiImage>();
  auto* inner = Picture(rt, "TurnTimerFill", badge->transform(), {0.5f, 0.5f}, {0, 0}, {96, 96}, pics.disc);
  Text* label = Label(rt, "TurnTimerText", badge->transform(), {0.5f, 0.5f}, {0, 2}, {110, 110}, "10", 52, kInk);
  badge->SetActive(false);
  auto* view = timerHolder->AddComponent<TurnTimerView>();
  view->match = &gm;
  view->badge = badge;
  view->image = inner;
  view->label = label;
  for (int s = 0; s < 4; ++s) {
    const Vector2 a = kSeatCorner[static_cast<size_t>(s)];
    const float dx = a.x < 0.5f ? 1.0f : -1.0f, dy = a.y < 0.5f ? 1.0f : -1.0f;
    view->anchors[static_cast<size_t>(s)] = a;
    view->places[static_cast<size_t>(s)] = {dx * 175.0f, dy * kPanelFromEdge + 62.0f};
  }
  gm.TurnTimerBGImage = badge;
  gm.TurnTimerText = label->gameObject();

  // Prompts under the board.
  GameObject* prompts = Node(rt, "Prompts", canvas, {0, 0}, {0, 0}, {0, 0});
  prompts->GetComponent<RectTransform>()->Stretch();
  auto* layout = prompts->AddComponent<HudLayoutView>();
  auto* pv = prompts->AddComponent<PromptView>();
  pv->match = &gm;
  pv->moveText = "Tap a glowing piece to move";
  auto makeBanner = [&](const std::string& name) {
    GameObject* o = Node(rt, name, prompts->transform(), {0.5f, 0}, {0, kPortraitBannerY}, {760, kBannerHeight});
    layout->banners.push_back(o->GetComponent<RectTransform>());
    auto* img = o->AddComponent<Image>();
    img->color = Color{0.12f, 0.16f, 0.3f, 0.88f};
    img->cornerRadius = kBannerHeight * 0.5f;
    img->raycastTarget = false;
    auto* ui = o->AddComponent<UiImage>();
    ui->alpha = 0.0f;
    o->SetActive(false);
    return o;
  };
  GameObject* throwBanner = makeBanner("YourTurn_ThrowDiceMessage");
  auto* ts = throwBanner->AddComponent<YourTurn_ThrowDice_Script>();
  ts->MessageSprites = {"Your turn!", "Tap the die to throw"};
  ts->image = throwBanner->GetComponent<UiImage>();
  GameObject* moveBanner = makeBanner("MoveLudoPieceMessage");
  auto* ms = moveBanner->AddComponent<MoveYourTokenScript>();
  ms->image = moveBanner->GetComponent<UiImage>();
  pv->throwPrompt = ts;
  pv->movePrompt = ms;
  // One label over both banners, drawn by the prompt view.
  GameObject* textHolder = Node(rt, "PromptText", prompts->transform(), {0.5f, 0}, {0, kPortraitBannerY},
                               {740, kBannerHeight});
  layout->banners.push_back(textHolder->GetComponent<RectTransform>());
  pv->label = textHolder->AddComponent<Text>();
  pv->label->fontSize = 42;
  pv->label->color = kWhite;
  gm.YourTurn_ThrowDiceMessageUIObject = throwBanner;
  gm.MoveLudoPieceMessageUIObject = moveBanner;

  GameObject* hand = Node(rt, "HandGustureHelpObject", canvas, {0, 0}, {0, 0}, {170, 170});
  auto* handImage = hand->AddComponent<Image>();
  handImage->sprite = pics.hand;
  handImage->raycastTarget = false;
  hand->AddComponent<HandHintView>()->match = &gm;
  hand->SetActive(false);
  gm.HandGustureHelpObject = hand;

  // The start-of-match caption fades out on its own.
  GameObject* caption = Node(rt, "GameStartDisplayScreen", canvas, {0.5f, 0.5f}, {0, 0}, {620, 150});
  auto* pill = caption->AddComponent<Image>();
  pill->cornerRadius = 75;
  pill->raycastTarget = false;
  Text* ct = Label(rt, "GameStartText", caption->transform(), {0.5f, 0.5f}, {0, 0}, {620, 150},
                   "<b>Let's play!</b>", 84, kWhite);
  auto* fade = caption->AddComponent<UiImage>();
  auto* cv = caption->AddComponent<UiImageView>();
  cv->image = pill;
  cv->label = ct;
  cv->baseColor = Color{0.12f, 0.16f, 0.3f, 0.8f};
  auto* start = caption->AddComponent<GameStartDisplayScreen>();
  start->text = fade;
  start->Fade();
}

// ---------------------------------------------------------------- settings

// The settings button at the top and its panel: volumes, the board view, leaving.
// Opening calls SettingOpen (offline the match pauses), closing SettingClose.
void BuildSettings(Runtime& rt, LudoGameMode& gm, Transform* canvas) {
  const auto& pics = Pictures();
  const Color navy{0.13f, 0.16f, 0.3f, 1};
  const Color green{0.2f, 0.72f, 0.35f, 1};
  Ref<LudoGameMode> match(&gm);
  ViewToggleSync* panelSync = nullptr;

  // The gear first, so the open panel's dim covers it.
  GameObject* gear = ui::Node(rt, "MatchSettingsButton", canvas, {0.5f, 1}, {0, -100}, {132, 132});
  auto* gearImage = gear->AddComponent<Image>();
  gearImage->sprite = pics.gear;
  gearImage->preserveAspect = true;

  GameObject* panel = ui::Stretched(rt, "MatchSettingsPanel", canvas);
  // The dim blocks the widgets under it; the seats ignore touches while the menu is open.
  panel->AddComponent<Image>()->color = Color{0.05f, 0.08f, 0.18f, 0.62f};
  Transform* card = ui::Panel(rt, "MatchSettingsCard", panel->transform(), {0.5f, 0.5f}, {0, 0}, {920, 1180},
                              kWhite, 60)->transform();
  card->gameObject()->AddComponent<FitCardOnScreen>();
  ui::Label(rt, "MatchSettingsTitle", card, {0.5f, 1}, {0, -95}, {840, 110}, "Settings", 72, navy, true);
  auto row = [&](const char* name, const char* caption, float y) {
    ui::Label(rt, name, card, {0.5f, 1}, {0, y}, {760, 60}, caption, 44, kInk, true, TextAnchor::MiddleLeft);
  };
  row("MatchVolumeLabel", "Volume", -210);
  auto* master = ui::Node(rt, "MatchMasterVolumeSlider", card, {0.5f, 1}, {0, -290}, {760, 80})->AddComponent<Slider>();
  row("MatchEffectsLabel", "Sound effects", -390);
  auto* fx = ui::Node(rt, "MatchEffectsVolumeSlider", card, {0.5f, 1}, {0, -470}, {760, 80})->AddComponent<Slider>();
  for (Slider* sl : {master, fx}) {
    sl->minValue = AudioMixer::kSilentDb;  // -80 dB, silence
    sl->maxValue = 0;
  }
  // The volumes as in the menu: the same script, the same stored values.
  ui::Node(rt, "MatchSettings", canvas, {0.5f, 0.5f}, {0, 0}, {0, 0})
      ->AddComponentWith<SettingScript>([&](SettingScript& sc) {
        sc.sliderObj = master;
        sc.sliderObjFXVol = fx;
      });

  // The board view: one toggle (on = flat 2D board), bound by the match camera
  // when it is installed, ticked as the board is.
  row("MatchViewLabel", "Board view", -580);
  auto* toggle = ui::Node(rt, "View2DToggle", card, {0.5f, 1}, {-340, -680}, {84, 84})->AddComponent<Toggle>();
  toggle->SetIsOnWithoutNotify(gm.bIs2D);
  ui::Label(rt, "View2DLabel", card, {0.5f, 1}, {40, -680}, {600, 70}, "Flat 2D board", 44, kInk, false,
            TextAnchor::MiddleLeft);
  panelSync = toggle->gameObject()->AddComponent<ViewToggleSync>();
  panelSync->match = &gm;
  panelSync->toggle = toggle;
  gm.toggle_2dView = toggle->gameObject();

  // Leaving asks first: a card over the panel. Leaving: offline there is no
  // server; the match goes to the main menu as the result screen does, with the
  // time running again.
  GameObject* confirm = ui::Stretched(rt, "LeaveMatchConfirm", panel->transform());
  confirm->AddComponent<Image>()->color = Color{0.05f, 0.08f, 0.18f, 0.55f};  // takes the taps off the panel
  Transform* ask = ui::Panel(rt, "LeaveMatchConfirmCard", confirm->transform(), {0.5f, 0.5f}, {0, 0}, {820, 560},
                             kWhite, 56)->transform();
  ui::Label(rt, "LeaveMatchConfirmTitle", ask, {0.5f, 1}, {0, -100}, {740, 90}, "Leave this match?", 60, navy, true);
  ui::Label(rt, "LeaveMatchConfirmText", ask, {0.5f, 1}, {0, -200}, {740, 90}, "You will lose your progress in it.",
            40, kInk, false);
  Ref<GameObject> confirmRef(confirm);
  ui::TextButton(rt, "LeaveMatchConfirmButton", ask, {0.5f, 0}, {-180, 110}, {320, 120}, "Leave", kSeatShade[0],
                 [match] {
                   if (!match) return;
                   match->OnSetting_HomeButton();
                   if (match->bOnline) return;
                   match->SettingClose();
                   match->GameEnd_GoToMainMenuFromEndScreen();
                 });
  ui::TextButton(rt, "LeaveMatchCancelButton", ask, {0.5f, 0}, {180, 110}, {320, 120}, "Stay", green,
                 [confirmRef] {
                   if (confirmRef) confirmRef->SetActive(false);
                 });
  confirm->SetActive(false);
  Button* home = ui::TextButton(rt, "Setting_HomeButton", card, {0.5f, 0}, {0, 300}, {620, 124}, "Leave match",
                                kSeatShade[0], [confirmRef] {
                                  if (confirmRef) confirmRef->SetActive(true);
                                });
  Picture(rt, "HomeIcon", home->transform(), {0, 0.5f}, {78, 6}, {64, 64}, pics.home);
  gm.Setting_HomeButton = home->gameObject();
  Ref<GameObject> panelRef(panel);
  ui::TextButton(rt, "MatchSettingsCloseButton", card, {0.5f, 0}, {0, 130}, {620, 124}, "Resume", green,
                 [match, panelRef, confirmRef] {
                   if (confirmRef) confirmRef->SetActive(false);
                   if (panelRef) panelRef->SetActive(false);
                   if (match) match->SettingClose();
                 });
  panel->SetActive(false);

  gear->AddComponent<Button>()->onClick.AddListener([match, panelRef, r = &rt] {
    if (!match || !panelRef || panelRef->activeSelf()) return;
    if (auto* sound = LudoSoundManager::Find(*r)) sound->MainMenuPlayButton();
    panelRef->SetActive(true);
    match->SettingOpen();
  });
}

// ---------------------------------------------------------------- result screen

void BuildResultScreen(Runtime& rt, LudoGameMode& gm, EndScreenRewards& rewards, Transform* canvas) {
  const auto& pics = Pictures();
  GameObject* screen = Node(rt, "GameEnd_Result_UI_Screen", canvas, {0, 0}, {0, 0}, {0, 0});
  screen->GetComponent<RectTransform>()->Stretch();
  auto* dim = screen->AddComponent<Image>();
  dim->color = Color{0.05f, 0.08f, 0.18f, 0.62f};  // takes the touches off the board
  Transform* card = Plate(rt, "ResultCard", screen->transform(), {0.5f, 0.5f}, {0, -10}, {940, 1260}, kWhite, 60)->transform();
  card->gameObject()->AddComponent<FitCardOnScreen>();
  Plate(rt, "ResultHeader", card, {0.5f, 1}, {0, -95}, {940, 190}, Color{0.2f, 0.45f, 0.92f, 1}, 60);
  auto* view = screen->AddComponent<ResultView>();
  view->match = &gm;
  view->rewards = &rewards;
  view->title = Label(rt, "ResultTitle", card, {0.5f, 1}, {0, -95}, {900, 150}, "<b>Match over</b>", 80, kWhite);

  // Stars: only the awarded ones, shown by the match (a star not awarded is not drawn).
  const Vector2 starPos[3] = {{-250, 330}, {0, 370}, {250, 330}};
  const float starSize[3] = {190, 250, 190};
  gm.GameEnd_StarsList.clear();
  for (int i = 0; i < 3; ++i) {
    GameObject* star = Node(rt, "GameEndStar" + std::to_string(i), card, {0.5f, 0.5f}, starPos[i], Vector2(starSize[i]));
    auto* st = star->AddComponent<Stars_GameEnd>();
    auto* sv = star->AddComponent<StarView>();
    if (i == 1) {
      Image* burst = Picture(rt, "ParticleBursts", star->transform(), {0.5f, 0.5f}, {0, 0}, {420, 420}, pics.burst);
      burst->gameObject()->SetActive(false);
      st->ParticleBursts = burst->gameObject();
      sv->burst = burst->gameObject();
    }
    Picture(rt, "Star", star->transform(), {0.5f, 0.5f}, {0, 0}, Vector2(starSize[i]), pics.star);
    star->SetActive(false);
    gm.GameEnd_StarsList.push_back(star);
  }

  // Standings.
  for (int i = 0; i < 4; ++i) {
    float y = 150.0f - 96.0f * static_cast<float>(i);
    view->rowPlates[static_cast<size_t>(i)] =
        Plate(rt, "StandingRow" + std::to_string(i), card, {0.5f, 0.5f}, {0, y}, {800, 84}, Color{0.93f, 0.95f, 0.99f, 1}, 42)
            ->gameObject();
    view->rowMedals[static_cast<size_t>(i)] = Picture(rt, "StandingMedal" + std::to_string(i), card, {0.5f, 0.5f}, {-345, y}, {76, 76}, pics.medals[static_cast<size_t>(i)]);
    view->rowIcons[static_cast<size_t>(i)] = Picture(rt, "StandingIcon" + std::to_string(i), card, {0.5f, 0.5f}, {-250, y}, {70, 70}, pics.avatars[0]);
    view->rows[static_cast<size_t>(i)] = Label(rt, "StandingText" + std::to_string(i), card, {0.5f, 0.5f}, {70, y}, {520, 80}, "", 44, kInk, TextAnchor::MiddleLeft);
  }

  // The reward offer.
  GameObject* offer = Node(rt, "RewardOffer", card, {0.5f, 0.5f}, {0, -420}, {860, 420});
  Transform* o = offer->transform();
  Label(rt, "RewardCaption", o, {0.5f, 1}, {0, -30}, {800, 60}, "<b>Your reward</b>", 46, Color{0.4f, 0.45f, 0.55f, 1});
  Picture(rt, "GoldIcon", o, {0.5f, 0.5f}, {-300, 90}, {84, 84}, pics.gold);
  view->goldText = Label(rt, "GoldText", o, {0.5f, 0.5f}, {-185, 90}, {140, 80}, "", 54, kInk, TextAnchor::MiddleLeft);
  Picture(rt, "GemIcon", o, {0.5f, 0.5f}, {-40, 90}, {80, 80}, pics.gem);
  view->gemText = Label(rt, "GemText", o, {0.5f, 0.5f}, {70, 90}, {120, 80}, "", 54, kInk, TextAnchor::MiddleLeft);
  view->xpText = Label(rt, "ExpText", o, {0.5f, 0.5f}, {270, 90}, {200, 80}, "", 54, Color{0.45f, 0.3f, 0.85f, 1});
  Button* claim = MakeButton(rt, "ClaimButton", o, {0, -90}, {420, 130}, "Claim", Color{0.2f, 0.72f, 0.35f, 1});
  claim->onClick.AddListener([&rewards] { rewards.ClaimReward(); });
  Button* twice = MakeButton(rt, "DoubleRewardButton", o, {0, -90}, {360, 130}, "x2  Watch ad", Color{1.0f, 0.6f, 0.1f, 1});
  if (Scene1Installs().doubleRewardAdvert) {
    claim->gameObject()->GetComponent<RectTransform>()->anchoredPosition = {-200, -90};
    twice->gameObject()->GetComponent<RectTransform>()->anchoredPosition = {200, -90};
    twice->onClick.AddListener([&rewards] {
      if (auto& show = Scene1Installs().doubleRewardAdvert) show(rewards);
    });
  } else {
    twice->gameObject()->SetActive(false);  // no advert service installed
  }
  rewards._adButton = twice->gameObject();
  offer->SetActive(false);
  view->offer = offer;

  screen->SetActive(false);
  for (int s = 0; s < 4; ++s) {
    const std::string n = std::to_string(s);
    if (GameObject* name = rt.Find("PlayerName" + n)) view->seatNames[static_cast<size_t>(s)] = name->GetComponent<Text>();
    if (GameObject* icon = rt.Find("PlayerIcon" + n)) view->seatPictures[static_cast<size_t>(s)] = icon->GetComponent<Image>();
  }
  gm.GameEnd_Result_UI_Screen = screen;
  gm.rewards = view;
}

}  // namespace

Vector2 SeatPanelCorner(int seat) { return kSeatCorner[static_cast<size_t>(std::clamp(seat, 0, 3))]; }

HudLayout HudLayoutFor(int W, int H) {
  HudLayout l;
  const float w = static_cast<float>(std::max(W, 1)), h = static_cast<float>(std::max(H, 1));
  // The canvas scale (match 0.5 between width and height, as Canvas::scaleFactor).
  l.scale = std::sqrt(w / 1080.0f * h / 1920.0f);
  const float s = l.scale;
  const float canvasWidth = w / s;
  if (W < H) {
    l.banner = {0.0f, kPortraitBannerY};
    l.bannerWidth = std::min(760.0f, canvasWidth - 80.0f);
    const float bottom = (kPortraitBannerY + kBannerHeight * 0.5f + 14.0f) * s;
    const float top = h - kPanelReach * s;
    l.boardFrame = Rect{0.015f * w, bottom, 0.97f * w, top - bottom};
  } else {
    l.banner = {0.0f, kLandscapeBannerY};
    l.bannerWidth = std::clamp(canvasWidth - 2.0f * kPanelInnerEdge - 40.0f, 300.0f, 760.0f);
    const float left = kPanelInnerEdge * s, bottom = (kLandscapeBannerY + kBannerHeight * 0.5f + 14.0f) * s;
    const float top = h - 180.0f * s;
    l.boardFrame = Rect{left, bottom, w - 2.0f * left, top - bottom};
  }
  return l;
}

void BuildMatchHud(Runtime& rt, LudoGameMode& gm, EndScreenRewards& rewards) {
  GameObject* canvasObject = rt.CreateObject("MatchCanvas");
  canvasObject->AddComponent<RectTransform>()->Stretch();
  canvasObject->AddComponent<Canvas>();
  Transform* canvas = canvasObject->transform();
  BuildSeatPanels(rt, gm, canvas);
  // The bubbles over the panels, under the turn timer; the chat bar under the pop-ups.
  MatchChat* chat = BuildChatBubbles(rt, gm, canvas, kSeatCorner);
  BuildTurnDisplay(rt, gm, canvas);
  BuildChatBar(rt, *chat, canvas);
  BuildSettings(rt, gm, canvas);
  BuildResultScreen(rt, gm, rewards, canvas);
}

}  // namespace ludo::app::match
