// The chat's pictures. Each emoji is a stack of flat shapes (discs, ellipses,
// rounded boxes, strokes, polygons, a heart curve, a flame) in a unit square
// ([-1, 1] both ways, y up), painted back to front and sampled 4 x 4 per pixel
// on the shapes' edges.
#include "app/match/EmojiArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "frontend/MatchChat.h"
#include "platform/scene/Assets.h"

namespace ludo::app::match {
namespace {

using P = Vector2;
using Inside = std::function<bool(P)>;
using Paint = std::function<Color(P)>;

// One flat shape: `in` tells whether a point is covered, `colour` gives the paint there. A layer's
// place in the Picture is its depth, the first one lying at the back.
struct Layer {
  Inside in;
  Paint colour;
};
using Picture = std::vector<Layer>;

constexpr int kCell = 128;
constexpr int kColumns = 4;
// Degrees to radians; dividing by it goes the other way, as Arc does.
constexpr float kDeg = 3.14159265f / 180.0f;

// --- shapes

Inside Disc(P c, float r) {
  // The shape functions capture by value, because the returned test outlives the call that made
  // it.
  return [=](P p) { return glm::length(p - c) <= r; };
}
Inside Ellipse(P c, float rx, float ry) {
  return [=](P p) {
    float x = (p.x - c.x) / rx, y = (p.y - c.y) / ry;
    return x * x + y * y <= 1.0f;
  };
}
// A box of half size `h` with rounded corners, turned by `angle` degrees.
Inside RoundBox(P c, P h, float r, float angle = 0.0f) {
  // Turning the point by the opposite angle brings it into the box's own axes, so the test below
  // can treat the box as upright. A positive angle turns the box counter-clockwise.
  const float ca = std::cos(-angle * kDeg), sa = std::sin(-angle * kDeg);
  return [=](P p) {
    P d = p - c;
    P q{std::fabs(d.x * ca - d.y * sa), std::fabs(d.x * sa + d.y * ca)};
    // Offset from the corner of an inner box that is smaller by r on each side. Half size 0.3 x
    // 0.17 with r 0.12 has an inner box of 0.18 x 0.05; the sharp corner (0.3, 0.17) is then 0.17
    // away from it, more than r, and is cut off. Keep r at or below the smaller half size.
    P e{q.x - h.x + r, q.y - h.y + r};
    float outside = glm::length(P{std::max(e.x, 0.0f), std::max(e.y, 0.0f)});
    return outside + std::min(std::max(e.x, e.y), 0.0f) - r <= 0.0f;
  };
}
float SegmentDistance(P p, P a, P b) {
  P ab = b - a;
  // The clamp holds the nearest point on the segment, which gives a capsule its round ends. The
  // tiny minimum avoids dividing by zero when a equals b; the distance is then simply that to a.
  float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}
Inside Capsule(P a, P b, float r) {
  return [=](P p) { return SegmentDistance(p, a, b) <= r; };
}
// A stroke of width `w` along the circle of radius `R` from angle a0 to a1 (degrees,
// counter-clockwise), with round ends.
Inside Arc(P c, float R, float a0, float a1, float w) {
  const P e0 = c + P{std::cos(a0 * kDeg), std::sin(a0 * kDeg)} * R;
  const P e1 = c + P{std::cos(a1 * kDeg), std::sin(a1 * kDeg)} * R;
  return [=](P p) {
    P d = p - c;
    // atan2 gives -180 to 180, so the angle is lifted by full turns until it reaches a0. This lets
    // an arc pass 180: for 205 to 335, the lowest point at -90 becomes 270 and lies on the arc.
    // Give a0 as the smaller angle, not below -180.
    float a = std::atan2(d.y, d.x) / kDeg;
    while (a < a0) a += 360.0f;
    if (a <= a1 && std::fabs(glm::length(d) - R) <= w * 0.5f) return true;
    // Small discs at both ends round off the stroke.
    return glm::length(p - e0) <= w * 0.5f || glm::length(p - e1) <= w * 0.5f;
  };
}
// Even-odd test: counts the edges that cross the level of p to its right, and an odd count means
// inside. The outline closes itself from the last point to the first.
Inside Polygon(std::vector<P> pts) {
  return [pts = std::move(pts)](P p) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      // An edge counts only when exactly one end is strictly above p. Horizontal edges therefore
      // never reach the division by their zero height, and a corner shared by two edges is not
      // counted twice.
      if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
          p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
        in = !in;
    }
    return in;
  };
}
// The heart curve (x² + y² - 1)³ = x² y³, about `s` across its half width.
Inside Heart(P c, float s) {
  return [=](P p) {
    // The 0.1 moves the curve down by a tenth of s. The curve reaches further above its origin
    // than below it, so this roughly centres the heart on c.
    float x = (p.x - c.x) / s, y = (p.y - c.y) / s + 0.1f;
    float k = x * x + y * y - 1.0f;
    return k * k * k - x * x * y * y * y <= 0.0f;
  };
}
// A flame: a round base and a tapering tongue that leans as it rises.
Inside Flame(P base, float r, float height, float lean) {
  return [=](P p) {
    if (glm::length(p - base) <= r) return true;
    // t runs from 0 at the base's centre to 1 at the tip. Leaving outside that range also keeps a
    // negative number out of the pow below.
    float t = (p.y - base.y) / height;
    if (t < 0.0f || t > 1.0f) return false;
    float half = r * std::pow(1.0f - t, 1.35f);
    // The sine makes the tongue bend and swing back: the shift peaks at about 0.7 of `lean` some
    // three quarters of the way up and ends at about 0.52 of it at the tip.
    float centre = base.x + lean * std::sin(t * 2.6f) * t;
    return std::fabs(p.x - centre) <= half;
  };
}
Inside Star(P c, float outer, float inner, float turn = 90.0f) {
  std::vector<P> pts;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, alternating between the two radii. The default turn of 90 puts
    // the first tip straight up.
    float a = (turn + 36.0f * static_cast<float>(i)) * kDeg;
    float r = i % 2 == 0 ? outer : inner;
    pts.push_back(c + P{std::cos(a), std::sin(a)} * r);
  }
  return Polygon(std::move(pts));
}
Inside And(Inside a, Inside b) {
  return [=](P p) { return a(p) && b(p); };
}
Inside Below(float y) {
  return [=](P p) { return p.y <= y; };
}

