// The match world's builder: board colliders, the camera at its first place, the
// seat, die and piece bodies, and the hand-over to the match.
#include "world/MatchWorld.h"

#include <cmath>

#include "dice/DiceTemplate.h"
#include "dice/MatchDiceBinding.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "match/MatchTemplates.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "seats/PlayerScript.h"
#include "seats/PlayerSounds.h"

namespace ludo::world {

namespace {
// The size goes into the collider and the object's scale is left alone.
GameObject* Box(Runtime& rt, const char* name, const char* layer, Transform* parent, const Vector3& centre,
                const Vector3& size) {
  GameObject* o = rt.CreateObject(name, parent);
  o->SetLayer(layer);
  o->transform()->SetPosition(centre);
  o->AddComponent<BoxCollider>()->size = size;
  return o;
}
}  // namespace

// Null walls and walls without a collider are left out, so an index here need not match the same
// index in walls.
std::vector<Collider*> BoardColliders::WallColliders() const {
  std::vector<Collider*> out;
  for (GameObject* w : walls) {
    if (auto* c = w ? w->GetComponent<Collider>() : nullptr) out.push_back(c);
  }
  return out;
}

BoardColliders BuildBoardColliders(Runtime& rt, const BoardShape& b) {
  BoardColliders out;
  out.root = rt.CreateObject("Board");
  Transform* parent = out.root->transform();
  const float h = b.halfSize;
  // The box is placed by its middle, so it sits half its thickness below the surface: with the
  // default board the centre is at 38.5 - 5 = 33.5 and the top at 38.5.
  out.floor = Box(rt, "BoardFloor", "BoardFloor", parent, b.Centre(b.surface - b.floorThickness / 2),
                  {2 * h, b.floorThickness, 2 * h});
  if (b.trackCross) {
    // The bars fill the gap between the floor and the track top. By default the rise is 40.5 -
    // 38.5 = 2 and the middle is at 39.5; both bars share that height where they cross.
    const float rise = b.trackTop - b.surface;
    const Vector3 at = b.Centre(b.surface + rise / 2);
    out.trackCross.push_back(Box(rt, "TrackFloorX", "BoardFloor", parent, at, {b.trackLength, rise, b.trackWidth}));
    out.trackCross.push_back(Box(rt, "TrackFloorZ", "BoardFloor", parent, at, {b.trackWidth, rise, b.trackLength}));
  }
  // Half a thickness outward puts the inner face exactly on the floor's edge: 92 + 5 = 97 for the
  // centre, 92 for the face. The length, 184 + 20 = 204, lets neighbouring walls overlap and close
  // the corners.
  const float off = h + b.wallThickness / 2, len = 2 * h + 2 * b.wallThickness;
  for (int side = 0; side < 4; ++side) {
    // Sides 0 and 1 take the positive direction, 2 and 3 the negative, while even sides lie on x
    // and odd ones on z.
    const float s = side < 2 ? 1.0f : -1.0f;
    const bool alongX = side % 2 == 0;  // the wall stands at +-x
    Vector3 at = b.Centre(b.surface + b.wallHeight / 2) + (alongX ? Vector3(s * off, 0, 0) : Vector3(0, 0, s * off));
    Vector3 size = alongX ? Vector3(b.wallThickness, b.wallHeight, len) : Vector3(len, b.wallHeight, b.wallThickness);
    out.walls.push_back(Box(rt, ("Wall" + std::to_string(side)).c_str(), "Walls", parent, at, size));
  }
  return out;
}

GameObject* BuildMatchCamera(Runtime& rt, bool sideView) {
  GameObject* cam = rt.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  auto* c = cam->AddComponent<Camera>();
  c->fieldOfView = MatchCamera::kFieldOfView;
  c->nearClipPlane = 1.0f;
  c->farClipPlane = 2000.0f;
  if (sideView) {
    cam->transform()->SetPositionAndRotation(MatchCamera::SideViewPosition(0),
                                             MatchCamera::SideViewRotation(LudoSpawnPointData::Default(), 0));
  } else {
    // The top view at the height the match camera computes for this screen.
    const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
    const float half = std::tan(MatchCamera::kFieldOfView * 0.5f * math::kDeg2Rad);
    // On a portrait screen the height grows with H / W, so the width shown stays the same on
    // taller screens. Otherwise, square screens included, W cancels out and the height is 120 /
    // 0.57735026, about 207.8, at any size.
    const float height = W < H ? (H / 2 / half) / (W / 2 / MatchCamera::kTopViewHalfWidth)
                               : (W / 2 / 0.57735026f) / (W / 2 / 120.0f);
    cam->transform()->SetPositionAndRotation(MatchCamera::TopViewPosition(height), math::Euler(90, 180, 0));
  }
  return cam;
}

void AddPieceBody(GameObject& o) {
  o.AddComponent<LudoPieceBehaviour>();
  auto* c = o.AddComponent<BoxCollider>();
  c->size = Vector3{6.0f, kPieceHeight, 6.0f};
  // Raised by half the height, 4.75, so the box reaches from the pivot up to 9.5.
  c->center = Vector3{0.0f, kPieceHeight * 0.5f, 0.0f};
}

Template HeadlessPieceTemplate() {
  // The match's stand-in parts (mesh data, tint, turntable, blink, first child)
  // around the game's body.
  Template standIn = MakeLudoPieceTemplate();
  return Template{standIn.name, [build = standIn.build](GameObject& o) {
    build(o);
    auto* c = o.GetComponent<BoxCollider>();
    c->size = Vector3{6.0f, kPieceHeight, 6.0f};
    c->center = Vector3{0.0f, kPieceHeight * 0.5f, 0.0f};
  }};
}

Template MatchWorld::SeatTemplate(std::function<void(GameObject&)> dress) const {
  return Template{"Player", [dress = std::move(dress)](GameObject& s) {
    auto* seat = s.AddComponent<PlayerScript>();
    // Seats built from this template all point at the same shared throw control; none of them owns
    // it.
    seat->throwControl = &DiceSeatThrowControl::Shared();
    s.AddComponent<PlayerSounds>()->FillWithNamedClips();
    if (dress) dress(s);
  }};
}

Template MatchWorld::DieTemplate(std::function<void(GameObject&)> dress) const {
  Template physical = dice::DiceTemplate();
  return Template{physical.name, [build = physical.build, dress = std::move(dress)](GameObject& d) {
    build(d);
    d.AddComponent<MatchDiceBinding>();
    // Runs last, so the dressing finds the physical parts and the binding already on the die.
    if (dress) dress(d);
  }};
}

// The templates hold their own copies of the dressing functions, so the Dressing object may go
// away after the call. Whatever those functions refer to must still live when the match creates
// its seats and die.
void MatchWorld::InstallInto(LudoGameMode& gm, const Dressing& dressing) const {
  gm.ludoSpawnPointData = places;
  gm.playerPrefeb = SeatTemplate(dressing.seat);
  gm.dicePrefeb = DieTemplate(dressing.die);
  gm.Walls = board.walls;
}

MatchCamera* MatchWorld::InstallCameraRig(LudoGameMode& gm) const {
  return InstallMatchCamera(gm, camera, cameraOptions);
}

// A custom options.board shapes the colliders alone: places keeps its default record, and the
// camera's first place does not depend on the board shape.
MatchWorld BuildMatchWorld(Runtime& rt, const MatchWorldOptions& options) {
  MatchWorld w;
  w.camera = BuildMatchCamera(rt, options.sideView);
  w.board = BuildBoardColliders(rt, options.board);
  w.cameraOptions = options.camera;
  return w;
}

}  // namespace ludo::world
