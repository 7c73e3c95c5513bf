// In-match chat and emoji: the bubbles' layout, the five-second count-down, the
// local sends and the checks on what arrives.
#include "frontend/MatchChat.h"

#include <algorithm>

#include "match/LudoGameMode.h"
#include "match/NetworkManagerLink.h"
#include "platform/core/Log.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"

namespace ludo {

// ---------------------------------------------------------------- layout

const ChatBubbleLayout& BubbleLayoutFor(int index) {
  // Row 1 is row 0 with every sign turned, so those two bubbles grow in opposite directions. Keep
  // the pair in step when changing a number.
  static const ChatBubbleLayout kTable[4] = {
      {327, 600, 50, 85, {135, 175, 220}},
      {-327, -600, -50, -85, {-135, -175, -220}},
      {327, 600, -50, -85, {-135, -175, -220}},
      {-327, -600, 50, 50, {135, 175, 220}},
  };
  static const ChatBubbleLayout kNone{};
  // An index outside 0 to 3 gets a default layout instead of reading past the table. Both are
  // static, so the returned reference stays valid.
  return index >= 0 && index < 4 ? kTable[index] : kNone;
}

// Up to one line the bubble grows in width: 0.5 lines give 60 + 560 * 0.5 = 340 wide and 65 high,
// with x halfway between x0 and xf. At exactly one line the width reaches 620, the fixed width of
// taller bubbles, so there is no jump in width. Above that only height and y step: 106 high up to
// two lines, 145 beyond, with the two-line y midway between y1 and y3.
ChatBubblePlacement ChatBubbleFor(int index, float lines) {
  const ChatBubbleLayout& t = BubbleLayoutFor(index);
  ChatBubblePlacement p;
  if (lines <= 1.0f) {
    p.size = {60.0f + (620.0f - 60.0f) * lines, 65.0f};
    p.position = {t.x0 + (t.xf - t.x0) * lines, t.y1};
  } else {
    p.size = {620.0f, lines <= 2.0f ? 106.0f : 145.0f};
    p.position = {t.xf, lines <= 2.0f ? t.y1 + (t.y3 - t.y1) * 0.5f : t.y3};
  }
  return p;
}

namespace {

// Code points of valid UTF-8 without control characters; -1 otherwise.
int PrintableCharacters(const std::string& s) {
  int count = 0;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length of the sequence: 0xE2 starts three bytes. A
    // continuation byte in first place, or 0xF8 and above, gives 0 and is refused.
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // A sequence cut off by the end of the string is refused here, which keeps the reads of s[i +
    // k] below in bounds.
    if (n == 0 || i + n > s.size()) return -1;
    // The shift drops the length bits: n = 2 leaves the mask 0x1F. For the bytes C3 A9 that gives
    // 3, then (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return -1;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80
    // decodes to 0, below 0x80, and is refused. The last range in the test excludes the UTF-16
    // surrogates.
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;  // overlong, out of range
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return -1;                // control characters
    ++count;
    i += n;
  }
  return count;
}

// Counts the bytes that don't continue a sequence, without checking validity. For lines that
// passed CheckLine this equals the count made there. These are code points, so a letter with a
// separate combining accent counts as two.
int Characters(const std::string& s) {
  int count = 0;
  for (unsigned char c : s) count += (c & 0xC0) != 0x80;
  return count;
}

RectTransform* RectOf(Component* c) { return c ? c->gameObject()->GetComponent<RectTransform>() : nullptr; }

}  // namespace

// The result is a fraction, not rounded up: half a line of text gives 0.5, which ChatBubbleFor
// turns into a narrower bubble.
float ChatLines(const std::string& line) {
  return static_cast<float>(Characters(line)) / MatchChat::kCharactersPerLine;
}

// ---------------------------------------------------------------- binding

void MatchChat::BindTo(LudoGameMode& match) {
  // The link runs both ways; OnDestroy undoes the match's side of it.
  match_ = &match;
  match.chatDisplay = this;
}

// A count-down stopped in mid-wait wouldn't reach the line that clears its flag. With the flag
// left true, later bubbles would start no count-down and would stay on screen.
void MatchChat::OnDisable() { bChatFadeRunning = bEmojiFadeRunning = false; }

void MatchChat::OnDestroy() {
  // Another display may have been bound to the match since, and its link must be left alone.
  if (LudoGameMode* m = match_.Get(); m && m->chatDisplay == this) m->chatDisplay = nullptr;
}

