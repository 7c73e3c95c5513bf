// Procedural pictures: avatars (friendly round faces in fifty variations), medals,
// coins and gems; the default piece and die templates; and the item art (the dice
// and piece sets: their match assets, display models and pictures).
#include "app/AppArt.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "app/match/MatchArt.h"
#include "app/match/MatchViews.h"
#include "dice/DiceTemplate.h"
#include "dice/DiceTypes.h"
#include "frontend/ItemCatalogue.h"
#include "frontend/SpriteLibrary.h"
#include "match/MatchTemplates.h"
#include "match/Presentation.h"
#include "platform/render/GraphicsQuality.h"
#include "platform/render/Procedural.h"
#include "platform/render/Renderers.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "world/MatchWorld.h"

namespace ludo::app {
namespace {

using procedural::FillDisc;
using procedural::FillRoundedRect;

// Turns hue, saturation and value into an opaque colour. The hue is counted in full turns and must
// not be negative; fmod drops whole turns, so callers may pass values above 1. With h = 0.5 the
// scaled hue is 3.0, so i = 3, f = 0 and q = v, which gives {p, v, v}, a cyan.
Color Hsv(float h, float s, float v) {
  h = std::fmod(h, 1.0f) * 6.0f;
  int i = static_cast<int>(h);
  float f = h - static_cast<float>(i), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}

// An arc of small discs (smiles, hair lines). Angles in radians, counter-clockwise.
void Arc(Texture& t, Vector2 c, float radius, float from, float to, float thickness, Color col) {
  // Forty steps place 41 discs, both ends included. The discs must overlap to read as a line: the
  // avatar's smile is about 44 pixels long, so its discs stand 1.1 pixels apart and are 4.8 wide.
  // A much longer or thinner arc needs more steps.
  int steps = 40;
  for (int i = 0; i <= steps; ++i) {
    float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
    FillDisc(t, {c.x + radius * std::cos(a), c.y + radius * std::sin(a)}, thickness * 0.5f, col);
  }
}

// Avatar n: a coloured badge with a face; ears, hair or a hat vary with n.
std::shared_ptr<Texture> AvatarTexture(int n) {
  const int size = 160;
  const float s = static_cast<float>(size), c = s * 0.5f;
  auto t = std::make_shared<Texture>(size, size);
  t->name = AvatarKey(n);
  // Counting from zero gives the first avatar hue 0, skin 0 and style 0. The skin changes with
  // every avatar and the style after every fifth, so the pairs repeat after 25. By then the
  // background hue has moved by 25 * 0.137 = 3.425 turns, so the repeat has another colour.
  int k = n - kFirstAvatar;
  Color bg = Hsv(static_cast<float>(k) * 0.137f, 0.55f, 0.97f);
  Color ring{1, 1, 1, 1};
  const Color skins[5] = {{1.0f, 0.86f, 0.72f, 1}, {0.94f, 0.74f, 0.56f, 1}, {0.78f, 0.56f, 0.38f, 1},
                          {0.56f, 0.38f, 0.25f, 1}, {1.0f, 0.92f, 0.55f, 1}};
  Color skin = skins[k % 5];
  // Half a turn away from the background hue, so hair and caps always contrast with the badge.
  Color accent = Hsv(static_cast<float>(k) * 0.137f + 0.5f, 0.75f, 0.75f);
  // The white disc has radius 79 and the coloured one above it 72, which leaves a white rim 7
  // pixels wide.
  FillDisc(*t, {c, c}, c - 1, ring);
  FillDisc(*t, {c, c}, c - 8, bg);
  Vector2 face{c, c - 6};
  float fr = s * 0.30f;
  int style = (k / 5) % 5;
  // Both kinds of ears are painted before the face disc, which then covers their inner halves.
  // Painted later they would lie on top of the face.
  if (style == 1) {  // round ears (a bear)
    FillDisc(*t, {face.x - fr * 0.8f, face.y + fr * 0.8f}, fr * 0.36f, skin);
    FillDisc(*t, {face.x + fr * 0.8f, face.y + fr * 0.8f}, fr * 0.36f, skin);
  }
  if (style == 2) {  // pointed ears (a cat)
    // Each ear is a row of fourteen shrinking discs running outwards and upwards: the radius falls
    // from 0.28 to 0.046 of the face radius while the height rises from 0.45 to 1.035.
    for (int side = -1; side <= 1; side += 2)
      for (int i = 0; i < 14; ++i)
        FillDisc(*t, {face.x + side * fr * (0.55f + 0.02f * i), face.y + fr * (0.45f + 0.045f * i)},
                 fr * (0.28f - 0.018f * i), skin);
  }
  FillDisc(*t, face, fr, skin);
  // The arc runs from about 20 to 160 degrees, over the top of the head. It comes after the face
  // so that it covers the forehead.
  if (style == 3) Arc(*t, face, fr * 0.92f, 0.35f, 2.8f, fr * 0.32f, accent);       // hair
  if (style == 4) {                                                                   // a cap
    FillRoundedRect(*t, Rect{face.x - fr, face.y + fr * 0.45f, fr * 2, fr * 0.55f}, fr * 0.25f, accent);
    // The brim starts 0.2 face radii left of the middle and is 1.5 long, so it ends 0.3 beyond the
    // right side of the face and the cap looks turned sideways.
    FillRoundedRect(*t, Rect{face.x - fr * 0.2f, face.y + fr * 0.40f, fr * 1.5f, fr * 0.18f}, fr * 0.09f, accent);
  }
  Color eye{0.1f, 0.1f, 0.14f, 1};
  float ey = face.y + fr * 0.18f, ex = fr * 0.36f;
  FillDisc(*t, {face.x - ex, ey}, fr * 0.12f, eye);
  FillDisc(*t, {face.x + ex, ey}, fr * 0.12f, eye);
  FillDisc(*t, {face.x - ex + fr * 0.04f, ey + fr * 0.05f}, fr * 0.04f, Color{1, 1, 1, 1});
  FillDisc(*t, {face.x + ex + fr * 0.04f, ey + fr * 0.05f}, fr * 0.04f, Color{1, 1, 1, 1});
  Color cheek{1.0f, 0.45f, 0.45f, 0.45f};
  FillDisc(*t, {face.x - fr * 0.58f, face.y - fr * 0.12f}, fr * 0.13f, cheek);
  FillDisc(*t, {face.x + fr * 0.58f, face.y - fr * 0.12f}, fr * 0.13f, cheek);
  // From 3.6 to 5.8 radians is about 206 to 332 degrees, the lower part of the circle with its
  // lowest point at 270, so the mouth curves upwards at both ends.
  Arc(*t, {face.x, face.y - fr * 0.05f}, fr * 0.42f, 3.6f, 5.8f, fr * 0.1f, eye);  // smile
  t->Apply();
  return t;
}

// Uses the same size and the same two disc radii as an avatar, so filling an empty slot does not
// move the white rim.
std::shared_ptr<Texture> EmptySlotTexture() {
  const int size = 160;
  float c = static_cast<float>(size) * 0.5f;
  auto t = std::make_shared<Texture>(size, size);
  FillDisc(*t, {c, c}, c - 1, Color{1, 1, 1, 0.9f});
  FillDisc(*t, {c, c}, c - 8, Color{0.80f, 0.84f, 0.90f, 1});
  Color g{0.62f, 0.67f, 0.76f, 1};
  FillDisc(*t, {c, c + 18}, 26, g);  // a head and shoulders
  // The shoulders reach up to c - 2 and the head reaches down to c - 8, so the two overlap by 6
  // pixels and read as one figure.
  FillRoundedRect(*t, Rect{c - 44, c - 52, 88, 50}, 24, g);
  t->Apply();
  return t;
}

// Places count from 1. The mask keeps the index within the four colours: place 4 takes entry 3,
// and a place 5 would start again at the first.
std::shared_ptr<Texture> MedalTexture(int place) {
  const Color fills[4] = {{0.98f, 0.74f, 0.10f, 1}, {0.66f, 0.70f, 0.78f, 1}, {0.82f, 0.50f, 0.24f, 1},
                          {0.40f, 0.55f, 0.90f, 1}};
  return procedural::NumberBadge(128, place, fills[(place - 1) & 3]);
}

std::shared_ptr<Texture> CoinTexture() {
  auto t = procedural::RoundIcon(96, Color{1.0f, 0.80f, 0.15f, 1}, Color{0.85f, 0.55f, 0.05f, 1}, 0.09f);
  FillDisc(*t, {40, 56}, 14, Color{1, 1, 1, 0.45f});
  t->Apply();
  return t;
}

// Fills the pixels whose weighted distance |dx| + 0.8 |dy| is within r = 44.16. The height counts
// for less, so the stone is taller than it is wide: its slopes would meet 55 pixels from the
// middle, beyond the 48 available, which leaves flat ends 12 pixels wide at the top and bottom.
std::shared_ptr<Texture> GemTexture() {
  const int size = 96;
  auto t = std::make_shared<Texture>(size, size);
  float c = size * 0.5f, r = size * 0.46f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = std::fabs(x + 0.5f - c), dy = std::fabs(y + 0.5f - c) * 0.8f;
      float d = dx + dy;
      if (d > r) continue;
      // The right half is a fifth darker, which draws a fold down the middle of the stone.
      float shade = x < c ? 1.0f : 0.8f;
      // Opacity falls to zero over the last unit before the edge, which smooths the slanted sides.
      float a = std::min(1.0f, r - d);
      t->BlendPixel(x, y, Color{0.25f * shade, 0.85f * shade, 0.95f * shade, a});
    }
  FillDisc(*t, {c - 12, c + 12}, 7, Color{1, 1, 1, 0.6f});
  t->Apply();
  return t;
}

std::shared_ptr<Texture> SelectionFrameTexture() {
  const int size = 160;
  float c = size * 0.5f;
  auto t = std::make_shared<Texture>(size, size);
  FillDisc(*t, {c, c}, c - 1, Palette::Orange);
  // Punch the centre out again: a ring.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
      // SetPixel is needed here because it replaces the colour; blending a fully transparent
      // colour would leave the orange as it was. The ring that remains lies between radius 69 and
      // 79, over the rim of an avatar of the same size.
      if (d < c - 11) t->SetPixel(x, y, Color{0, 0, 0, 0});
    }
  t->Apply();
  return t;
}

