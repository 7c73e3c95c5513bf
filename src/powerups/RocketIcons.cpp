// The rockets' button icons and the selection button, drawn into textures once.
// Shapes are tested per pixel at 4 x 4 samples, in a frame turned about the icon's
// middle, so every kind is drawn upright and then leant the way it flies.
#include <cmath>
#include <functional>
#include <map>

#include "platform/render/Procedural.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"
#include "powerups/RocketArt.h"
#include "powerups/RocketButtons.h"

namespace ludo {
namespace {

using Inside = std::function<bool(Vector2)>;

// A shape in the pen's frame: a test and the box it lies in.
struct Shape {
  // Takes a point in drawing units, before the pen's turn and scale.
  Inside inside;
  // Fill looks only at pixels near this box, so a box smaller than the shape cuts it off, while a
  // larger one only costs time.
  Vector2 lo, hi;
};

// The icons paint widened shapes in this colour first and the real shapes over them, which leaves
// a dark rim about 3 units wide.
const Color kOutline{0.12f, 0.13f, 0.22f, 1};

// Maps drawing units to texture pixels and paints shapes through that mapping. It holds the
// texture by reference, so a pen must not outlive it.
struct Pen {
  Texture& t;
  // The pixel where the drawing's (0, 0) lands; the default is the middle of a 128 x 128 texture.
  Vector2 origin{64.0f, 64.0f};
  float degrees = 0.0f;  // counter-clockwise turn of the drawing frame
  float scale = 1.0f;    // pixels per drawing unit

