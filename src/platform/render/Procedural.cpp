/*
 * Builds meshes and textures from numbers alone. The mesh functions fill a Builder, whose arrays
 * become one Mesh; boxes are laid out face by face, while cylinder, sphere and torus are outlines
 * that Lathe turns round the y axis, the last two then replacing its normals with exact ones. The
 * texture functions paint soft-edged discs and rounded rectangles over one another, so the order
 * of drawing matters, and call Apply after the last shape. DieBox and DieFaces depend on the same
 * grid of 3 by 2 cells.
 */
#include "platform/render/Procedural.h"

#include <algorithm>
#include <cmath>

namespace ludo::procedural {
namespace {

// Add pushes to v, n and uv together, so the index it returns is valid in all three. A corner
// shared by faces with different normals needs a separate Add for each.
struct Builder {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<uint32_t> t;
  uint32_t Add(Vector3 p, Vector3 normal, Vector2 tex) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(tex);
    return static_cast<uint32_t>(v.size() - 1);
  }
  // Corners clockwise seen from the front.
  void Tri(uint32_t a, uint32_t b, uint32_t c) { t.insert(t.end(), {a, b, c}); }
  // Moves the arrays out, so a Builder makes one mesh and is then used up.
  std::shared_ptr<Mesh> Build(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUV(std::move(uv));
    m->SetTriangles(std::move(t));
    return m;
  }
};

// One face of a box: normal `nrm`, its in-plane axes chosen so that (u, v) read
// right and up when the face is looked at from outside.
void Face(Builder& b, Vector3 nrm, Vector3 half, Rect cell) {
  // The top and bottom faces cannot take y as up, because it is parallel to their normal; they use
  // +z and -z, which keeps right at +x for both.
  Vector3 up = std::abs(nrm.y) > 0.5f ? Vector3(0, 0, nrm.y > 0 ? 1.0f : -1.0f) : Vector3(0, 1, 0);
  // Seen from outside the viewer looks along -nrm; its right is up x (-nrm).
  Vector3 right = glm::cross(nrm, up);
  // The products work per component, so nrm must lie along an axis for each extent to land on its
  // own side. With nrm (1, 0, 0) and half (1, 2, 3), c is (1, 0, 0), uu is (0, 2, 0) and ru is (0,
  // 0, 3).
  Vector3 c = nrm * half;
  Vector3 ru = right * half, uu = up * half;
  auto corner = [&](float sx, float sy) {
    return b.Add(c + ru * sx + uu * sy, nrm,
                 {cell.x + cell.width * (sx * 0.5f + 0.5f), cell.y + cell.height * (sy * 0.5f + 0.5f)});
  };
  uint32_t bl = corner(-1, -1), tl = corner(-1, 1), tr = corner(1, 1), br = corner(1, -1);
  b.Tri(bl, tl, tr);
  b.Tri(bl, tr, br);
}

const Vector3 kDirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

}  // namespace

// Each face gets four vertices of its own, 24 in all, so normals stay flat and edges sharp. The
// whole texture appears on every face.
std::shared_ptr<Mesh> Box(const Vector3& size) {
  Builder b;
  for (const Vector3& d : kDirs) Face(b, d, size * 0.5f, Rect{0, 0, 1, 1});
  return b.Build("Box");
}

std::shared_ptr<Mesh> DieBox(float size, const std::array<Vector3, 6>& faceDirection) {
  Builder b;
  for (int i = 0; i < 6; ++i) {
    // Column i % 3, row i / 3, counted from the bottom left. Face 5 is i = 4, so its cell starts
    // at (1/3, 1/2) before the inset.
    Rect cell{static_cast<float>(i % 3) / 3.0f, static_cast<float>(i / 3) / 2.0f, 1.0f / 3.0f, 0.5f};
    // A small inset keeps neighbouring cells from bleeding in when filtered.
    cell = Rect{cell.x + 0.004f, cell.y + 0.006f, cell.width - 0.008f, cell.height - 0.012f};
    // The direction is normalised because Face scales it by the half size to reach the face's
    // centre; a longer vector would push the face outwards.
    Face(b, math::Normalize(faceDirection[static_cast<size_t>(i)]), Vector3(size * 0.5f), cell);
  }
  return b.Build("Die");
}

