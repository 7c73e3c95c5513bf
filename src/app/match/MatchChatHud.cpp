// The match screen's chat. Each seat's chat area is anchored at its panel's
// corner; the bubble layout table places the bubble and the emoji inside it (x
// towards the other side of the screen, y towards the board), and the area's
// place and scale on the screen come from ChatAreaFor. The bubble: a seat-coloured
// rim, a white fill, the line in dark ink, a tail towards the seat's picture. A line
// or emoji pops in and fades out over the last moments of its five seconds.
#include "app/match/MatchChatHud.h"

#include <algorithm>
#include <cmath>

#include "app/UiKit.h"
#include "app/match/EmojiArt.h"
#include "app/match/MatchArt.h"
#include "frontend/MatchChat.h"
#include "frontend/Settings.h"
#include "match/LudoGameMode.h"
#include "platform/render/Screen.h"
#include "platform/routines/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"

namespace ludo::app::match {
namespace {

const Color kInk{0.13f, 0.16f, 0.26f, 1};
const Color kWhite{1, 1, 1, 1};
constexpr float kRim = 5.0f;          // the bubble's seat-coloured rim (table units)
constexpr float kEmojiSize = 140.0f;  // table units
constexpr float kEmojiX = 420.0f;     // the emoji's x from the corner (its y is the table's)
constexpr float kChatFont = 48.0f;    // drawn at kTextInset: about 26 characters to a bubble line
// The label has the bubble's size and is drawn a little smaller, so the text keeps off the rim.
constexpr float kTextInset = 0.9f;
// The bubble's edge towards the seat's corner, in table units (x0 less half the
// narrowest bubble, xf less half the widest: 297 and 290).
constexpr float kBubbleEdge = 293.0f;
constexpr Vector2 kCardSize{1000.0f, 800.0f};

Vector2 Direction(Vector2 corner) { return {corner.x < 0.5f ? 1.0f : -1.0f, corner.y < 0.5f ? 1.0f : -1.0f}; }

// One seat's chat widgets.
struct SeatChat {
  RectTransform* area = nullptr;
  GameObject* bubble = nullptr;
  RectTransform* tail = nullptr;
  Image* tailImage = nullptr;
  std::vector<Image*> bubbleImages;  // rim, tail, fill
  Text* label = nullptr;
  Image* emoji = nullptr;
  Vector2 direction{1.0f};
};

// Keeps the chat areas, the chat button and the chat bar's card where the layout
// puts them for the current screen.
class ChatLayoutView : public Component {
 public:
  std::array<SeatChat, 4> seats;
  RectTransform* button = nullptr;
  RectTransform* card = nullptr;
  void LateUpdate() override {
    if (Screen::width() == shownW_ && Screen::height() == shownH_) return;
    shownW_ = Screen::width();
    shownH_ = Screen::height();
    const ChatAreaLayout l = ChatAreaFor(shownW_, shownH_);
    for (SeatChat& s : seats) {
      if (!s.area) continue;
      const Vector2 offset = s.direction.x > 0 ? l.offset : l.offsetRight;
      s.area->anchoredPosition = {s.direction.x * offset.x, s.direction.y * offset.y};
      s.area->transform()->SetLocalScale(Vector3{l.scale, l.scale, 1.0f});
      const bool left = s.direction.x > 0, bottom = s.direction.y > 0;
      if (l.besidePicture) {
        s.tail->anchorMin = s.tail->anchorMax = {left ? 0.0f : 1.0f, 0.5f};
        s.tail->anchoredPosition = {left ? -18.0f : 18.0f, bottom ? -8.0f : 8.0f};
        s.tailImage->sprite = BubbleTail(left ? TailPoint::Left : TailPoint::Right);
      } else {
        s.tail->anchorMin = s.tail->anchorMax = {left ? 0.2f : 0.8f, bottom ? 0.0f : 1.0f};
        s.tail->anchoredPosition = {0.0f, bottom ? -18.0f : 18.0f};
        s.tailImage->sprite = BubbleTail(bottom ? TailPoint::Down : TailPoint::Up);
      }
    }
    const float s = std::sqrt(static_cast<float>(shownW_) / 1080.0f * static_cast<float>(shownH_) / 1920.0f);
    const Vector2 canvas{static_cast<float>(shownW_) / s, static_cast<float>(shownH_) / s};
    if (shownW_ < shownH_) {
      if (button) button->Place({0.5f, 0.0f}, {0, 78}, {116, 116});
      if (card) {
        const float fit = std::min(1.0f, (canvas.x - 40.0f) / kCardSize.x);
        card->Place({0.5f, 0.0f}, {0, 375.0f + kCardSize.y * 0.5f * fit}, kCardSize);
        card->transform()->SetLocalScale(Vector3{fit, fit, 1.0f});
      }
    } else {
      if (button) button->Place({0.5f, 1.0f}, {165, -100}, {116, 116});
      if (card) {
        const float fit = std::min(1.0f, 0.94f * canvas.y / kCardSize.y);
        card->Place({0.5f, 0.5f}, {0, -20}, kCardSize);
        card->transform()->SetLocalScale(Vector3{fit, fit, 1.0f});
      }
    }
  }
  FrameNeed frameNeed() const override {
    return Screen::width() == shownW_ && Screen::height() == shownH_ ? FrameNeed::None : FrameNeed::Every;
  }

