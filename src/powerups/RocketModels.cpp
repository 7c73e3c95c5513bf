// The six rocket models, the launch stand and the aim marker, built from turned
// profiles, rings, boxes and extruded outlines. Meshes are made once per process
// and shared by every instance.
#include <cmath>
#include <functional>
#include <map>

#include "platform/render/Procedural.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "powerups/RocketArt.h"

namespace ludo {
namespace {

using procedural::Box;
using procedural::Cylinder;
using procedural::Lathe;
using procedural::Sphere;
using procedural::Torus;

// Triangles given in any order of corners are turned to face `n` (clockwise seen
// from the front, as the renderer wants them).
struct Builder {
  // v, n and uv run in parallel, one entry per vertex, and t holds indices into them in threes.
  // Add keeps the three the same length.
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<uint32_t> t;
  uint32_t Add(Vector3 p, Vector3 normal) {
    v.push_back(p);
    n.push_back(normal);
    uv.emplace_back(0.0f, 0.0f);
    return static_cast<uint32_t>(v.size() - 1);
  }
  // The cross product shows which way the corners wind; if it points away from `facing`, two are
  // swapped. For (0,0,0), (0,1,0), (1,0,0) facing +z it is (0,0,-1), so b and c change places.
  void Tri(uint32_t a, uint32_t b, uint32_t c, Vector3 facing) {
    if (glm::dot(glm::cross(v[b] - v[a], v[c] - v[a]), facing) < 0) std::swap(b, c);
    t.insert(t.end(), {a, b, c});
  }
  // Moves the arrays into the mesh, so a Builder makes one mesh and is then used up.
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

// A convex outline in the xy plane, `depth` thick along z, flat shaded.
std::shared_ptr<Mesh> Prism(const std::vector<Vector2>& outline, float depth) {
  Builder b;
  const float h = depth * 0.5f;
  Vector2 c{0.0f};
  for (Vector2 p : outline) c += p;
  c /= static_cast<float>(outline.size());
  for (float side : {1.0f, -1.0f}) {
    const Vector3 nrm{0, 0, side};
    const uint32_t centre = b.Add({c, side * h}, nrm);
    std::vector<uint32_t> ring;
    for (Vector2 p : outline) ring.push_back(b.Add({p, side * h}, nrm));
    for (size_t i = 0; i < ring.size(); ++i) b.Tri(centre, ring[i], ring[(i + 1) % ring.size()], nrm);
  }
  for (size_t i = 0; i < outline.size(); ++i) {
    const Vector2 p = outline[i], q = outline[(i + 1) % outline.size()];
    Vector2 e = q - p;
    Vector3 nrm = math::Normalize(Vector3{e.y, -e.x, 0});
    // The perpendicular of an edge points in or out depending on which way the outline runs, so it
    // is turned away from the centre. Outlines may therefore be listed either way round.
    if (glm::dot(Vector2{nrm.x, nrm.y}, (p + q) * 0.5f - c) < 0) nrm = -nrm;
    const uint32_t a0 = b.Add({p, -h}, nrm), a1 = b.Add({q, -h}, nrm), b1 = b.Add({q, h}, nrm), b0 = b.Add({p, h}, nrm);
    b.Tri(a0, a1, b1, nrm);
    b.Tri(a0, b1, b0, nrm);
  }
  return b.Build("Prism");
}

// A copy of `mesh` moved by `m` (normals turned with it).
std::shared_ptr<Mesh> Baked(const Mesh& mesh, const Matrix4& m) {
  auto out = std::make_shared<Mesh>(mesh);
  std::vector<Vector3> v, n;
  // The inverse transpose keeps normals square to the surface under uneven scaling, which the
  // grenade's stretched grooves need. The matrix must be invertible, so no axis may be scaled to
  // zero.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  for (const Vector3& p : mesh.vertices()) v.push_back(Vector3(m * Vector4(p, 1.0f)));
  for (const Vector3& q : mesh.normals()) n.push_back(math::Normalize(nm * q));
  out->SetVertices(std::move(v));
  out->SetNormals(std::move(n));
  return out;
}

// The name alone decides which mesh is returned; `make` runs only the first time. Any value that
// changes the shape must therefore be part of the name, or a later caller gets the earlier shape.
// The mesh is shared, so changing it changes every instance.
std::shared_ptr<Mesh> Shared(const std::string& name, const std::function<std::shared_ptr<Mesh>()>& make) {
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  auto& m = cache[name];
  if (!m) m = make();
  return m;
}

// The surface of a part. Parts with equal paint end up in one mesh, so every further paint in a
// model costs another object and draw.
struct Paint {
  Paint(Color c, Color glow = Color{0, 0, 0, 1}, bool flat = false, std::shared_ptr<Texture> t = nullptr)
      : color(c), emission(glow), unlit(flat), texture(std::move(t)) {}
  Color color;
  Color emission;
  bool unlit;
  std::shared_ptr<Texture> texture;
};
Paint Solid(float r, float g, float b) { return Paint{Color{r, g, b, 1}}; }
// Unlit, with an emission of 80 percent of the colour.
Paint Glow(float r, float g, float b) { return Paint{Color{r, g, b, 1}, Color{r * 0.8f, g * 0.8f, b * 0.8f, 1}, true}; }

// Exact comparison is enough, as parts meant to match are given the same constants. Textures match
// only if they are the same object.
bool SamePaint(const Paint& a, const Paint& b) {
  return a.color == b.color && a.emission == b.emission && a.unlit == b.unlit && a.texture == b.texture;
}

// A drawn thing made of parts: the parts of one paint are merged into one mesh (one
// draw), made once per `name` and shared.
class Look {
 public:
  // Keeps a reference to the root, which must still be alive when the Look is destroyed.
  Look(GameObject& root, std::string name) : root_(root), name_(std::move(name)) {}
  // The objects are made here, not in Piece: by now all parts are known and each group can be
  // merged whole. A builder just lets its Look go out of scope.
  ~Look() {
    for (size_t g = 0; g < groups_.size(); ++g) {
      Group& group = groups_[g];
      GameObject* o = root_.runtime().CreateObject(group.name, root_.transform());
      auto* r = o->AddComponent<MeshRenderer>();
      // The cached mesh is found by look name and group number, so two Looks of one name must
      // gather the same parts in the same groups and order. Colours may differ, since they are set
      // on each instance's own material below.
      r->sharedMesh = Shared(name_ + "#" + std::to_string(g), [&group] { return Merged(group.parts); });
      r->material.color = group.paint.color;
      r->material.emission = group.paint.emission;
      r->material.unlit = group.paint.unlit;
      r->material.mainTexture = group.paint.texture;
    }
  }
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;