Text* MatchChat::Label(int seat) const {
  return seat >= 0 && seat < static_cast<int>(PlayersChatDisplayUIArray.size())
             ? PlayersChatDisplayUIArray[static_cast<size_t>(seat)]
             : nullptr;
}

Image* MatchChat::Emoji(int seat) const {
  return seat >= 0 && seat < static_cast<int>(PlayersEmojiesDisplayUIArray.size())
             ? PlayersEmojiesDisplayUIArray[static_cast<size_t>(seat)]
             : nullptr;
}

// ---------------------------------------------------------------- checks

bool MatchChat::SeatInMatch(int index) const {
  // The range test comes before SeatAt. With no match bound, each seat counts as absent and both
  // show methods refuse.
  LudoGameMode* m = match_.Get();
  return m && index >= 0 && index < 4 && m->SeatAt(index) != nullptr;
}

// Returns the reason for refusal, or an empty string for an acceptable line. The byte limit is
// tested first, so an overlong line isn't decoded at all; the character limit is separate because
// one character can take up to four bytes.
std::string MatchChat::CheckLine(const std::string& line) {
  if (line.empty()) return "empty line";
  if (line.size() > kMaxChatBytes) return "line of " + std::to_string(line.size()) + " bytes";
  const int characters = PrintableCharacters(line);
  if (characters < 0) return "line is not printable UTF-8";
  if (characters > kMaxChatCharacters) return "line of " + std::to_string(characters) + " characters";
  return {};
}

// Lengths are tested before a key is built from the names, and the key is looked up before a load
// is started, so an unknown name costs no load.
std::string MatchChat::CheckEmoji(const std::string& sprite, const std::string& Texture) const {
  if (sprite.empty() || Texture.empty() || sprite.size() > kMaxEmojiNameBytes || Texture.size() > kMaxEmojiNameBytes)
    return "emoji name of bad length";
  if (!AssetLoader::Of(runtime()).Has(EmojiKey(Texture, sprite))) return "unknown emoji";
  return {};
}

// ---------------------------------------------------------------- chat

bool MatchChat::ShowChat(int index, const std::string& inchat) {
  // An accepted seat is within 0 to 3, which the per-seat arrays below rely on. A refusal returns
  // before anything on screen has changed.
  std::string why = SeatInMatch(index) ? CheckLine(inchat) : "seat not in the match";
  Text* label = Label(index);
  if (why.empty() && !label) why = "seat has no chat label";
  if (!why.empty()) {
    Log::Warning("chat: refused a line for seat ", index, ": ", why);
    return false;
  }
  const float lines = ChatLines(inchat);
  const ChatBubblePlacement place = ChatBubbleFor(index, lines);
  // The label's parent is the bubble's background. Both get the same size, while the position goes
  // to the parent alone.
  Transform* bubble = label->transform()->parent();
  if (RectTransform* r = bubble ? bubble->gameObject()->GetComponent<RectTransform>() : nullptr) {
    r->sizeDelta = place.size;
    r->anchoredPosition = place.position;
  }
  if (RectTransform* r = RectOf(label)) r->sizeDelta = place.size;
  // An emoji already on screen has to make room for the new bubble height. A hidden one is placed
  // by PutEmoji when it appears.
  if (EmojiesFadeTimeRemaining[static_cast<size_t>(index)] > 0) {
    // The y coordinate is passed by reference, so the call moves the emoji directly.
    if (RectTransform* r = RectOf(Emoji(index))) EmojiShiftPositionOnChatDialgueSizeChange(index, lines, r->anchoredPosition.y);
  }
  label->text = inchat;
  if (bubble) bubble->gameObject()->SetActive(true);
  // A new line restarts the seat's time in full, whatever was left of the previous one.
  ChatFadeTimeRemaining[static_cast<size_t>(index)] = kShowSeconds;
  // One routine serves all four seats. A second one running alongside would take two seconds off
  // per second.
  if (!bChatFadeRunning) StartRoutine(FadeOutChat(), "FadeOutChat");
  return true;
}