// Copies the profile once per step round the axis, joins neighbouring copies with two triangles
// per cell, then closes open ends. The profile must run bottom to top, or the triangles and
// normals face inwards. Fewer than two points give an empty mesh.
std::shared_ptr<Mesh> Lathe(const std::vector<Vector2>& profile, int segments) {
  Builder b;
  segments = std::max(3, segments);
  size_t rows = profile.size();
  if (rows < 2) return b.Build("Lathe");
  // Normals from the profile's slope (smooth along the outline).
  std::vector<Vector2> pn(rows);
  // The slope at a point is taken between its two neighbours, or from the point itself at either
  // end. Turning it by (y, -x) points it outwards: a wall going straight up, (0, 1), gives (1, 0).
  // Coinciding neighbours have no slope and fall back to (1, 0).
  for (size_t i = 0; i < rows; ++i) {
    Vector2 d = profile[std::min(i + 1, rows - 1)] - profile[i > 0 ? i - 1 : 0];
    pn[i] = glm::length(d) > 0 ? glm::normalize(Vector2(d.y, -d.x)) : Vector2(1, 0);
  }
  float length = 0;
  std::vector<float> along(rows, 0.0f);
  // Running length of the outline, so that v grows with distance and not with the number of
  // points, and the texture is not squeezed where points lie close.
  for (size_t i = 1; i < rows; ++i) along[i] = length += glm::length(profile[i] - profile[i - 1]);
  // The last column repeats the first one's positions, because the seam needs u = 0 on one side
  // and u = 1 on the other.
  for (int s = 0; s <= segments; ++s) {
    float a = static_cast<float>(s) / segments * 2.0f * math::kPi;
    float ca = std::cos(a), sa = std::sin(a);
    for (size_t i = 0; i < rows; ++i) {
      Vector3 p(profile[i].x * ca, profile[i].y, profile[i].x * sa);
      Vector3 n(pn[i].x * ca, pn[i].y, pn[i].x * sa);
      b.Add(p, math::Normalize(n), {static_cast<float>(s) / segments, length > 0 ? along[i] / length : 0});
    }
  }
  // Vertices are stored column by column, so this holds only while the loop above is the first to
  // add any; the caps come after it.
  auto idx = [&](int s, size_t i) { return static_cast<uint32_t>(static_cast<size_t>(s) * rows + i); };
  for (int s = 0; s < segments; ++s) {
    for (size_t i = 0; i + 1 < rows; ++i) {
      // Going round by +angle (x towards z) and up the profile: clockwise from outside.
      b.Tri(idx(s, i), idx(s, i + 1), idx(s + 1, i + 1));
      b.Tri(idx(s, i), idx(s + 1, i + 1), idx(s + 1, i));
    }
  }
  // Caps where the profile does not close on the axis.
  auto cap = [&](size_t i, bool top) {
    // An end on the axis is already closed, and a cap there would be triangles without area.
    if (profile[i].x <= 1e-4f) return;
    Vector3 nrm(0, top ? 1.0f : -1.0f, 0);
    uint32_t centre = b.Add({0, profile[i].y, 0}, nrm, {0.5f, 0.5f});
    // The rim is added again instead of reusing the wall's vertices, since the cap needs a flat
    // normal and its own round UVs.
    uint32_t first = static_cast<uint32_t>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
      float a = static_cast<float>(s) / segments * 2.0f * math::kPi;
      b.Add({profile[i].x * std::cos(a), profile[i].y, profile[i].x * std::sin(a)}, nrm,
            {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s) {
      uint32_t a0 = first + static_cast<uint32_t>(s), a1 = a0 + 1;
      // The two caps are seen from opposite sides, so the same rim order must be wound the other
      // way for the top.
      if (top) b.Tri(centre, a1, a0); else b.Tri(centre, a0, a1);
    }
  };
  // When the first and last points meet, as in a torus, the surface is closed already and caps
  // would lie inside it.
  if (glm::length(profile.front() - profile.back()) > 1e-5f) {  // an open outline
    cap(0, false);
    cap(rows - 1, true);
  }
  return b.Build("Lathe");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
  return Lathe({{radius, 0.0f}, {radius, height}}, segments);
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
  std::vector<Vector2> profile;
  rings = std::max(2, rings);
  for (int i = 0; i <= rings; ++i) {
    // Runs from -90 to +90 degrees, bottom pole to top pole, in the order Lathe needs.
    float a = -0.5f * math::kPi + math::kPi * static_cast<float>(i) / rings;
    profile.emplace_back(radius * std::cos(a), radius * std::sin(a));
  }
  // The cosine of a rounded quarter turn is not exactly 0; setting the poles on the axis closes
  // the surface and keeps Lathe from adding caps.
  profile.front().x = profile.back().x = 0.0f;
  auto m = Lathe(profile, segments);
  // Exact sphere normals.
  std::vector<Vector3> n;
  // Works because the sphere is centred on the origin, and gives one normal per vertex in the same
  // order, seam included.
  for (const Vector3& p : m->vertices()) n.push_back(math::Normalize(p));
  m->SetNormals(n);
  m->name = "Sphere";
  return m;
}

std::shared_ptr<Mesh> Torus(float ringRadius, float tubeRadius, int segments, int sides) {
  std::vector<Vector2> profile;
  sides = std::max(3, sides);
  // The tube's cross-section, walked so that the lathe's winding faces outwards.
  for (int i = 0; i <= sides; ++i) {
    // Starts at the bottom of the tube and passes the outer side first, so the outline climbs
    // where it faces away from the axis. The last step returns to the starting point.
    float a = -math::kPi * 0.5f + 2.0f * math::kPi * static_cast<float>(i) / sides;
    profile.emplace_back(ringRadius + tubeRadius * std::cos(a), tubeRadius * std::sin(a));
  }
  auto m = Lathe(profile, segments);
  // Normals from the tube's centre line (the closed outline gets no caps).
  std::vector<Vector3> n;
  for (const Vector3& p : m->vertices()) {
    // The nearest point on the tube's centre line; the normal runs from there to the vertex.
    Vector3 ring = math::Normalize(Vector3(p.x, 0, p.z)) * ringRadius;
    n.push_back(math::Normalize(p - ring));
  }
  m->SetNormals(n);
  m->name = "Torus";
  return m;
}

// Both ends lie on the axis, so Lathe adds no caps: the step from radius 0 to 0.36 at height 0 is
// the underside. With h = 2 the point {0.38, 0.04} becomes (0.76, 0.08).
std::vector<Vector2> PawnProfile(float h) {
  // Base disc, waist, collar, neck and head, as fractions of the height.
  const Vector2 k[] = {{0.00f, 0.00f}, {0.36f, 0.00f}, {0.38f, 0.04f}, {0.36f, 0.09f},
                       {0.26f, 0.13f}, {0.20f, 0.20f}, {0.15f, 0.34f}, {0.12f, 0.48f},
                       {0.21f, 0.52f}, {0.21f, 0.56f}, {0.11f, 0.59f}, {0.13f, 0.64f},
                       {0.19f, 0.70f}, {0.215f, 0.78f}, {0.20f, 0.86f}, {0.15f, 0.94f},
                       {0.08f, 0.985f}, {0.00f, 1.00f}};
  std::vector<Vector2> out;
  for (const Vector2& p : k) out.emplace_back(p.x * h, p.y * h);
  return out;
}

std::shared_ptr<Mesh> Quad(float width, float height) {
  Builder b;
  float w = width * 0.5f, hh = height * 0.5f;
  Vector3 n(0, 0, -1);
  uint32_t bl = b.Add({-w, -hh, 0}, n, {0, 0}), tl = b.Add({-w, hh, 0}, n, {0, 1});
  uint32_t tr = b.Add({w, hh, 0}, n, {1, 1}), br = b.Add({w, -hh, 0}, n, {1, 0});
  b.Tri(bl, tl, tr);
  b.Tri(bl, tr, br);
  return b.Build("Quad");
}

// --- textures

void FillDisc(Texture& t, Vector2 c, float r, Color col) {
  // One pixel more than the radius on each side, to take in the soft edge.
  int x0 = static_cast<int>(std::floor(c.x - r - 1)), x1 = static_cast<int>(std::ceil(c.x + r + 1));
  int y0 = static_cast<int>(std::floor(c.y - r - 1)), y1 = static_cast<int>(std::ceil(c.y + r + 1));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float d = std::hypot(x + 0.5f - c.x, y + 0.5f - c.y);
      // Coverage falls from 1 to 0 over one pixel centred on the edge, measured at pixel centres.
      // With r = 10, a distance of 9.5 gives 1, 10 gives 0.5 and 10.5 gives 0.
      float cover = math::Clamp01(r - d + 0.5f);
      if (cover > 0) t.BlendPixel(x, y, Color{col.r, col.g, col.b, col.a * cover});
    }
}

