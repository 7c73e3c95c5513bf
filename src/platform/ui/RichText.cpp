/*
 * Turns text with b, size and color tags into runs of one style each, and color names or hex
 * digits into Color values. ParseRichText walks the text once with a size stack, a color stack and
 * a bold depth, whose current state styles each piece of text. A tag it cannot apply stays in the
 * text as written. StripRichText uses the same parse, so both agree on what counts as a tag.
 */
#include "platform/ui/RichText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ludo {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 can have.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct Style {
  float size;
  Color color;
  bool bold;
};

}  // namespace

std::optional<Color> ParseHtmlColor(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == '#') {
    std::string_view h = text.substr(1);
    // Checking every digit here means byte and nib never compute with the -1 that Hex returns for
    // a bad one.
    for (char c : h)
      if (Hex(c) < 0) return std::nullopt;
    auto byte = [&](size_t i) { return (Hex(h[i]) * 16 + Hex(h[i + 1])) / 255.0f; };
    // Times 17 doubles the digit, as short hex colors require: 8 becomes 136, the same as 88, and
    // f becomes 255.
    auto nib = [&](size_t i) { return Hex(h[i]) * 17 / 255.0f; };
    switch (h.size()) {
      case 3: return Color{nib(0), nib(1), nib(2), 1.0f};
      case 4: return Color{nib(0), nib(1), nib(2), nib(3)};
      case 6: return Color{byte(0), byte(2), byte(4), 1.0f};
      case 8: return Color{byte(0), byte(2), byte(4), byte(6)};
      default: return std::nullopt;
    }
  }
  struct Named { const char* name; Color c; };
  static const Named kNames[] = {
      {"black", {0, 0, 0, 1}},           {"blue", {0, 0, 1, 1}},
      {"clear", {0, 0, 0, 0}},           {"cyan", {0, 1, 1, 1}},
      {"aqua", {0, 1, 1, 1}},            {"gray", {0.5f, 0.5f, 0.5f, 1}},
      {"grey", {0.5f, 0.5f, 0.5f, 1}},   {"green", {0, 0.5f, 0, 1}},
      {"lime", {0, 1, 0, 1}},            {"magenta", {1, 0, 1, 1}},
      {"fuchsia", {1, 0, 1, 1}},         {"orange", {1, 0.647f, 0, 1}},
      {"purple", {0.5f, 0, 0.5f, 1}},    {"red", {1, 0, 0, 1}},
      {"white", {1, 1, 1, 1}},           {"yellow", {1, 1, 0, 1}},
      {"brown", {0.647f, 0.165f, 0.165f, 1}}, {"navy", {0, 0, 0.5f, 1}},
      {"silver", {0.75f, 0.75f, 0.75f, 1}},   {"teal", {0, 0.5f, 0.5f, 1}},
      {"maroon", {0.5f, 0, 0, 1}},       {"olive", {0.5f, 0.5f, 0, 1}},
      {"darkblue", {0, 0, 0.627f, 1}},   {"lightblue", {0.678f, 0.847f, 0.902f, 1}},
  };
  std::string l = Lower(text);
  for (const auto& n : kNames)
    if (l == n.name) return n.c;
  return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text, float baseSize, Color baseColor,
                                   bool baseBold) {
  std::vector<TextRun> runs;
  std::vector<float> sizeStack;
  std::vector<Color> colorStack;
  // A count rather than a flag, so with two b tags open one closing tag leaves the text bold.
  int boldDepth = 0;
  // Size, color and bold are tracked apart, so their tags may close in any order without
  // disturbing each other.
  auto current = [&] {
    return Style{sizeStack.empty() ? baseSize : sizeStack.back(),
                 colorStack.empty() ? baseColor : colorStack.back(), baseBold || boldDepth > 0};
  };
  // Joins a piece to the previous run when the style is equal, so a tag that changes nothing, or
  // one kept as text, does not split the run.
  auto append = [&](std::string_view piece) {
    if (piece.empty()) return;
    Style s = current();
    if (!runs.empty() && runs.back().size == s.size && runs.back().color == s.color &&
        runs.back().bold == s.bold) {
      runs.back().text.append(piece);
    } else {
      runs.push_back(TextRun{std::string(piece), s.size, s.color, s.bold});
    }
  };

  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      size_t next = text.find('<', i);
      if (next == std::string_view::npos) next = text.size();
      append(text.substr(i, next - i));
      i = next;
      continue;
    }
    size_t close = text.find('>', i);
    // With no closing bracket left, the rest of the text is literal, including this one.
    if (close == std::string_view::npos) {
      append(text.substr(i));
      break;
    }
    std::string_view tag = text.substr(i + 1, close - i - 1);
    std::string lower = Lower(tag);
    bool handled = true;
    if (lower == "b") {
      ++boldDepth;
    } else if (lower == "/b") {
      if (boldDepth > 0) --boldDepth;
    } else if (lower == "/size") {
      if (!sizeStack.empty()) sizeStack.pop_back();
    } else if (lower == "/color") {
      if (!colorStack.empty()) colorStack.pop_back();
    } else if (lower.rfind("size=", 0) == 0) {
      std::string_view v = std::string_view(lower).substr(5);
      float n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // The whole value must be a positive number: 20 is accepted, while 20px and 0 leave the tag
      // visible.
      if (ec == std::errc() && p == v.data() + v.size() && n > 0) {
        sizeStack.push_back(n);
      } else {
        handled = false;
      }
    } else if (lower.rfind("color=", 0) == 0) {
      std::string_view v = tag.substr(6);
      // The length test stops a lone quote from matching itself as both ends, which would make the
      // size below wrap around.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      if (auto c = ParseHtmlColor(v)) {
        colorStack.push_back(*c);
      } else {
        handled = false;
      }
    } else {
      handled = false;
    }
    // The length includes both brackets, so a rejected tag shows exactly as typed, in its original
    // case.
    if (!handled) append(text.substr(i, close - i + 1));
    i = close + 1;
  }
  return runs;
}

// The size and color passed here are arbitrary, since only the text of the runs is kept.
std::string StripRichText(std::string_view text) {
  std::string out;
  for (const auto& r : ParseRichText(text, 1.0f, Color{})) out += r.text;
  return out;
}

}  // namespace ludo
