#pragma once
// The rich-text subset of text labels: <size=N>, <color=NAME|#RRGGBB|#RRGGBBAA>
// and <b>, each closed by its own </size>, </color>, </b>, nested freely.
// A tag that is not one of these, or is malformed, stays in the text as written.
// A closing tag without its opening tag is dropped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace ludo {

struct TextRun {
  std::string text;
  float size = 0.0f;
  Color color;
  bool bold = false;
  bool operator==(const TextRun&) const = default;
};

// Runs of text with their style, in order; neighbouring runs of one style merge.
std::vector<TextRun> ParseRichText(std::string_view text, float baseSize, Color baseColor,
                                   bool baseBold = false);
// The text without the tags (what a reader sees).
std::string StripRichText(std::string_view text);

// "#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name (black, blue, clear, cyan, gray,
// grey, green, magenta, orange, purple, red, white, yellow, brown, lime, navy,
// silver, teal, maroon, olive, aqua, fuchsia, darkblue, lightblue). Case-insensitive.
std::optional<Color> ParseHtmlColor(std::string_view text);

}  // namespace ludo