void FillRoundedRect(Texture& t, Rect r, float radius, Color col) {
  // A radius above half the shorter side would make the corner circles overlap; at exactly half
  // the ends become semicircles.
  radius = std::min({radius, r.width * 0.5f, r.height * 0.5f});
  for (int y = static_cast<int>(r.y); y < static_cast<int>(std::ceil(r.yMax())); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(std::ceil(r.xMax())); ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      // How far the pixel lies beyond the inner rectangle left after taking radius off each side;
      // 0 within it. With r.x = r.y = 0 and radius 8, pixel (0, 0) has qx = qy = 7.5, a distance
      // of 10.6, and stays untouched, while halfway up the left edge qy is 0 and the pixel is
      // filled.
      float qx = std::max({r.x + radius - px, px - (r.xMax() - radius), 0.0f});
      float qy = std::max({r.y + radius - py, py - (r.yMax() - radius), 0.0f});
      float cover = math::Clamp01(radius - std::hypot(qx, qy) + 0.5f);
      if (cover > 0) t.BlendPixel(x, y, Color{col.r, col.g, col.b, col.a * cover});
    }
}

// A number outside 1 to 6 gives no pips.
std::vector<Vector2> PipLayout(int n) {
  const float lo = 0.25f, mid = 0.5f, hi = 0.75f;
  switch (n) {
    case 1: return {{mid, mid}};
    case 2: return {{lo, hi}, {hi, lo}};
    case 3: return {{lo, hi}, {mid, mid}, {hi, lo}};
    case 4: return {{lo, lo}, {lo, hi}, {hi, lo}, {hi, hi}};
    case 5: return {{lo, lo}, {lo, hi}, {mid, mid}, {hi, lo}, {hi, hi}};
    case 6: return {{lo, lo}, {lo, mid}, {lo, hi}, {hi, lo}, {hi, mid}, {hi, hi}};
    default: return {};
  }
}

