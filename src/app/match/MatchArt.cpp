// The board and the 3D templates of the match scene. The board is laid out from
// the board coordinates: every track square where seat 0's walk from its start
// square puts it (turn rule of the pieces), the end lines on the arms' centre
// lines, the finished squares on the centre's coloured triangles. Tiles of one
// colour are merged into one mesh, so the whole board is a handful of draws.
#include "app/match/MatchArt.h"

#include <cmath>

#include "app/match/MatchViews.h"
#include "board/BoardData.h"
#include "board/GlobalPosition.h"
#include "dice/DiceTemplate.h"
#include "dice/DiceTypes.h"
#include "platform/render/Procedural.h"

namespace ludo::app::match {

// Shapes are gathered in a MeshBuilder, turned into a single mesh by Build, and hung on scene
// objects by MeshObject or PiecePart. DrawBoard takes square positions from TrackSquares and
// EndLineSquare, collects the tiles by colour while it walks the board, and creates the tile
// objects after its loops have ended. The template functions return a name and a function that
// dresses the object it is given. Their meshes are function-local statics, made on the first call
// and shared by the objects dressed later, so code that changes such a mesh changes it for all of
// them.
const std::array<Color, 4> kSeatShade = {Color{0.93f, 0.25f, 0.24f, 1}, Color{0.18f, 0.47f, 0.94f, 1},
                                         Color{0.18f, 0.72f, 0.35f, 1}, Color{1.0f, 0.79f, 0.12f, 1}};

namespace {
const Color kWhite{1, 1, 1, 1};
const Color kBoardCream{0.78f, 0.85f, 0.94f, 1};
const Color kRim{0.25f, 0.42f, 0.78f, 1};
const Color kSafeStar{0.45f, 0.52f, 0.68f, 1};
// A 2D point on the board plane: its y holds the world z, here and in the Vector2 shapes passed to
// MeshBuilder.
const Vector2 kCentre{world::kGameBoard.centreX, world::kGameBoard.centreZ};

// Compares each colour channel with a tolerance of 0.03 and ignores alpha: red 0.98 matches 1.0,
// red 0.96 does not.
bool Near(const Color& a, const Color& b) {
  return std::fabs(a.r - b.r) < 0.03f && std::fabs(a.g - b.g) < 0.03f && std::fabs(a.b - b.b) < 0.03f;
}
}  // namespace

// The first pure colour that is near wins. A match returns the table's shade with its alpha of 1,
// while an unmatched tint keeps its own alpha.
Color DrawnColor(const Color& tint) {
  const auto& pure = LudoSpawnPointData::Default().PieceColor;
  for (int s = 0; s < 4; ++s) {
    if (Near(tint, pure[static_cast<size_t>(s)])) return kSeatShade[static_cast<size_t>(s)];
  }
  return tint;
}

// Scales the colour channels and leaves alpha alone. Nothing is clamped, so a factor above 1
// brightens and may pass 1.
Color Darker(const Color& c, float f) { return Color{c.r * f, c.g * f, c.b * f, c.a}; }

// The mask wraps the seat into 0..3 (5 gives 1, the star), and the cast relies on the enum's order
// matching the seats.
Emblem EmblemOf(int seat) { return static_cast<Emblem>(seat & 3); }

// ---------------------------------------------------------------- mesh building

namespace {

// Appends meshes moved, scaled and turned about y into one mesh.
class MeshBuilder {
 public:
  // Each vertex is scaled first, then turned by yaw in degrees, then moved, so the offset is not
  // affected by the turn. A negative scale would turn the triangles inside out, because their
  // winding is copied as it is.
  void Add(const Mesh& m, const Vector3& offset, const Vector3& scale = Vector3(1.0f), float yaw = 0.0f) {
    Quaternion q = math::AngleAxis(yaw, math::kUp);
    auto base = static_cast<uint32_t>(v_.size());
    for (size_t i = 0; i < m.vertices().size(); ++i) {
      v_.push_back(q * (m.vertices()[i] * scale) + offset);
      // Normals are divided by the scale so that they stay at right angles to stretched faces: (1,
      // 1, 0) under scale (2, 1, 1) becomes (0.5, 1, 0) before normalizing. No scale component may
      // therefore be zero. A mesh without normals gets straight up.
      n_.push_back(i < m.normals().size() ? math::Normalize(q * (m.normals()[i] / scale)) : math::kUp);
      uv_.push_back(i < m.uv().size() ? m.uv()[i] : Vector2(0.0f));
    }
    // The source indices count from 0, so they are shifted by the vertices already held: after a
    // 24-vertex mesh, index 3 becomes 27.
    for (uint32_t t : m.triangles()) t_.push_back(base + t);
  }
  // A flat fan round `centre` through `ring` (closed), at height y, seen from both sides.
  void AddFan(Vector2 centre, const std::vector<Vector2>& ring, float y) {
    auto c = static_cast<uint32_t>(v_.size());
    Push({centre.x, y, centre.y});
    for (const auto& p : ring) Push({p.x, y, p.y});
    auto n = static_cast<uint32_t>(ring.size());
    for (uint32_t i = 0; i < n; ++i) {
      // Ring point i sits at c + 1 + i. The modulo closes the fan: with 3 points, i = 2 joins c +
      // 3 back to c + 1. The centre must see the whole ring, or the triangles would overlap its
      // outline.
      uint32_t a = c + 1 + i, b = c + 1 + (i + 1) % n;
      // The same triangle goes in with both windings, so it shows from below too; its normals
      // still point up.
      t_.insert(t_.end(), {c, a, b, c, b, a});
    }
  }
  // A flat band between two closed rings of the same count.
  void AddBand(const std::vector<Vector2>& inner, const std::vector<Vector2>& outer, float y) {
    auto base = static_cast<uint32_t>(v_.size());
    for (const auto& p : inner) Push({p.x, y, p.y});
    for (const auto& p : outer) Push({p.x, y, p.y});
    auto n = static_cast<uint32_t>(inner.size());
    for (uint32_t i = 0; i < n; ++i) {
      // Points a and b lie on the inner ring, c and d on the outer one at the same steps. With 32
      // points, i = 31 wraps b to base and d to base + 32. Both rings need the same start angle
      // and direction, or the band twists.
      uint32_t a = base + i, b = base + (i + 1) % n, c = base + n + i, d = base + n + (i + 1) % n;
      t_.insert(t_.end(), {a, c, b, b, c, d, a, b, c, b, d, c});
    }
  }
  // Hands over the lists without clearing them, so a builder may go on growing after a build.
  std::shared_ptr<Mesh> Build(std::string name) const {
    auto m = std::make_shared<Mesh>();
    m->name = std::move(name);
    m->SetVertices(v_);
    m->SetNormals(n_);
    m->SetUV(uv_);
    m->SetTriangles(t_);
    return m;
  }

