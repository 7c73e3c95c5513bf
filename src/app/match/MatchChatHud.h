#pragma once
// The match screen's chat: per seat a chat area beside the seat's panel (the
// bubble with its label and tail, the emoji image), the chat button and the chat
// bar (preset lines and the emoji picker). The behaviour is frontend/MatchChat.h.
#include <array>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Runtime.h"

namespace ludo {
class LudoGameMode;
class MatchChat;
}  // namespace ludo

namespace ludo::app::match {

// The chat bar's preset lines, in the order of its buttons.
const std::vector<std::string>& ChatPhrases();

// Where the seats' chat areas sit on a W x H screen: each area is anchored at its
// seat's corner, `offset` (seats on the left) or `offsetRight` from it (x towards
// the other side, y towards the board), and drawn at `scale` (canvas units per
// bubble-table unit). Portrait: over the inner part of the seat's panel, beside the
// picture, the right seat's bubble lower than the left one's so that two long lines
// of one row do not cover each other; landscape: above the bottom panels and below
// the top ones, in the side columns beside the board.
struct ChatAreaLayout {
  Vector2 offset{0.0f};
  Vector2 offsetRight{0.0f};
  float scale = 1.0f;
  bool besidePicture = true;  // the tail points sideways to the picture (else to the panel)
};
ChatAreaLayout ChatAreaFor(int W, int H);

// Builds the seats' chat areas under `canvas` and the chat component on them, bound
// to the match as its chat display (`seatCorner`: the corner of each seat's panel).
MatchChat* BuildChatBubbles(Runtime& rt, LudoGameMode& gm, Transform* canvas,
                            const std::array<Vector2, 4>& seatCorner);
// Why seat `seat`'s bubble (or, with `emoji`, its emoji picture) is not seen now;
// empty when it is: active, drawn opaque, inside the screen and not under another
// opaque widget of its canvas drawn after it (a third of its area or more).
std::string ChatHiddenBecause(const MatchChat& chat, int seat, bool emoji);

// Builds the chat button ("ChatButton") and the chat bar ("ChatBarMenu": the
// phrase buttons "ChatPhrase0".., the picker "EmojiPicker" with "EmojiButton_<name>").
void BuildChatBar(Runtime& rt, MatchChat& chat, Transform* canvas);

}  // namespace ludo::app::match