std::shared_ptr<Texture> DieFaces(int cell, Color face, Color pip) {
  auto t = std::make_shared<Texture>(cell * 3, cell * 2, Color{0.75f, 0.75f, 0.72f, 1});
  t->name = "DieFaces";
  for (int i = 0; i < 6; ++i) {
    float ox = static_cast<float>((i % 3) * cell), oy = static_cast<float>((i / 3) * cell);
    float c = static_cast<float>(cell);
    // The 3 % margin and the rounded corners leave the grey background visible round each face.
    FillRoundedRect(*t, Rect{ox + c * 0.03f, oy + c * 0.03f, c * 0.94f, c * 0.94f}, c * 0.16f, face);
    Color p = i == 0 ? Color{0.85f, 0.1f, 0.12f, 1} : pip;  // the one is red, as on many dice
    // With cell = 128 and i = 4, the cell starts at (128, 128), so the middle pip is centred on
    // (192, 192) with radius 11.52.
    for (Vector2 q : PipLayout(i + 1))
      FillDisc(*t, {ox + q.x * c, oy + q.y * c}, c * (i == 0 ? 0.13f : 0.09f), p);
  }
  t->Apply();
  return t;
}

std::shared_ptr<Texture> RoundIcon(int size, Color fill, Color border, float borderWidth) {
  auto t = std::make_shared<Texture>(size, size);
  float s = static_cast<float>(size), r = s * 0.5f - 1.0f;
  FillDisc(*t, {s * 0.5f, s * 0.5f}, r, border);
  // The fill goes over the border disc and leaves a ring. borderWidth is a fraction of the
  // diameter, hence the 2: size 64 gives r = 31, and 0.08 leaves an inner radius of 26.04.
  FillDisc(*t, {s * 0.5f, s * 0.5f}, r * (1.0f - borderWidth * 2.0f), fill);
  t->Apply();
  return t;
}

