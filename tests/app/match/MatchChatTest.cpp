// In-match chat and emoji on the real match scene, headless: the bubble layout
// beside each seat, five seconds of display and the fade, replacement, the local
// player's sends (shown here, then handed to the send hooks) and the checks on
// what other devices send.
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/match/EmojiArt.h"
#include "app/match/LudoScene1.h"
#include "frontend/MatchChat.h"
#include "match/LudoGameMode.h"
#include "match/NetworkManagerLink.h"
#include "platform/core/Log.h"
#include "platform/routines/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/PresentationHost.h"

namespace ludo::app {
namespace {

// A match scene with `humans` players here and `ais` computer seats, started.
struct ChatMatch {
  explicit ChatMatch(int humans = 1, int ais = 1) {
    const std::string setup = "humans=" + std::to_string(humans) + ";ais=" + std::to_string(ais);
    setenv(kMatchSetupVariable, setup.c_str(), 1);
    PresentationConfig config;
    config.headless = true;
    config.window.width = 540;
    config.window.height = 960;
    host = PresentationHost::Start(rt, config);
    rt.RegisterScene(kLudoScene1, BuildLudoScene1);
    rt.LoadSceneImmediate(kLudoScene1);
    unsetenv(kMatchSetupVariable);
    gm = rt.FindObjectOfType<LudoGameMode>();
    chat = rt.FindObjectOfType<MatchChat>();
    Frames(60);  // the seats are in the match
  }
  ~ChatMatch() { Time::SetTimeScale(1.0f); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Tick(1.0 / 60.0);
  }
  // Runs frames until `seconds` of game time have passed.
  void GameSeconds(double seconds) {
    const double until = Time::time() + seconds;
    while (Time::time() + 1e-9 < until) rt.Tick(1.0 / 60.0);
  }
  bool Tap(const std::string& name) {
    GameObject* o = rt.Find(name);
    if (!o || !o->activeInHierarchy()) return false;
    host->input().Tap(o->GetComponent<RectTransform>()->screenRect().center());
    Frames(3);
    return true;
  }
  GameObject* Bubble(int seat) { return rt.Find("ChatBubble" + std::to_string(seat)); }
  GameObject* Emoji(int seat) { return rt.Find("ChatEmoji" + std::to_string(seat)); }
  RectTransform* RectOf(GameObject* o) { return o->GetComponent<RectTransform>(); }
  bool Showing(int seat) { return Bubble(seat)->activeSelf(); }
  bool ShowingEmoji(int seat) { return Emoji(seat)->activeSelf(); }
  std::string Line(int seat) { return rt.Find("ChatText" + std::to_string(seat))->GetComponent<Text>()->text; }
  bool NothingShown() {
    for (int s = 0; s < 4; ++s)
      if (Showing(s) || ShowingEmoji(s) || chat->ChatFadeTimeRemaining[s] || chat->EmojiesFadeTimeRemaining[s]) return false;
    return true;
  }