  // The exact inverse of ToTexture: take off the origin, undo the scale, then turn by minus
  // `degrees`. Change the two together, or Fill tests other points than the ones its box covers.
  // The scale must not be zero.
  Vector2 ToLocal(Vector2 p) const {
    const float a = -degrees * math::kDeg2Rad;
    const Vector2 d = (p - origin) / scale;
    return {d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a)};
  }
  // Turns, scales, then shifts. With degrees = -45 and scale 1.3, the drawing's up (0, 1) ends
  // about (0.92, 0.92) from the origin, so the icon leans to the right.
  Vector2 ToTexture(Vector2 q) const {
    const float a = degrees * math::kDeg2Rad;
    return origin + scale * Vector2{q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a)};
  }
  // Blends `c` over the pixels the shape touches, its alpha scaled by the share of the 16 samples
  // inside. Later fills cover earlier ones, so the order of calls is the order of layers.
  void Fill(const Shape& s, Color c) const {
    Vector2 lo{1e9f}, hi{-1e9f};
    // All four corners are needed once the frame is turned: at 45 degrees the lo and hi corners of
    // a square land on the same x and would give a box of no width.
    for (Vector2 q : {s.lo, s.hi, Vector2{s.lo.x, s.hi.y}, Vector2{s.hi.x, s.lo.y}}) {
      const Vector2 p = ToTexture(q);
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    // The extra pixel on each side makes up for the cast cutting off fractions, and the clamps
    // keep the loops inside the texture when a shape hangs over its edge.
    const int x0 = std::max(0, static_cast<int>(lo.x) - 1), x1 = std::min(t.width() - 1, static_cast<int>(hi.x) + 1);
    const int y0 = std::max(0, static_cast<int>(lo.y) - 1), y1 = std::min(t.height() - 1, static_cast<int>(hi.y) + 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        int hits = 0;
        // k % 4 picks the column and k / 4, a whole-number division, the row: k = 6 samples at
        // (0.625, 0.375) within the pixel.
        for (int k = 0; k < 16; ++k)
          hits += s.inside(ToLocal({x + (k % 4 + 0.5f) / 4.0f, y + (k / 4 + 0.5f) / 4.0f}));
        // A highlight of alpha 0.35 with 4 of 16 samples inside is blended at 0.0875.
        if (hits) t.BlendPixel(x, y, Color{c.r, c.g, c.b, c.a * static_cast<float>(hits) / 16.0f});
      }
  }
};

// Shapes; `grow` widens them (for outlines).
Shape Ellipse(Vector2 c, float rx, float ry, float grow = 0) {
  // Must come before the lambda, which copies the radii as they are at that moment. Both must end
  // up above zero, as they are divided by.
  rx += grow, ry += grow;
  return {[=](Vector2 p) {
            const Vector2 d = p - c;
            return (d.x * d.x) / (rx * rx) + (d.y * d.y) / (ry * ry) <= 1.0f;
          },
          c - Vector2{rx, ry}, c + Vector2{rx, ry}};
}
Shape Box(float x0, float y0, float x1, float y1, float radius = 0, float grow = 0) {
  // The radius grows with the sides, so the corner centres stay put and the rim is equally wide
  // round a corner. Box(-9, -22, 9, 17, 3, 3) becomes -12..12 by -25..20 with radius 6, and its
  // right corner centres stay at x = 6.
  x0 -= grow, y0 -= grow, x1 += grow, y1 += grow, radius += grow;
  return {[=](Vector2 p) {
            // How far the point lies beyond the box shrunk by the radius, zero between. Only near
            // a corner are both qx and qy above zero, so only there does the circle cut. The
            // radius should be at most half the shorter side; exactly half gives round ends.
            const float qx = std::max({x0 + radius - p.x, p.x - (x1 - radius), 0.0f});
            const float qy = std::max({y0 + radius - p.y, p.y - (y1 - radius), 0.0f});
            return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1 && qx * qx + qy * qy <= radius * radius + 1e-3f;
          },
          {x0, y0}, {x1, y1}};
}
// Inside is decided by the even-odd rule, so the corners may run either way round. Growing pushes
// each corner away from the mean of the corners, not each edge outwards: a square grown by 3 has
// its edges moved by only about 2.1.
Shape Polygon(std::vector<Vector2> poly, float grow = 0) {
  if (grow > 0) {
    Vector2 c{0.0f};
    for (auto q : poly) c += q;
    c /= static_cast<float>(poly.size());
    for (auto& q : poly) {
      const Vector2 d = q - c;
      const float length = glm::length(d);
      // A corner on the centre has no direction to move in and would divide by zero, so it stays.
      if (length > 1e-4f) q += d / length * grow;
    }
  }
  Vector2 lo{1e9f}, hi{-1e9f};
  for (auto q : poly) lo = glm::min(lo, q), hi = glm::max(hi, q);
  return {[poly](Vector2 p) {
            bool in = false;
            // j trails i and starts at the last corner, so the closing edge is tested too.
            for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
              const Vector2 a = poly[i], b = poly[j];
              // Flips for each edge crossed on the way from p towards +x. Comparing with > on both
              // ends counts a shared corner once and skips level edges, which keeps b.y - a.y from
              // being zero.
              if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
            }
            return in;
          },
          lo, hi};
}
// Measures the distance to the nearest point of the segment; clamping t to its ends gives the
// round caps.
Shape Capsule(Vector2 a, Vector2 b, float r) {
  return {[=](Vector2 p) {
            const Vector2 ab = b - a;
            // The floor on the divisor makes a == b a plain disc instead of a division by zero.
            const float t = math::Clamp01(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f));
            return glm::length(p - (a + ab * t)) <= r;
          },
          glm::min(a, b) - Vector2{r}, glm::max(a, b) + Vector2{r}};
}
Shape Ring(Vector2 c, float r0, float r1) {
  return {[=](Vector2 p) {
            const float d = glm::length(p - c);
            return d >= r0 && d <= r1;
          },
          c - Vector2{r1}, c + Vector2{r1}};
}
// The overlap of two shapes, used to clip bands and grooves to a body. The box is the overlap of
// both boxes, so a pattern without limits of its own still needs a box covering the part wanted.
Shape Both(Shape a, Shape b) {
  return {[a, b](Vector2 p) { return a.inside(p) && b.inside(p); }, glm::max(a.lo, b.lo), glm::min(a.hi, b.hi)};
}
// The radiation sign: three blades round a dot, radius R about the origin.
Shape Trefoil(float R) {
  return {[R](Vector2 p) {
            const float r = glm::length(p);
            // Taking off 90 degrees puts the first blade's middle at +y.
            float a = std::atan2(p.y, p.x) * math::kRad2Deg - 90.0f;
            // The angle runs from -270 to 90 and fmod keeps the sign, so 120 is added and the
            // remainder taken again: -90 becomes 30.
            a = std::fmod(std::fmod(a, 120.0f) + 120.0f, 120.0f);  // 0 in the middle of a blade
            // Folded into 0..120, a blade is the 30 degrees at either end, so blades and gaps are
            // 60 wide each.
            return (r > R * 0.34f && r < R && (a < 30.0f || a > 90.0f)) || r < R * 0.22f;
          },
          Vector2{-R}, Vector2{R}};
}
// Corners alternate between `r` and `inner`, starting with a point at +y; 4 points give 8 corners,
// 45 degrees apart.
std::vector<Vector2> Star(Vector2 c, float r, float inner, int points) {
  std::vector<Vector2> out;
  for (int i = 0; i < points * 2; ++i) {
    const float a = math::kPi * static_cast<float>(i) / static_cast<float>(points);
    out.push_back(c + (i % 2 ? inner : r) * Vector2(std::sin(a), std::cos(a)));
  }
  return out;
}
// A flame: a round bottom drawn up to a point.
std::vector<Vector2> Flame(Vector2 base, float w, float h) {
  std::vector<Vector2> out;
  for (int i = 0; i <= 16; ++i) {
    const float a = math::kPi * static_cast<float>(i) / 16.0f;
    out.push_back(base + Vector2{-w * std::cos(a), -w * 0.8f * std::sin(a)});
  }
  out.push_back(base + Vector2{w * 0.6f, h * 0.45f});
  out.push_back(base + Vector2{0, h});
  out.push_back(base + Vector2{-w * 0.6f, h * 0.45f});
  return out;
}