// Registers a recipe, not a picture: make runs only when the registered function is called. Key
// and recipe are captured by value because the caller's variables are gone by then.
void RegisterSprite(const std::string& key, std::function<std::shared_ptr<Texture>()> make) {
  SpriteLibrary::Standard().Register(key, [key, make] { return Sprite::Create(make(), key); });
}

}  // namespace

// ============================================================================
// Item art: the dice and piece sets of the shop, the inventory and the match.
//
// Each item has one look (a list of parts: mesh, tint, texture, see-through,
// glow), and three things are made from it: the match asset under the item's key
// (a die skin for the match's die, or a piece set on the match's piece body), the
// display model "ItemModel/<key>" of the shop's stands and the inventory, and the
// picture under the catalogue's picture key, rendered from the display model by a
// small software rasteriser, so the picture always shows what the model is.
// ============================================================================
namespace {

// ---------------------------------------------------------------- noise and shapes

float Hash(int x, int y, int seed) {
  // The arithmetic is unsigned so that overflow wraps in a defined way, also for negative
  // coordinates, which the casts turn into large values. The same cell and seed always give the
  // same number, so a picture looks the same each time it is drawn.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Keeps 24 bits, which a float holds exactly, and divides by their largest value, so the result
  // lies in 0..1 with both ends possible.
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Smooth value noise in 0..1.
float Noise(float x, float y, int seed) {
  // floor is used because a plain cast rounds towards zero. At x = -0.3 it gives cell -1 and
  // fraction 0.7; the cast would give cell 0 and a negative fraction, and the pattern would break
  // at the axes.
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  // The smoothed weights have no slope at 0 and 1, so neighbouring cells join without visible
  // creases. A fraction of 0.25 becomes 0.0625 * 2.5 = 0.156.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed),
              d = Hash(ix + 1, iy + 1, seed);
  return math::Lerp(math::Lerp(a, b, sx), math::Lerp(c, d, sx), sy);
}

float Fbm(float x, float y, int seed) {
  // The three weights add up to 1, so the sum stays in 0..1 like a single layer. Each layer has
  // its own seed, so one call uses seed, seed + 1 and seed + 2.
  return 0.5f * Noise(x, y, seed) + 0.3f * Noise(x * 2.1f, y * 2.1f, seed + 1) +
         0.2f * Noise(x * 4.3f, y * 4.3f, seed + 2);
}

// Brightens or darkens without touching the alpha. Factors above 1 are allowed and the channels
// stop at 1, as with the highlights of the brushed metal.
Color Shade(Color c, float k) {
  return Color{math::Clamp01(c.r * k), math::Clamp01(c.g * k), math::Clamp01(c.b * k), c.a};
}
Color Mix(Color a, Color b, float t) { return math::Lerp(a, b, t); }

enum class PipShape { Round, Square, Star, Heart, Diamond, Ring };
enum class FacePattern { Plain, Marble, Wood, Candy, Brushed, Stars, Glass, Neon };

// Whether the point p (relative to the pip's centre, in pip radii) is inside the pip.
bool InPip(PipShape shape, Vector2 p) {
  switch (shape) {
    case PipShape::Round: return glm::length(p) <= 1.0f;
    // The inner 55 percent of the radius stays open and shows the face colour.
    case PipShape::Ring: return glm::length(p) <= 1.0f && glm::length(p) >= 0.55f;
    case PipShape::Square: return std::max(std::fabs(p.x), std::fabs(p.y)) <= 0.86f;
    case PipShape::Diamond: return std::fabs(p.x) + std::fabs(p.y) <= 1.15f;
    case PipShape::Star: {
      const float rho = glm::length(p);
      // At the centre the angle below has no meaning, so the point is accepted before it is
      // needed.
      if (rho < 1e-4f) return true;
      // Folded into half of one point's sector, then tested against the edge from
      // the point's tip to the notch beside it.
      const float sector = 2.0f * math::kPi / 5.0f;
      // With x as the first argument atan2 measures from the upward axis, so one point of the star
      // stands straight up. The absolute value mirrors left onto right. A point at 100 degrees
      // folds to 28; one at 50 is past the half sector of 36 and folds back to 22.
      float th = std::fmod(std::fabs(std::atan2(p.x, p.y)), sector);
      if (th > sector * 0.5f) th = sector - th;
      const Vector2 q{rho * std::sin(th), rho * std::cos(th)};
      const Vector2 tip{0, 1.25f}, notch{0.52f * std::sin(math::kPi / 5), 0.52f * std::cos(math::kPi / 5)};
      const Vector2 e = notch - tip;
      auto cross = [](Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; };
      // The centre is inside for certain, so a point is inside when it lies on the same side of
      // the edge as the centre. Multiplying the two cross products makes the test independent of
      // the edge's direction, and zero counts the edge itself as inside.
      return cross(e, q - tip) * cross(e, -tip) >= 0;
    }
    case PipShape::Heart: {
      // Scaling by 1.15 makes the heart a little smaller than its curve, and the added 0.25 moves
      // it down so that it sits evenly about the pip's centre. The test below is the implicit
      // heart curve (x² + y² - a)³ = x²y³, negative inside.
      const float x = p.x * 1.15f, y = p.y * 1.15f + 0.25f;
      const float a = x * x + y * y - 0.8f;
      return a * a * a - x * x * y * y * y <= 0;
    }
  }
  return false;
}

// DieStyleOf fills this by position, so the order of the fields is part of its use: the four
// colours share a type, and swapping two of them would still compile. The field one is the pip
// colour of face 1 alone.
struct DieStyle {
  Color face, pip, one, edge;
  PipShape pips = PipShape::Round;
  FacePattern pattern = FacePattern::Plain;
  Color accent{1, 1, 1, 1};  // the pattern's second colour
  // Scales the pip radius. Shapes that cover less of their circle than a round pip, such as the
  // star and the heart, use values above 1 to look as heavy.
  float pipSize = 1.0f;
};

// The colour of one sample of a face before pips are drawn. x and y are pixels in the whole atlas,
// so grain and veins differ from face to face; u and v run 0..1 within the cell, so sheens fall
// alike on all six.
Color FaceColour(const DieStyle& s, float x, float y, float u, float v) {
  switch (s.pattern) {
    case FacePattern::Plain: return s.face;
    case FacePattern::Glass:
      // A sheen along the diagonal u = v, with weight 0.6 on the line and none from a distance of
      // 1/3. At a distance of 0.1 it is 0.7³ * 0.6, about 0.21.
      return Mix(s.face, s.accent, std::pow(math::Clamp01(1.0f - std::fabs(u - v) * 3.0f), 3.0f) * 0.6f);
    case FacePattern::Marble: {
      // A vein runs where the sine crosses zero; the fifth power below narrows it to a thin line.
      // The noise inside the sine bends the veins, which would otherwise be straight parallel
      // stripes.
      const float vein = std::sin((x * 0.045f + y * 0.03f) + 6.0f * Fbm(x * 0.02f, y * 0.02f, 7));
      return Mix(s.face, s.accent, std::pow(1.0f - std::fabs(vein), 5.0f) * 0.9f);
    }
    case FacePattern::Wood: {
      // Year rings round a point far outside the atlas, at about x = 114, y = -500. Distances
      // along y are strongly compressed, so the rings appear as long grain, and the noise makes
      // them uneven.
      const float d = std::hypot(x * 0.35f - 40.0f, y * 0.06f + 30.0f) + 6.0f * Fbm(x * 0.03f, y * 0.01f, 3);
      const float ring = 0.5f + 0.5f * std::sin(d * 0.9f);
      return Mix(s.face, s.accent, ring * 0.55f + 0.15f * Noise(x * 0.5f, y * 0.02f, 5));
    }
    // Diagonal stripes that repeat every 40 pixels of x + y, 14 of them in the accent colour.
    case FacePattern::Candy: return std::fmod(std::fabs(x + y), 40.0f) < 14.0f ? s.accent : s.face;
    case FacePattern::Brushed: {
      // Noise that changes slowly along x and quickly along y gives fine scratches. Together with
      // the wave below, the brightness runs from 0.52 to at most 1.24, and Shade clips the bright
      // end.
      const float grain = Noise(x * 0.08f, y * 1.7f, 11);
      const float light = 0.82f + 0.3f * std::sin((u * 0.8f + v) * math::kPi) + 0.12f * grain;
      return Shade(s.face, light);
    }
    // About 0.4 percent of the pixels become stars, some 65 on a face of 128 x 128. The
    // coordinates are cut to whole pixels so that all four samples of a pixel agree and a star
    // keeps its full brightness.
    case FacePattern::Stars: return Hash(static_cast<int>(x), static_cast<int>(y), 9) > 0.996f ? s.accent : s.face;
    // Only the dark face; DieAtlas draws the glowing outline, because it depends on the distance
    // to the face's edge.
    case FacePattern::Neon: return s.face;
  }
  return s.face;
}

// The six faces as the die box maps them (3 x 2 cells: 1 2 3 on the bottom row).
std::shared_ptr<Texture> DieAtlas(const DieStyle& s, const std::string& name) {
  const int cell = 128;
  auto t = std::make_shared<Texture>(cell * 3, cell * 2, s.edge);
  t->name = name;
  const float c = static_cast<float>(cell);
  for (int i = 0; i < 6; ++i) {
    // Face i + 1 goes to column i % 3 and row i / 3, so face 5 (i = 4) lies in the middle of the
    // second row. This order must match the texture coordinates of the die box.
    const float ox = static_cast<float>((i % 3) * cell), oy = static_cast<float>((i / 3) * cell);
    const auto pips = procedural::PipLayout(i + 1);
    // The single pip of face 1 is larger, 19.2 pixels in radius against 12.2 on the other faces,
    // before pipSize is applied.
    const float radius = (i == 0 ? 0.15f : 0.095f) * c * s.pipSize;
    for (int py = 0; py < cell; ++py)
      for (int px = 0; px < cell; ++px) {
        float sum[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {  // 2 x 2 samples per pixel
          const float fx = static_cast<float>(px) + 0.25f + 0.5f * static_cast<float>(k % 2);
          const float fy = static_cast<float>(py) + 0.25f + 0.5f * static_cast<float>(k / 2);
          const float u = fx / c, v = fy / c;
          // The face: a rounded square inside the cell, the edge colour around it.
          const float inset = 0.035f, round = 0.17f;
          // Distance to an inner square of half side 0.5 - 0.035 - 0.17 = 0.295; within 0.17 of it
          // lies the rounded face. At u = 0.9, v = 0.5 the distance is 0.105, on the face; at u =
          // v = 0.95 it is about 0.22, so the corner takes the edge colour.
          const float qx = std::max(std::fabs(u - 0.5f) - (0.5f - inset - round), 0.0f);
          const float qy = std::max(std::fabs(v - 0.5f) - (0.5f - inset - round), 0.0f);
          Color col = std::hypot(qx, qy) <= round ? FaceColour(s, ox + fx, oy + fy, u, v) : s.edge;
          // The outermost 0.03 of the face, just under 4 pixels. It is set before the pips so that
          // a pip would cover the line, not the other way round.
          if (s.pattern == FacePattern::Neon && std::hypot(qx, qy) > round - 0.03f && std::hypot(qx, qy) <= round)
            col = s.accent;  // a glowing line round each face
          for (Vector2 q : pips) {
            // The layout is in fractions of a cell; this turns the offset from the pip's centre
            // into pip radii, the unit InPip expects.
            const Vector2 d{(fx - q.x * c) / radius, (fy - q.y * c) / radius};
            if (InPip(s.pips, d)) col = i == 0 ? s.one : s.pip;
          }
          sum[0] += col.r;
          sum[1] += col.g;
          sum[2] += col.b;
          sum[3] += col.a;
        }
        t->SetPixel(static_cast<int>(ox) + px, static_cast<int>(oy) + py,
                    Color{sum[0] / 4, sum[1] / 4, sum[2] / 4, sum[3] / 4});
      }
  }
  t->Apply();
  return t;
}

// A greyscale band texture along a lathe's height: a polished metal's reflection
// (multiplied by the part's colour).
std::shared_ptr<Texture> ChromeBands() {
  // Built on the first call and shared by every chrome part, so no caller may paint on it.
  static std::shared_ptr<Texture> t = [] {
    auto tex = std::make_shared<Texture>(8, 128);
    for (int y = 0; y < 128; ++y) {
      const float v = static_cast<float>(y) / 127.0f;
      // Dark and bright bands as a mirror shows the room, with sharp glints.
      float k = 0.3f + 0.7f * (0.5f + 0.5f * std::sin(v * 16.0f + 0.6f * std::sin(v * 5.0f)));
      // Adds five narrow glints; the power of 24 leaves only the tips of the wave. The negative
      // half is cut to zero first, since an even power would turn the troughs into glints as well.
      k += std::pow(std::max(0.0f, std::sin(v * 31.0f)), 24.0f) * 0.9f;
      for (int x = 0; x < 8; ++x)
        tex->SetPixel(x, y, Color{math::Clamp01(k), math::Clamp01(k), math::Clamp01(k * 1.05f), 1});
    }
    tex->Apply();
    return tex;
  }();
  return t;
}

// ---------------------------------------------------------------- looks

enum class Tint { Body, BodyShade, Fixed };

// One drawn part, described without any scene object, so that the match, the display model and the
// picture can all be made from the same data.
struct PartLook {
  std::string name;
  std::shared_ptr<Mesh> mesh;
  Tint tint = Tint::Fixed;
  Color color{1, 1, 1, 1};  // Fixed: the colour; BodyShade: multiplies the body's
  float alpha = 1.0f;
  std::shared_ptr<Texture> texture;
  Color emission{0, 0, 0, 1};
  bool unlit = false;
  Vector3 offset{0.0f};
};

struct ItemLook {
  bool die = false;
  // In a piece set exactly one part must have Tint::Body, because the match takes the seat's
  // colour from it. The order matters too, since children are created in this order.
  std::vector<PartLook> parts;  // pieces: the first is hidden when a piece finishes; one is "PieceBody"
  float emblemHeight = 0;       // pieces: where the seat's emblem lies
  float emblemRadius = 2.5f;
};

// The classic piece's outline (the match's own piece) and the sets' outlines, as
// (radius, height) from the base up.
std::vector<Vector2> ClassicProfile() {
  // The outline starts and ends at radius 0, which closes the base and the top when it is turned.
  return {{0, 0},       {4.4f, 0},    {4.5f, 0.6f},  {4.3f, 1.4f}, {3.6f, 2.0f},
          {2.7f, 2.6f}, {2.2f, 3.6f}, {2.0f, 5.0f},  {2.1f, 6.0f}, {2.6f, 6.8f},
          {3.3f, 7.6f}, {3.6f, 8.4f}, {3.55f, 9.0f}, {3.3f, 9.3f}, {0, 9.3f}};
}

std::shared_ptr<Mesh> Ring(float radius, float tube, float y) {
  auto m = procedural::Torus(radius, tube, 40, 10);
  std::vector<Vector3> v = m->vertices();
  // Only the positions move; a shift does not change the normals.
  for (auto& p : v) p.y += y;
  m->SetVertices(std::move(v));
  return m;
}

// Changes the mesh it is given and returns the same one, so pass a newly made mesh and never one
// that is shared. The scale applies before the shift. Normals are not recomputed, which is right
// for shifts and even scaling.
std::shared_ptr<Mesh> Moved(std::shared_ptr<Mesh> m, Vector3 by, Vector3 scale = Vector3(1.0f)) {
  std::vector<Vector3> v = m->vertices();
  for (auto& p : v) p = p * scale + by;
  m->SetVertices(std::move(v));
  return m;
}

std::shared_ptr<Mesh> Merge(const std::vector<std::shared_ptr<Mesh>>& meshes) {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<uint32_t> t;
  for (const auto& m : meshes) {
    // Taken before the vertices are appended: the indices of each mesh count from its own first
    // vertex and must be raised by what is already there. After a mesh of 8 vertices, index 0 of
    // the next becomes 8. Normals and texture coordinates must be present for every vertex, or
    // they slip against the positions.
    const auto base = static_cast<uint32_t>(v.size());
    v.insert(v.end(), m->vertices().begin(), m->vertices().end());
    n.insert(n.end(), m->normals().begin(), m->normals().end());
    uv.insert(uv.end(), m->uv().begin(), m->uv().end());
    for (uint32_t i : m->triangles()) t.push_back(base + i);
  }
  auto out = std::make_shared<Mesh>();
  out->SetVertices(std::move(v));
  out->SetNormals(std::move(n));
  out->SetUV(std::move(uv));
  out->SetTriangles(std::move(t));
  return out;
}

PartLook Body(std::shared_ptr<Mesh> mesh) {
  PartLook p;
  p.name = "PieceBody";
  p.mesh = std::move(mesh);
  p.tint = Tint::Body;
  return p;
}

PartLook Fixed(const char* name, std::shared_ptr<Mesh> mesh, Color c) {
  PartLook p;
  p.name = name;
  p.mesh = std::move(mesh);
  p.color = c;
  return p;
}

PartLook Shaded(const char* name, std::shared_ptr<Mesh> mesh, float k) {
  PartLook p;
  p.name = name;
  p.mesh = std::move(mesh);
  p.tint = Tint::BodyShade;
  // All three channels carry the same factor. ApplyMaterial reads only the red one while
  // PieceLookView multiplies channel by channel, so unequal values would give different tints in
  // the shop and in the match.
  p.color = Color{k, k, k, 1};
  return p;
}

const Color kGold{1.0f, 0.78f, 0.2f, 1};
const Color kSilver{0.86f, 0.88f, 0.92f, 1};
const Color kIvory{0.98f, 0.97f, 0.93f, 1};

// Builds the parts of a piece set in board units with the base near height 0. Each branch supplies
// one body part, puts the part that disappears on finishing first, and sets the emblem just where
// the shape leaves room for it. A key without a branch gets the classic look.
ItemLook PieceLook(const std::string& key) {
  ItemLook l;
  if (key == "Pieces/G_Royal") {
    // The classic pawn wearing a gold crown with jewels.
    std::vector<std::shared_ptr<Mesh>> crown = {Moved(procedural::Cylinder(3.1f, 1.2f, 36), {0, 9.1f, 0})};
    std::vector<std::shared_ptr<Mesh>> jewels;
    for (int k = 0; k < 5; ++k) {
      const float a = static_cast<float>(k) * 2.0f * math::kPi / 5.0f;
      // Five points 72 degrees apart on a circle of radius 2.7, the first one towards +z.
      const Vector3 at{2.7f * std::sin(a), 10.2f, 2.7f * std::cos(a)};
      crown.push_back(Moved(procedural::Lathe({{0, 0}, {0.75f, 0}, {0, 1.9f}}, 10), at));
      // The spike is 1.9 high and the jewel's centre lies 2.0 above its foot, so the ball rests on
      // the tip.
      jewels.push_back(Moved(procedural::Sphere(0.42f, 10, 6), at + Vector3(0, 2.0f, 0)));
    }
    l.parts = {Fixed("Crown", Merge(crown), kGold), Body(procedural::Lathe(ClassicProfile(), 40)),
               Fixed("Jewels", Merge(jewels), Color{0.9f, 0.12f, 0.25f, 1})};
    l.parts[0].emission = Color{0.12f, 0.08f, 0.0f, 1};
    l.emblemHeight = 10.35f;
    // The spikes stand at 2.7 and are 0.75 wide at the foot, which leaves a clear circle of 1.95
    // for the emblem.
    l.emblemRadius = 1.9f;
  } else if (key == "Pieces/G_Crystal") {
    // A cut gem on a plinth: facets (six sides), see-through, a bright core inside.
    const std::vector<Vector2> gem = {{0, 1.2f},    {3.6f, 1.2f},  {4.0f, 3.0f}, {2.6f, 6.0f},
                                      {3.4f, 8.4f}, {1.6f, 10.2f}, {0, 10.6f}};
    PartLook glass = Body(procedural::Lathe(gem, 6));
    // The alpha below 1 makes the gem see-through, so the solid core inside it shows.
    // PieceLookView keeps this value on the body during a match.
    glass.alpha = 0.62f;
    l.parts = {Shaded("CrystalCore", procedural::Lathe({{0, 2.0f}, {1.6f, 3.5f}, {1.1f, 7.5f}, {0, 9.2f}}, 6), 1.25f),
               glass, Fixed("Plinth", procedural::Cylinder(4.2f, 1.2f, 6), kSilver)};
    l.parts[0].emission = Color{0.25f, 0.25f, 0.3f, 1};
    l.emblemHeight = 10.7f;
    l.emblemRadius = 1.5f;
  } else if (key == "Pieces/G_Castle") {
    // A rook: a round tower with battlements.
    std::vector<std::shared_ptr<Mesh>> merlons;
    for (int k = 0; k < 6; ++k) {
      const float a = static_cast<float>(k) * 2.0f * math::kPi / 6.0f;
      merlons.push_back(Moved(procedural::Box({1.5f, 1.6f, 1.5f}), {2.55f * std::sin(a), 9.3f, 2.55f * std::cos(a)}));
    }
    const std::vector<Vector2> tower = {{0, 0},       {4.4f, 0},    {4.4f, 1.2f}, {3.6f, 1.8f}, {2.9f, 2.6f},
                                        {2.6f, 6.4f}, {3.5f, 7.2f}, {3.5f, 8.5f}, {0, 8.5f}};
    l.parts = {
        Shaded("Battlements", Merge(merlons), 0.85f), Body(procedural::Lathe(tower, 36)),
        Fixed("Gate", Moved(procedural::Box({1.4f, 2.0f, 0.4f}), {0, 4.4f, -2.65f}), Color{0.2f, 0.17f, 0.16f, 1})};
    l.emblemHeight = 8.6f;
  } else if (key == "Pieces/G_Chrome") {
    // A slim polished pawn: the seat colour in mirror bands, a steel collar.
    const std::vector<Vector2> slim = {{0, 0},       {4.0f, 0},    {4.1f, 0.8f}, {2.6f, 2.0f},
                                       {1.7f, 3.6f}, {1.5f, 5.6f}, {2.2f, 6.6f}, {3.2f, 7.6f},
                                       {3.3f, 8.8f}, {2.4f, 9.8f}, {0, 10.1f}};
    PartLook body = Body(procedural::Lathe(slim, 40));
    // The bands are grey and multiply the part's colour, so the body mirrors in the seat's colour
    // and the steel rings, which use the same texture, in silver.
    body.texture = ChromeBands();
    l.parts = {Fixed("SteelCollar", Ring(1.75f, 0.45f, 6.0f), kSilver), body,
               Fixed("SteelBase", Ring(4.0f, 0.4f, 0.45f), kSilver)};
    l.parts[0].texture = ChromeBands();
    l.parts[2].texture = ChromeBands();
    l.emblemHeight = 10.15f;
    l.emblemRadius = 1.8f;
  } else if (key == "Pieces/G_Orb") {
    // A ball held over a stand, a gold ring round it.
    PartLook orb = Body(Moved(procedural::Sphere(3.0f, 32, 16), {0, 6.8f, 0}));
    l.parts = {
        Fixed("OrbRing", Ring(3.9f, 0.32f, 6.8f), kGold), orb,
        Shaded("OrbStand",
               procedural::Lathe({{0, 0}, {3.8f, 0}, {3.6f, 0.9f}, {1.2f, 1.8f}, {0.9f, 4.2f}, {0, 4.2f}}, 32), 0.7f)};
    l.parts[0].emission = Color{0.1f, 0.07f, 0.0f, 1};
    // The ball's top is at 6.8 + 3.0 = 9.8, so the emblem lies 0.05 above it and does not fight
    // with the surface.
    l.emblemHeight = 9.85f;
    l.emblemRadius = 1.6f;
  } else if (key == "Pieces/G_Skittle") {
    // A bowling pin with two white stripes round its neck.
    const std::vector<Vector2> pin = {{0, 0},       {2.6f, 0},     {3.3f, 1.4f}, {3.6f, 3.2f},
                                      {3.0f, 5.0f}, {1.6f, 6.6f},  {1.5f, 7.6f}, {2.1f, 8.8f},
                                      {2.0f, 9.9f}, {1.2f, 10.6f}, {0, 10.8f}};
    // The rings have nearly the radius of the neck, 1.65 against about 1.57 at height 6.9, so each
    // is half sunk into the pin and shows as a raised stripe.
    l.parts = {Fixed("Stripes", Merge({Ring(1.65f, 0.3f, 6.9f), Ring(1.58f, 0.3f, 7.7f)}), kIvory),
               Body(procedural::Lathe(pin, 36))};
    l.emblemHeight = 10.85f;
    l.emblemRadius = 1.4f;
  } else if (key == "Pieces/G_Bishop") {
    // A bishop: a tall mitre over a collar, a pearl on top.
    const std::vector<Vector2> bishop = {{0, 0},       {4.2f, 0},     {4.2f, 1.0f}, {2.8f, 1.8f},
                                         {2.0f, 3.0f}, {1.7f, 5.4f},  {2.5f, 6.0f}, {2.9f, 7.4f},
                                         {2.5f, 9.0f}, {1.3f, 10.3f}, {0, 10.7f}};
    l.parts = {Fixed("Pearl", Moved(procedural::Sphere(0.8f, 14, 8), {0, 11.2f, 0}), kIvory),
               Body(procedural::Lathe(bishop, 36)), Fixed("Collar", Ring(2.05f, 0.42f, 5.6f), kIvory)};
    l.emblemHeight = 9.3f;
    l.emblemRadius = 1.5f;
  } else {
    // Classic: the match's own piece (a white rim round its top).
    l.parts = {Fixed("PieceTop", Ring(3.35f, 0.32f, 9.05f), kIvory), Body(procedural::Lathe(ClassicProfile(), 40))};
    l.emblemHeight = 9.4f;
  }
  return l;
}

// The colours are, in order, face, pips, the pip of face 1, and edge; then come shape, pattern,
// accent and pip size, and whatever is left out keeps the defaults of DieStyle.
DieStyle DieStyleOf(const std::string& key) {
  const Color ink{0.08f, 0.09f, 0.14f, 1}, red{0.85f, 0.12f, 0.14f, 1};
  if (key == "Dices/golden")
    return {Color{1.0f, 0.8f, 0.3f, 1},
            Color{0.38f, 0.2f, 0.03f, 1},
            Color{0.55f, 0.08f, 0.06f, 1},
            Color{0.78f, 0.52f, 0.08f, 1},
            PipShape::Round,
            FacePattern::Brushed};
  if (key == "Dices/ruby")
    return {Color{0.86f, 0.08f, 0.2f, 1}, Color{1, 0.96f, 0.96f, 1}, Color{1, 0.9f, 0.5f, 1},
            Color{0.6f, 0.03f, 0.12f, 1}, PipShape::Round,           FacePattern::Glass,
            Color{1, 0.6f, 0.7f, 1}};
  if (key == "Dices/midnight")
    return {Color{0.1f, 0.13f, 0.34f, 1},
            Color{1.0f, 0.82f, 0.3f, 1},
            Color{1.0f, 0.9f, 0.5f, 1},
            Color{0.05f, 0.07f, 0.2f, 1},
            PipShape::Star,
            FacePattern::Stars,
            Color{0.9f, 0.92f, 1, 1},
            1.25f};
  if (key == "Dices/marble")
    return {Color{0.95f, 0.95f, 0.93f, 1},
            Color{0.1f, 0.42f, 0.32f, 1},
            Color{0.1f, 0.42f, 0.32f, 1},
            Color{0.72f, 0.74f, 0.74f, 1},
            PipShape::Diamond,
            FacePattern::Marble,
            Color{0.4f, 0.43f, 0.47f, 1},
            1.2f};
  if (key == "Dices/neon")
    return {Color{0.04f, 0.05f, 0.09f, 1},
            Color{0.2f, 1.0f, 0.95f, 1},
            Color{1.0f, 0.3f, 0.85f, 1},
            Color{0.02f, 0.02f, 0.04f, 1},
            PipShape::Square,
            FacePattern::Neon,
            Color{0.2f, 1.0f, 0.95f, 1}};
  if (key == "Dices/wooden")
    return {Color{0.78f, 0.55f, 0.32f, 1},
            Color{0.24f, 0.13f, 0.06f, 1},
            Color{0.24f, 0.13f, 0.06f, 1},
            Color{0.5f, 0.32f, 0.16f, 1},
            PipShape::Ring,
            FacePattern::Wood,
            Color{0.55f, 0.35f, 0.18f, 1}};
  if (key == "Dices/candy")
    return {Color{1.0f, 0.6f, 0.78f, 1},
            Color{0.85f, 0.1f, 0.35f, 1},
            Color{0.85f, 0.1f, 0.35f, 1},
            Color{0.95f, 0.45f, 0.65f, 1},
            PipShape::Heart,
            FacePattern::Candy,
            Color{1, 0.95f, 0.97f, 1},
            1.3f};
  // The default die and any key without a style of its own: white with round dark pips and a red
  // one.
  return {Color{0.98f, 0.98f, 0.96f, 1}, ink, red, Color{0.75f, 0.75f, 0.72f, 1}};
}

// Entry n - 1 holds the direction of face n as the dice rules define it. Building the box from the
// same source keeps the number drawn on top equal to the number that is counted.
std::array<Vector3, 6> DieFaceTable() {
  std::array<Vector3, 6> faces{};
  for (int n = 1; n <= 6; ++n) dice::FaceDirection(n, faces[static_cast<size_t>(n - 1)]);
  return faces;
}

// A die of edge 1 (scaled where it is used).
ItemLook DieLook(const std::string& key) {
  // One cube serves all the dice looks, which differ only in texture and material, so its vertices
  // must not be edited in place.
  static auto cube = procedural::DieBox(1.0f, DieFaceTable());
  ItemLook l;
  l.die = true;
  const DieStyle style = DieStyleOf(key);
  PartLook faces = Fixed("DieFaces", cube, Color{1, 1, 1, 1});
  faces.texture = DieAtlas(style, key);
  if (key == "Dices/ruby") {
    faces.alpha = 0.78f;  // see-through, a darker heart inside
    // A solid box of 0.62 of the edge within the clear faces; it gives the stone a dark centre to
    // see through to.
    l.parts.push_back(Fixed("RubyHeart", procedural::Box(Vector3(0.62f)), Color{0.45f, 0.02f, 0.08f, 1}));
  }
  if (key == "Dices/neon") faces.unlit = true;  // its own light
  if (key == "Dices/golden") faces.emission = Color{0.1f, 0.07f, 0.0f, 1};
  l.parts.push_back(faces);
  return l;
}

// Builds a look on first use and keeps it for the rest of the run, so meshes and atlases are made
// once and shared by match, display and picture. A std::map does not move its entries when it
// grows, so the returned references stay valid.
const ItemLook& LookOf(const std::string& key) {
  static std::map<std::string, ItemLook> looks;
  auto it = looks.find(key);
  if (it == looks.end())
    it = looks.emplace(key, ItemCatalogue::KindOf(key) == ItemKind::Dice ? DieLook(key) : PieceLook(key)).first;
  return it->second;
}

// ---------------------------------------------------------------- the match's parts

// Derived tints and see-through parts of a piece, after PieceView has coloured the
// body with the seat's colour.
class PieceLookView : public Component {
 public:
  MeshRenderer* body = nullptr;
  float bodyAlpha = 1.0f;
  std::vector<std::pair<MeshRenderer*, Color>> shaded;  // renderer, multiplier of the body colour
  void LateUpdate() override {
    if (!body) return;
    // Colouring the body may set the whole colour, alpha included, so the set's own alpha is put
    // back every frame.
    body->material.color.a = bodyAlpha;
    // Worked out from the body's current colour each frame, so the shaded parts follow any change
    // of it. Their alpha is fixed at 1: the crystal's core stays solid inside its clear body.
    for (auto& [r, k] : shaded) {
      Color c = body->material.color;
      r->material.color = Color{math::Clamp01(c.r * k.r), math::Clamp01(c.g * k.g), math::Clamp01(c.b * k.b), 1};
    }
  }
};

void ApplyMaterial(MeshRenderer& r, const PartLook& p, Color body) {
  r.sharedMesh = p.mesh;
  Color c = p.tint == Tint::Fixed ? p.color : p.tint == Tint::Body ? body : Shade(body, p.color.r);
  // The part's alpha field decides, whatever alpha the chosen colour had.
  c.a = p.alpha;
  r.material.color = c;
  r.material.mainTexture = p.texture;
  r.material.emission = p.emission;
  r.material.unlit = p.unlit;
}

// A child drawing a part whose vertices a shared square's shrink rewrites.
MeshRenderer* MatchPiecePart(GameObject& piece, const PartLook& p) {
  GameObject* o = piece.runtime().CreateObject(p.name, piece.transform());
  o->transform()->SetLocalPosition(p.offset);
  auto* r = o->AddComponent<MeshRenderer>();
  // White stands in for the body colour until the seat's colour is set.
  ApplyMaterial(*r, p, Color{1, 1, 1, 1});
  auto* d = o->AddComponent<MeshData>();
  d->vertices = p.mesh->vertices();
  // The bounds are worked out from the vertices, so this has to follow the assignment.
  d->RecalculateBounds();
  o->AddComponent<match::MeshDataSync>()->target = r;
  return r;
}

// The match's piece body dressed in a set's look: the same components as the
// match's own piece (body, tint, blink, turntable off, first child hidden on
// finishing, the seat's emblem on top).
Template MatchPieceTemplate(const std::string& key) {
  // The object is called LudoPiece whichever set it wears. The key is captured by value because
  // the function runs later, once for each piece, and the look is fetched only then.
  return Template{"LudoPiece", [key](GameObject& o) {
                    const ItemLook& look = LookOf(key);
                    world::AddPieceBody(o);
                    o.AddComponent<RendererTint>();
                    o.AddComponent<ItemRotation>();
                    o.AddComponent<MaterialBlink>();
                    auto* view = o.AddComponent<match::PieceView>();
                    auto* finish = o.AddComponent<PieceLookView>();
                    for (const PartLook& p : look.parts) {
                      // Parts are created before the emblems and in the look's order, so the first
                      // child is the look's first part, the one hidden on finishing.
                      MeshRenderer* r = MatchPiecePart(o, p);
                      if (p.tint == Tint::Body) {
                        view->body = r;
                        finish->body = r;
                        finish->bodyAlpha = p.alpha;
                      } else if (p.tint == Tint::BodyShade) {
                        finish->shaded.push_back({r, p.color});
                      }
                    }
                    // All four emblems are made at once and switched off; the index in
                    // view->emblems is the seat, so the view can turn on the right one when the
                    // seat is known.
                    for (int s = 0; s < 4; ++s) {
                      PartLook emblem =
                          Fixed("Emblem", match::EmblemMesh(match::EmblemOf(s), look.emblemRadius, look.emblemHeight),
                                kIvory);
                      emblem.name = "Emblem" + std::to_string(s);
                      MeshRenderer* r = MatchPiecePart(o, emblem);
                      r->material.emission = Color{0.25f, 0.25f, 0.25f, 1};
                      r->gameObject()->SetActive(false);
                      view->emblems[static_cast<size_t>(s)] = r->gameObject();
                    }
                  }};
}

// The die's skin in the match: drawn over the physical die (its own renderer off),
// in the die's model units.
Template MatchDieSkinTemplate(const std::string& key) {
  return Template{key, [key](GameObject& o) {
                    const ItemLook& look = LookOf(key);
                    for (const PartLook& p : look.parts) {
                      GameObject* part = o.runtime().CreateObject(p.name, o.transform());
                      // Die looks have an edge of 1; this brings them to the edge length of the
                      // die's model.
                      part->transform()->SetLocalScale(Vector3(dice::kModelEdge));
                      ApplyMaterial(*part->AddComponent<MeshRenderer>(), p, Color{1, 1, 1, 1});
                    }
                    o.AddComponent<ItemRotation>();
                  }};
}

// ---------------------------------------------------------------- display models

inline constexpr float kDisplayDieEdge = 5.6f;
const Color kShowcase = Palette::Seat[0];  // pieces on show wear the player's red

// A display model: a root tagged "Dice" or "Goti" (base at its origin) with the
// drawn parts below it, turning slowly.
Template DisplayTemplate(const std::string& key) {
  return Template{ItemCatalogue::DisplayName(key), [key](GameObject& o) {
                    const ItemLook& look = LookOf(key);
                    o.tag = look.die ? "Dice" : "Goti";
                    // The parts hang under a turning child, so the root keeps the position and
                    // rotation its user gives it.
                    GameObject* turn = o.runtime().CreateObject("Turntable", o.transform());
                    auto* spin = turn->AddComponent<ItemRotation>();
                    spin->yAngle = 0.6f;
                    for (const PartLook& p : look.parts) {
                      GameObject* part = o.runtime().CreateObject(p.name, turn->transform());
                      if (look.die) {
                        // Half the edge plus 0.6 puts the die's origin at a height of 3.4; the
                        // tilt below shows three faces at once. Pieces need neither, as their base
                        // is already at height 0.
                        part->transform()->SetLocalPosition(Vector3(0, kDisplayDieEdge * 0.5f + 0.6f, 0));
                        part->transform()->SetLocalScale(Vector3(kDisplayDieEdge));
                        part->transform()->SetLocalRotation(math::Euler(-20, 35, 15));
                      }
                      ApplyMaterial(*part->AddComponent<MeshRenderer>(), p, kShowcase);
                    }
                    if (!look.die) {
                      GameObject* e = o.runtime().CreateObject("Emblem", turn->transform());
                      auto* r = e->AddComponent<MeshRenderer>();
                      // Emblem 0 belongs to the same seat as the showcase colour, so the piece on
                      // show matches one that really occurs in a match.
                      r->sharedMesh = match::EmblemMesh(match::EmblemOf(0), look.emblemRadius, look.emblemHeight);
                      r->material.color = kIvory;
                      r->material.emission = Color{0.25f, 0.25f, 0.25f, 1};
                    }
                  }};
}

// ---------------------------------------------------------------- pictures

struct IconPart {
  // The mesh and texture are borrowed: whoever fills the list must keep their owners alive until
  // RenderPicture returns.
  const Mesh* mesh;
  Matrix4 model;
  Color color;
  const Texture* texture;
  Color emission;
  bool unlit;
};

Color Sample(const Texture& t, Vector2 uv) {
  // Takes the nearest pixel without blending. Clamping keeps uv = 1 inside: on an atlas 384 wide
  // it gives 384, which becomes 383. Coordinates outside 0..1 repeat the border pixel.
  const int x = math::Clamp(static_cast<int>(uv.x * static_cast<float>(t.width())), 0, t.width() - 1);
  const int y = math::Clamp(static_cast<int>(uv.y * static_cast<float>(t.height())), 0, t.height() - 1);
  return t.GetPixel(x, y);
}

// Draws the parts seen from `viewFrom` (a direction towards the viewer), fitted to
// the picture, lit from the upper left; see-through parts after the solid ones.
std::shared_ptr<Texture> RenderPicture(const std::vector<IconPart>& parts, int size, Vector3 viewFrom) {
  // Everything is drawn at twice the size and averaged at the end, so each final pixel comes from
  // four samples.
  const int ss = 2, n = size * ss;
  const Vector3 f = -math::Normalize(viewFrom);  // looking direction
  // Right and up of the picture. Seen from (0, 0, -1), f is +z, r is +x and u is +y. viewFrom must
  // be neither zero nor straight up or down, as the cross product would then have no direction.
  const Vector3 r = math::Normalize(math::Cross(math::kUp, f)), u = math::Cross(f, r);
  const Vector3 light = math::Normalize(Vector3(-0.45f, 0.8f, -0.4f));
  // Fit: the projected bounds of every vertex.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const auto& p : parts)
    for (const auto& v : p.mesh->vertices()) {
      const Vector3 w = Vector3(p.model * Vector4(v, 1));
      x0 = std::min(x0, math::Dot(w, r)), x1 = std::max(x1, math::Dot(w, r));
      y0 = std::min(y0, math::Dot(w, u)), y1 = std::max(y1, math::Dot(w, u));
    }
  // The longer side of the bounds fills 90 percent of the picture, and the one factor for both
  // axes keeps the proportions. At least one part with some extent is needed for the bounds to
  // mean anything.
  const float scale = 0.9f * static_cast<float>(n) / std::max(x1 - x0, y1 - y0);
  const Vector2 mid{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
  std::vector<Color> colour(static_cast<size_t>(n * n), Color{0, 0, 0, 0});
  // Depth is measured along the viewing direction, so smaller is nearer and the large start value
  // means nothing has been drawn yet.
  std::vector<float> depth(static_cast<size_t>(n * n), 1e9f);
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& p : parts) {
      // Decided by the part's colour alone. A texture with alpha on a part of full alpha is still
      // drawn as solid.
      const bool seeThrough = p.color.a < 0.999f;
      if (seeThrough != (pass == 1)) continue;
      const auto& vs = p.mesh->vertices();
      const auto& ns = p.mesh->normals();
      const auto& uvs = p.mesh->uv();
      const auto& tri = p.mesh->triangles();
      // The upper 3 x 3 part leaves out the translation, which must not act on directions.
      const glm::mat3 nm(p.model);
      for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        Vector3 sp[3], wn[3];
        Vector2 tuv[3];
        for (int k = 0; k < 3; ++k) {
          const uint32_t i = tri[t + static_cast<size_t>(k)];
          const Vector3 w = Vector3(p.model * Vector4(vs[i], 1));
          sp[k] = Vector3((math::Dot(w, r) - mid.x) * scale + static_cast<float>(n) * 0.5f,
                          (math::Dot(w, u) - mid.y) * scale + static_cast<float>(n) * 0.5f, math::Dot(w, f));
          // A mesh without normals is lit as if it faced up, and one without texture coordinates
          // uses the corner of its texture.
          wn[k] = i < ns.size() ? math::Normalize(nm * ns[i]) : math::kUp;
          tuv[k] = i < uvs.size() ? uvs[i] : Vector2(0.0f);
        }
        // Twice the signed area. The weights below are divided by it, so its sign cancels and
        // triangles of either winding are filled. Nearly edge-on triangles are skipped to avoid
        // dividing by almost zero.
        const float area = (sp[1].x - sp[0].x) * (sp[2].y - sp[0].y) - (sp[2].x - sp[0].x) * (sp[1].y - sp[0].y);
        if (std::fabs(area) < 1e-6f) continue;
        // Without this the far side of a clear part would be blended in as well and the part would
        // look denser than its alpha. Solid parts need no such test, since depth hides their
        // backs.
        if (seeThrough && math::Dot(math::Normalize(wn[0] + wn[1] + wn[2]), f) > 0) continue;  // its back
        // The box round the triangle is cut to the picture, so the loops below never write outside
        // the buffers.
        const int bx0 = std::max(0, static_cast<int>(std::floor(std::min({sp[0].x, sp[1].x, sp[2].x}))));
        const int bx1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({sp[0].x, sp[1].x, sp[2].x}))));
        const int by0 = std::max(0, static_cast<int>(std::floor(std::min({sp[0].y, sp[1].y, sp[2].y}))));
        const int by1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({sp[0].y, sp[1].y, sp[2].y}))));
        for (int y = by0; y <= by1; ++y)
          for (int x = bx0; x <= bx1; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Each weight is the share of the triangle opposite its corner: at corner 0 this is 1
            // and the others are 0. All three are at least 0 only inside the triangle, and they
            // also blend depth, normals and texture coordinates.
            const float w0 = ((sp[1].x - px) * (sp[2].y - py) - (sp[2].x - px) * (sp[1].y - py)) / area;
            const float w1 = ((sp[2].x - px) * (sp[0].y - py) - (sp[0].x - px) * (sp[2].y - py)) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const float z = w0 * sp[0].z + w1 * sp[1].z + w2 * sp[2].z;
            const size_t at = static_cast<size_t>(y * n + x);
            // On equal depth the part drawn first stays. Clear parts are tested here too, so a
            // solid part in front hides them.
            if (z >= depth[at]) continue;
            Color c = p.color;
            if (p.texture) {
              const Color tc = Sample(*p.texture, tuv[0] * w0 + tuv[1] * w1 + tuv[2] * w2);
              c = Color{c.r * tc.r, c.g * tc.g, c.b * tc.b, c.a * tc.a};
            }
            if (!p.unlit) {
              Vector3 nrm = math::Normalize(wn[0] * w0 + wn[1] * w1 + wn[2] * w2);
              if (math::Dot(nrm, f) > 0) nrm = -nrm;  // a back face seen from inside
              const float diffuse = std::max(0.0f, math::Dot(nrm, light));
              // Halfway between the light and the viewer, who is in direction -f; the highlight is
              // strongest where the normal points this way.
              const Vector3 half = math::Normalize(light - f);
              const float specular = std::pow(std::max(0.0f, math::Dot(nrm, half)), 28.0f) * 0.35f;
              // Surfaces turned away from the light keep half their brightness, and those facing
              // it reach 1.12, which the clamp below limits.
              const float k = 0.5f + 0.62f * diffuse;
              c = Color{math::Clamp01(c.r * k + specular + p.emission.r), math::Clamp01(c.g * k + specular + p.emission.g),
                        math::Clamp01(c.b * k + specular + p.emission.b), c.a};
            }
            Color& dst = colour[at];
            if (seeThrough) {
              // Clear layers add up without passing 1: alpha 0.62 over nothing gives 0.62, and a
              // second such layer 0.62 + 0.62 * 0.38, about 0.86. The depth is left alone, so
              // clear surfaces never hide one another and blend in list order.
              dst = Color{math::Lerp(dst.r, c.r, c.a), math::Lerp(dst.g, c.g, c.a), math::Lerp(dst.b, c.b, c.a),
                          std::min(1.0f, dst.a + c.a * (1 - dst.a))};
            } else {
              dst = Color{c.r, c.g, c.b, 1};
              depth[at] = z;
            }
          }
      }
    }
  }
  auto out = std::make_shared<Texture>(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float s[4] = {0, 0, 0, 0};
      for (int k = 0; k < ss * ss; ++k) {
        // The block of four samples behind pixel (x, y): k % ss steps across and k / ss steps up.
        const Color& c = colour[static_cast<size_t>((y * ss + k / ss) * n + x * ss + k % ss)];
        // Colours are weighted by alpha so that empty samples, which are black, do not darken the
        // outline. One red sample and three empty ones give pure red with alpha 0.25.
        s[0] += c.r * c.a;
        s[1] += c.g * c.a;
        s[2] += c.b * c.a;
        s[3] += c.a;
      }
      if (s[3] <= 0) continue;
      out->SetPixel(x, y, Color{s[0] / s[3], s[1] / s[3], s[2] / s[3], s[3] / static_cast<float>(ss * ss)});
    }
  out->Apply();
  return out;
}

