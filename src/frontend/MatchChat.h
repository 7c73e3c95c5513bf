#pragma once
// In-match chat and emoji: a short line from the chat bar or an emoji picture,
// shown for about five seconds beside the sender's seat on every device.
//
// MatchChat is the match's chat display (LudoGameMode::chatDisplay): it holds each
// seat's bubble, label and emoji image, places them by the seat's bubble layout
// table, and counts their seconds down. The local player's line or emoji is shown
// here at once and then handed to `sendChat` / `sendEmoji` (bound by the online
// layer; unbound offline, so nothing is sent). What other devices send comes in
// through ShowChat / ShowEmojies and is checked before anything is shown.
//
// The small scripts of the chat bar: TextChatScript (a phrase button), SendEmoji
// (an emoji button), AddEmojiButtons (the emoji picker) and ToggleChatBarMenu.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "match/MatchSeams.h"
#include "platform/render/Texture.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class LudoGameMode;

// One seat's bubble layout, in anchored positions within the seat's chat area:
// the bubble's x at 0 lines and at full width, its y for one line and for three
// lines or more, and the emoji's y beside a bubble of at most 1, at most 2 and more
// lines. The x and y signs point from the seat's corner into the screen.
struct ChatBubbleLayout {
  float x0 = 0, xf = 0, y1 = 0, y3 = 0;
  float emojiY[3] = {0, 0, 0};
};
// The table of seat `index`; an index outside 0..3 gives zeros throughout.
const ChatBubbleLayout& BubbleLayoutFor(int index);

// The bubble (and its label) for a line of `lines` lines at seat `index`.
struct ChatBubblePlacement {
  Vector2 size{0.0f};
  Vector2 position{0.0f};
};
ChatBubblePlacement ChatBubbleFor(int index, float lines);
// Lines of a chat line: its characters (UTF-8 code points) / 24.
float ChatLines(const std::string& line);

// An emoji picture held for display and the number of seats showing it.
struct SpriteLoadedInMemoryInPlayerChatWindow {
  SpriteLoadedInMemoryInPlayerChatWindow(int count, std::shared_ptr<Sprite> picture)
      : LoadedCount(count), spriteLoaded(std::move(picture)) {}
  int LoadedCount = 0;
  std::shared_ptr<Sprite> spriteLoaded;
};

class MatchChat : public Component, public MatchChatDisplay {
 public:
  static constexpr float kCharactersPerLine = 24.0f;
  // A line is at most three bubble lines and 120 bytes; emoji names at most 64 bytes.
  static constexpr int kMaxChatCharacters = 72;
  static constexpr size_t kMaxChatBytes = 120;
  static constexpr size_t kMaxEmojiNameBytes = 64;
  // The emoji sheet of the picker; its pictures load by "emoji-1[<sprite>]".
  static constexpr const char* kEmojiSheet = "emoji-1";
  static std::string EmojiKey(const std::string& Texture, const std::string& sprite) {
    return Texture + "[" + sprite + "]";
  }

  // Per seat: the chat label (its parent is the bubble) and the emoji image.
  std::vector<Text*> PlayersChatDisplayUIArray;
  std::vector<int> ChatFadeTimeRemaining = std::vector<int>(4, 0);
  bool bChatFadeRunning = false;
  std::vector<Image*> PlayersEmojiesDisplayUIArray;
  std::vector<int> EmojiesFadeTimeRemaining = std::vector<int>(4, 0);
  bool bEmojiFadeRunning = false;
  // Pictures shown now, by sprite name; and the picker's sheets, by sheet name.
  std::map<std::string, SpriteLoadedInMemoryInPlayerChatWindow> EmojiLoadedInMemoryPlayerChat;
  std::map<std::string, std::vector<std::shared_ptr<Sprite>>> EmojiTexturesLoadedInMemorySelectionWindow;

  // Becomes the match's chat display (until this component goes).
  void BindTo(LudoGameMode& match);
  LudoGameMode* match() const { return match_.Get(); }
  void OnDisable() override;  // its count-downs stop with it
  void OnDestroy() override;

  // --- display (MatchChatDisplay)
  bool ShowChat(int index, const std::string& inchat) override;
  bool ShowEmojies(int Playerindex, const std::string& sprite, const std::string& Texture) override;
  void ClearSeat(int index) override;
  void EmojiShiftPositionOnChatDialgueSizeChange(int index, float lines, float& PosY) const;
  void UpdateEmojiPositionDueToChatDialoge(int index);

  // --- the local player's sends: shown here at once, then sent (when bound)
  // The local player's seat: online the connection's seat, offline the seat played
  // on this device (seat 0); -1 when no player of this device plays.
  int LocalSeat() const;
  bool SendChat(const std::string& line);
  bool SendEmoji(const std::string& sprite, const std::string& Texture);

  // Whether seat `index` is a seat of this match still in it.
  bool SeatInMatch(int index) const;
  // Why a line or an emoji is refused; empty when it may be shown.
  static std::string CheckLine(const std::string& line);
  std::string CheckEmoji(const std::string& sprite, const std::string& Texture) const;

 private:
  Routine FadeOutChat();
  Routine FadeOutEmojies();
  void HideChat(int seat);
  void HideEmoji(int seat);
  void PutEmoji(int seat, const std::shared_ptr<Sprite>& picture);
  void ReleasePicture(const std::string& sprite);
  Text* Label(int seat) const;
  Image* Emoji(int seat) const;
  Ref<LudoGameMode> match_;
  std::vector<int> emojiSerial_ = std::vector<int>(4, 0);  // a newer emoji or a leave drops a late picture
  std::vector<std::string> shownEmoji_ = std::vector<std::string>(4);  // the sprite each seat shows
};

// A phrase button of the chat bar: sends its label's text as the local player's line.
class TextChatScript : public Component {
 public:
  MatchChat* chat = nullptr;
  void SendChatToPlayers(Text* txt);
};

// An emoji button of the picker: sends its picture (its sprite's name and sheet).
class SendEmoji : public Component {
 public:
  MatchChat* chat = nullptr;
  Image* image = nullptr;  // the button's picture
  void SendEmojiToPlayers();
};

// The emoji picker panel: the first time it is shown it loads every picture of the
// sheet "emoji-1" and adds one button per picture, in the sheet's order (rows from
// the top, left to right), laid out in a grid from the panel's top-left.
class AddEmojiButtons : public Component {
 public:
  MatchChat* chat = nullptr;
  Template EmojiButtonToAdd;  // a button with an Image and a SendEmoji
  int columns = 6;
  Vector2 cellSize{140.0f, 140.0f};
  Vector2 firstCell{90.0f, -90.0f};  // the first button's centre from the panel's top-left
  std::vector<GameObject*> buttons;
  void OnEnable() override;

 private:
  void AddButtons(const std::vector<std::shared_ptr<Sprite>>& sprites);
  bool loading_ = false;
};

// The chat button: shows the chat bar when it is hidden, hides it when shown.
class ToggleChatBarMenu : public Component {
 public:
  GameObject* ChatBarMenu = nullptr;
  void ToggleChatBar();
  void HideChatBar();
};

}  // namespace ludo