const Color kRed{0.9f, 0.2f, 0.18f, 1}, kDarkRed{0.6f, 0.1f, 0.12f, 1}, kGold{1.0f, 0.78f, 0.2f, 1};
const Color kWhite{1, 1, 1, 1}, kOrange{1.0f, 0.55f, 0.12f, 1}, kYellow{1.0f, 0.9f, 0.35f, 1};
const Color kIron{0.26f, 0.27f, 0.32f, 1}, kBlue{0.22f, 0.47f, 0.93f, 1};

void FirecrackerIcon(Texture& t) {
  Pen pen{t, {68, 58}, -45, 1.3f};
  pen.Fill(Polygon(Flame({0, -27}, 7, -18)), kOrange);
  pen.Fill(Polygon(Flame({0, -27}, 4, -11)), kYellow);
  // Every outline goes down before the body colours, so no part's rim crosses a neighbour's fill.
  // Capsule has no `grow`, so the rim is added to its radius.
  for (const Shape& s : {Capsule({12, -44}, {12, 4}, 2.4f + 2.5f), Box(-9, -22, 9, 17, 3, 3),
                   Polygon({{-10, 16}, {10, 16}, {0, 40}}, 3), Polygon({{-8, -21}, {-19, -31}, {-19, -19}, {-8, -7}}, 3),
                   Polygon({{8, -21}, {19, -31}, {19, -19}, {8, -7}}, 3)})
    pen.Fill(s, kOutline);
  pen.Fill(Capsule({12, -44}, {12, 4}, 2.4f), Color{0.82f, 0.62f, 0.38f, 1});
  pen.Fill(Polygon({{-8, -21}, {-19, -31}, {-19, -19}, {-8, -7}}), kDarkRed);
  pen.Fill(Polygon({{8, -21}, {19, -31}, {19, -19}, {8, -7}}), kDarkRed);
  pen.Fill(Box(-9, -22, 9, 17, 3), kRed);
  pen.Fill(Box(-9, -4, 9, 3), kWhite);
  pen.Fill(Box(-9, -15, 9, -11), kGold);
  pen.Fill(Box(-9, 9, 9, 13), kGold);
  pen.Fill(Polygon({{-10, 16}, {10, 16}, {6, 27}, {0, 40}, {-6, 27}}), kGold);
  pen.Fill(Box(-5, -19, -2, 14, 1.5f), Color{1, 1, 1, 0.35f});
  // Unturned and at scale 1, so the sparks are placed directly in texture pixels.
  Pen spark{t, {0, 0}, 0};
  for (Vector2 c : {Vector2{20, 26}, Vector2{10, 42}, Vector2{34, 12}}) spark.Fill(Polygon(Star(c, 6, 2.4f, 4)), kYellow);
}

