#pragma once
// Art made by code: meshes (box, die, cylinder, sphere, torus, lathe, quad) and
// textures (die faces with pips, round icons, number badges).
//
// Meshes are centred on their origin unless said otherwise, with normals and UVs,
// triangles clockwise seen from outside. Textures are RGBA with soft edges.
#include <array>
#include <memory>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace ludo::procedural {

std::shared_ptr<Mesh> Box(const Vector3& size);
// A cube whose face with direction faceDirection[n - 1] shows cell n - 1 of the
// DieFaces atlas (3 x 2 cells: 1 2 3 on the bottom row, 4 5 6 on the top row).
std::shared_ptr<Mesh> DieBox(float size, const std::array<Vector3, 6>& faceDirection);
// Upright, base at y = 0, with caps.
std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments = 32);
std::shared_ptr<Mesh> Sphere(float radius, int segments = 32, int rings = 16);
// Lying in the xz plane, round the y axis.
std::shared_ptr<Mesh> Torus(float ringRadius, float tubeRadius, int segments = 48, int sides = 16);
// Turns a profile of (radius, height) points, bottom to top, round the y axis.
std::shared_ptr<Mesh> Lathe(const std::vector<Vector2>& profile, int segments = 32);
// A pawn silhouette of the given height (base at y = 0) for Lathe.
std::vector<Vector2> PawnProfile(float height);
// Facing -z (towards a camera that looks along +z), in the xy plane.
std::shared_ptr<Mesh> Quad(float width, float height);

// The six faces of a die: n pips on cell n - 1 (layout as DieBox).
std::shared_ptr<Texture> DieFaces(int cellSize = 128, Color face = Color{0.98f, 0.98f, 0.96f, 1},
                                  Color pip = Color{0.08f, 0.08f, 0.1f, 1});
// Pip centres of number n in a unit cell (0..1), for drawing and checking.
std::vector<Vector2> PipLayout(int number);
// A filled disc with a border, transparent outside.
std::shared_ptr<Texture> RoundIcon(int size, Color fill, Color border, float borderWidth = 0.08f);
// A round badge showing a number (0..99) in white digits.
std::shared_ptr<Texture> NumberBadge(int size, int number, Color fill);

// Drawing helpers on a texture (anti-aliased edges); coordinates in pixels, y up.
void FillDisc(Texture& t, Vector2 centre, float radius, Color c);
void FillRoundedRect(Texture& t, Rect r, float radius, Color c);

}  // namespace ludo::procedural