// --- colours

Paint Solid(Color c) {
  return [=](P) { return c; };
}
// Beyond yTop and yBottom the colour stays flat. The two must differ, as their distance is the
// divisor.
Paint Vertical(Color top, Color bottom, float yTop = 1.0f, float yBottom = -1.0f) {
  return [=](P p) { return math::Lerp(bottom, top, std::clamp((p.y - yBottom) / (yTop - yBottom), 0.0f, 1.0f)); };
}
Paint Radial(P c, float r, Color inner, Color outer) {
  return [=](P p) { return math::Lerp(inner, outer, std::clamp(glm::length(p - c) / r, 0.0f, 1.0f)); };
}

const Color kInk{0.29f, 0.17f, 0.07f, 1};
const Color kMouth{0.45f, 0.12f, 0.12f, 1};
const Color kTongue{0.98f, 0.45f, 0.5f, 1};
const Color kWhite{1, 1, 1, 1};
const Color kTear{0.35f, 0.7f, 1.0f, 1};
const Color kLove{0.95f, 0.2f, 0.32f, 1};
const Color kGlint{1, 1, 1, 0.85f};

// Two forms, one for a flat colour and one for a gradient. Both append, so the order of the calls
// is the painting order.
void Add(Picture& pic, Inside in, Color c) { pic.push_back({std::move(in), Solid(c)}); }
void Add(Picture& pic, Inside in, Paint colour) { pic.push_back({std::move(in), std::move(colour)}); }