void BarrelIcon(Texture& t) {
  Pen pen{t, {60, 56}, 8, 1.15f};
  pen.Fill(Capsule({10, 30}, {24, 46}, 2.2f + 2.5f), kOutline);
  pen.Fill(Box(-27, -36, 27, 30, 10, 3), kOutline);
  pen.Fill(Capsule({10, 30}, {24, 46}, 2.2f), Color{0.42f, 0.32f, 0.22f, 1});
  pen.Fill(Box(-27, -36, 27, 30, 10), Color{0.86f, 0.22f, 0.16f, 1});
  pen.Fill(Ellipse({0, 26}, 24, 6), Color{0.66f, 0.14f, 0.1f, 1});
  pen.Fill(Box(-27, -5, 27, 5), kYellow);
  // Diagonal stripes 6 units wide, every 12, clipped to the yellow band. Adding 200 keeps the sum
  // positive (it is at least -32 in the band); a negative remainder would always be below 6 and
  // paint solid black.
  pen.Fill(Both(Box(-27, -5, 27, 5), Shape{[](Vector2 p) { return std::fmod(p.x + p.y + 200.0f, 12.0f) < 6.0f; }, Vector2{-40}, Vector2{40}}),
           Color{0.1f, 0.1f, 0.12f, 1});
  for (float y : {-31.0f, -16.0f, 13.0f}) pen.Fill(Box(-27, y, 27, y + 4, 1), kIron);
  pen.Fill(Box(-20, -28, -14, 22, 3), Color{1, 1, 1, 0.25f});
  Pen spark{t, {0, 0}, 0};
  spark.Fill(Polygon(Star({84, 113}, 12, 4.5f, 6)), kOrange);
  spark.Fill(Polygon(Star({84, 113}, 7, 2.8f, 6)), kYellow);
}

void GrenadeIcon(Texture& t) {
  Pen pen{t, {62, 58}, -12, 1.2f};
  const Color olive{0.42f, 0.54f, 0.22f, 1}, groove{0.25f, 0.33f, 0.13f, 1}, metal{0.7f, 0.72f, 0.76f, 1};
  // Ring has no `grow` either, so its rim is a wider ring: 7 to 12.5 under the gold 9 to 11.
  pen.Fill(Ring({-17, 40}, 7, 12.5f), kOutline);
  pen.Fill(Polygon({{7, 40}, {12, 40}, {32, -6}, {27, -8}}, 2.5f), kOutline);
  pen.Fill(Box(-11, 24, 11, 43, 3, 3), kOutline);
  pen.Fill(Ellipse({0, -6}, 29, 35, 3), kOutline);
  pen.Fill(Ring({-17, 40}, 9, 11), kGold);
  const Shape body = Ellipse({0, -6}, 29, 35);
  pen.Fill(body, olive);
  // The strips are longer than the body and are cut to its ellipse, so the grooves end at its
  // edge.
  for (float x : {-15.0f, 0.0f, 15.0f}) pen.Fill(Both(body, Box(x - 1.8f, -60, x + 1.8f, 60)), groove);
  for (float y : {-24.0f, -6.0f, 12.0f}) pen.Fill(Both(body, Box(-40, y - 1.8f, 40, y + 1.8f)), groove);
  pen.Fill(Ellipse({-11, 9}, 6, 9), Color{1, 1, 1, 0.3f});
  pen.Fill(Box(-11, 24, 11, 36, 3), metal);
  pen.Fill(Box(-7, 35, 7, 43, 2), metal);
  pen.Fill(Polygon({{7, 40}, {12, 40}, {32, -6}, {27, -8}}), metal);
}