// The seat isn't checked here; callers pass 0 to 3. A visible emoji goes back to its place for
// zero lines, since the bubble it made room for is gone.
void MatchChat::HideChat(int seat) {
  ChatFadeTimeRemaining[static_cast<size_t>(seat)] = 0;
  Text* label = Label(seat);
  if (!label) return;
  label->text.clear();
  if (Transform* bubble = label->transform()->parent()) bubble->gameObject()->SetActive(false);
  if (EmojiesFadeTimeRemaining[static_cast<size_t>(seat)] > 0) {
    if (RectTransform* r = RectOf(Emoji(seat))) EmojiShiftPositionOnChatDialgueSizeChange(seat, 0, r->anchoredPosition.y);
  }
}

Routine MatchChat::FadeOutChat() {
  bChatFadeRunning = true;
  for (;;) {
    // The tick is shared by the seats, so a line that arrives while the routine runs can lose part
    // of its first second: set to 5 with 0.3 seconds to the next tick, it hides after 4.3 seconds.
    co_await WaitSeconds(1.0);
    bool showing = false;
    for (int s = 0; s < 4; ++s) {
      int& left = ChatFadeTimeRemaining[static_cast<size_t>(s)];
      // The first test keeps idle seats at 0, so HideChat runs once, at the step from 1 to 0.
      if (left > 0 && --left == 0) HideChat(s);
      showing = showing || left > 0;
    }
    // Ends when no seat has time left; the next ShowChat starts the routine again.
    if (!showing) break;
  }
  bChatFadeRunning = false;
}

// ---------------------------------------------------------------- emoji

void MatchChat::EmojiShiftPositionOnChatDialgueSizeChange(int index, float lines, float& PosY) const {
  const ChatBubbleLayout& t = BubbleLayoutFor(index);
  // No bubble (0 lines) and a one-line bubble share the first position.
  PosY = lines <= 1.0f ? t.emojiY[0] : lines <= 2.0f ? t.emojiY[1] : t.emojiY[2];
}

void MatchChat::UpdateEmojiPositionDueToChatDialoge(int index) {
  RectTransform* r = RectOf(Emoji(index));
  if (!r) return;
  Text* label = Label(index);
  // The index is tested before the array is read. The remaining time, not the label's text,
  // decides whether a bubble counts.
  const bool chatting = index >= 0 && index < 4 && ChatFadeTimeRemaining[static_cast<size_t>(index)] >= 1;
  EmojiShiftPositionOnChatDialgueSizeChange(index, chatting && label ? ChatLines(label->text) : 0.0f,
                                            r->anchoredPosition.y);
}

bool MatchChat::ShowEmojies(int Playerindex, const std::string& sprite, const std::string& Texture) {
  // The checks come before the serial number is raised, so a refused emoji doesn't cancel one that
  // is still loading for the seat.
  std::string why = SeatInMatch(Playerindex) ? CheckEmoji(sprite, Texture) : "seat not in the match";
  if (why.empty() && !Emoji(Playerindex)) why = "seat has no emoji image";
  if (!why.empty()) {
    Log::Warning("chat: refused an emoji for seat ", Playerindex, ": ", why);
    return false;
  }
  // Numbers the accepted requests per seat. If A takes 1 and B then takes 2, A's load finishing
  // late finds 2 and gives up. A request served from memory raises the number too, so it also
  // overrides a pending load.
  const int serial = ++emojiSerial_[static_cast<size_t>(Playerindex)];
  if (auto held = EmojiLoadedInMemoryPlayerChat.find(sprite); held != EmojiLoadedInMemoryPlayerChat.end()) {
    // Counted before PutEmoji, which first releases the picture the seat shows. For a repeat of
    // the same emoji the count goes 1, 2, 1; in the other order it would reach 0, and the entry
    // that PutEmoji's reference points into would be erased.
    held->second.LoadedCount++;
    PutEmoji(Playerindex, held->second.spriteLoaded);
    return true;
  }
  auto handle = AssetLoader::Of(runtime()).LoadAsync<Sprite>(EmojiKey(Texture, sprite));
  if (LudoGameMode* m = match_.Get()) m->sceneLoadHandles.push_back(HeldAsset::Of(handle));
  Ref<MatchChat> self(this);
  handle.OnComplete([self, Playerindex, serial, sprite](const AssetHandle<Sprite>& h) {
    MatchChat* chat = self.Get();
    std::shared_ptr<Sprite> picture = h.Result();
    if (!chat || !picture) return;
    // A newer emoji at the seat, or the seat's leaving, came first: this one is over.
    if (chat->emojiSerial_[static_cast<size_t>(Playerindex)] != serial || !chat->SeatInMatch(Playerindex)) return;
    // Two seats may have asked for the same sprite before either load ended. try_emplace then
    // keeps the first entry, and starting at 0 with the increment below gives the right count in
    // both cases.
    auto [held, fresh] = chat->EmojiLoadedInMemoryPlayerChat.try_emplace(sprite, 0, picture);
    held->second.LoadedCount++;
    chat->PutEmoji(Playerindex, held->second.spriteLoaded);
  });
  return true;
}