// A round face: a darker rim, a warm gradient, a soft shine at the top left.
Picture Face(Color light = {1.0f, 0.88f, 0.3f, 1}, Color dark = {1.0f, 0.66f, 0.12f, 1}) {
  Picture pic;
  // The face disc of 0.89 leaves a ring 0.06 wide of this rim visible. The rim is derived from
  // `dark`, so a recoloured face such as Angry gets a matching one.
  Add(pic, Disc({0, 0}, 0.95f), Color{dark.r * 0.62f, dark.g * 0.5f, dark.b * 0.4f, 1});
  Add(pic, Disc({0, 0}, 0.89f), Radial({-0.25f, 0.3f}, 1.2f, light, dark));
  Add(pic, Ellipse({-0.38f, 0.52f}, 0.22f, 0.13f), Color{1, 1, 1, 0.35f});
  return pic;
}
void Eyes(Picture& pic, float y = 0.2f, float rx = 0.11f, float ry = 0.17f) {
  for (float side : {-1.0f, 1.0f}) {
    Add(pic, Ellipse({side * 0.32f, y}, rx, ry), kInk);
    // The glint's offset grows with the eye's size but is not mirrored by `side`, so both eyes
    // shine from the same direction.
    Add(pic, Disc({side * 0.32f + rx * 0.35f, y + ry * 0.45f}, rx * 0.38f), kGlint);
  }
}
// An open mouth: the lower half of a disc, with teeth at the top and a tongue.
void OpenMouth(Picture& pic, P c, float r, bool teeth = true) {
  // Tongue and teeth are cut with this same shape and so cannot spill over the lips. The tongue's
  // top lies at 0.43 r below c and the teeth end at 0.2 r, so the two do not meet.
  Inside mouth = And(Disc(c, r), Below(c.y));
  Add(pic, mouth, kMouth);
  Add(pic, And(mouth, Disc({c.x, c.y - r * 1.05f}, r * 0.62f)), kTongue);
  if (teeth) Add(pic, And(mouth, [=](P p) { return p.y >= c.y - r * 0.2f; }), kWhite);
}
void Tear(Picture& pic, P c, float r) {
  // A flame without lean makes the drop: round below, with its tip 2.4 r above the centre.
  Add(pic, Flame(c, r, r * 2.4f, 0.0f), kTear);
  Add(pic, Disc({c.x - r * 0.3f, c.y + r * 0.1f}, r * 0.3f), Color{1, 1, 1, 0.6f});
}

Picture Smile() {
  Picture pic = Face();
  Eyes(pic);
  // The lower part of a circle, from 205 to 335 degrees, curves up at both ends; a frown uses the
  // upper part of a circle centred further down.
  Add(pic, Arc({0, 0.02f}, 0.5f, 205, 335, 0.1f), kInk);
  Add(pic, Disc({-0.55f, -0.12f}, 0.13f), Color{1, 0.45f, 0.4f, 0.4f});
  Add(pic, Disc({0.55f, -0.12f}, 0.13f), Color{1, 0.45f, 0.4f, 0.4f});
  return pic;
}

Picture Laugh() {
  Picture pic = Face();
  Add(pic, Arc({-0.32f, 0.14f}, 0.15f, 20, 160, 0.09f), kInk);
  Add(pic, Arc({0.32f, 0.14f}, 0.15f, 20, 160, 0.09f), kInk);
  OpenMouth(pic, {0, -0.06f}, 0.52f);
  Tear(pic, {-0.74f, -0.02f}, 0.14f);
  Tear(pic, {0.74f, -0.02f}, 0.14f);
  return pic;
}

Picture Wink() {
  Picture pic = Face();
  Add(pic, Ellipse({-0.32f, 0.2f}, 0.11f, 0.17f), kInk);
  Add(pic, Disc({-0.28f, 0.28f}, 0.04f), kGlint);
  Add(pic, Arc({0.32f, 0.1f}, 0.15f, 25, 155, 0.09f), kInk);
  // The tongue goes in before the mouth's stroke, which then crosses over its upper end.
  Add(pic, Capsule({0.12f, -0.42f}, {0.24f, -0.62f}, 0.13f), kTongue);
  Add(pic, Arc({0, 0.02f}, 0.5f, 210, 330, 0.1f), kInk);
  return pic;
}

Picture HeartEyes() {
  Picture pic = Face();
  for (float side : {-1.0f, 1.0f}) {
    Add(pic, Heart({side * 0.33f, 0.2f}, 0.22f), kLove);
    Add(pic, Disc({side * 0.33f - 0.09f, 0.27f}, 0.045f), kGlint);
  }
  OpenMouth(pic, {0, -0.16f}, 0.4f, false);
  return pic;
}