void FireBottleIcon(Texture& t) {
  Pen pen{t, {64, 50}, -22, 1.02f};
  const Color glass{0.2f, 0.6f, 0.38f, 1};
  pen.Fill(Polygon(Flame({0, 38}, 11, 30)), kOrange);
  pen.Fill(Polygon(Flame({0, 38}, 6, 18)), kYellow);
  pen.Fill(Box(-19, -42, 19, 8, 8, 3), kOutline);
  pen.Fill(Ellipse({0, 8}, 19, 11, 3), kOutline);
  pen.Fill(Box(-7, 8, 7, 32, 2, 3), kOutline);
  // The three glass parts overlap, and filling them after all three outlines covers the rims
  // between them, so the bottle reads as one piece.
  pen.Fill(Box(-19, -42, 19, 8, 8), glass);
  pen.Fill(Ellipse({0, 8}, 19, 11), glass);
  pen.Fill(Box(-7, 8, 7, 32, 2), glass);
  pen.Fill(Box(-19, -28, 19, -8), Color{0.97f, 0.89f, 0.7f, 1});
  pen.Fill(Ellipse({0, 34}, 9, 6), Color{0.94f, 0.86f, 0.72f, 1});
  pen.Fill(Box(-13, -38, -9, 2, 2), Color{1, 1, 1, 0.35f});
}

void NukeIcon(Texture& t) {
  // A turn of 215 degrees points the drawing's +y down and to the right, so the bomb falls nose
  // first.
  Pen pen{t, {67, 60}, 215, 1.12f};
  const Color ink{0.1f, 0.1f, 0.12f, 1};
  pen.Fill(Polygon({{-6, -28}, {6, -28}, {17, -46}, {-17, -46}}, 3), kOutline);
  pen.Fill(Ellipse({0, 0}, 21, 33, 3), kOutline);
  pen.Fill(Polygon({{-6, -28}, {6, -28}, {17, -46}, {-17, -46}}), ink);
  pen.Fill(Box(-19, -47, 19, -42, 1), ink);
  const Shape body = Ellipse({0, 0}, 21, 33);
  pen.Fill(body, Color{0.98f, 0.78f, 0.1f, 1});
  pen.Fill(Both(body, Box(-40, 23, 40, 60)), ink);
  pen.Fill(Trefoil(13.0f), ink);
  pen.Fill(Ellipse({-9, 6}, 4, 12), Color{1, 1, 1, 0.35f});
}

void WingsIcon(Texture& t) {
  Pen pen{t, {66, 60}, -45, 1.3f};
  const Color cyan{0.55f, 0.85f, 1.0f, 1};
  pen.Fill(Polygon(Flame({0, -29}, 6, -16)), cyan);
  pen.Fill(Polygon(Flame({0, -29}, 3, -9)), kWhite);
  // One list serves both the rim and the fill, so they cannot drift apart; each right-hand list
  // mirrors the left one in x.
  const std::vector<Vector2> left{{-6, -10}, {-31, -23}, {-31, -14}, {-6, 9}}, right{{6, -10}, {31, -23}, {31, -14}, {6, 9}};
  const std::vector<Vector2> finL{{-5, -22}, {-15, -31}, {-15, -25}, {-5, -14}}, finR{{5, -22}, {15, -31}, {15, -25}, {5, -14}};
  for (const auto& p : {left, right, finL, finR}) pen.Fill(Polygon(p, 3), kOutline);
  pen.Fill(Box(-7, -27, 7, 18, 3, 3), kOutline);
  pen.Fill(Polygon({{-7, 16}, {7, 16}, {0, 36}}, 3), kOutline);
  for (const auto& p : {left, right, finL, finR}) pen.Fill(Polygon(p), kBlue);
  pen.Fill(Box(-7, -27, 7, 18, 3), Color{0.95f, 0.96f, 0.98f, 1});
  pen.Fill(Polygon({{-7, 16}, {7, 16}, {4, 26}, {0, 36}, {-4, 26}}), Color{0.96f, 0.34f, 0.2f, 1});
  pen.Fill(Box(-7, -2, 7, 2), kBlue);
  pen.Fill(Box(-4, -24, -1, 14, 1.5f), Color{1, 1, 1, 0.5f});
}