std::shared_ptr<Texture> ItemPicture(const std::string& key) {
  const ItemLook& look = LookOf(key);
  std::vector<IconPart> parts;
  for (const PartLook& p : look.parts) {
    // The same choice of tint as in ApplyMaterial, with the showcase colour as the body. Change
    // both together, or the picture will no longer match the model.
    Color c = p.tint == Tint::Fixed ? p.color : p.tint == Tint::Body ? kShowcase : Shade(kShowcase, p.color.r);
    c.a = p.alpha;
    parts.push_back({p.mesh.get(), Matrix4(1.0f), c, p.texture.get(), p.emission, p.unlit});
  }
  // Declared outside the block because the list holds only a raw pointer to the emblem, which has
  // to live until the picture is drawn.
  std::shared_ptr<Mesh> emblem;
  if (!look.die) {
    emblem = match::EmblemMesh(match::EmblemOf(0), look.emblemRadius, look.emblemHeight);
    parts.push_back({emblem.get(), Matrix4(1.0f), kIvory, nullptr, Color{0.25f, 0.25f, 0.25f, 1}, false});
  }
  // Dice from above a corner (three faces); pieces from the front, a little above.
  auto t = RenderPicture(parts, 192, look.die ? Vector3(-0.62f, 0.72f, -0.82f) : Vector3(-0.25f, 0.32f, -1.0f));
  t->name = key;
  return t;
}