 private:
  // Adds to the three vertex lists together; they must stay equally long, because a triangle index
  // addresses all of them.
  void Push(const Vector3& p) {
    v_.push_back(p);
    n_.push_back(math::kUp);
    uv_.emplace_back(0.0f);
  }
  std::vector<Vector3> v_, n_;
  std::vector<Vector2> uv_;
  std::vector<uint32_t> t_;
};

// Angles start at +z and turn towards +x, with the phase in radians. The first point is not
// repeated at the end, since AddFan and AddBand close the ring themselves. With n = 3 the points
// lie at 0, 120 and 240 degrees, a triangle with its tip towards +z.
std::vector<Vector2> Circle(Vector2 c, float r, int n, float phase = 0.0f) {
  std::vector<Vector2> out;
  for (int i = 0; i < n; ++i) {
    float a = phase + 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(n);
    out.push_back(c + r * Vector2(std::sin(a), std::cos(a)));
  }
  return out;
}

// Ten points 36 degrees apart: even ones at the outer radius, odd ones at the inner, which gives
// five tips, the first towards +z.
std::vector<Vector2> StarRing(Vector2 c, float r, float inner, float phase = 0.0f) {
  std::vector<Vector2> out;
  for (int i = 0; i < 10; ++i) {
    float a = phase + math::kPi * static_cast<float>(i) / 5.0f;
    float rr = i % 2 ? inner : r;
    out.push_back(c + rr * Vector2(std::sin(a), std::cos(a)));
  }
  return out;
}

// The factors bring the emblems to a similar apparent size. The star reaches furthest, to 1.08 r,
// so callers need that much room.
void AddEmblem(MeshBuilder& b, Emblem e, Vector2 c, float r, float y) {
  switch (e) {
    case Emblem::Ring: b.AddBand(Circle(c, r * 0.52f, 32), Circle(c, r, 32), y); break;
    case Emblem::Star: b.AddFan(c, StarRing(c, r * 1.08f, r * 0.46f), y); break;
    case Emblem::Square: {
      // Half the side: the corners lie 0.74 * 1.414 = 1.05 r from the middle, as far out as the
      // triangle's.
      float h = r * 0.74f;
      b.AddFan(c, {c + Vector2(-h, -h), c + Vector2(-h, h), c + Vector2(h, h), c + Vector2(h, -h)}, y);
      break;
    }
    case Emblem::Triangle: b.AddFan(c, Circle(c, r * 1.05f, 3), y); break;
  }
}

// Stores the mesh pointer rather than a copy of the geometry, so one mesh can serve many objects.
// Without a parent argument, null is passed to CreateObject.
GameObject* MeshObject(Runtime& rt, const std::string& name, std::shared_ptr<Mesh> mesh, Color c,
                       Transform* parent = nullptr) {
  GameObject* o = rt.CreateObject(name, parent);
  auto* r = o->AddComponent<MeshRenderer>();
  r->sharedMesh = std::move(mesh);
  r->material.color = c;
  return o;
}

}  // namespace

// The height is baked into the vertices, so the object that carries the emblem can stay at its
// parent's pivot.
std::shared_ptr<Mesh> EmblemMesh(Emblem e, float radius, float y) {
  MeshBuilder b;
  AddEmblem(b, e, Vector2(0.0f), radius, y);
  return b.Build("Emblem");
}

// ---------------------------------------------------------------- board layout

std::array<SquarePlace, 53> TrackSquares() {
  // Seat 0's walk: heading yaw, steps along -forward, the turn rule per segment.
  std::array<SquarePlace, 53> out{};
  const auto& data = LudoPieceData::Default();
  Vector3 p = data.LudoStartingPieces[0];
  float yaw = 0.0f;
  // The squares are numbered from 1, so slot 0 of the array stays at its default and is not a
  // place on the track.
  int g = data.PieceStartGlobalPosition[0];
  for (int n = 0; n < board::kTrackLength; ++n) {
    out[static_cast<size_t>(g)].position = Vector3{p.x, kTileTop, p.z};
    int seg = board::SegmentOf(g);
    Vector3 extra{0.0f};
    // Both lambdas read yaw by reference when they are called, so after a turn below they give the
    // new heading.
    auto fwd = [&] { return Vector3{std::sin(yaw * math::kDeg2Rad), 0, std::cos(yaw * math::kDeg2Rad)}; };
    auto right = [&] { return Vector3{std::cos(yaw * math::kDeg2Rad), 0, -std::sin(yaw * math::kDeg2Rad)}; };
    if (seg == 1) yaw += 90.0f;
    // The comma makes the turn happen before right() is read. If yaw drops from 90 to 0, the step
    // is (0, 0, -10) plus (-10, 0, 0): a diagonal move round the inner corner.
    if (seg == 6) yaw -= 90.0f, extra = -right() * 10.0f;
    // Here and in segment 13 the extra 5 lengthens the step from 10 to 15 units; here it is taken
    // along the new heading.
    if (seg == 12) yaw += 90.0f, extra = -fwd() * 5.0f;
    if (seg == 13) extra = -fwd() * 5.0f;
    p += -fwd() * 10.0f + extra;
    // Steps through 1..52 and wraps: 51 gives 52, and 52 gives 1. Starting inside that range, the
    // loop fills each square once.
    g = g % board::kTrackLength + 1;
  }
  for (int k = 1; k <= board::kTrackLength; ++k) {
    auto& s = out[static_cast<size_t>(k)];
    // A square further from the centre in x than in z lies on an arm along x: 60 away in x and 10
    // in z gives true. A tie gives false.
    s.alongX = std::fabs(s.position.x - kCentre.x) > std::fabs(s.position.z - kCentre.y);
  }
  return out;
}

// Walks k - 1 steps of 10 from the first square. For seat 0, k = 1 gives z = 60 and k = 6 gives z
// = 10, inside the centre block. The seat is wrapped into 0..3, but k is not checked.
Vector3 EndLineSquare(int seat, int k) {
  // First end-line square and the direction towards the centre, per seat.
  static const Vector3 first[4] = {{1.75f, 0, 60}, {2, 0, -70}, {66, 0, -4.8f}, {-63, 0, -4.8f}};
  static const Vector3 step[4] = {{0, 0, -10}, {0, 0, 10}, {-10, 0, 0}, {10, 0, 0}};
  Vector3 p = first[seat & 3] + step[seat & 3] * static_cast<float>(k - 1);
  p.y = kTileTop;
  return p;
}

GameObject* DrawBoard(Runtime& rt, const world::BoardColliders& board) {
  const auto& data = LudoSpawnPointData::Default();
  const auto squares = TrackSquares();
  Transform* parent = board.root->transform();
  // A unit box and disc that Add stretches, so the scale vectors below read as full sizes.
  auto box = procedural::Box(Vector3(1.0f));
  auto disc = procedural::Cylinder(1.0f, 1.0f, 40);

  // Surface and rim over the world's floor and walls.
  constexpr float kHalf = world::kGameBoard.halfSize;
  const Vector3 mid{kCentre.x, 0, kCentre.y};
  MeshBuilder base;
  // Eight units thick and centred 4 below, so the top face lies exactly at kBoardSurface.
  base.Add(*box, mid + Vector3(0, kBoardSurface - 4, 0), Vector3(2 * kHalf, 8, 2 * kHalf));
  MeshObject(rt, "BoardSurface", base.Build("BoardSurface"), kBoardCream, parent);
  MeshBuilder rim;
  for (int side = 0; side < 4; ++side) {
    // Sides 0 to 3 are +x, +z, -x and -z.
    float s = side < 2 ? 1.0f : -1.0f;
    bool x = side % 2 == 0;
    Vector3 at = mid + (x ? Vector3(s * (kHalf + 3), 0, 0) : Vector3(0, 0, s * (kHalf + 3)));
    at.y = kBoardSurface - 2.5f;
    // Each bar is 6 wide and starts at the board's edge; the extra 12 of length makes neighbouring
    // bars overlap at the corners. Centred 2.5 below the surface and 11 tall, the rim rises 3
    // above it.
    rim.Add(*box, at, x ? Vector3(6, 11, 2 * kHalf + 12) : Vector3(2 * kHalf + 12, 11, 6));
  }
  MeshObject(rt, "BoardRim", rim.Build("BoardRim"), kRim, parent);

  // Track tiles: white, the start squares in their seat's colour, stars on safe squares.
  MeshBuilder white, safeStars, startStars;
  std::array<MeshBuilder, 4> seatTiles;
  // The short edge lies along the walk: 9 units on squares 10 apart leaves a gap of 1 between
  // neighbours.
  auto tileSize = [](bool alongX) { return alongX ? Vector3(9.0f, 2, 13.6f) : Vector3(13.6f, 2, 9.0f); };
  for (int g = 1; g <= board::kTrackLength; ++g) {
    const auto& sq = squares[static_cast<size_t>(g)];
    // Half the tile's thickness of 2, so that its top comes out at kTileTop.
    Vector3 at = sq.position - Vector3(0, 1, 0);
    int startOf = -1;
    for (int s = 0; s < 4; ++s) {
      if (LudoPieceData::Default().PieceStartGlobalPosition[static_cast<size_t>(s)] == g) startOf = s;
    }
    // Tested before the safe-square rule, so a start square gets its start star and never a second
    // one on top.
    if (startOf >= 0) {
      seatTiles[static_cast<size_t>(startOf)].Add(*box, at, tileSize(sq.alongX));
      // Raised by 0.08 because a star in the tile's own plane would flicker against it.
      AddEmblem(startStars, Emblem::Star, {sq.position.x, sq.position.z}, 3.4f, kTileTop + 0.08f);
    } else {
      white.Add(*box, at, tileSize(sq.alongX));
      if (board::IsSafeSquare(g)) AddEmblem(safeStars, Emblem::Star, {sq.position.x, sq.position.z}, 3.6f, kTileTop + 0.08f);
    }
  }
  // End lines, centre triangles and homes.
  const Vector3 corners[4] = {{-18.25f, 0, 15}, {21.75f, 0, 15}, {21.75f, 0, -25}, {-18.25f, 0, -25}};
  // Centre triangle of each seat: the side facing its arm (0 +z, 1 -z, 2 +x, 3 -x).
  const int triangleSide[4][2] = {{0, 1}, {2, 3}, {1, 2}, {3, 0}};
  MeshBuilder centre;
  // This white block is as wide as the corner table above (-18.25 to 21.75 is 40) and shows
  // between the shrunken triangles.
  centre.Add(*box, mid + Vector3(0, kTileTop - 1, 0), Vector3(40, 2, 40));
  MeshObject(rt, "BoardCentre", centre.Build("BoardCentre"), kWhite, parent);
  for (int s = 0; s < 4; ++s) {
    auto& b = seatTiles[static_cast<size_t>(s)];
    for (int k = 1; k <= 5; ++k) {
      Vector3 at = EndLineSquare(s, k) - Vector3(0, 1, 0);
      // Seats 2 and 3 have their arms along x. The loop stops at 5 because the finished place is
      // on the centre triangle.
      b.Add(*box, at, tileSize(s >= 2));
    }
    Vector3 a = corners[triangleSide[s][0]], c = corners[triangleSide[s][1]];
    Vector2 ctr{kCentre.x, kCentre.y};
    Vector2 pa{a.x, a.z}, pc{c.x, c.z};
    // Shrunk a little towards its own middle, so white lines part the triangles.
    Vector2 m = (ctr + pa + pc) / 3.0f;
    // Pulls a point a tenth of the way to the middle: one 20 units away ends up 18 away.
    auto in = [&](Vector2 p) { return m + (p - m) * 0.9f; };
    b.AddFan(m, {in(ctr), in(pa), in(pc)}, kTileTop + 0.06f);
    // Home yard: a coloured plate, a white court and four spots at the spawn points.
    Vector3 h{0.0f};
    // A quarter of each spawn point adds up to their mean, the middle of the yard; this holds for
    // exactly four points.
    for (const auto& sp : data.ludoPiecesSpawnPoints[static_cast<size_t>(s)]) h += sp * 0.25f;
    b.Add(*box, Vector3(h.x, kBoardSurface + 0.1f, h.z), Vector3(56, 0.2f, 56));
    // Its top is at 0.3 above the surface against the plate's 0.2, so the court covers the plate
    // and leaves a coloured border 7 wide. It goes into the track's white mesh.
    white.Add(*box, Vector3(h.x, kBoardSurface + 0.2f, h.z), Vector3(42, 0.2f, 42));
    for (const auto& sp : data.ludoPiecesSpawnPoints[static_cast<size_t>(s)])
      b.Add(*disc, Vector3(sp.x, kBoardSurface + 0.2f, sp.z), Vector3(6.2f, 0.12f, 6.2f));
  }
  MeshObject(rt, "TrackTiles", white.Build("TrackTiles"), kWhite, parent);
  MeshObject(rt, "SafeSquareStars", safeStars.Build("SafeSquareStars"), kSafeStar, parent);
  MeshObject(rt, "StartSquareStars", startStars.Build("StartSquareStars"), kWhite, parent);
  for (int s = 0; s < 4; ++s)
    MeshObject(rt, "SeatTiles" + std::to_string(s), seatTiles[static_cast<size_t>(s)].Build("SeatTiles"),
               kSeatShade[static_cast<size_t>(s)], parent);

  // The centre dome, tinted with the seat on turn.
  GameObject* dome = rt.CreateObject("MiddleDome", parent);
  dome->transform()->SetPosition(Vector3(kCentre.x, kTileTop, kCentre.y));
  // Flattens the radius of 8 to a height of about 5. The sphere's middle is at the tile tops, so
  // its lower half is sunk in the board.
  dome->transform()->SetLocalScale(Vector3(1, 0.62f, 1));
  auto* r = dome->AddComponent<MeshRenderer>();
  r->sharedMesh = procedural::Sphere(8.0f, 40, 20);
  r->material.color = kWhite;
  dome->AddComponent<RendererTint>();
  dome->AddComponent<DomeView>()->dome = r;
  return dome;
}

// ---------------------------------------------------------------- templates

namespace {

// A child drawing `mesh` whose vertices the piece's shrink rewrites (MeshData).
GameObject* PiecePart(GameObject& piece, const std::string& name, std::shared_ptr<Mesh> mesh, Color c) {
  GameObject* o = piece.runtime().CreateObject(name, piece.transform());
  auto* r = o->AddComponent<MeshRenderer>();
  // Assigned, not moved: the mesh is read again below for its vertices.
  r->sharedMesh = mesh;
  r->material.color = c;
  auto* d = o->AddComponent<MeshData>();
  d->vertices = mesh->vertices();
  // Must follow the line that fills the vertices, since the bounds are worked out from them.
  d->RecalculateBounds();
  o->AddComponent<MeshDataSync>()->target = r;
  return o;
}

std::vector<Vector2> PieceProfile() {
  // Pairs of radius and height, from the foot up. The outline starts and ends at radius 0, so the
  // turned body is closed at both ends. kPieceTop has to stay above 9.0, or the outline would fold
  // back on itself.
  return {{0, 0},      {4.4f, 0},    {4.5f, 0.6f}, {4.3f, 1.4f}, {3.6f, 2.0f}, {2.7f, 2.6f},
          {2.2f, 3.6f}, {2.0f, 5.0f}, {2.1f, 6.0f}, {2.6f, 6.8f}, {3.3f, 7.6f}, {3.6f, 8.4f},
          {3.55f, 9.0f}, {3.3f, kPieceTop}, {0, kPieceTop}};
}

}  // namespace

Template PieceTemplate() {
  static auto body = procedural::Lathe(PieceProfile(), 40);
  static auto rim = [] {
    MeshBuilder b;
    // The tube's top ends at 0.07 above the piece's top disc (0.32 - 0.25), just under the
    // emblem's 0.1.
    b.Add(*procedural::Torus(3.35f, 0.32f, 40, 10), Vector3(0, kPieceTop - 0.25f, 0));
    return b.Build("PieceTop");
  }();
  // The star, the widest emblem, reaches 2.5 * 1.08 = 2.7 and so fits inside the rim, whose inner
  // edge is at 3.35 - 0.32 = 3.03.
  static std::array<std::shared_ptr<Mesh>, 4> emblems = {
      EmblemMesh(Emblem::Ring, 2.5f, kPieceTop + 0.1f), EmblemMesh(Emblem::Star, 2.5f, kPieceTop + 0.1f),
      EmblemMesh(Emblem::Square, 2.5f, kPieceTop + 0.1f), EmblemMesh(Emblem::Triangle, 2.5f, kPieceTop + 0.1f)};
  return Template{"LudoPiece", [](GameObject& o) {
    world::AddPieceBody(o);
    o.AddComponent<RendererTint>();
    o.AddComponent<ItemRotation>();
    o.AddComponent<MaterialBlink>();
    // First child: hidden when the piece finishes.
    PiecePart(o, "PieceTop", rim, kWhite);
    auto* view = o.AddComponent<PieceView>();
    view->body = PiecePart(o, "PieceBody", body, kWhite)->GetComponent<MeshRenderer>();
    for (int s = 0; s < 4; ++s) {
      GameObject* e = PiecePart(o, "Emblem" + std::to_string(s), emblems[static_cast<size_t>(s)], kWhite);
      e->GetComponent<MeshRenderer>()->material.emission = Color{0.25f, 0.25f, 0.25f, 1};
      // A new piece carries all four emblems with none showing; the view holds them by seat
      // number.
      e->SetActive(false);
      view->emblems[static_cast<size_t>(s)] = e;
    }
  }};
}

Template MarkerRingTemplate() {
  static auto ring = [] {
    MeshBuilder b;
    b.Add(*procedural::Torus(4.6f, 0.55f, 48, 10), Vector3(0, 0.5f, 0));
    auto bead = procedural::Sphere(0.95f, 12, 8);
    for (int i = 0; i < 4; ++i) {
      float a = static_cast<float>(i) * math::kPi * 0.5f;
      // The beads sit on the ring's centre line at quarter turns: i = 1 gives (4.6, 0.6, 0). They
      // are thicker than the tube, so they stand out from it.
      b.Add(*bead, Vector3(4.6f * std::sin(a), 0.6f, 4.6f * std::cos(a)));
    }
    return b.Build("MarkerRing");
  }();
  return Template{"PermanentHeighLighter", [](GameObject& o) {
    o.AddComponent<ColorBlinking>();
    auto* view = o.AddComponent<RingView>();
    GameObject* m = MeshObject(o.runtime(), "Ring", ring, kWhite, o.transform());
    view->parts.push_back(m->GetComponent<MeshRenderer>());
  }};
}

Template HighlighterTemplate() {
  static auto halo = [] {
    MeshBuilder b;
    b.AddBand(Circle({0, 0}, 5.4f, 40), Circle({0, 0}, 8.2f, 40), 0.45f);
    return b.Build("HighlighterHalo");
  }();
  static auto arrow = [] {
    // A downward arrow: a cone under a short shaft.
    return procedural::Lathe({{0, 0}, {2.6f, 3.4f}, {1.1f, 3.4f}, {1.1f, 6.0f}, {0, 6.0f}}, 24);
  }();
  return Template{"PieceHeighlighter", [](GameObject& o) {
    o.AddComponent<ColorBlinking>();
    auto* view = o.AddComponent<RingView>();
    view->glowOnly = true;
    GameObject* h = MeshObject(o.runtime(), "Halo", halo, kWhite, o.transform());
    view->parts.push_back(h->GetComponent<MeshRenderer>());
    view->halo = h;
    GameObject* a = MeshObject(o.runtime(), "Arrow", arrow, kWhite, o.transform());
    // The arrow's tip is at its own origin, so the tip hangs at 13, which is 3.7 above kPieceTop
    // for a piece at the same height.
    a->transform()->SetLocalPosition(Vector3(0, 13, 0));
    view->parts.push_back(a->GetComponent<MeshRenderer>());
    view->arrow = a;
  }};
}

// A disc facing -z (towards a camera looking along +z), its texture mapped across it.
std::shared_ptr<Mesh> BadgeDisc(float radius, int segments) {
  std::vector<Vector3> v{{0, 0, 0}}, n{{0, 0, -1}};
  std::vector<Vector2> uv{{0.5f, 0.5f}};
  std::vector<uint32_t> tri;
  for (int i = 0; i < segments; ++i) {
    float a = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(segments);
    v.push_back({radius * std::cos(a), radius * std::sin(a), 0});
    n.push_back({0, 0, -1});
    // Maps the rim to the circle that just fits in the texture, so the picture's corners are not
    // drawn.
    uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    // Vertex 0 is the middle and the rim starts at 1. With 32 segments the last step has cur = 32
    // and next = 1, which closes the disc.
    uint32_t cur = static_cast<uint32_t>(i + 1), next = static_cast<uint32_t>((i + 1) % segments + 1);
    tri.insert(tri.end(), {0u, next, cur, 0u, cur, next});  // both sides
  }
  auto m = std::make_shared<Mesh>();
  m->name = "BadgeDisc";
  m->SetVertices(v);
  m->SetNormals(n);
  m->SetUV(uv);
  m->SetTriangles(tri);
  return m;
}

Template StackBadgeTemplate() {
  static auto quad = BadgeDisc(3.8f, 32);
  return Template{"OverlapPiecesNumberDisplay", [](GameObject& o) {
    o.AddComponent<UiImage>();
    o.AddComponent<FaceTheCamera>();
    GameObject* q = MeshObject(o.runtime(), "Badge", quad, kWhite, o.transform());
    q->transform()->SetLocalPosition(Vector3(0, 9.0f, 0));  // above a chosen piece's lift
    auto* r = q->GetComponent<MeshRenderer>();
    // Read when an object is dressed, not when the template is made. Entry 0 is the picture of the
    // number 1.
    r->material.mainTexture = Pictures().stackNumberTextures[0];
    r->material.unlit = true;
    o.AddComponent<StackBadgeView>()->quad = r;
  }};
}

Template BlockMarkerTemplate() {
  static auto frame = [] {
    MeshBuilder b;
    auto bar = procedural::Box(Vector3(1.0f));
    for (int i = 0; i < 4; ++i) {
      float a = static_cast<float>(i) * 90.0f;
      // Offset and bar turn by the same angle, so each bar lies along its side. Half its length,
      // 7.7, equals 7.2 plus half its width, so the outer corners meet flush.
      b.Add(*bar, math::AngleAxis(a, math::kUp) * Vector3(0, 0.6f, 7.2f), Vector3(15.4f, 1.2f, 1.0f), a);
    }
    auto post = procedural::Cylinder(1.1f, 3.2f, 16);
    for (int i = 0; i < 4; ++i) {
      // The half step puts the posts at 45, 135, 225 and 315 degrees, where 10.2 * 0.707 = 7.2 is
      // the frame's corner.
      float a = (static_cast<float>(i) + 0.5f) * math::kPi * 0.5f;
      b.Add(*post, Vector3(10.2f * std::sin(a), 0, 10.2f * std::cos(a)));
    }
    return b.Build("BlockFrame");
  }();
  static auto shield = [] {
    MeshBuilder b;
    b.AddBand(Circle({0, 0}, 8.2f, 48), Circle({0, 0}, 9.4f, 48), 0.25f);
    return b.Build("BlockHalo");
  }();
  return Template{"TemporaryProtectedPositionsEffect", [](GameObject& o) {
    auto* view = o.AddComponent<BlockMarkerView>();
    // Carries the frame but not the halo, so turning this object leaves the halo still.
    GameObject* spin = o.runtime().CreateObject("Spinner", o.transform());
    GameObject* f = MeshObject(o.runtime(), "Frame", frame, kWhite, spin->transform());
    GameObject* h = MeshObject(o.runtime(), "Halo", shield, kWhite, o.transform());
    view->parts = {f->GetComponent<MeshRenderer>(), h->GetComponent<MeshRenderer>()};
    view->spinner = spin;
  }};
}

namespace {
std::array<Vector3, 6> FaceTable() {
  std::array<Vector3, 6> faces{};
  // The face with n pips goes to slot n - 1, which is the order DieBox is given below.
  for (int n = 1; n <= 6; ++n) dice::FaceDirection(n, faces[static_cast<size_t>(n - 1)]);
  return faces;
}
}  // namespace

// Adds just a renderer to the object it is given. The mesh and the face texture are made on the
// first call and shared by later dice.
void DrawDie(GameObject& o) {
  static auto mesh = procedural::DieBox(dice::kModelEdge, FaceTable());
  static auto faces = procedural::DieFaces(128);
  auto* r = o.AddComponent<MeshRenderer>();
  r->sharedMesh = mesh;
  r->material.mainTexture = faces;
}

// Dresses the object through DrawDie, so the skin looks the same as the die on the board; no
// physics body is added here.
Template DieSkinTemplate() {
  return Template{"Dices/default", [](GameObject& o) {
    DrawDie(o);
    o.AddComponent<ItemRotation>();
  }};
}

}  // namespace ludo::app::match