// A key that matches no kind still gets a texture, with nothing drawn on it.
std::shared_ptr<Texture> IconTexture(const std::string& key) {
  auto t = std::make_shared<Texture>(128, 128);
  t->name = key + " icon";
  if (key == "Rocket1") FirecrackerIcon(*t);
  else if (key == "Barrel1") BarrelIcon(*t);
  else if (key == "Grenade1") GrenadeIcon(*t);
  else if (key == "Moltov1") FireBottleIcon(*t);
  else if (key == "Nuke1") NukeIcon(*t);
  else if (key == "Wings1") WingsIcon(*t);
  t->Apply();
  return t;
}

// The button's pictures.
std::shared_ptr<Sprite> ButtonDisc() {
  // Drawn on the first call, then shared by every button.
  static std::shared_ptr<Sprite> s = [] {
    auto t = std::make_shared<Texture>(128, 128);
    procedural::FillDisc(*t, {64, 63}, 62, Color{0.12f, 0.14f, 0.26f, 0.35f});  // a soft drop shadow
    // The white disc covers the shadow except for a sliver towards y = 0, and the next disc, 6
    // pixels smaller, leaves a white rim.
    procedural::FillDisc(*t, {64, 66}, 60, Color{1, 1, 1, 1});
    procedural::FillDisc(*t, {64, 66}, 54, Color{0.93f, 0.95f, 1.0f, 1});
    t->Apply();
    return Sprite::Create(t, "RocketButtonDisc");
  }();
  return s;
}
std::shared_ptr<Sprite> ReadyRing() {
  static std::shared_ptr<Sprite> s = [] {
    auto t = std::make_shared<Texture>(128, 128);
    Pen pen{*t, {64, 64}, 0};
    pen.Fill(Ring({0, 0}, 52, 63), Color{1.0f, 0.8f, 0.15f, 1});
    // The lighter band leaves 3 pixels of darker gold on each side.
    pen.Fill(Ring({0, 0}, 55, 60), Color{1.0f, 0.93f, 0.5f, 1});
    t->Apply();
    return Sprite::Create(t, "RocketReadyRing");
  }();
  return s;
}

GameObject* Child(GameObject& parent, const char* name, Vector2 pos, Vector2 size) {
  GameObject* o = parent.runtime().CreateObject(name, parent.transform());
  o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, pos, size);
  return o;
}

}  // namespace

std::shared_ptr<Sprite> RocketIconSprite(const std::string& key) {
  static std::map<std::string, std::shared_ptr<Sprite>> cache;
  // Adds an empty entry for a new key, filled just below, so each key is drawn once, an unknown
  // one included.
  auto& s = cache[key];
  if (!s) s = Sprite::Create(IconTexture(key), key + " icon");
  return s;
}

Template RocketButtonTemplate() {
  return Template{"RocketIconUIButton", [](GameObject& o) {
    o.AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {104, 104});
    auto* disc = o.AddComponent<Image>();
    disc->sprite = ButtonDisc();
    o.AddComponent<Button>();
    auto* ring = Child(o, "ReadyRing", {0, 0}, {128, 128})->AddComponent<Image>();
    ring->sprite = ReadyRing();
    // The ring, icon and badge are laid over the disc and must not catch the pointer meant for the
    // button.
    ring->raycastTarget = false;
    ring->gameObject()->SetActive(false);
    auto* icon = Child(o, "Icon", {0, 2}, {86, 86})->AddComponent<Image>();
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    GameObject* badge = Child(o, "CountBadge", {36, -36}, {54, 40});
    auto* pill = badge->AddComponent<Image>();
    pill->color = Color{0.13f, 0.16f, 0.3f, 1};
    // Half the badge's height of 40, which makes its ends round.
    pill->cornerRadius = 20;
    pill->raycastTarget = false;
    auto* count = Child(*badge, "Count", {0, 1}, {54, 40})->AddComponent<Text>();
    count->fontSize = 30;
    count->bold = true;
    count->color = Color{1, 1, 1, 1};
    count->text = std::to_string(0);
    // Added last, when the children and their components already exist.
    o.AddComponent<RocketSelectButtonUI>();
  }};
}

}  // namespace ludo