Picture Cool() {
  Picture pic = Face();
  const Color glass{0.1f, 0.12f, 0.2f, 1};
  // The bar lies behind the lenses in the same colour, so they join into one pair of glasses.
  Add(pic, RoundBox({0, 0.3f}, {0.78f, 0.045f}, 0.04f), glass);
  for (float side : {-1.0f, 1.0f}) {
    Add(pic, RoundBox({side * 0.34f, 0.2f}, {0.3f, 0.17f}, 0.12f), glass);
    Add(pic, Capsule({side * 0.34f - 0.16f, 0.2f}, {side * 0.34f - 0.04f, 0.32f}, 0.035f), Color{1, 1, 1, 0.5f});
  }
  // The centre is off to the right and the angles are uneven, which makes the smile lopsided.
  Add(pic, Arc({0.1f, -0.05f}, 0.42f, 215, 320, 0.1f), kInk);
  return pic;
}

Picture Wow() {
  Picture pic = Face();
  Eyes(pic, 0.16f, 0.12f, 0.18f);
  Add(pic, Arc({-0.32f, 0.3f}, 0.2f, 60, 120, 0.07f), kInk);
  Add(pic, Arc({0.32f, 0.3f}, 0.2f, 60, 120, 0.07f), kInk);
  Add(pic, Ellipse({0, -0.42f}, 0.17f, 0.22f), kMouth);
  return pic;
}

Picture Sad() {
  Picture pic = Face();
  Eyes(pic, 0.12f);
  // The brows' inner ends are higher (0.46) than the outer ones (0.38), which gives the worried
  // look.
  Add(pic, Capsule({-0.48f, 0.38f}, {-0.2f, 0.46f}, 0.04f), kInk);
  Add(pic, Capsule({0.48f, 0.38f}, {0.2f, 0.46f}, 0.04f), kInk);
  Add(pic, Arc({0, -0.66f}, 0.36f, 40, 140, 0.09f), kInk);
  Tear(pic, {0.36f, -0.2f}, 0.12f);
  return pic;
}

Picture Angry() {
  Picture pic = Face(Color{1.0f, 0.55f, 0.3f, 1}, Color{0.88f, 0.2f, 0.13f, 1});
  Eyes(pic, 0.1f, 0.1f, 0.13f);
  // -20 turns the left brow clockwise, lowering its inner end; the right brow mirrors it with +20.
  Add(pic, RoundBox({-0.32f, 0.36f}, {0.2f, 0.05f}, 0.05f, -20), kInk);
  Add(pic, RoundBox({0.32f, 0.36f}, {0.2f, 0.05f}, 0.05f, 20), kInk);
  Add(pic, Arc({0, -0.7f}, 0.4f, 45, 135, 0.1f), kInk);
  return pic;
}

Picture ThumbsUp() {
  Picture pic;
  const Color skin{1.0f, 0.82f, 0.32f, 1}, skinDark{0.95f, 0.6f, 0.12f, 1}, rim{0.6f, 0.34f, 0.06f, 1};
  const Color cuff{0.2f, 0.5f, 0.95f, 1};
  // The thumb, then the fist over it, each on a darker rim.
  Add(pic, Capsule({-0.12f, 0.05f}, {-0.02f, 0.7f}, 0.2f), rim);
  Add(pic, Capsule({-0.12f, 0.05f}, {-0.02f, 0.7f}, 0.145f), Vertical(skin, skinDark, 0.85f, 0.0f));
  // The fist's rim covers the lower end of the thumb, hiding the joint. Both rims are 0.055 wider
  // than the skin on them, so the outline is even.
  Add(pic, RoundBox({0.08f, -0.3f}, {0.5f, 0.42f}, 0.2f), rim);
  Add(pic, RoundBox({0.08f, -0.3f}, {0.445f, 0.365f}, 0.16f), Vertical(skin, skinDark, 0.05f, -0.7f));
  for (float y : {-0.12f, -0.33f, -0.54f}) Add(pic, Capsule({0.14f, y}, {0.46f, y}, 0.025f), rim);
  Add(pic, RoundBox({-0.58f, -0.3f}, {0.16f, 0.48f}, 0.07f), Color{0.1f, 0.28f, 0.6f, 1});
  Add(pic, RoundBox({-0.58f, -0.3f}, {0.12f, 0.44f}, 0.05f), cuff);
  Add(pic, Ellipse({-0.09f, 0.52f}, 0.05f, 0.12f), Color{1, 1, 1, 0.45f});
  return pic;
}