namespace {
// Seven-segment digits: a b c d e f g (top, upper right, lower right, bottom,
// lower left, upper left, middle).
const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// d indexes kSegments directly and must be 0 to 9. Bit i of the mask switches on seg[i], so the
// order of both tables must stay the same.
void Digit(Texture& t, int d, Rect box, Color c) {
  float w = box.width, h = box.height, th = w * 0.2f;
  const Rect seg[7] = {
      {box.x, box.yMax() - th, w, th},                      // a
      {box.xMax() - th, box.y + h * 0.5f, th, h * 0.5f},    // b
      {box.xMax() - th, box.y, th, h * 0.5f},               // c
      {box.x, box.y, w, th},                                // d
      {box.x, box.y, th, h * 0.5f},                         // e
      {box.x, box.y + h * 0.5f, th, h * 0.5f},              // f
      {box.x, box.y + h * 0.5f - th * 0.5f, w, th},         // g
  };
  for (int i = 0; i < 7; ++i)
    if (kSegments[d] & (1 << i)) FillRoundedRect(t, seg[i], th * 0.5f, c);
}
}  // namespace

std::shared_ptr<Texture> NumberBadge(int size, int number, Color fill) {
  auto t = RoundIcon(size, fill, Color{1, 1, 1, 1}, 0.06f);
  // Two digits are the most the layout takes, so 120 shows as 99 and -5 as 0.
  number = std::clamp(number, 0, 99);
  float s = static_cast<float>(size);
  float h = s * 0.46f, w = h * 0.55f, gap = w * 0.3f;
  std::vector<int> digits;
  if (number >= 10) digits.push_back(number / 10);
  digits.push_back(number % 10);
  float total = static_cast<float>(digits.size()) * w + static_cast<float>(digits.size() - 1) * gap;
  // Centres the digits as a group. With size 100 and number 42, h = 46, w = 25.3, gap = 7.59 and
  // total = 58.19, so the first digit starts at about 20.9 and the second at 53.8.
  float x = (s - total) * 0.5f;
  for (int d : digits) {
    Digit(*t, d, Rect{x, (s - h) * 0.5f, w, h}, Color{1, 1, 1, 1});
    x += w + gap;
  }
  // RoundIcon called Apply before the digits were drawn, so it is called again for them.
  t->Apply();
  return t;
}

}  // namespace ludo::procedural
