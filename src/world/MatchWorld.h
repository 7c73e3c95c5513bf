#pragma once
// The match's physical world, built one way for every user: the game's match
// scene "LudoScene1", ludo-sim, the die tests and benchmarks, and headless
// clients. It makes what the physics, the touches and the match read:
//   - the board's colliders: the floor (top at the board surface, where homes and
//     the die rest), the raised track cross (top at the tiles' top, where pieces
//     on the track stand) and four walls round the floor;
//   - the seats' places (the board data record the match places seats, cameras
//     and the die's reset points from) and the seat template;
//   - the die template: the physical die bound to the match;
//   - the piece's body (behaviour and collider) for the piece templates;
//   - the camera rig: the scene's "Main Camera" at the top view or seat 0's side
//     view, and the match camera installed on the match.
// Drawing (meshes, materials, lights, the HUD) is not made here: the app hangs its
// art on the board root and dresses the seat, die and piece objects as they are
// created (see Dressing).
#include <functional>
#include <vector>

#include "board/BoardData.h"
#include "platform/scene/Runtime.h"
#include "seats/camera/MatchCamera.h"

namespace ludo {
class LudoGameMode;
}

namespace ludo::world {

// The board's measures (world units). The game's board is the default.
struct BoardShape {
  float centreX = 1.75f, centreZ = -5.0f;  // the board's middle (the centre dome stands there)
  float halfSize = 92.0f;                  // half the floor's side
  float surface = 38.5f;                   // top of the floor: homes, spawn points, the die at rest
  float floorThickness = 10.0f;
  // The raised track cross: two bars over the arms, top at `trackTop`.
  bool trackCross = true;
  float trackTop = 40.5f;
  float trackLength = 165.0f, trackWidth = 45.0f;
  // Walls stand on the floor's edges, as long as the floor plus their thickness at each end.
  float wallHeight = 60.0f, wallThickness = 10.0f;

  Vector3 Centre(float y) const { return Vector3{centreX, y, centreZ}; }
};

// The board players see and the die lands on.
inline constexpr BoardShape kGameBoard{};

struct BoardColliders {
  GameObject* root = nullptr;              // "Board": the colliders are its children; art goes here too
  GameObject* floor = nullptr;             // "BoardFloor", layer "BoardFloor"
  std::vector<GameObject*> trackCross;     // "TrackFloorX", "TrackFloorZ", layer "BoardFloor"
  std::vector<GameObject*> walls;          // "Wall0" .. "Wall3" (+x, +z, -x, -z), layer "Walls"
  std::vector<Collider*> WallColliders() const;
};

// Creates the "Board" root and its colliders.
BoardColliders BuildBoardColliders(Runtime& runtime, const BoardShape& shape = kGameBoard);

// The camera as a match starts with it: "Main Camera", tagged "MainCamera", field of
// view 60, clip planes 1 and 2000; at the top view (straight down over the board,
// high enough that it shows 220 units across on a portrait screen, 240 on a
// landscape one, for the current Screen size) or at seat 0's side view.
GameObject* BuildMatchCamera(Runtime& runtime, bool sideView);

// The game's piece body: LudoPieceBehaviour and its box collider (6 x 9.5 x 6 on
// the pivot). Piece templates call it first and add their look.
inline constexpr float kPieceHeight = 9.5f;
void AddPieceBody(GameObject& piece);
// A piece with the game's body and no art (the match's stand-in parts): for
// headless users.
Template HeadlessPieceTemplate();

// What a user adds to the world's objects as the match creates them (art, sounds).
struct Dressing {
  std::function<void(GameObject& seat)> seat;
  std::function<void(GameObject& die)> die;
};

struct MatchWorldOptions {
  bool sideView = false;  // the camera starts at seat 0's side view instead of the top view
  BoardShape board = kGameBoard;
  MatchCameraOptions camera;
};

struct MatchWorld {
  BoardColliders board;
  GameObject* camera = nullptr;  // "Main Camera"
  // The seats' places: seat and camera places, homes, die reset points.
  const LudoSpawnPointData* places = &LudoSpawnPointData::Default();
  MatchCameraOptions cameraOptions;

  // The seat: PlayerScript with its named sound clips and the die's throw control.
  Template SeatTemplate(std::function<void(GameObject&)> dress = {}) const;
  // The physical die ("Dice") bound to the match (MatchDiceBinding).
  Template DieTemplate(std::function<void(GameObject&)> dress = {}) const;

  // Hands the world to a match: the seat and die templates (dressed), the walls and
  // the seats' places. Call it before the match's first frame.
  void InstallInto(LudoGameMode& match, const Dressing& dressing = {}) const;
  // The camera rig: the match camera on `camera` (every seat's rig, the match's
  // camera director, the screen projection) with `cameraOptions`. Call it after
  // InstallInto, once the match's own fields are filled (the view toggle and
  // button are bound when present), before the match's first frame. The game
  // installs it through its wiring with the player's stored view (the same
  // InstallMatchCamera on this camera); a match without it plays with no camera
  // moves (developer scenes, screenshots of set-ups).
  MatchCamera* InstallCameraRig(LudoGameMode& match) const;
};

// Builds the camera and the board's colliders into the runtime (in that order).
MatchWorld BuildMatchWorld(Runtime& runtime, const MatchWorldOptions& options = {});

}  // namespace ludo::world