// ---------------------------------------------------------------- the shop's rocket cards

struct Shape {
  // Unlike IconPart a Shape owns its mesh, as these are made for one picture and kept nowhere
  // else.
  std::shared_ptr<Mesh> mesh;
  Matrix4 model;
  Color color;
  Color emission{0, 0, 0, 1};
};

Matrix4 Place(Vector3 at, Quaternion turn = math::Identity(), Vector3 scale = Vector3(1.0f)) {
  // Read from right to left: the mesh is scaled, then turned, then moved, so the scale acts along
  // the mesh's own axes and the position is not affected by the turn.
  return glm::translate(Matrix4(1.0f), at) * glm::mat4_cast(turn) * glm::scale(Matrix4(1.0f), scale);
}

// Small pictures of the rocket kinds for the shop's cards (the arsenal's own art
// is the match's).
std::vector<Shape> RocketShapes(const std::string& key) {
  const Color red{0.9f, 0.22f, 0.2f, 1}, white{0.96f, 0.96f, 0.98f, 1}, dark{0.2f, 0.22f, 0.26f, 1};
  const Color yellow{1.0f, 0.8f, 0.15f, 1}, olive{0.38f, 0.48f, 0.2f, 1}, steel{0.62f, 0.65f, 0.7f, 1};
  // The rocket and the nuke tilt as one body, so their parts use lean twice: on the offset from
  // the origin and on the part's own rotation. Leaving out either would detach or twist a part.
  const Quaternion lean = math::Euler(0, 0, -35);
  if (key == "Rocket1") {
    std::vector<Shape> s = {
        {procedural::Lathe({{0, 0}, {1.2f, 0}, {1.3f, 3.4f}, {1.0f, 4.6f}, {0, 5.8f}}, 24), Place({0, 0, 0}, lean),
         white},
        {procedural::Sphere(0.45f, 12, 8), Place(lean * Vector3(0, 3.3f, -1.15f), lean), Color{0.3f, 0.6f, 1, 1}}};
    for (int k = 0; k < 3; ++k)
      s.push_back({procedural::Box({0.25f, 1.6f, 1.2f}),
                   Place(lean * (math::AngleAxis(120.0f * static_cast<float>(k), math::kUp) * Vector3(0, 0.6f, 1.3f)),
                         lean * math::AngleAxis(120.0f * static_cast<float>(k), math::kUp)),
                   red});
    // The outline runs downwards from the tail to -1.6, which makes a flame pointing away from the
    // nose; the emission keeps it bright on the shaded side.
    s.push_back({procedural::Lathe({{0, 0}, {0.7f, 0}, {0, -1.6f}}, 16), Place({0, 0, 0}, lean), yellow,
                 Color{0.6f, 0.3f, 0, 1}});
    return s;
  }
  if (key == "Barrel1") {
    return {{procedural::Lathe({{0, 0}, {1.9f, 0}, {2.2f, 1.6f}, {2.2f, 3.0f}, {1.9f, 4.6f}, {0, 4.6f}}, 28),
             Place({0, 0, 0}), red},
            {procedural::Torus(2.18f, 0.16f, 28, 8), Place({0, 1.3f, 0}), dark},
            {procedural::Torus(2.18f, 0.16f, 28, 8), Place({0, 3.3f, 0}), dark},
            {procedural::Box({1.6f, 0.7f, 0.2f}), Place({0, 2.3f, -2.2f}), yellow}};
  }
  if (key == "Grenade1") {
    return {{procedural::Sphere(2.0f, 24, 14), Place({0, 2.0f, 0}, math::Identity(), {1, 1.15f, 1}), olive},
            {procedural::Cylinder(0.8f, 0.9f, 16), Place({0, 4.1f, 0}), steel},
            {procedural::Torus(0.6f, 0.14f, 16, 6), Place({0.9f, 4.6f, 0}, math::Euler(0, 0, 90)), steel},
            {procedural::Box({0.4f, 2.4f, 0.5f}), Place({-0.9f, 3.5f, -0.4f}, math::Euler(0, 0, 12)), steel}};
  }
  if (key == "Moltov1") {
    return {{procedural::Lathe({{0, 0}, {1.5f, 0}, {1.6f, 2.6f}, {0.6f, 3.6f}, {0.5f, 5.0f}, {0, 5.0f}}, 24),
             Place({0, 0, 0}), Color{0.3f, 0.62f, 0.35f, 1}},
            {procedural::Box({0.5f, 1.0f, 0.5f}), Place({0, 5.4f, 0}), white},
            {procedural::Lathe({{0, 0}, {0.75f, 0.3f}, {0.5f, 1.2f}, {0, 2.2f}}, 16), Place({0, 5.8f, 0}),
             Color{1, 0.55f, 0.1f, 1}, Color{0.7f, 0.35f, 0, 1}}};
  }
  if (key == "Nuke1") {
    // A sphere stretched to 1.9 times its length, so the body reaches about 3.04 from its middle,
    // and the fins at -2.6 sit at its tail.
    std::vector<Shape> s = {{procedural::Sphere(1.6f, 24, 14), Place({0, 0, 0}, lean, {1, 1.9f, 1}), dark},
                            {procedural::Torus(1.62f, 0.18f, 28, 8), Place(lean * Vector3(0, 0.9f, 0), lean), yellow}};
    for (int k = 0; k < 4; ++k)
      s.push_back({procedural::Box({0.2f, 1.4f, 1.4f}),
                   Place(lean * (math::AngleAxis(90.0f * static_cast<float>(k), math::kUp) * Vector3(0, -2.6f, 0.6f)),
                         lean * math::AngleAxis(90.0f * static_cast<float>(k), math::kUp)),
                   yellow});
    return s;
  }
  // Wings1: a pair of wings round a small heart.
  return {
      {procedural::Sphere(1.0f, 16, 10), Place({0, 2.0f, 0}), Color{1, 0.4f, 0.5f, 1}},
      {procedural::Sphere(1.0f, 20, 12), Place({-2.4f, 2.6f, 0}, math::Euler(0, 0, 25), {2.3f, 0.9f, 0.35f}), white},
      {procedural::Sphere(1.0f, 20, 12), Place({2.4f, 2.6f, 0}, math::Euler(0, 0, -25), {2.3f, 0.9f, 0.35f}), white}};
}