  void Piece(const std::string& name, std::shared_ptr<Mesh> mesh, const Paint& paint, Vector3 at = Vector3{0.0f},
            Quaternion turn = Quaternion{1, 0, 0, 0}) {
    // The part is turned about its own origin first and then moved to `at`.
    const Matrix4 m = glm::translate(Matrix4(1.0f), at) * glm::mat4_cast(turn);
    for (Group& g : groups_) {
      if (!SamePaint(g.paint, paint)) continue;
      // A part joining a group loses its own name; the object carries the name of the group's
      // first part.
      g.parts.emplace_back(std::move(mesh), m);
      return;
    }
    groups_.push_back(Group{name, paint, {{std::move(mesh), m}}});
  }

 private:
  struct Group {
    std::string name;  // its first part's
    Paint paint;
    std::vector<std::pair<std::shared_ptr<Mesh>, Matrix4>> parts;
  };
  static std::shared_ptr<Mesh> Merged(const std::vector<std::pair<std::shared_ptr<Mesh>, Matrix4>>& parts) {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<uint32_t> t;
    for (const auto& [mesh, m] : parts) {
      // A part's indices count from its own first vertex, so they are shifted by the vertices
      // already merged: after a part of 26 vertices, index 0 becomes 26.
      const auto base = static_cast<uint32_t>(v.size());
      const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
      for (const Vector3& p : mesh->vertices()) v.push_back(Vector3(m * Vector4(p, 1.0f)));
      for (const Vector3& q : mesh->normals()) n.push_back(math::Normalize(nm * q));
      // Copied as they are, so each part needs as many uv entries as vertices, or those of later
      // parts would slip.
      for (const Vector2& q : mesh->uv()) uv.push_back(q);
      for (uint32_t i : mesh->triangles()) t.push_back(base + i);
    }
    auto out = std::make_shared<Mesh>();
    out->SetVertices(std::move(v));
    out->SetNormals(std::move(n));
    out->SetUV(std::move(uv));
    out->SetTriangles(std::move(t));
    return out;
  }
  GameObject& root_;
  std::string name_;
  std::vector<Group> groups_;
};

Quaternion Yaw(float degrees) { return math::Euler(0, degrees, 0); }

// ---------------------------------------------------------------- textures

// The nuke's skin: yellow with four black trefoils round its middle.
std::shared_ptr<Texture> NukeSkin() {
  // Painted on the first call and shared by all nukes. The sharing also matters to SamePaint,
  // which compares textures by pointer.
  static std::shared_ptr<Texture> skin = [] {
    const int n = 256;
    auto t = std::make_shared<Texture>(n, n, Color{0.97f, 0.77f, 0.1f, 1});
    t->name = "NukeSkin";
    const Color ink{0.08f, 0.08f, 0.1f, 1};
    for (int k = 0; k < 4; ++k) {
      // Centres lie at x = 32, 96, 160 and 224. With a radius of 24 the signs reach from 8 to 248,
      // so none crosses the seam where the texture's sides meet.
      const Vector2 c{(0.125f + 0.25f * static_cast<float>(k)) * n, 0.56f * n};
      const float R = 24.0f;
      for (int y = static_cast<int>(c.y - R) - 1; y <= static_cast<int>(c.y + R) + 1; ++y)
        for (int x = static_cast<int>(c.x - R) - 1; x <= static_cast<int>(c.x + R) + 1; ++x) {
          int hits = 0;
          for (int s = 0; s < 16; ++s) {
            const Vector2 d = Vector2{x + (s % 4 + 0.5f) / 4.0f, y + (s / 4 + 0.5f) / 4.0f} - c;
            const float r = glm::length(d);
            // Measured from +y, the angle runs from -270 to 90; the double fmod below is needed
            // because fmod keeps a negative sign.
            float a = std::atan2(d.y, d.x) * math::kRad2Deg - 90.0f;
            a = std::fmod(std::fmod(a, 120.0f) + 120.0f, 120.0f);  // 0 in the middle of a blade
            const bool blade = r > R * 0.32f && r < R && (a < 30.0f || a > 90.0f);
            // Adds 1 when the sample is in a blade or in the middle dot, so `hits` is the coverage
            // out of 16.
            hits += blade || r < R * 0.2f;
          }
          if (hits) t->BlendPixel(x, y, Color{ink.r, ink.g, ink.b, static_cast<float>(hits) / 16.0f});
        }
    }
    // Black bands by the nose and the tail.
    for (int y = 0; y < n; ++y)
      if ((y > 0.86f * n && y < 0.9f * n) || (y > 0.1f * n && y < 0.14f * n))
        for (int x = 0; x < n; ++x) t->SetPixel(x, y, ink);
    t->Apply();
    return t;
  }();
  return skin;
}

// ---------------------------------------------------------------- the kinds

void FirecrackerRocket(Look& m) {
  const Paint red = Solid(0.88f, 0.16f, 0.16f), darkRed = Solid(0.58f, 0.08f, 0.1f);
  const Paint gold = Solid(1.0f, 0.78f, 0.2f), white = Solid(0.97f, 0.97f, 0.95f);
  // Starting at -9 with a height of 16, the body ends at 7, where the nose is placed. Models are
  // built with the nose towards +y.
  m.Piece("Body", Shared("fc.body", [] { return Cylinder(2.6f, 16.0f, 16); }), red, {0, -9, 0});
  // Slightly wider than the body (2.66 against 2.6), so the two surfaces do not coincide and
  // flicker.
  m.Piece("Band", Shared("fc.band", [] { return Cylinder(2.66f, 2.4f, 16); }), white, {0, -1.2f, 0});
  for (float y : {-5.6f, 3.6f}) m.Piece("Ring", Shared("fc.ring", [] { return Torus(2.64f, 0.45f, 16, 5); }), gold, {0, y, 0});
  m.Piece("Nose", Shared("fc.nose", [] {
         return Lathe({{2.8f, 0}, {2.55f, 1.6f}, {1.8f, 3.4f}, {0.9f, 4.8f}, {0.0f, 5.7f}}, 16);
       }), gold, {0, 7, 0});
  m.Piece("Nozzle", Shared("fc.nozzle", [] { return Lathe({{2.0f, -11.0f}, {1.6f, -9.0f}}, 12); }),
       Solid(0.25f, 0.25f, 0.28f));
  // The inner edge at x = 2.3 lies inside the body's radius of 2.6, so no gap shows at the root.
  auto fin = Shared("fc.fin", [] { return Prism({{2.3f, -9.5f}, {5.8f, -12.0f}, {5.8f, -8.6f}, {2.3f, -3.8f}}, 0.7f); });
  // One mesh is placed three times, 120 degrees apart. These angles leave the +x side free for the
  // stick.
  for (float a : {60.0f, 180.0f, 300.0f}) m.Piece("Fin", fin, darkRed, Vector3{0.0f}, Yaw(a));
  // The firework's guide stick along one side.
  m.Piece("Stick", Shared("fc.stick", [] { return Cylinder(0.45f, 17.0f, 6); }), Solid(0.8f, 0.62f, 0.38f),
       {3.1f, -15.5f, 0});
}

void BlastBarrel(Look& m) {
  const Paint drum = Solid(0.86f, 0.2f, 0.14f), iron = Solid(0.24f, 0.25f, 0.28f);
  m.Piece("Drum", Shared("br.drum", [] {
         return Lathe({{4.6f, -7}, {5.1f, -4.5f}, {5.4f, -1.5f}, {5.4f, 1.5f}, {5.1f, 4.5f}, {4.6f, 7}}, 18);
       }), drum);
  // The drum is 5.4 wide at its middle, so a radius of 5.46 keeps the band just outside it.
  m.Piece("Hazard", Shared("br.hazard", [] { return Cylinder(5.46f, 2.6f, 18); }), Solid(1.0f, 0.82f, 0.1f),
       {0, -1.3f, 0});
  for (float y : {-7.0f, 7.0f}) m.Piece("Rim", Shared("br.rim", [] { return Torus(4.65f, 0.6f, 18, 5); }), iron, {0, y, 0});
  for (float y : {-3.8f, 3.8f}) m.Piece("Rib", Shared("br.rib", [] { return Torus(5.25f, 0.42f, 18, 5); }), iron, {0, y, 0});
  m.Piece("Cap", Shared("br.cap", [] { return Cylinder(1.3f, 1.2f, 10); }), Solid(0.6f, 0.6f, 0.64f), {1.8f, 7, 0});
  // Shared by the fuse and the spark, so the two stay together if the angle is changed.
  const Quaternion lean = math::AngleAxis(-28.0f, math::kForward);
  m.Piece("Fuse", Shared("br.fuse", [] { return Cylinder(0.3f, 3.6f, 5); }), Solid(0.35f, 0.28f, 0.2f),
       {1.8f, 8.0f, 0}, lean);
  // The offset of 3.7 along the leaned fuse, itself 3.6 long, puts the spark on its tip.
  m.Piece("Spark", Shared("br.spark", [] { return Sphere(0.85f, 8, 5); }), Glow(1.0f, 0.62f, 0.15f),
       Vector3{1.8f, 8.0f, 0} + lean * Vector3{0, 3.7f, 0});
  m.Piece("Nozzle", Shared("br.nozzle", [] { return Lathe({{3.5f, -10.6f}, {2.3f, -8.6f}, {2.1f, -7.0f}}, 14); }),
       Solid(0.3f, 0.3f, 0.34f));
}

void PineappleGrenade(Look& m) {
  const Paint olive = Solid(0.38f, 0.48f, 0.2f), groove = Solid(0.22f, 0.3f, 0.12f);
  const Paint metal = Solid(0.66f, 0.67f, 0.7f);
  // The body is an ellipsoid of half width R and half height H, centred at height y0; the grooves
  // below use the same numbers to follow its surface. Change them only with the groove meshes in
  // mind.
  const float R = 4.3f, H = 5.4f, y0 = -0.8f;
  m.Piece("Body", Shared("gr.body", [=] {
         std::vector<Vector2> p;
         for (int i = 0; i <= 12; ++i) {
           // Goes from -90 to 90 degrees in steps of 15, tracing the profile from the bottom up.
           const float a = -0.5f * math::kPi + math::kPi * static_cast<float>(i) / 12.0f;
           p.emplace_back(R * std::cos(a), H * std::sin(a) + y0);
         }
         // The cosine of a rounded quarter turn is not exactly zero, so the ends are set onto the
         // axis to close the body.
         p.front().x = p.back().x = 0.0f;
         return Lathe(p, 18);
       }), olive);
  for (float dy : {-2.7f, 0.0f, 2.7f}) {
    // The body's radius at height dy. For dy = 2.7 and H = 5.4 it is 4.3 x sqrt(0.75), about 3.72.
    const float r = R * std::sqrt(1.0f - (dy / H) * (dy / H));
    // The radius depends on dy, so dy goes into the mesh name; with one common name all three
    // grooves would get the first one's size.
    m.Piece("Groove", Shared("gr.h" + std::to_string(static_cast<int>(dy * 10)), [=] { return Torus(r, 0.3f, 18, 4); }),
         groove, {0, y0 + dy, 0});
  }
  // Each upright ring passes both sides of the body, so three of them give six grooves.
  for (float a : {0.0f, 60.0f, 120.0f}) {
    m.Piece("Groove", Shared("gr.v" + std::to_string(static_cast<int>(a)), [=] {
           // Read from right to left: stand the flat ring up, stretch it by H / R (about 1.26) to
           // the body's height, then turn it to its place. Stretching before standing it up would
           // thicken the tube instead.
           const Matrix4 turn = glm::mat4_cast(math::Euler(0, a, 0)) * glm::scale(Matrix4(1.0f), Vector3{1, H / R, 1}) *
                                glm::mat4_cast(math::Euler(90, 0, 0));
           return Baked(*Torus(R, 0.3f, 24, 4), turn);
         }), groove, {0, y0, 0});
  }
  m.Piece("Neck", Shared("gr.neck", [] { return Cylinder(1.6f, 2.4f, 12); }), metal, {0, 4.0f, 0});
  m.Piece("Top", Shared("gr.top", [] { return Cylinder(1.1f, 0.9f, 10); }), metal, {0, 6.4f, 0});
  m.Piece("Lever", Shared("gr.lever", [] { return Box({1.3f, 8.0f, 0.7f}); }), metal, {2.9f, 2.4f, 0},
       math::AngleAxis(-16.0f, math::kForward));
  m.Piece("Pin", Shared("gr.pin", [] { return Torus(1.35f, 0.3f, 12, 4); }), Solid(0.95f, 0.78f, 0.3f),
       {-2.2f, 5.6f, 0}, math::Euler(90, 0, 0));
}

void FireBottle(Look& m) {
  m.Piece("Glass", Shared("mo.glass", [] {
         return Lathe({{3.0f, -9.5f}, {3.3f, -8.8f}, {3.3f, -1.0f}, {3.0f, 1.2f}, {2.0f, 3.2f}, {1.25f, 4.4f},
                       {1.2f, 7.6f}, {1.45f, 8.0f}, {1.45f, 8.6f}, {1.15f, 8.8f}}, 16);
       }), Paint{Color{0.18f, 0.56f, 0.34f, 1}, Color{0.02f, 0.1f, 0.05f, 1}});
  // A little wider than the glass, 3.36 against 3.3, so the label lies on top of it.
  m.Piece("Label", Shared("mo.label", [] { return Cylinder(3.36f, 4.6f, 16); }), Solid(0.96f, 0.88f, 0.7f), {0, -6.2f, 0});
  m.Piece("Rag", Shared("mo.rag", [] { return Sphere(1.5f, 8, 6); }), Solid(0.93f, 0.86f, 0.72f), {0, 9.3f, 0});
  m.Piece("RagEnd", Shared("mo.ragend", [] { return Box({1.0f, 4.2f, 0.35f}); }), Solid(0.9f, 0.82f, 0.66f),
       {1.4f, 7.6f, 0}, math::AngleAxis(12.0f, math::kForward));
  m.Piece("Flame", Shared("mo.flame", [] { return Lathe({{1.7f, 0}, {1.4f, 1.4f}, {0.7f, 3.3f}, {0.0f, 4.8f}}, 10); }),
       Glow(1.0f, 0.5f, 0.1f), {0, 9.6f, 0});
  m.Piece("FlameCore", Shared("mo.core", [] { return Lathe({{1.05f, 0}, {0.75f, 1.0f}, {0.0f, 2.9f}}, 8); }),
       Glow(1.0f, 0.9f, 0.35f), {0, 9.9f, 0});
}

void Nuke(Look& m) {
  const Paint dark = Solid(0.14f, 0.14f, 0.16f);
  // The only part with a texture, so it keeps a mesh of its own. Its paint is white so as not to
  // tint the skin.
  m.Piece("Body", Shared("nk.body", [] {
         return Lathe({{1.8f, -10}, {2.6f, -7.5f}, {3.6f, -5}, {4.3f, -2.5f}, {4.5f, 0}, {4.4f, 2.5f}, {4.0f, 5},
                       {3.2f, 7.2f}, {2.0f, 8.8f}, {0.0f, 10}}, 20);
       }), Paint{Color{1, 1, 1, 1}, Color{0, 0, 0, 1}, false, NukeSkin()});
  m.Piece("Tail", Shared("nk.tail", [] { return Cylinder(1.85f, 1.2f, 12); }), dark, {0, -11.0f, 0});
  auto fin = Shared("nk.fin", [] { return Prism({{1.9f, -12.8f}, {5.3f, -13.6f}, {5.3f, -10.2f}, {2.6f, -7.4f}}, 0.6f); });
  // The 45 degrees put the fins between the x and z axes.
  for (float a : {0.0f, 90.0f, 180.0f, 270.0f}) m.Piece("Fin", fin, dark, Vector3{0.0f}, Yaw(a + 45.0f));
  // At height -12 and radius 5 the ring runs through the fins, which reach out to 5.3, and ties
  // them together.
  m.Piece("FinRing", Shared("nk.ring", [] { return Torus(5.0f, 0.38f, 20, 5); }), dark, {0, -12.0f, 0});
}

void WingedRocket(Look& m) {
  const Paint white = Solid(0.95f, 0.96f, 0.98f), blue = Solid(0.2f, 0.46f, 0.92f);
  m.Piece("Body", Shared("wg.body", [] { return Lathe({{2.2f, -10}, {2.45f, -6}, {2.45f, 5}, {2.05f, 8}}, 16); }), white);
  m.Piece("Nose", Shared("wg.nose", [] { return Lathe({{2.05f, 8}, {1.5f, 10}, {0.7f, 11.4f}, {0.0f, 12}}, 16); }),
       Solid(0.96f, 0.34f, 0.2f));
  m.Piece("Stripe", Shared("wg.stripe", [] { return Torus(2.47f, 0.35f, 16, 4); }), blue, {0, 1.5f, 0});
  auto wing = Shared("wg.wing", [] { return Prism({{2.0f, -6.5f}, {10.5f, -8.0f}, {10.5f, -5.8f}, {2.0f, 4.5f}}, 0.7f); });
  // The wings lie along x and the tail fins along z, so from above they form a cross.
  for (float a : {0.0f, 180.0f}) m.Piece("Wing", wing, blue, Vector3{0.0f}, Yaw(a));
  auto tail = Shared("wg.tail", [] { return Prism({{2.0f, -10.2f}, {5.2f, -11.2f}, {5.2f, -9.4f}, {2.0f, -5.6f}}, 0.6f); });
  for (float a : {90.0f, 270.0f}) m.Piece("TailFin", tail, blue, Vector3{0.0f}, Yaw(a));
  m.Piece("Nozzle", Shared("wg.nozzle", [] { return Lathe({{1.9f, -11.6f}, {1.5f, -10.0f}}, 12); }),
       Solid(0.3f, 0.3f, 0.34f));
  // Sits just below the nozzle's mouth at -11.6, so it is seen from behind.
  m.Piece("Glow", Shared("wg.glow", [] { return Cylinder(1.45f, 0.25f, 12); }), Glow(0.45f, 0.75f, 1.0f),
       {0, -11.75f, 0});
}

}  // namespace

// These numbers are written by hand to fit the models above, so they need another look when a
// model's shape changes. The third vector lies near the tail, except for Moltov1, where it is up
// in the flame at y = 11. An unknown key returns the default values.
RocketLookInfo RocketLook(const std::string& key) {
  RocketLookInfo l;
  if (key == "Rocket1") {
    l = {{9, 29, 9}, {0, -1.5f, 0}, {0, -11.5f, 0}, Color{1, 0.75f, 0.25f, 1}};
  } else if (key == "Barrel1") {
    l = {{11.5f, 23, 11.5f}, {0, 0.5f, 0}, {0, -10.5f, 0}, Color{1, 0.45f, 0.12f, 1}};
  } else if (key == "Grenade1") {
    l = {{11, 18, 11}, {0, 0.8f, 0}, {0, -7.5f, 0}, Color{1, 0.82f, 0.35f, 1}};
  } else if (key == "Moltov1") {
    l = {{8, 24, 8}, {0, 2.3f, 0}, {0, 11.0f, 0}, Color{1, 0.5f, 0.1f, 1}};
  } else if (key == "Nuke1") {
    l = {{11, 24, 11}, {0, -1.8f, 0}, {0, -12.0f, 0}, Color{1, 0.9f, 0.5f, 1}};
  } else if (key == "Wings1") {
    l = {{13, 24, 8}, {0, 0.2f, 0}, {0, -11.8f, 0}, Color{0.45f, 0.75f, 1, 1}};
  }
  return l;
}

// The parts are only gathered here; the child objects appear when `look` is destroyed at the end
// of the function. An unknown key gathers nothing and leaves the model empty.
void BuildRocketLook(GameObject& model, const std::string& key) {
  Look look(model, "look." + key);
  if (key == "Rocket1") FirecrackerRocket(look);
  else if (key == "Barrel1") BlastBarrel(look);
  else if (key == "Grenade1") {
    PineappleGrenade(look);
    model.transform()->SetLocalScale(Vector3{1.25f});  // a grenade is small; seen from above it must still read
  } else if (key == "Moltov1") FireBottle(look);
  else if (key == "Nuke1") Nuke(look);
  else if (key == "Wings1") WingedRocket(look);
}

Template RocketStandTemplate(Color seatColor, float pivotHeight) {
  return Template{"RocketStand", [seatColor, pivotHeight](GameObject& root) {
    // The height is in the name because the rails and posts are placed by it, and the merged mesh
    // is cached by name. The seat colour is left out, as it belongs to each stand's material.
    Look o(root, "stand." + std::to_string(static_cast<int>(pivotHeight * 10)));
    const Paint slate = Solid(0.24f, 0.27f, 0.34f), steel = Solid(0.55f, 0.58f, 0.64f);
    // The rocket above leans 30 degrees towards +z; its tail comes down behind the
    // corner (-z). A pad under the tail, and two rails under its lower half.
    const Vector3 axis{0, std::cos(30.0f * math::kDeg2Rad), std::sin(30.0f * math::kDeg2Rad)};
    // At right angles to the axis, pointing down and forward: (0, -0.5, 0.87) against (0, 0.87,
    // 0.5).
    const Vector3 under{0, -axis.z, axis.y};
    const float half = 12.0f * kRocketModelScale;  // from the pivot to the tail, about
    // Steps back from the pivot along the lean, so the tail, and the pad under it, lie at negative
    // z.
    const Vector3 tail = Vector3{0, pivotHeight, 0} - axis * half;
    o.Piece("Pad", Shared("st.pad", [] { return Cylinder(6.5f, 1.0f, 18); }), slate, {0, 0, tail.z});
    o.Piece("Ring", Shared("st.ring", [] { return Torus(6.0f, 0.55f, 16, 4); }),
         Paint{seatColor, Color{seatColor.r * 0.35f, seatColor.g * 0.35f, seatColor.b * 0.35f, 1}}, {0, 1.0f, tail.z});
    // The middle of a rail: 6 units up from the tail and 2.6 off the axis, on the rocket's lower
    // side.
    const Vector3 rail = tail + axis * 6.0f + under * 2.6f;
    for (float x : {-1.6f, 1.6f}) {
      // The same 30 degrees as `axis`, so the rails run along the rocket; change both together.
      o.Piece("Rail", Shared("st.rail", [] { return Box({0.8f, 11.0f, 0.8f}); }), steel, rail + Vector3{x, 0, 0},
           math::Euler(30, 0, 0));
      // A rail reaches 5.5 from its middle, so the post meets it 1 unit short of the end.
      const Vector3 top = rail + axis * 4.5f;
      // The length depends on the stand's height, so it is part of the name; the two posts of one
      // stand share a mesh.
      o.Piece("Post", Shared("st.post" + std::to_string(static_cast<int>(top.y * 10)),
                             [top] { return Box({0.8f, top.y - 1.0f, 0.8f}); }),
           slate, {x, 1.0f + (top.y - 1.0f) * 0.5f, top.z});
    }
  }};
}

// The ring and the dot share a paint and become one mesh, the white inner ring a second. One name
// serves every seat, because only the material's colour differs.
void BuildAimMarker(GameObject& root, Color seatColor) {
  Look marker(root, "aim");
  const Paint glow{seatColor, Color{seatColor.r * 0.9f, seatColor.g * 0.9f, seatColor.b * 0.9f, 1}, true};
  marker.Piece("Ring", Shared("am.ring", [] { return Torus(7.5f, 1.0f, 28, 5); }), glow);
  marker.Piece("Inner", Shared("am.inner", [] { return Torus(3.2f, 0.6f, 18, 4); }), Glow(1, 1, 1));
  marker.Piece("Dot", Shared("am.dot", [] { return Cylinder(0.8f, 0.3f, 10); }), glow);
}

}  // namespace ludo