void MatchChat::PutEmoji(int seat, const std::shared_ptr<Sprite>& picture) {
  Image* image = Emoji(seat);
  std::string& shown = shownEmoji_[static_cast<size_t>(seat)];
  if (!shown.empty()) ReleasePicture(shown);  // the picture it replaces is no longer shown there
  // The name is kept as the key for ReleasePicture, so it has to match the key the picture is
  // stored under.
  shown = picture->name;
  image->sprite = picture;
  EmojiesFadeTimeRemaining[static_cast<size_t>(seat)] = kShowSeconds;
  if (!bEmojiFadeRunning) StartRoutine(FadeOutEmojies(), "FadeOutEmojies");
  // Placed before the image is switched on, so it doesn't appear at its old position first.
  UpdateEmojiPositionDueToChatDialoge(seat);
  image->gameObject()->SetActive(true);
}

void MatchChat::ReleasePicture(const std::string& sprite) {
  auto held = EmojiLoadedInMemoryPlayerChat.find(sprite);
  if (held == EmojiLoadedInMemoryPlayerChat.end()) return;
  // The count stands for the seats showing the picture. The last release drops the map's share of
  // it; an image still holding the sprite keeps it alive.
  if (--held->second.LoadedCount <= 0) EmojiLoadedInMemoryPlayerChat.erase(held);
}

// Hiding a seat twice does no harm: the name is cleared after the first release, so the count
// isn't lowered again.
void MatchChat::HideEmoji(int seat) {
  EmojiesFadeTimeRemaining[static_cast<size_t>(seat)] = 0;
  std::string& shown = shownEmoji_[static_cast<size_t>(seat)];
  if (!shown.empty()) ReleasePicture(shown);
  shown.clear();
  if (Image* image = Emoji(seat)) {
    image->sprite.reset();
    image->gameObject()->SetActive(false);
  }
}

// Works like FadeOutChat, with its own flag and times, so the chat line and the emoji of one seat
// expire independently.
Routine MatchChat::FadeOutEmojies() {
  bEmojiFadeRunning = true;
  for (;;) {
    co_await WaitSeconds(1.0);
    bool showing = false;
    for (int s = 0; s < 4; ++s) {
      int& left = EmojiesFadeTimeRemaining[static_cast<size_t>(s)];
      if (left > 0 && --left == 0) HideEmoji(s);
      showing = showing || left > 0;
    }
    if (!showing) break;
  }
  bEmojiFadeRunning = false;
}

void MatchChat::ClearSeat(int index) {
  if (index < 0 || index >= 4) return;
  // Drops an emoji still loading for the seat, even if the seat is taken again before the load
  // ends.
  ++emojiSerial_[static_cast<size_t>(index)];
  HideChat(index);
  HideEmoji(index);
}

// ---------------------------------------------------------------- local sends

int MatchChat::LocalSeat() const {
  LudoGameMode* m = match_.Get();
  SeatController* seat = m ? m->_PlayerScript : nullptr;
  // No match, no player script and a computer-run seat all give -1, which both send methods treat
  // as having no sender.
  if (!seat || seat->bIsAI) return -1;
  return seat->PlayerIndex();
}

bool MatchChat::SendChat(const std::string& line) {
  const int seat = LocalSeat();
  if (seat < 0) {
    Log::Warning("chat: no local player to send a line");
    return false;
  }
  // The line is shown locally first, so what the local checks refuse isn't passed on. An unbound
  // sendChat still counts as success.
  if (!ShowChat(seat, line)) return false;
  if (sendChat) sendChat(seat, line);
  return true;
}

bool MatchChat::SendEmoji(const std::string& sprite, const std::string& Texture) {
  const int seat = LocalSeat();
  if (seat < 0) {
    Log::Warning("chat: no local player to send an emoji");
    return false;
  }
  // True means accepted: the picture may still be loading when the emoji is passed on.
  if (!ShowEmojies(seat, sprite, Texture)) return false;
  if (sendEmoji) sendEmoji(seat, sprite, Texture);
  return true;
}