std::shared_ptr<Texture> RocketCardPicture(const std::string& key) {
  const std::vector<Shape> shapes = RocketShapes(key);
  std::vector<IconPart> parts;
  // Only pointers are passed on; the shapes vector above owns the meshes until the function
  // returns.
  for (const auto& s : shapes) parts.push_back({s.mesh.get(), s.model, s.color, nullptr, s.emission, false});
  auto t = RenderPicture(parts, 160, Vector3(-0.3f, 0.35f, -1.0f));
  t->name = "ShopRocket/" + key;
  return t;
}

}  // namespace

// Both fallback models exist only if the catalogue lists the default items, since RegisterItemArt
// registers the models by walking through it.
std::string ItemModelKey(const std::string& itemKey) {
  if (ItemCatalogue::Find(itemKey)) return "ItemModel/" + itemKey;
  // An item of another build: shown as the classic one of its kind (its own name).
  return ItemCatalogue::KindOf(itemKey) == ItemKind::Dice ? "ItemModel/Dices/default" : "ItemModel/Pieces/G_Default";
}

void RegisterItemArt(Runtime& runtime) {
  AssetLoader& loader = AssetLoader::Of(runtime);
  for (const CatalogueItem& item : ItemCatalogue::All()) {
    // Copied so that each function below holds its own key. Nothing is drawn here: looks, models
    // and pictures are made when first asked for.
    const std::string key = item.key;
    RegisterSprite(item.picture, [key] { return ItemPicture(key); });
    loader.Register<Template>("ItemModel/" + key, [key] { return std::make_shared<Template>(DisplayTemplate(key)); },
                              {"ItemModels"});
    // The match draws its own default die and piece set.
    if (key == "Dices/default" || key == "Pieces/G_Default") continue;
    if (item.kind == ItemKind::Dice) {
      loader.Register<Template>(key, [key] { return std::make_shared<Template>(MatchDieSkinTemplate(key)); },
                                {"Dices"});
    } else {
      loader.Register<Template>(key, [key] { return std::make_shared<Template>(MatchPieceTemplate(key)); },
                                {"LudoPieces"});
    }
  }
  // Wings1 has no test of its own in RocketShapes and is drawn by its final return, so a new name
  // added here without a branch there would show wings.
  for (const char* rocket : {"Grenade1", "Moltov1", "Rocket1", "Barrel1", "Wings1", "Nuke1"}) {
    const std::string key = rocket;
    RegisterSprite("ShopRocket/" + key, [key] { return RocketCardPicture(key); });
  }
}