  Runtime rt;
  std::unique_ptr<PresentationHost> host;
  LudoGameMode* gm = nullptr;
  MatchChat* chat = nullptr;
};

// Counts the warning and error lines written while it lives.
struct LogCount {
  LogCount() {
    id = Log::AddListener([this](LogLevel level, std::string_view) { lines += level != LogLevel::Info; });
  }
  ~LogCount() { Log::RemoveListener(id); }
  int id = 0;
  int lines = 0;
};

std::string Chars(int n) { return std::string(static_cast<size_t>(n), 'a'); }

// The bubble's size and place per seat and per line count, as the layout table gives them.
TEST(MatchChatTest, BubbleLayoutFollowsTheSeatTable) {
  struct Case {
    int seat, characters;
    Vector2 size, position;
  };
  const Case cases[] = {
      {0, 12, {340, 65}, {463.5f, 50}},      // half a line
      {0, 24, {620, 65}, {600, 50}},         // one full line
      {1, 40, {620, 106}, {-600, -67.5f}},   // two lines: halfway to the three-line height
      {2, 6, {200, 65}, {395.25f, -50}},
      {2, 60, {620, 145}, {600, -85}},       // three lines
      {3, 60, {620, 145}, {-600, 50}},
      {3, 30, {620, 106}, {-600, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seat " + std::to_string(c.seat) + ", " + std::to_string(c.characters) + " characters");
    const ChatBubblePlacement p = ChatBubbleFor(c.seat, ChatLines(Chars(c.characters)));
    EXPECT_FLOAT_EQ(p.size.x, c.size.x);
    EXPECT_FLOAT_EQ(p.size.y, c.size.y);
    EXPECT_FLOAT_EQ(p.position.x, c.position.x);
    EXPECT_FLOAT_EQ(p.position.y, c.position.y);
  }
  // Characters, not bytes: twelve two-byte letters are half a line.
  EXPECT_FLOAT_EQ(ChatLines("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), 0.5f);
  // An index outside the seats uses zeros throughout.
  const ChatBubblePlacement none = ChatBubbleFor(7, 0.5f);
  EXPECT_FLOAT_EQ(none.position.x, 0.0f);
  EXPECT_FLOAT_EQ(none.position.y, 0.0f);
}

// In a match of two, three or four seats, a line shows beside every seat of the
// match (its bubble where the table puts it, inside that seat's corner area) and
// not at a seat the match does not have.
TEST(MatchChatTest, LinesShowBesideEachSeatOfTheMatch) {
  for (int seats : {2, 3, 4}) {
    SCOPED_TRACE(std::to_string(seats) + " seats");
    ChatMatch m(1, seats - 1);
    for (int s = 0; s < 4; ++s) {
      const bool inMatch = s < seats;
      EXPECT_EQ(m.gm->ShowChat(s, "Good luck!"), inMatch) << "seat " << s;
      EXPECT_EQ(m.Showing(s), inMatch) << "seat " << s;
      if (!inMatch) continue;
      const ChatBubblePlacement want = ChatBubbleFor(s, ChatLines("Good luck!"));
      EXPECT_EQ(m.RectOf(m.Bubble(s))->anchoredPosition, want.position);
      EXPECT_EQ(m.RectOf(m.Bubble(s))->sizeDelta, want.size);
      EXPECT_EQ(m.Line(s), "Good luck!");
      // The bubble lies in the seat's quarter of the screen, by its panel's corner.
      m.Frames(12);
      const Rect r = m.RectOf(m.Bubble(s))->screenRect();
      const Rect panel = m.rt.Find("PlayerPanel" + std::to_string(s))->GetComponent<RectTransform>()->screenRect();
      EXPECT_LT(std::abs(r.center().y - panel.center().y), panel.height) << "beside the panel";
      EXPECT_EQ(r.center().x < 270.0f, panel.center().x < 270.0f) << "on the panel's side";
    }
  }
}

TEST(MatchChatTest, EmojiSitsAboveTheBubbleAndDropsWhenTheLineGoes) {
  ChatMatch m(1, 3);
  ASSERT_TRUE(m.gm->ShowChat(1, Chars(40)));
  m.GameSeconds(2.0);
  ASSERT_TRUE(m.gm->ShowEmojies(1, "Fire", "emoji-1"));
  m.Frames(2);  // the picture arrives
  ASSERT_TRUE(m.ShowingEmoji(1));
  EXPECT_FLOAT_EQ(m.RectOf(m.Emoji(1))->anchoredPosition.y, -175.0f);
  m.GameSeconds(3.2);  // the line's five seconds are over, the emoji's are not
  ASSERT_FALSE(m.Showing(1));
  ASSERT_TRUE(m.ShowingEmoji(1));
  EXPECT_FLOAT_EQ(m.RectOf(m.Emoji(1))->anchoredPosition.y, -135.0f);
}

TEST(MatchChatTest, ShowsForFiveSecondsThenFadesAndHides) {
  ChatMatch m;
  ASSERT_TRUE(m.gm->ShowChat(0, "Hello!"));
  ASSERT_TRUE(m.gm->ShowEmojies(0, "Smile", "emoji-1"));
  m.Frames(1);
  ASSERT_TRUE(m.ShowingEmoji(0));
  auto alpha = [&] { return m.Bubble(0)->GetComponent<Image>()->color.a; };
  m.GameSeconds(3.0);
  EXPECT_TRUE(m.Showing(0));
  EXPECT_FLOAT_EQ(alpha(), 1.0f);
  m.GameSeconds(1.85);  // 4.85 s
  EXPECT_TRUE(m.Showing(0));
  EXPECT_TRUE(m.ShowingEmoji(0));
  EXPECT_LT(alpha(), 0.7f) << "fading in its last moments";
  m.GameSeconds(0.25);  // 5.1 s
  EXPECT_FALSE(m.Showing(0));
  EXPECT_EQ(m.Line(0), "");
  EXPECT_FALSE(m.ShowingEmoji(0));
  EXPECT_TRUE(m.NothingShown());
  EXPECT_FALSE(m.chat->bChatFadeRunning);
  EXPECT_FALSE(m.chat->bEmojiFadeRunning);
  EXPECT_TRUE(m.chat->EmojiLoadedInMemoryPlayerChat.empty()) << "the picture is let go";
}

TEST(MatchChatTest, ASecondLineReplacesTheFirstAndRestartsItsTime) {
  ChatMatch m;
  ASSERT_TRUE(m.gm->ShowChat(0, "Hello!"));
  m.GameSeconds(2.5);
  ASSERT_TRUE(m.gm->ShowChat(0, "Nice move!"));
  EXPECT_EQ(m.Line(0), "Nice move!");
  EXPECT_EQ(m.chat->ChatFadeTimeRemaining[0], MatchChat::kShowSeconds);
  m.GameSeconds(3.5);  // 6 s: the first line's time is long over
  EXPECT_TRUE(m.Showing(0));
  EXPECT_EQ(m.Line(0), "Nice move!");
  m.GameSeconds(1.2);  // 7.2 s: at most five seconds after the second line
  EXPECT_FALSE(m.Showing(0));
}

// Offline the chat bar's lines and emoji show beside the local player's seat, and
// nothing is sent. The picker fills once, however often it is shown.
TEST(MatchChatTest, OfflineTheChatBarShowsAtTheLocalSeat) {
  ChatMatch m(1, 2);
  ASSERT_EQ(m.chat->LocalSeat(), 0);
  ASSERT_TRUE(m.Tap("ChatButton"));
  ASSERT_TRUE(m.rt.Find("ChatBarMenu")->activeSelf());
  ASSERT_TRUE(m.Tap("ChatPhrase1"));
  EXPECT_FALSE(m.rt.Find("ChatBarMenu")->activeSelf()) << "the bar closes after a send";
  EXPECT_TRUE(m.Showing(0));
  EXPECT_EQ(m.Line(0), "Good luck!");

  ASSERT_TRUE(m.Tap("ChatButton"));
  ASSERT_TRUE(m.Tap("ChatButton"));  // the shade over it takes the tap: a tap beside the card closes the bar
  EXPECT_FALSE(m.rt.Find("ChatBarMenu")->activeSelf());
  ASSERT_TRUE(m.Tap("ChatButton"));
  ASSERT_TRUE(m.Tap("EmojiButton_ThumbsUp"));
  m.Frames(2);
  EXPECT_TRUE(m.ShowingEmoji(0));
  EXPECT_EQ(m.Emoji(0)->GetComponent<Image>()->sprite->name, "ThumbsUp");
  auto* picker = m.rt.FindObjectOfType<AddEmojiButtons>(true);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->buttons.size(), match::EmojiNames().size());
  for (int s = 1; s < 4; ++s) EXPECT_FALSE(m.Showing(s) || m.ShowingEmoji(s));
}

TEST(MatchChatTest, SendHooksGetTheLocalSeatAfterTheLocalShow) {
  ChatMatch m(3, 1);
  std::vector<std::tuple<int, std::string, bool>> lines;
  std::vector<std::tuple<int, std::string, std::string>> emoji;
  m.chat->sendChat = [&](int seat, const std::string& line) { lines.emplace_back(seat, line, m.Showing(seat)); };
  m.chat->sendEmoji = [&](int seat, const std::string& sprite, const std::string& texture) {
    emoji.emplace_back(seat, sprite, texture);
  };
  ASSERT_TRUE(m.chat->SendChat("Well played!"));
  ASSERT_TRUE(m.chat->SendEmoji("Heart", "emoji-1"));
  // Online the local player's seat is the connection's (the match's local seat controller).
  m.gm->_PlayerScript = m.gm->SeatAt(2);
  ASSERT_TRUE(m.chat->SendChat("Oops!"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::make_tuple(0, std::string("Well played!"), true)) << "shown before it is sent";
  EXPECT_EQ(lines[1], std::make_tuple(2, std::string("Oops!"), true));
  ASSERT_EQ(emoji.size(), 1u);
  EXPECT_EQ(emoji[0], std::make_tuple(0, std::string("Heart"), std::string("emoji-1")));
  // A line the display refuses is not sent either.
  EXPECT_FALSE(m.chat->SendChat(""));
  EXPECT_EQ(lines.size(), 2u);
}

// What other devices send is checked before anything is shown: a seat outside the
// match, an empty, over-long or unprintable line, an unknown emoji.
TEST(MatchChatTest, ReceivedValuesOutOfBoundsAreRefused) {
  ChatMatch m(1, 2);  // seats 0, 1, 2
  struct Line {
    const char* what;
    int seat;
    std::string text;
  };
  const Line lines[] = {
      {"negative seat", -1, "hi"},
      {"seat past the table", 4, "hi"},
      {"seat not in this match", 3, "hi"},
      {"empty", 0, ""},
      {"121 bytes", 0, std::string(121, 'a')},
      {"73 characters", 1, Chars(73)},
      {"broken UTF-8", 1, "ok \xC3"},
      {"overlong UTF-8", 1, "\xC0\xAF"},
      {"a newline", 2, "two\nlines"},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.what);
    LogCount log;
    EXPECT_FALSE(m.gm->ShowChat(l.seat, l.text));
    EXPECT_EQ(log.lines, 1);
    EXPECT_TRUE(m.NothingShown());
  }
  struct Emoji {
    const char* what;
    int seat;
    std::string sprite, texture;
  };
  const Emoji emoji[] = {
      {"seat not in this match", 3, "Smile", "emoji-1"},
      {"unknown picture", 0, "Smirk", "emoji-1"},
      {"unknown sheet", 0, "Smile", "emoji-9"},
      {"another asset", 0, "G_Default", "Pieces"},
      {"empty name", 0, "", "emoji-1"},
      {"long name", 0, std::string(200, 'x'), "emoji-1"},
  };
  for (const Emoji& e : emoji) {
    SCOPED_TRACE(e.what);
    LogCount log;
    EXPECT_FALSE(m.gm->ShowEmojies(e.seat, e.sprite, e.texture));
    m.Frames(2);
    EXPECT_EQ(log.lines, 1);
    EXPECT_TRUE(m.NothingShown());
  }
  // The largest line accepted fits three bubble lines; markup is shown as typed.
  EXPECT_TRUE(m.gm->ShowChat(1, Chars(72)));
  EXPECT_TRUE(m.gm->ShowChat(2, "<size=400>big</size>"));
  EXPECT_EQ(m.rt.Find("ChatText2")->GetComponent<Text>()->plainText(), "<size=400>big</size>");
}

// A seat that leaves loses its line and emoji at once, a picture still on its way
// to it is not shown, and nothing more shows there.
TEST(MatchChatTest, ASeatThatLeavesLosesItsBubbleAndEmoji) {
  ChatMatch m(1, 3);
  ASSERT_TRUE(m.gm->ShowChat(3, "Good game, everyone!"));
  ASSERT_TRUE(m.gm->ShowEmojies(3, "Wink", "emoji-1"));
  m.Frames(1);
  ASSERT_TRUE(m.ShowingEmoji(3));
  ASSERT_TRUE(m.gm->ShowEmojies(2, "Cool", "emoji-1"));  // its picture arrives next frame
  m.gm->RemovePlayer(3);
  m.gm->RemovePlayer(2);
  m.Frames(2);
  EXPECT_TRUE(m.NothingShown());
  EXPECT_TRUE(m.chat->EmojiLoadedInMemoryPlayerChat.empty());
  EXPECT_FALSE(m.gm->ShowChat(3, "Hello!"));
}

// Lines and emoji that came before the match was placed show once it is, those
// still within their five seconds; older ones and those past the newest eight are dropped.
TEST(MatchChatTest, WhatCameBeforeTheMatchWasPlacedShowsOnceItIs) {
  ChatMatch m(1, 3);
  NetworkManagerLink* nm = m.gm->NMSvrScript;
  ASSERT_NE(nm, nullptr);
  const double now = Time::realtimeSinceStartup();
  for (int i = 0; i < 8; ++i) nm->HoldChat({2, "Line " + std::to_string(i), "", "", now - 1.0});
  nm->HoldChat({1, "Too old", "", "", now - 6.0});
  nm->HoldChat({3, "", "Wink", "emoji-1", now - 4.5});
  ASSERT_EQ(nm->heldChat.size(), NetworkManagerLink::kMaxHeldChat);
  EXPECT_EQ(nm->heldChat.front().line, "Line 2");
  m.gm->ShowHeldChat();
  m.Frames(2);
  EXPECT_TRUE(nm->heldChat.empty());
  EXPECT_FALSE(m.Showing(1));
  EXPECT_TRUE(m.Showing(2));
  EXPECT_EQ(m.Line(2), "Line 7");  // the newest of seat 2's
  EXPECT_TRUE(m.ShowingEmoji(3));
  EXPECT_EQ(m.chat->ChatFadeTimeRemaining[2], MatchChat::kShowSeconds);
}

// A picture stays held while any seat shows it; one replaced at a seat is let go.
TEST(MatchChatTest, PicturesAreHeldWhileShown) {
  ChatMatch m(1, 3);
  auto held = [&](const std::string& name) {
    auto it = m.chat->EmojiLoadedInMemoryPlayerChat.find(name);
    return it == m.chat->EmojiLoadedInMemoryPlayerChat.end() ? 0 : it->second.LoadedCount;
  };
  ASSERT_TRUE(m.gm->ShowEmojies(0, "Fire", "emoji-1"));
  m.Frames(1);
  m.GameSeconds(2.0);
  ASSERT_TRUE(m.gm->ShowEmojies(1, "Fire", "emoji-1"));
  EXPECT_EQ(held("Fire"), 2);
  ASSERT_TRUE(m.gm->ShowEmojies(2, "Sad", "emoji-1"));
  m.Frames(1);
  ASSERT_TRUE(m.gm->ShowEmojies(2, "Star", "emoji-1"));  // replaces Sad at seat 2
  m.Frames(1);
  EXPECT_EQ(held("Sad"), 0);
  EXPECT_EQ(held("Star"), 1);
  m.GameSeconds(3.3);  // seat 0's Fire is over
  EXPECT_FALSE(m.ShowingEmoji(0));
  EXPECT_TRUE(m.ShowingEmoji(1));
  EXPECT_EQ(held("Fire"), 1);
  m.GameSeconds(2.0);
  EXPECT_EQ(held("Fire"), 0);
  EXPECT_TRUE(m.NothingShown());
}

}  // namespace
}  // namespace ludo::app