 private:
  int shownW_ = -1, shownH_ = -1;
};

// A new line or emoji pops in (0.15 s); in its last second it fades out at the end.
class ChatFadeView : public Component {
 public:
  MatchChat* chat = nullptr;
  std::array<SeatChat, 4> seats;
  static constexpr float kPop = 0.15f, kFade = 0.35f;

  void LateUpdate() override {
    if (!chat) return;
    const double now = Time::time();
    for (size_t s = 0; s < seats.size(); ++s) {
      SeatChat& v = seats[s];
      Track& c = chat_[s];
      Follow(c, chat->ChatFadeTimeRemaining[s], v.label ? v.label->text : kNothing, now);
      if (v.bubble) {
        const float k = Pop(c, now);
        v.bubble->transform()->SetLocalScale(Vector3{k, k, 1.0f});
        const float a = Alpha(c, now);
        for (Image* img : v.bubbleImages) img->color.a = a;
        if (v.label) v.label->color.a = a;
      }
      Track& e = emoji_[s];
      Follow(e, chat->EmojiesFadeTimeRemaining[s], v.emoji && v.emoji->sprite ? v.emoji->sprite->name : kNothing, now);
      if (v.emoji) {
        const float k = Pop(e, now);
        v.emoji->transform()->SetLocalScale(Vector3{k, k, 1.0f});
        v.emoji->color.a = Alpha(e, now);
      }
    }
  }
  FrameNeed frameNeed() const override {
    if (!chat) return FrameNeed::None;
    for (size_t s = 0; s < seats.size(); ++s)
      if (chat->ChatFadeTimeRemaining[s] > 0 || chat->EmojiesFadeTimeRemaining[s] > 0 || chat_[s].left > 0 ||
          emoji_[s].left > 0)
        return FrameNeed::Every;
    return FrameNeed::None;
  }