Picture Fire() {
  Picture pic;
  // Four flames, each smaller and brighter than the one behind. The outermost runs from -0.96 to
  // 0.92, just inside the unit square.
  Add(pic, Flame({0, -0.4f}, 0.56f, 1.32f, 0.22f), Color{0.75f, 0.12f, 0.05f, 1});
  Add(pic, Flame({0, -0.4f}, 0.5f, 1.22f, 0.22f), Vertical(Color{1.0f, 0.45f, 0.1f, 1}, Color{0.95f, 0.2f, 0.08f, 1}, 0.9f, -0.9f));
  // This one leans the other way, so the tongues do not simply repeat each other.
  Add(pic, Flame({0.02f, -0.48f}, 0.32f, 0.85f, -0.15f), Vertical(Color{1.0f, 0.75f, 0.15f, 1}, Color{1.0f, 0.55f, 0.1f, 1}, 0.4f, -0.8f));
  Add(pic, Flame({0.03f, -0.58f}, 0.16f, 0.46f, 0.08f), Color{1.0f, 0.95f, 0.6f, 1});
  return pic;
}

Picture HeartPicture() {
  Picture pic;
  Add(pic, Heart({0, -0.05f}, 0.74f), Color{0.6f, 0.06f, 0.14f, 1});
  Add(pic, Heart({0, -0.03f}, 0.67f), Radial({-0.25f, 0.25f}, 1.1f, Color{1.0f, 0.42f, 0.48f, 1}, Color{0.86f, 0.1f, 0.2f, 1}));
  Add(pic, Ellipse({-0.36f, 0.3f}, 0.14f, 0.09f), Color{1, 1, 1, 0.6f});
  return pic;
}

Picture StarPicture() {
  Picture pic;
  Add(pic, Star({0, -0.04f}, 0.95f, 0.42f), Color{0.8f, 0.45f, 0.02f, 1});
  Add(pic, Star({0, -0.04f}, 0.84f, 0.36f), Radial({-0.1f, 0.15f}, 0.9f, Color{1.0f, 0.95f, 0.45f, 1}, Color{1.0f, 0.7f, 0.08f, 1}));
  Add(pic, Disc({-0.16f, 0.2f}, 0.08f), Color{1, 1, 1, 0.6f});
  // Two sparkles, each a pair of crossed strokes.
  for (P c : {P{0.72f, 0.7f}, P{-0.74f, -0.6f}}) {
    Add(pic, Capsule({c.x - 0.13f, c.y}, {c.x + 0.13f, c.y}, 0.025f), Color{1.0f, 0.8f, 0.2f, 1});
    Add(pic, Capsule({c.x, c.y - 0.13f}, {c.x, c.y + 0.13f}, 0.025f), Color{1.0f, 0.8f, 0.2f, 1});
  }
  return pic;
}

struct Entry {
  const char* name;
  Picture (*draw)();
};
// The order here fixes both the cell of each picture in the sheet and the order of EmojiNames. The
// names are the lookup keys of EmojiSprite.
const Entry kEmoji[] = {{"Smile", Smile},         {"Laugh", Laugh},     {"Wink", Wink},
                        {"HeartEyes", HeartEyes}, {"Cool", Cool},       {"Wow", Wow},
                        {"Sad", Sad},             {"Angry", Angry},     {"ThumbsUp", ThumbsUp},
                        {"Fire", Fire},           {"Heart", HeartPicture}, {"Star", StarPicture}};
constexpr int kEmojiCount = static_cast<int>(std::size(kEmoji));
// Rounded up so that a part-filled last row still gets its space: 12 pictures in 4 columns give 15
// / 4 = 3 rows.
constexpr int kRows = (kEmojiCount + kColumns - 1) / kColumns;