// The bracket is left open on purpose: number 3 gives "IconsButton (3", which serves as both
// sprite key and asset address. Closing it here would change each avatar's address.
std::string AvatarKey(int number) { return "IconsButton (" + std::to_string(number); }

void RegisterGameArt(Runtime& runtime) {
  AssetLoader& loader = AssetLoader::Of(runtime);
  for (int n = kFirstAvatar; n <= kLastAvatar; ++n) {
    std::string key = AvatarKey(n);
    RegisterSprite(key, [n] { return AvatarTexture(n); });
    // The icon object's name carries the closing parenthesis the address lacks.
    loader.Register<AvatarIcon>(
        key, [key] { return std::make_shared<AvatarIcon>(AvatarIcon{key + ")", SpriteLibrary::Standard().Get(key)}); },
        {"playericon"});
  }
  RegisterSprite("Empty_BG_UI_Icon", [] { return EmptySlotTexture(); });
  loader.Register<AvatarIcon>("Empty_BG_UI_Icon", [] {
    return std::make_shared<AvatarIcon>(AvatarIcon{"Empty_BG_UI_Icon", SpriteLibrary::Standard().Get("Empty_BG_UI_Icon")});
  });
  // The four places match the four medal colours in MedalTexture.
  for (int place = 1; place <= 4; ++place) {
    std::string key = "WinsIcon" + std::to_string(place);
    RegisterSprite(key, [place] { return MedalTexture(place); });
    loader.Register<UiPicture>(key, [key] { return std::make_shared<UiPicture>(UiPicture{key}); });
  }
  RegisterSprite("Gold", [] { return CoinTexture(); });
  RegisterSprite("Gem", [] { return GemTexture(); });
  RegisterSprite("SelectionFrame", [] { return SelectionFrameTexture(); });
  RegisterItemArt(runtime);

  // The default piece set: the match's piece with a pawn to look at. The seat
  // tints it with its colour.
  loader.Register<Template>("Pieces/G_Default", [] {
    // Made once when the asset is loaded and captured by value, so every piece built later shares
    // the same pawn mesh.
    Template base = MakeLudoPieceTemplate();
    auto pawn = procedural::Lathe(procedural::PawnProfile(kPieceColliderHeight), 28);
    return std::make_shared<Template>(Template{"G_Default", [base, pawn](GameObject& o) {
      // The base piece is built first and the renderer is then added to the same object, so the
      // pawn is drawn by the root and not by a child.
      base.build(o);
      auto* r = o.AddComponent<MeshRenderer>();
      r->sharedMesh = pawn;
    }});
  });
  loader.Register<Template>("Dices/default", [] { return std::make_shared<Template>(dice::DiceTemplate()); });
}