 private:
  struct Track {
    int left = 0;
    std::string shown;
    double shownAt = -1e9, countAt = -1e9;
  };
  static inline const std::string kNothing;
  static void Follow(Track& t, int left, const std::string& shown, double now) {
    if (left == MatchChat::kShowSeconds && (t.left != left || t.shown != shown)) t.shownAt = now;
    if (left != t.left) t.countAt = now;
    t.left = left;
    if (t.shown != shown) t.shown = shown;
  }
  static float Pop(const Track& t, double now) {
    const float u = std::clamp(static_cast<float>(now - t.shownAt) / kPop, 0.0f, 1.0f);
    return 0.8f + 0.2f * (1.0f - (1.0f - u) * (1.0f - u));
  }
  // The count steps once a second: in its last second the picture goes in the final moments.
  static float Alpha(const Track& t, double now) {
    if (t.left != 1) return 1.0f;
    return std::clamp((1.0f - static_cast<float>(now - t.countAt)) / kFade, 0.0f, 1.0f);
  }
  std::array<Track, 4> chat_, emoji_;
};

}  // namespace

const std::vector<std::string>& ChatPhrases() {
  static const std::vector<std::string> phrases = {
      "Hello!",     "Good luck!",        "Nice move!",
      "Well played!", "Oops!",           "Hurry up, please!",
      "Sorry, I had to send you home!", "Good game, everyone!"};
  return phrases;
}

ChatAreaLayout ChatAreaFor(int W, int H) {
  ChatAreaLayout l;
  if (W < H) {
    // Over the name and the dice strip of the seat's panel, past its picture and the
    // turn timer's badge on it.
    l.scale = 0.75f;
    l.offset = {236.0f - kBubbleEdge * l.scale, 252.0f};
    l.offsetRight = {l.offset.x, 167.0f};
    l.besidePicture = true;
  } else {
    // In the side column between the panels, clear of the board.
    l.scale = 0.65f;
    l.offset = l.offsetRight = {20.0f - kBubbleEdge * l.scale, 352.0f};
    l.besidePicture = false;
  }
  return l;
}

namespace {

float Overlap(const Rect& a, const Rect& b) {
  const float w = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
  const float h = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0.0f;
}

bool DrawsOpaque(GameObject* o) {
  if (auto* text = o->GetComponent<Text>(); text && text->isActiveAndEnabled() && !text->text.empty())
    return text->color.a >= 0.5f;
  auto* image = o->GetComponent<Image>();
  return image && image->isActiveAndEnabled() && image->color.a >= 0.5f;
}

// The first opaque widget drawn after `target` (in hierarchy order, outside its own
// subtree) that covers `area` px² or more of `shown`.
GameObject* CoveredBy(Transform* node, GameObject* target, const Rect& shown, float area, bool& passed) {
  GameObject* o = node->gameObject();
  if (!o->activeInHierarchy()) return nullptr;
  if (o == target) {
    passed = true;
    return nullptr;  // its own parts are the picture
  }
  if (auto* r = o->GetComponent<RectTransform>(); passed && r && DrawsOpaque(o) && Overlap(r->screenRect(), shown) >= area)
    return o;
  for (Transform* child : node->children())
    if (GameObject* c = CoveredBy(child, target, shown, area, passed)) return c;
  return nullptr;
}

}  // namespace

std::string ChatHiddenBecause(const MatchChat& chat, int seat, bool emoji) {
  if (seat < 0 || seat >= 4) return "no such seat";
  GameObject* target = nullptr;
  if (emoji) {
    if (seat < static_cast<int>(chat.PlayersEmojiesDisplayUIArray.size()) && chat.PlayersEmojiesDisplayUIArray[seat])
      target = chat.PlayersEmojiesDisplayUIArray[static_cast<size_t>(seat)]->gameObject();
  } else if (seat < static_cast<int>(chat.PlayersChatDisplayUIArray.size()) && chat.PlayersChatDisplayUIArray[seat]) {
    if (Transform* bubble = chat.PlayersChatDisplayUIArray[static_cast<size_t>(seat)]->transform()->parent())
      target = bubble->gameObject();
  }
  if (!target) return "no widget";
  if (!target->activeInHierarchy()) return "inactive";
  if (!DrawsOpaque(target)) return "transparent";
  const Rect shown = target->GetComponent<RectTransform>()->screenRect();
  const Rect screen{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  if (shown.width <= 0 || shown.height <= 0) return "no size";
  if (shown.x < -1 || shown.y < -1 || shown.xMax() > screen.xMax() + 1 || shown.yMax() > screen.yMax() + 1)
    return "off screen";
  Transform* root = target->transform();
  while (root->parent()) root = root->parent();
  bool passed = false;
  if (GameObject* over = CoveredBy(root, target, shown, shown.width * shown.height / 3.0f, passed))
    return "under " + over->name;
  return {};
}

MatchChat* BuildChatBubbles(Runtime& rt, LudoGameMode& gm, Transform* canvas, const std::array<Vector2, 4>& seatCorner) {
  GameObject* layer = ui::Stretched(rt, "ChatLayer", canvas);
  auto* chat = layer->AddComponent<MatchChat>();
  chat->BindTo(gm);
  auto* layout = layer->AddComponent<ChatLayoutView>();
  auto* fade = layer->AddComponent<ChatFadeView>();
  fade->chat = chat;
  chat->PlayersChatDisplayUIArray.assign(4, nullptr);
  chat->PlayersEmojiesDisplayUIArray.assign(4, nullptr);
  for (int s = 0; s < 4; ++s) {
    const std::string n = std::to_string(s);
    const Vector2 corner = seatCorner[static_cast<size_t>(s)];
    const Color shade = kSeatShade[static_cast<size_t>(s)];
    SeatChat v;
    v.direction = Direction(corner);
    v.area = ui::Node(rt, "ChatArea" + n, layer->transform(), corner, {0, 0}, {0, 0})->GetComponent<RectTransform>();
    Transform* area = v.area->transform();

    // The bubble: its size and place are set by the chat for every line.
    const ChatBubblePlacement first = ChatBubbleFor(s, 0.5f);
    Image* rim = ui::Panel(rt, "ChatBubble" + n, area, {0.5f, 0.5f}, first.position, first.size, shade, 36);
    rim->raycastTarget = false;
    v.bubble = rim->gameObject();
    v.tailImage = ui::Node(rt, "ChatBubbleTail" + n, v.bubble->transform(), {0, 0.5f}, {0, 0}, {46, 46})
                      ->AddComponent<Image>();
    v.tailImage->color = shade;
    v.tailImage->raycastTarget = false;
    v.tail = v.tailImage->gameObject()->GetComponent<RectTransform>();
    GameObject* fillObject = ui::Stretched(rt, "ChatBubbleFill" + n, v.bubble->transform());
    fillObject->GetComponent<RectTransform>()->sizeDelta = {-2.0f * kRim, -2.0f * kRim};
    auto* fill = fillObject->AddComponent<Image>();
    fill->color = kWhite;
    fill->cornerRadius = 36 - kRim;
    fill->raycastTarget = false;
    v.bubbleImages = {rim, v.tailImage, fill};
    // The line as it was typed: no markup.
    v.label = ui::Label(rt, "ChatText" + n, v.bubble->transform(), {0.5f, 0.5f}, {0, 0}, first.size, "", kChatFont, kInk);
    v.label->richText = false;
    v.label->raycastTarget = false;
    v.label->transform()->SetLocalScale(Vector3{kTextInset, kTextInset, 1.0f});
    v.bubble->SetActive(false);
    chat->PlayersChatDisplayUIArray[static_cast<size_t>(s)] = v.label;

    float emojiY = 0;
    chat->EmojiShiftPositionOnChatDialgueSizeChange(s, 0, emojiY);
    const float emojiX = BubbleLayoutFor(s).x0 < 0 ? -kEmojiX : kEmojiX;
    v.emoji = ui::Node(rt, "ChatEmoji" + n, area, {0.5f, 0.5f}, {emojiX, emojiY}, Vector2{kEmojiSize})->AddComponent<Image>();
    v.emoji->preserveAspect = true;
    v.emoji->raycastTarget = false;
    v.emoji->gameObject()->SetActive(false);
    chat->PlayersEmojiesDisplayUIArray[static_cast<size_t>(s)] = v.emoji;

    layout->seats[static_cast<size_t>(s)] = v;
    fade->seats[static_cast<size_t>(s)] = v;
  }
  return chat;
}

void BuildChatBar(Runtime& rt, MatchChat& chat, Transform* canvas) {
  auto* layout = canvas->gameObject()->GetComponentInChildren<ChatLayoutView>(true);
  const Color blue{0.24f, 0.52f, 0.95f, 1};

  GameObject* buttonObject = ui::Node(rt, "ChatButton", canvas, {0.5f, 0}, {0, 78}, {116, 116});
  auto* icon = buttonObject->AddComponent<Image>();
  icon->sprite = ChatIcon();
  icon->preserveAspect = true;
  auto* toggle = buttonObject->AddComponent<ToggleChatBarMenu>();
  Runtime* r = &rt;
  buttonObject->AddComponent<Button>()->onClick.AddListener([r, toggle] {
    if (auto* sound = LudoSoundManager::Find(*r)) sound->MainMenuPlayButton();
    toggle->ToggleChatBar();
  });

  // The bar: a light shade that closes it on a tap beside the card, and the card.
  GameObject* bar = ui::Stretched(rt, "ChatBarMenu", canvas);
  bar->SetActive(false);  // hidden before anything is put in it: the picker loads when first shown
  toggle->ChatBarMenu = bar;
  auto* shade = ui::Stretched(rt, "ChatBarDim", bar->transform())->AddComponent<Image>();
  shade->color = Color{0.02f, 0.04f, 0.14f, 0.3f};
  auto* closer = shade->gameObject()->AddComponent<Button>();
  closer->pressedColor = closer->normalColor;
  closer->onClick.AddListener([toggle] { toggle->HideChatBar(); });
  Image* card = ui::Panel(rt, "ChatBarCard", bar->transform(), {0.5f, 0}, {0, 775}, kCardSize, kWhite, 50);
  Transform* c = card->transform();
  // A tap on the card itself changes nothing (it is not the shade's).
  auto* cardBlock = card->gameObject()->AddComponent<Button>();
  cardBlock->pressedColor = cardBlock->normalColor;

  const auto& phrases = ChatPhrases();
  for (size_t i = 0; i < phrases.size(); ++i) {
    const float x = i % 2 == 0 ? -240.0f : 240.0f, y = -70.0f - 96.0f * static_cast<float>(i / 2);
    Button* b = ui::TextButton(rt, "ChatPhrase" + std::to_string(i), c, {0.5f, 1}, {x, y}, {460, 84}, phrases[i], blue,
                               nullptr, phrases[i].size() > 22 ? 30.0f : 36.0f);
    auto* script = b->gameObject()->AddComponent<TextChatScript>();
    script->chat = &chat;
    Text* label = b->gameObject()->GetComponentInChildren<Text>(true);  // the bar is hidden while built
    b->onClick.AddListener([script, label, toggle] {
      script->SendChatToPlayers(label);
      toggle->HideChatBar();
    });
  }
  ui::Panel(rt, "ChatBarDivider", c, {0.5f, 1}, {0, -448}, {900, 4}, Color{0.88f, 0.9f, 0.95f, 1}, 2)->raycastTarget = false;

  GameObject* pickerObject = ui::Node(rt, "EmojiPicker", c, {0.5f, 0}, {0, 175}, {900, 300});
  auto* picker = pickerObject->AddComponent<AddEmojiButtons>();
  picker->chat = &chat;
  picker->columns = 6;
  picker->cellSize = {150, 150};
  picker->firstCell = {75, -75};
  Ref<ToggleChatBarMenu> toggleRef(toggle);
  picker->EmojiButtonToAdd = Template{"EmojiButton", [r, toggleRef](GameObject& o) {
    o.AddComponent<RectTransform>()->Place({0, 1}, {0, 0}, {132, 132});
    auto* back = o.AddComponent<Image>();
    back->color = Color{0.93f, 0.95f, 1.0f, 1};
    back->cornerRadius = 36;
    GameObject* face = r->CreateObject("Emoji", o.transform());
    face->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {112, 112});
    auto* picture = face->AddComponent<Image>();
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    auto* send = o.AddComponent<SendEmoji>();
    send->image = picture;
    Ref<SendEmoji> sendRef(send);
    o.AddComponent<Button>()->onClick.AddListener([r, sendRef, toggleRef] {
      if (auto* sound = LudoSoundManager::Find(*r)) sound->MainMenuPlayButton();
      if (sendRef) sendRef->SendEmojiToPlayers();
      if (toggleRef) toggleRef->HideChatBar();
    });
  }};

  if (layout) {
    layout->button = buttonObject->GetComponent<RectTransform>();
    layout->card = card->gameObject()->GetComponent<RectTransform>();
  }
}

}  // namespace ludo::app::match