// The box a layer covers (unit coordinates), found on a fine grid and widened by a
// grid step: the painter asks a layer only about samples inside its box.
Rect Bounds(const Inside& in) {
  constexpr int kGrid = 96;
  constexpr float kStep = 2.0f / kGrid;
  // Starting inside out, the box stays reversed (x1 < x0) when no grid point is covered. The
  // result is then an empty box, and PaintCell skips that layer.
  float x0 = 2, y0 = 2, x1 = -2, y1 = -2;
  for (int j = 0; j <= kGrid; ++j)
    for (int i = 0; i <= kGrid; ++i) {
      const P p{-1.0f + kStep * static_cast<float>(i), -1.0f + kStep * static_cast<float>(j)};
      if (!in(p)) continue;
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  if (x1 < x0) return Rect{};
  // The box grows by two grid steps on every side, about 0.042, because the true edge may lie
  // between grid points.
  return Rect{x0 - 2 * kStep, y0 - 2 * kStep, x1 - x0 + 4 * kStep, y1 - y0 + 4 * kStep};
}

// Paints `pic` into the square cell at (ox, oy) (bottom-left, pixels), with a small margin.
void PaintCell(Texture& t, int ox, int oy, int size, const Picture& pic) {
  constexpr int kSamples = 4;
  const float margin = 2.0f;
  // Unit lengths per pixel. A 128 pixel cell less 2 pixels on each side gives 2 / 124, about
  // 0.016, so pixel 2 starts at -1. The margin keeps neighbours in the sheet apart.
  const float scale = 2.0f / (static_cast<float>(size) - 2.0f * margin);
  std::vector<Rect> bounds;
  for (const Layer& l : pic) bounds.push_back(Bounds(l.in));
  std::vector<const Layer*> near;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Rect pixel{(static_cast<float>(x) - margin) * scale - 1.0f, (static_cast<float>(y) - margin) * scale - 1.0f,
                       scale, scale};
      near.clear();
      // Collects the layers that may touch this pixel. Going through them in index order keeps
      // `near` back to front, which the blending relies on.
      for (size_t i = 0; i < pic.size(); ++i) {
        const Rect& b = bounds[i];
        if (b.width > 0 && pixel.x <= b.xMax() && pixel.xMax() >= b.x && pixel.y <= b.yMax() && pixel.yMax() >= b.y)
          near.push_back(&pic[i]);
      }
      if (near.empty()) continue;
      // Premultiplied colour at one point, the layers painted back to front.
      float sr = 0, sg = 0, sb = 0, sa = 0;
      auto sample = [&](P p) {
        sr = sg = sb = sa = 0;
        for (const Layer* l : near) {
          if (!l->in(p)) continue;
          Color c = l->colour(p);
          // Each layer covers what is below it by its alpha. A white shine of 0.35 over an opaque
          // face keeps 0.65 of the face's colour, and the total alpha stays 1.
          sr = c.r * c.a + sr * (1 - c.a);
          sg = c.g * c.a + sg * (1 - c.a);
          sb = c.b * c.a + sb * (1 - c.a);
          sa = c.a + sa * (1 - c.a);
        }
      };
      // A pixel whose corners lie in the same layers is inside no edge: one sample.
      auto cover = [&](P p) {
        uint32_t bits = 0;
        // Bit i is set when near[i] covers the point, so equal masks mean the same set of layers.
        for (size_t i = 0; i < near.size(); ++i) bits |= static_cast<uint32_t>(near[i]->in(p)) << i;
        return bits;
      };
      const uint32_t corner = cover({pixel.x, pixel.y});
      const bool plain = near.size() <= 32 && cover({pixel.xMax(), pixel.y}) == corner &&
                         cover({pixel.x, pixel.yMax()}) == corner && cover({pixel.xMax(), pixel.yMax()}) == corner;
      float r = 0, g = 0, b = 0, a = 0;
      // One sample falls on the pixel's centre; otherwise 16 fall on the centres of a 4 x 4 grid,
      // with k % samples as the column and k / samples as the row.
      const int samples = plain ? 1 : kSamples;
      for (int k = 0; k < samples * samples; ++k) {
        sample({pixel.x + (static_cast<float>(k % samples) + 0.5f) / static_cast<float>(samples) * scale,
                pixel.y + (static_cast<float>(k / samples) + 0.5f) / static_cast<float>(samples) * scale});
        r += sr, g += sg, b += sb, a += sa;
      }
      if (a <= 0) continue;
      // Dividing by the summed alpha undoes the premultiplication, so edges keep their full colour
      // and only fade. With 4 of 16 samples in opaque red, r and a are both 4: the pixel is pure
      // red with alpha 0.25.
      t.SetPixel(ox + x, oy + y, Color{r / a, g / a, b / a, a / static_cast<float>(samples * samples)});
    }
}

Rect CellRect(int i) {
  const int col = i % kColumns, row = i / kColumns;  // row 0 at the top
  // Rows are flipped because the texture's y starts at the bottom. Picture 0 goes to (0, 256) and
  // picture 5, in column 1 and row 1, to (128, 128).
  return Rect{static_cast<float>(col * kCell), static_cast<float>((kRows - 1 - row) * kCell), kCell, kCell};
}