// ---------------------------------------------------------------- chat bar scripts

void TextChatScript::SendChatToPlayers(Text* txt) {
  if (!chat || !txt) return;
  chat->SendChat(txt->plainText());
}

void SendEmoji::SendEmojiToPlayers() {
  // The sprite and texture names together form the asset key, so a button without a texture sends
  // nothing.
  if (!chat || !image || !image->sprite || !image->sprite->texture) return;
  chat->SendEmoji(image->sprite->name, image->sprite->texture->name);
}

void AddEmojiButtons::OnEnable() {
  // Enabling can happen repeatedly, so a load in progress or a sheet already held doesn't start
  // another one.
  if (!chat || loading_ || chat->EmojiTexturesLoadedInMemorySelectionWindow.count(MatchChat::kEmojiSheet)) return;
  loading_ = true;
  auto handle = AssetLoader::Of(runtime()).LoadByLabelAsync<Sprite>(MatchChat::kEmojiSheet);
  if (auto* nm = NetworkManagerLink::Find(runtime())) nm->loadedAssets.push_back(HeldAsset::Of(handle));
  Ref<AddEmojiButtons> self(this);
  handle.OnComplete([self](const AssetHandle<Sprite>& h) {
    AddEmojiButtons* picker = self.Get();
    if (!picker) return;
    // Cleared before the result is examined, so a failed load can be tried again the next time the
    // picker is enabled.
    picker->loading_ = false;
    std::vector<std::shared_ptr<Sprite>> sprites = h.Results();
    // Null entries go first because the sort below reads each sprite's rect.
    std::erase(sprites, nullptr);
    if (h.Status() != AssetStatus::Succeeded || sprites.empty() || !picker->chat) {
      Log::Warning("chat: the emoji sheet ", MatchChat::kEmojiSheet, " did not load");
      return;
    }
    // The sheet's order: rows from the top, then left to right.
    std::stable_sort(sprites.begin(), sprites.end(), [](const auto& a, const auto& b) {
      // Heights are compared exactly, so sprites of one row need the same y to be ordered from
      // left to right.
      if (a->rect.y != b->rect.y) return a->rect.y > b->rect.y;
      return a->rect.x < b->rect.x;
    });
    const std::string sheet = sprites.front()->texture ? sprites.front()->texture->name : MatchChat::kEmojiSheet;
    picker->chat->EmojiTexturesLoadedInMemorySelectionWindow[sheet] = sprites;
    picker->AddButtons(sprites);
  });
}

void AddEmojiButtons::AddButtons(const std::vector<std::shared_ptr<Sprite>>& sprites) {
  for (size_t i = 0; i < sprites.size(); ++i) {
    GameObject* b = EmojiButtonToAdd ? runtime().Instantiate(EmojiButtonToAdd, transform())
                                     : runtime().CreateObject("EmojiButton", transform());
    b->name = "EmojiButton_" + sprites[i]->name;
    // With 4 columns, index 5 lands in column 1, row 1. The lower limit of 1 prevents a division
    // by zero when columns isn't set.
    const int col = static_cast<int>(i) % std::max(columns, 1), row = static_cast<int>(i) / std::max(columns, 1);
    if (auto* r = b->GetComponent<RectTransform>()) {
      // Both anchors sit at the parent's top left corner, which is why later rows subtract from y.
      r->anchorMin = r->anchorMax = {0.0f, 1.0f};
      r->anchoredPosition = {firstCell.x + cellSize.x * static_cast<float>(col),
                             firstCell.y - cellSize.y * static_cast<float>(row)};
    }
    auto* send = b->GetComponent<SendEmoji>();
    // The button template may bring its own script and image; what it lacks is added or looked up,
    // and an image already set is kept.
    if (!send) send = b->AddComponent<SendEmoji>();
    if (!send->image) send->image = b->GetComponentInChildren<Image>();
    send->chat = chat;
    if (send->image) send->image->sprite = sprites[i];
    buttons.push_back(b);
  }
}

void ToggleChatBarMenu::ToggleChatBar() {
  // Flips the bar's actual state instead of a stored flag, so it stays correct after HideChatBar
  // has closed the bar.
  if (ChatBarMenu) ChatBarMenu->SetActive(!ChatBarMenu->activeSelf());
}

void ToggleChatBarMenu::HideChatBar() {
  if (ChatBarMenu) ChatBarMenu->SetActive(false);
}

}  // namespace ludo
