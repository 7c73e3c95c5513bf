/*
 * Checks how marked-up text is cut into runs of one size, colour and weight, and how colour names
 * and hex codes are read. Tags nest, and a closing tag returns to the value around it.
 */
#include <gtest/gtest.h>

#include "platform/ui/RichText.h"

namespace ludo {
namespace {

const Color kBase{0.1f, 0.1f, 0.1f, 1};
const Color kBlack{0, 0, 0, 1};
const Color kRed{1, 0, 0, 1};

TEST(RichTextTest, Parsing) {
  struct Case {
    const char* text;
    std::vector<TextRun> runs;
  };
  // The base size is 20. An alpha of B4 is 11 * 16 + 4 = 180, hence 180 / 255. In the stray-closer
  // row the text on both sides joins into one run.
  const Case cases[] = {
      {"plain", {{"plain", 20, kBase, false}}},
      // The on-screen log overlay's wrapper.
      {"<size=16><color=black>\nline</color></size>", {{"\nline", 16, kBlack, false}}},
      {"a<b>b</b>c", {{"a", 20, kBase, false}, {"b", 20, kBase, true}, {"c", 20, kBase, false}}},
      {"<color=#FF0000>x<size=40>y</size></color>z",
       {{"x", 20, kRed, false}, {"y", 40, kRed, false}, {"z", 20, kBase, false}}},
      {"<color=#00FF00B4>v</color>", {{"v", 20, Color{0, 1, 0, 180 / 255.0f}, false}}},
      // Unknown or malformed tags stay as text; stray closers vanish.
      {"<i>x</i>", {{"<i>x</i>", 20, kBase, false}}},
      {"<size=abc>x", {{"<size=abc>x", 20, kBase, false}}},
      {"<color=notacolor>x", {{"<color=notacolor>x", 20, kBase, false}}},
      {"x</b></size>y", {{"xy", 20, kBase, false}}},
      {"3 < 4", {{"3 < 4", 20, kBase, false}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRichText(c.text, 20, kBase), c.runs) << c.text;
  }
  EXPECT_EQ(StripRichText("<b>Not</b> <size=30>Enough</size> <color=red>Gold</color>"),
            "Not Enough Gold");
}

TEST(RichTextTest, HtmlColours) {
  EXPECT_EQ(ParseHtmlColor("#FFFF7CB4"), (Color{1, 1, 124 / 255.0f, 180 / 255.0f}));
  // Three digits are the short form, each one doubled: f00 means FF0000.
  EXPECT_EQ(ParseHtmlColor("#f00"), kRed);
  EXPECT_EQ(ParseHtmlColor("Yellow"), (Color{1, 1, 0, 1}));
  EXPECT_FALSE(ParseHtmlColor("#12345"));
  EXPECT_FALSE(ParseHtmlColor("#GG0000"));
}

}  // namespace
}  // namespace ludo