namespace {
std::shared_ptr<Texture> SoftDisc() {
  static std::shared_ptr<Texture> disc = [] {
    auto t = std::make_shared<Texture>(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float d = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 32.0f) / 32.0f;
        // Fades smoothly, without a visible rim: 1 in the middle, 0.75² = 0.56 halfway out and 0
        // at the edge. Beyond it the bracket would grow again, so the corners are set to 0.
        float a = d < 1 ? (1 - d * d) * (1 - d * d) : 0.0f;
        t->SetPixel(x, y, Color{1, 1, 1, a});
      }
    t->Apply();
    return t;
  }();
  return disc;
}
}  // namespace

void BlobShadow::Start() {
  // The shadow is a sibling, not a child, so it does not turn, tilt or scale with the object. In
  // return this component must move it, switch it and destroy it itself.
  auto* o = runtime().CreateObject(gameObject()->name + "Shadow", transform()->parent());
  auto* r = o->AddComponent<MeshRenderer>();
  // Two units wide, so its half width is 1 and the scale set in LateUpdate is the shadow's radius.
  r->sharedMesh = procedural::Quad(2.0f, 2.0f);
  r->material.mainTexture = SoftDisc();
  r->material.unlit = true;
  r->material.color = Color{0.04f, 0.06f, 0.16f, opacity};
  shadow_ = o;
  // Places the shadow at once, so it is not seen at its starting position. shadow_ must be set
  // before this call.
  LateUpdate();
}

