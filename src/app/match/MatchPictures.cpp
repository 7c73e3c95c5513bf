// The 2D pictures of the match screen, drawn into textures once: die faces (the
// same atlas as the die), seat avatars with their emblem, place medals behind
// "WinsIcon1".."WinsIcon4", stack numbers, stars, the hand of the throw hint, and
// soft glows and panels.
#include <algorithm>
#include <cmath>

#include "app/match/MatchArt.h"
#include "platform/render/Procedural.h"

namespace ludo::app::match {
namespace {

using procedural::FillDisc;
using procedural::FillRoundedRect;

// Fills a polygon (any simple shape) with 4x4 supersampled edges.
void FillPolygon(Texture& t, const std::vector<Vector2>& poly, Color c) {
  // The box starts inverted, so an empty polygon leaves the minimum above the maximum and the
  // loops below do not run.
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (auto p : poly) minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
  // Even-odd test: a sample is inside when a ray from it towards +x crosses an odd number of
  // edges, so concave outlines such as stars work too. The strict comparison on both ends counts a
  // shared vertex for one edge only and skips level edges, which keeps the divisor from being
  // zero.
  auto inside = [&](float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const Vector2 a = poly[i], b = poly[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  };
  for (int y = static_cast<int>(minY) - 1; y <= static_cast<int>(maxY) + 1; ++y) {
    for (int x = static_cast<int>(minX) - 1; x <= static_cast<int>(maxX) + 1; ++x) {
      int hits = 0;
      // Sixteen samples per pixel sit at offsets 1/8, 3/8, 5/8 and 7/8. Their share scales the
      // colour's alpha: 8 hits of 16 blend at half strength.
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f);
      if (hits) t.BlendPixel(x, y, Color{c.r, c.g, c.b, c.a * static_cast<float>(hits) / 16.0f});
    }
  }
}

// Outline of a star whose first tip points along +y, because sine drives x and cosine drives y.
// Tips and notches alternate between the two radii: 5 points give 10 vertices, 36 degrees apart.
std::vector<Vector2> Star(Vector2 c, float r, float inner, int points = 5) {
  std::vector<Vector2> out;
  for (int i = 0; i < points * 2; ++i) {
    float a = math::kPi * static_cast<float>(i) / static_cast<float>(points);
    float rr = i % 2 ? inner : r;
    out.push_back(c + rr * Vector2(std::sin(a), std::cos(a)));
  }
  return out;
}

// Corners of a regular polygon, starting on +y like Star; n = 3 puts them at 0, 120 and 240
// degrees.
std::vector<Vector2> Regular(Vector2 c, float r, int n) {
  std::vector<Vector2> out;
  for (int i = 0; i < n; ++i) {
    float a = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(n);
    out.push_back(c + r * Vector2(std::sin(a), std::cos(a)));
  }
  return out;
}

// Draws a seat's mark at roughly radius r. The factors even out the shapes: the square's half side
// of 0.74r puts its corners about 1.05r from the centre, the same reach as the triangle's.
void DrawEmblem(Texture& t, Emblem e, Vector2 c, float r, Color col) {
  switch (e) {
    case Emblem::Ring:
      FillDisc(t, c, r, col);
      FillDisc(t, c, r * 0.52f, Color{0, 0, 0, 0});
      break;
    case Emblem::Star: FillPolygon(t, Star(c, r * 1.08f, r * 0.46f), col); break;
    case Emblem::Square: FillRoundedRect(t, Rect{c.x - r * 0.74f, c.y - r * 0.74f, r * 1.48f, r * 1.48f}, r * 0.12f, col); break;
    case Emblem::Triangle: FillPolygon(t, Regular(c, r * 1.05f, 3), col); break;
  }
}

// Stacks discs from the largest to the smallest, so the order matters. The seat must be a valid
// index into kSeatShade, since nothing here clamps it.
std::shared_ptr<Texture> Avatar(int seat) {
  const int n = 160;
  auto t = std::make_shared<Texture>(n, n);
  Color c = kSeatShade[static_cast<size_t>(seat)];
  Vector2 m{n * 0.5f, n * 0.5f};
  FillDisc(*t, m, 78, Color{1, 1, 1, 1});
  FillDisc(*t, m, 70, c);
  // The lighter face is shifted 6 texels towards +y, so the shade left around it is 18 texels wide
  // at the low-y side and 6 at the other, which reads as depth.
  FillDisc(*t, m + Vector2(0, 6), 58, Color{std::min(1.0f, c.r + 0.08f), std::min(1.0f, c.g + 0.08f), std::min(1.0f, c.b + 0.08f), 1});
  DrawEmblem(*t, EmblemOf(seat), m, 38, Color{1, 1, 1, 1});
  // The ring's hole has radius 38 * 0.52 = 19.76; a disc of 19.5 fills it with the seat's shade
  // just inside the white band.
  if (EmblemOf(seat) == Emblem::Ring) FillDisc(*t, m, 19.5f, Color{c.r, c.g, c.b, 1});
  return t;
}

// A bold numeral 0..9 in segments (rounded bars) inside `box`.
void DrawNumeral(Texture& t, int n, Rect box, Color c) {
  // Segments a b c d e f g (top, upper right, lower right, bottom, lower left, upper left, middle).
  static const char* kLit[10] = {"abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"};
  const float w = box.width, h = box.height, k = std::min(w, h) * 0.22f;  // bar thickness
  // Each upright covers half the height plus half a bar, so the upper and lower ones overlap by
  // one thickness in the middle and a lit pair joins without a gap. In a 30 x 46 box the thickness
  // is 6.6 and each upright is 26.3 long.
  auto bar = [&](char seg) {
    const float x = box.x, y = box.y;
    switch (seg) {
      case 'a': return Rect{x, y + h - k, w, k};
      case 'b': return Rect{x + w - k, y + h * 0.5f - k * 0.5f, k, h * 0.5f + k * 0.5f};
      case 'c': return Rect{x + w - k, y, k, h * 0.5f + k * 0.5f};
      case 'd': return Rect{x, y, w, k};
      case 'e': return Rect{x, y, k, h * 0.5f + k * 0.5f};
      case 'f': return Rect{x, y + h * 0.5f - k * 0.5f, k, h * 0.5f + k * 0.5f};
      default: return Rect{x, y + h * 0.5f - k * 0.5f, w, k};
    }
  };
  // A number outside 0..9 draws the nearest digit instead of reading past the table.
  for (const char* seg = kLit[std::clamp(n, 0, 9)]; *seg; ++seg) FillRoundedRect(t, bar(*seg), k * 0.45f, c);
  // The digit 1 lights only the two right-hand bars, so a slanted flag is added, reaching left to
  // a quarter of the box.
  if (n == 1) FillPolygon(t, {{box.x + w - k, box.y + h}, {box.x + w - k, box.y + h - 1.6f * k}, {box.x + w * 0.25f, box.y + h - 2.2f * k}}, c);
}

// A stack count: a dark numeral on a white disc in a dark ring, opaque to the
// texture's edges (the badge is drawn on a disc without blending, so no texel
// may be transparent).
std::shared_ptr<Texture> StackNumber(int n) {
  const int size = 96;
  const Color ink{0.13f, 0.16f, 0.26f, 1};
  auto t = std::make_shared<Texture>(size, size, ink);
  FillDisc(*t, {48, 48}, 40, Color{1, 1, 1, 1});
  // The box is centred on the disc: 33 + 15 = 48 and 25 + 23 = 48. Move both together.
  DrawNumeral(*t, n, Rect{33, 25, 30, 46}, ink);
  t->Apply();
  return t;
}

// The place must be 1 to 4, as it indexes the metal table unchecked; Pictures() passes s + 1 for s
// from 0 to 3.
std::shared_ptr<Texture> Medal(int place) {
  static const Color metal[4] = {{1.0f, 0.78f, 0.16f, 1}, {0.78f, 0.82f, 0.88f, 1},
                                 {0.86f, 0.55f, 0.30f, 1}, {0.55f, 0.66f, 0.86f, 1}};
  const int n = 128;
  auto t = std::make_shared<Texture>(n, n);
  Color m = metal[place - 1];
  // Ribbon tails, then the medal with its number.
  FillPolygon(*t, {{34, 4}, {54, 4}, {70, 50}, {50, 50}}, Color{0.85f, 0.2f, 0.3f, 1});
  // Mirror image of the first tail about x = 64. Both are drawn before the discs, which cover
  // their upper ends.
  FillPolygon(*t, {{94, 4}, {74, 4}, {58, 50}, {78, 50}}, Color{0.2f, 0.45f, 0.9f, 1});
  FillDisc(*t, {64, 72}, 50, Color{1, 1, 1, 1});
  FillDisc(*t, {64, 72}, 45, Darker(m, 0.8f));
  FillDisc(*t, {64, 74}, 39, m);
  // The place in a deep shade of the medal's own metal.
  FillDisc(*t, {64, 74}, 31, Color{std::min(1.0f, m.r + 0.1f), std::min(1.0f, m.g + 0.1f), std::min(1.0f, m.b + 0.1f), 1});
  DrawNumeral(*t, place, Rect{52, 56, 24, 36}, Darker(m, 0.45f));
  return t;
}

// The fill is a smaller star over the edge star about the same centre, so the edge colour remains
// as a border. Swapping the two calls would hide the fill.
std::shared_ptr<Texture> StarPicture(Color fill, Color edge) {
  const int n = 128;
  auto t = std::make_shared<Texture>(n, n);
  FillPolygon(*t, Star({64, 62}, 62, 28), edge);
  FillPolygon(*t, Star({64, 62}, 52, 23), fill);
  return t;
}

std::shared_ptr<Texture> Burst() {
  const int n = 256;
  auto t = std::make_shared<Texture>(n, n);
  for (int i = 0; i < 12; ++i) {
    float a = 2.0f * math::kPi * static_cast<float>(i) / 12.0f, w = 0.11f;
    Vector2 c{128, 128};
    FillPolygon(*t, {c, c + 127.0f * Vector2(std::sin(a - w), std::cos(a - w)), c + 127.0f * Vector2(std::sin(a + w), std::cos(a + w))},
                Color{1, 0.95f, 0.6f, 0.55f});
  }
  return t;
}

std::shared_ptr<Texture> Glow() {
  const int n = 128;
  auto t = std::make_shared<Texture>(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float d = std::hypot(x + 0.5f - 64.0f, y + 0.5f - 64.0f) / 64.0f;
      // Full strength out to 0.55 of the radius, then a linear fall to zero at the rim, squared
      // below for a softer tail. At d = 0.775 the value is 0.5 and the stored alpha 0.25.
      float a = d >= 1.0f ? 0.0f : (d < 0.55f ? 1.0f : 1.0f - (d - 0.55f) / 0.45f);
      t->SetPixel(x, y, Color{1, 1, 1, a * a});
    }
  return t;
}

std::shared_ptr<Texture> Hand() {
  const int n = 128;
  auto t = std::make_shared<Texture>(n, n);
  // Draws the whole hand with its parts enlarged by `grow` on their outer sides; corner radii grow
  // by the same amount so the border keeps an even width.
  auto shape = [&](float grow, Color c) {
    FillRoundedRect(*t, Rect{44 - grow, 6 - grow, 54 + 2 * grow, 62 + 2 * grow}, 18 + grow, c);   // palm
    FillRoundedRect(*t, Rect{44 - grow, 40 - grow, 16 + 2 * grow, 82 + 2 * grow}, 8 + grow, c);  // index finger
    FillRoundedRect(*t, Rect{60 - grow, 36 - grow, 14 + 2 * grow, 44 + 2 * grow}, 7 + grow, c);
    FillRoundedRect(*t, Rect{74 - grow, 32 - grow, 13 + 2 * grow, 42 + 2 * grow}, 6.5f + grow, c);
    FillRoundedRect(*t, Rect{86 - grow, 26 - grow, 12 + 2 * grow, 38 + 2 * grow}, 6 + grow, c);
    FillPolygon(*t, {{46 - grow, 20}, {22 - grow, 52 + grow}, {30, 60 + grow}, {50, 38}}, c);        // thumb
  };
  // The complete dark hand goes first and the skin colour over it. Drawing part by part would
  // leave dark lines between the fingers and the palm.
  shape(4.0f, Color{0.12f, 0.14f, 0.2f, 1});
  shape(0.0f, Color{1, 0.93f, 0.84f, 1});
  FillDisc(*t, {52, 116}, 9, Color{1, 1, 1, 0.55f});
  return t;
}

std::shared_ptr<Texture> Coin(bool gem) {
  const int n = 96;
  auto t = std::make_shared<Texture>(n, n);
  if (gem) {
    FillPolygon(*t, {{48, 6}, {90, 56}, {74, 84}, {22, 84}, {6, 56}}, Color{0.1f, 0.45f, 0.75f, 1});
    FillPolygon(*t, {{48, 14}, {80, 56}, {68, 76}, {28, 76}, {16, 56}}, Color{0.35f, 0.8f, 1, 1});
    FillPolygon(*t, {{48, 14}, {64, 56}, {32, 56}}, Color{0.75f, 0.95f, 1, 1});
  } else {
    FillDisc(*t, {48, 48}, 44, Color{0.78f, 0.52f, 0.05f, 1});
    // Raised by 2 texels, which leaves the dark rim 9 wide at the low-y side and 5 at the high-y
    // side.
    FillDisc(*t, {48, 50}, 37, Color{1, 0.8f, 0.2f, 1});
    FillPolygon(*t, Star({48, 50}, 22, 10), Color{1, 0.93f, 0.55f, 1});
  }
  return t;
}

// A round white button face with a navy gear (the settings button).
std::shared_ptr<Texture> Gear() {
  const int n = 128;
  auto t = std::make_shared<Texture>(n, n);
  const Vector2 c{64, 64};
  const Color navy{0.13f, 0.16f, 0.3f, 1};
  FillDisc(*t, c, 63, Color{0.13f, 0.16f, 0.3f, 0.35f});
  FillDisc(*t, c, 60, Color{1, 1, 1, 1});
  std::vector<Vector2> outline;
  const int teeth = 8;
  // Eight teeth of four points give 32 vertices, 11.25 degrees apart; the half-step offset centres
  // neither a tooth nor a gap exactly on an axis.
  for (int i = 0; i < teeth * 4; ++i) {
    // Each tooth: two points on the outer radius, two on the root radius.
    float a = 2.0f * math::kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(teeth * 4);
    float r = (i % 4 == 0 || i % 4 == 1) ? 40.0f : 31.0f;
    outline.push_back(c + r * Vector2(std::sin(a), std::cos(a)));
  }
  FillPolygon(*t, outline, navy);
  FillDisc(*t, c, 14, Color{1, 1, 1, 1});
  return t;
}

// A small white house (on the leave button).
std::shared_ptr<Texture> Home() {
  const int n = 96;
  auto t = std::make_shared<Texture>(n, n);
  const Color white{1, 1, 1, 1};
  // The roof is a concave band, which the even-odd fill handles. Its inner peak at y = 78 stays 2
  // texels over the walls' peak, leaving a thin gap.
  FillPolygon(*t, {{8, 50}, {48, 88}, {88, 50}, {78, 50}, {48, 78}, {18, 50}}, white);
  FillPolygon(*t, {{20, 50}, {48, 76}, {76, 50}, {76, 8}, {20, 8}}, white);
  FillRoundedRect(*t, Rect{40, 8, 16, 26}, 3, Color{0, 0, 0, 0});
  // Writes the door's texels directly, so the full rectangle ends up transparent, its rounded
  // corners included.
  for (int y = 8; y < 34; ++y)
    for (int x = 40; x < 56; ++x) t->SetPixel(x, y, Color{0, 0, 0, 0});
  return t;
}

}  // namespace

const MatchPictures& Pictures() {
  // Built on the first call and kept for the life of the program, so references into it stay valid
  // and later calls only return it.
  static const MatchPictures pictures = [] {
    MatchPictures p;
    auto faces = procedural::DieFaces(128);
    for (int n = 1; n <= 6; ++n) {
      // The atlas has three faces per row: n = 5 lies in column 1 of row 1, at (128, 128).
      Rect cell{static_cast<float>((n - 1) % 3) * 128, static_cast<float>((n - 1) / 3) * 128, 128, 128};
      p.dieFaces[static_cast<size_t>(n - 1)] = Sprite::Create(faces, cell, "DiceFace" + std::to_string(n));
      p.byKey["DiceFace" + std::to_string(n)] = p.dieFaces[static_cast<size_t>(n - 1)];
    }
    // One index serves three meanings: seat s, place s + 1 and stack count s + 1.
    for (int s = 0; s < 4; ++s) {
      p.avatars[static_cast<size_t>(s)] = Sprite::Create(Avatar(s));
      p.medals[static_cast<size_t>(s)] = Sprite::Create(Medal(s + 1), "WinsIcon" + std::to_string(s + 1));
      p.byKey["WinsIcon" + std::to_string(s + 1)] = p.medals[static_cast<size_t>(s)];
      // The bare texture is kept beside its sprite because StackBadgeView puts it on a mesh
      // material.
      p.stackNumberTextures[s] = StackNumber(s + 1);
      p.stackNumbers[static_cast<size_t>(s)] = Sprite::Create(p.stackNumberTextures[s]);
      // Stack counts are keyed by the plain digits "1" to "4", which a UiImage names in its
      // pictureKey.
      p.byKey[std::to_string(s + 1)] = p.stackNumbers[static_cast<size_t>(s)];
    }
    p.glow = Sprite::Create(Glow());
    p.disc = Sprite::Create(procedural::RoundIcon(128, Color{1, 1, 1, 1}, Color{1, 1, 1, 1}, 0.0f));
    p.star = Sprite::Create(StarPicture(Color{1, 0.82f, 0.18f, 1}, Color{0.72f, 0.42f, 0.02f, 1}));
    p.starEmpty = Sprite::Create(StarPicture(Color{0.82f, 0.85f, 0.9f, 1}, Color{0.6f, 0.64f, 0.72f, 1}));
    p.burst = Sprite::Create(Burst());
    p.hand = Sprite::Create(Hand());
    p.gold = Sprite::Create(Coin(false));
    p.gem = Sprite::Create(Coin(true));
    p.gear = Sprite::Create(Gear());
    p.home = Sprite::Create(Home());
    return p;
  }();
  return pictures;
}

}  // namespace ludo::app::match