// Paints a picture that is not part of the sheet into a texture of its own.
std::shared_ptr<Sprite> Single(Picture pic, int size, const char* name) {
  auto t = std::make_shared<Texture>(size, size);
  t->name = name;
  PaintCell(*t, 0, 0, size, pic);
  t->Apply();
  return Sprite::Create(t, name);
}

}  // namespace

const std::vector<std::string>& EmojiNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Entry& e : kEmoji) n.emplace_back(e.name);
    return n;
  }();
  return names;
}

std::shared_ptr<Texture> EmojiSheet() {
  // Painted once, on the first call, and then shared by every emoji sprite; changing its pixels
  // would change them all.
  static const std::shared_ptr<Texture> sheet = [] {
    auto t = std::make_shared<Texture>(kColumns * kCell, kRows * kCell);
    t->name = MatchChat::kEmojiSheet;
    for (int i = 0; i < kEmojiCount; ++i) {
      const Rect r = CellRect(i);
      PaintCell(*t, static_cast<int>(r.x), static_cast<int>(r.y), kCell, kEmoji[i].draw());
    }
    t->Apply();
    return t;
  }();
  return sheet;
}

std::shared_ptr<Sprite> EmojiSprite(const std::string& name) {
  // Sprites are kept by name, so repeated requests return the same object. An unknown name gives
  // null and is not stored.
  static std::map<std::string, std::shared_ptr<Sprite>> made;
  if (auto it = made.find(name); it != made.end()) return it->second;
  for (int i = 0; i < kEmojiCount; ++i) {
    if (name != kEmoji[i].name) continue;
    auto sprite = Sprite::Create(EmojiSheet(), CellRect(i), name);
    made[name] = sprite;
    return sprite;
  }
  return nullptr;
}

void RegisterEmojiAssets(Runtime& runtime) {
  AssetLoader& loader = AssetLoader::Of(runtime);
  for (const std::string& name : EmojiNames()) {
    // Registers a function that makes the sprite, holding its own copy of the name. The first one
    // that runs also paints the whole sheet.
    loader.Register<Sprite>(MatchChat::EmojiKey(MatchChat::kEmojiSheet, name), [name] { return EmojiSprite(name); },
                            {MatchChat::kEmojiSheet});
  }
}

std::shared_ptr<Sprite> ChatIcon() {
  static const std::shared_ptr<Sprite> icon = [] {
    Picture pic;
    const Color rim{0.1f, 0.16f, 0.36f, 1};
    Add(pic, Disc({0, 0}, 0.98f), kWhite);
    Add(pic, RoundBox({0, 0.08f}, {0.62f, 0.44f}, 0.3f), rim);
    // The tail's upper edge at -0.25 lies inside the bubble, which reaches down to -0.36, so no
    // gap shows between them.
    Add(pic, Polygon({{-0.36f, -0.25f}, {-0.02f, -0.25f}, {-0.46f, -0.62f}}), rim);
    for (float x : {-0.3f, 0.0f, 0.3f}) Add(pic, Disc({x, 0.08f}, 0.09f), kWhite);
    return Single(std::move(pic), 128, "ChatIcon");
  }();
  return icon;
}

std::shared_ptr<Sprite> BubbleTail(TailPoint towards) {
  static std::map<TailPoint, std::shared_ptr<Sprite>> made;
  if (auto it = made.find(towards); it != made.end()) return it->second;
  // Pointing left: the tip low on the left, the base on the right; the others turned.
  std::vector<P> wedge = {{-0.95f, -0.55f}, {0.95f, 0.55f}, {0.95f, -0.85f}};
  // Right is a mirror image, Down and Up are quarter turns. For Down, the tip (-0.95, -0.55)
  // becomes (0.55, -0.95). Left matches no case and keeps the points as listed.
  for (P& p : wedge) {
    if (towards == TailPoint::Right) p = {-p.x, p.y};
    if (towards == TailPoint::Down) p = {-p.y, p.x};
    if (towards == TailPoint::Up) p = {p.y, -p.x};
  }
  Picture pic;
  Add(pic, Polygon(std::move(wedge)), kWhite);
  // Stored per direction, so each tail is painted once.
  return made[towards] = Single(std::move(pic), 48, "BubbleTail");
}

}  // namespace ludo::app::match