void BlobShadow::LateUpdate() {
  GameObject* o = shadow_.Get();
  if (!o) return;
  // As a sibling the shadow does not vanish with its object, so the object's state is copied here
  // along with the quality setting.
  bool on = GraphicsQuality::Current().shadows && gameObject()->activeInHierarchy();
  if (o->activeSelf() != on) o->SetActive(on);
  if (!on) return;
  Vector3 p = transform()->position();
  float lift = std::max(0.0f, p.y - groundY);
  // 1 on the ground and 0 from fadeHeight upwards; the small minimum avoids dividing by zero. With
  // fadeHeight 2 and a lift of 0.5, k is 0.75, which gives 0.925 of the radius and about 0.84 of
  // the opacity.
  float k = math::Clamp01(1.0f - lift / std::max(fadeHeight, 1e-3f));
  // Slightly above the ground, so the two surfaces do not flicker through each other.
  o->transform()->SetPosition({p.x, groundY + 0.012f, p.z});
  o->transform()->SetRotation(math::Euler(90, 0, 0));  // the quad faces up
  o->transform()->SetLocalScale(Vector3{radius * (0.7f + 0.3f * k)});
  // Even far above the ground 35 percent of the opacity remains. The limit keeps alpha below 1
  // when opacity itself is 1.
  if (auto* r = o->GetComponent<MeshRenderer>()) r->material.color.a = std::min(opacity * (0.35f + 0.65f * k), 0.99f);
}

void BlobShadow::OnDestroy() {
  if (GameObject* o = shadow_.Get()) runtime().Destroy(o);
}

void QualityMesh::Apply() {
  auto* r = gameObject()->GetComponent<MeshRenderer>();
  if (!r) return;
  // The coarse mesh is used only when the detail setting is below 1 and one has been given;
  // otherwise the fine one is. If the chosen mesh is empty the renderer keeps what it has.
  const std::shared_ptr<Mesh>& want = GraphicsQuality::Current().meshDetail < 1.0f && coarse ? coarse : fine;
  if (want && r->sharedMesh != want) r->sharedMesh = want;
}

}  // namespace ludo::app
