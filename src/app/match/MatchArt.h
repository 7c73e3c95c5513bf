#pragma once
// The match scene's art, made by code: the board at the board coordinates, the
// pieces with a seat emblem on top, rings, highlighters, stack badges, block
// markers, the die and its default skin, and the 2D pictures of the match screen
// (die faces, emblems, medals, stars, the hand). Colours are the board palette:
// friendlier shades of the pure seat colours the match hands out.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"
#include "platform/scene/Runtime.h"
#include "world/MatchWorld.h"

namespace ludo::app::match {

// Seat shades as drawn (0 red, 1 blue, 2 green, 3 yellow).
extern const std::array<Color, 4> kSeatShade;
// The shade a tint is drawn with: a pure seat colour maps to its shade, any other
// colour is drawn as it is.
Color DrawnColor(const Color& tint);
Color Darker(const Color& c, float f);

// Height of the board's surface (homes, the die) and of the track tiles' tops:
// the match world's floor and track cross.
inline constexpr float kBoardSurface = world::kGameBoard.surface;
inline constexpr float kTileTop = world::kGameBoard.trackTop;
// Height of a piece's top disc above its pivot (the emblem sits on it).
inline constexpr float kPieceTop = 9.3f;

// Each seat's emblem on its pieces and pictures, for players who cannot tell the
// colours apart: 0 a ring, 1 a star, 2 a square, 3 a triangle.
enum class Emblem { Ring, Star, Square, Triangle };
Emblem EmblemOf(int seat);

// Flat shapes in the xz plane at height y, seen from above (both sides drawn).
std::shared_ptr<Mesh> EmblemMesh(Emblem e, float radius, float y);

// Where a track square lies and which way its arm runs.
struct SquarePlace {
  Vector3 position;
  bool alongX = false;  // the square belongs to an arm running along x
};
// Track squares 1..52 as seat 0's walk from its start square gives them.
std::array<SquarePlace, 53> TrackSquares();
// End-line squares k = 1..5 and the finished square (k = 6) of a seat.
Vector3 EndLineSquare(int seat, int k);

// Draws the board on the match world's board (its meshes go under the board's
// root; the colliders are the world's). Returns the centre dome object.
GameObject* DrawBoard(Runtime& rt, const world::BoardColliders& board);

// Templates of the match's scene objects, drawn.
Template PieceTemplate();          // "Pieces/G_Default": the world's piece body, drawn
Template MarkerRingTemplate();     // PermanentHeighLighter
Template HighlighterTemplate();    // PieceHeighlighter
Template StackBadgeTemplate();     // OverlapPiecesNumberDisplayPrefeb
Template BlockMarkerTemplate();    // TemporaryProtectedPositionsEffect
Template DieSkinTemplate();        // "Dices/default": the die's look alone
// The die's look, added to the world's physical die.
void DrawDie(GameObject& die);

// 2D pictures, made once per process.
struct MatchPictures {
  std::array<std::shared_ptr<Sprite>, 6> dieFaces;       // 1..6
  std::array<std::shared_ptr<Sprite>, 4> avatars;        // seat colour + emblem
  std::array<std::shared_ptr<Sprite>, 4> medals;         // places 1..4 ("WinsIcon1".."4")
  std::array<std::shared_ptr<Sprite>, 4> stackNumbers;   // "1".."4"
  std::shared_ptr<Texture> stackNumberTextures[4];
  std::shared_ptr<Sprite> glow, disc, star, starEmpty, burst, hand, gold, gem, panel;
  std::shared_ptr<Sprite> gear, home;  // the settings button and the leave button's icon
  // Picture keys the match names, to the sprite drawn for them.
  std::map<std::string, std::shared_ptr<Sprite>> byKey;
};
const MatchPictures& Pictures();

}  // namespace ludo::app::match
