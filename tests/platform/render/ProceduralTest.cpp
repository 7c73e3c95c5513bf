#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/render/Procedural.h"

namespace ludo {
namespace {

// The die's face table: number n shows on the face with this direction.
const std::array<Vector3, 6> kFaces = {Vector3(0, 0, 1),  Vector3(0, -1, 0), Vector3(1, 0, 0),
                                       Vector3(0, 1, 0),  Vector3(-1, 0, 0), Vector3(0, 0, -1)};

TEST(ProceduralTest, EveryTriangleFacesTheWayItsNormalsPoint) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
  };
  const Case cases[] = {
      {"box", procedural::Box({2, 3, 4})},
      {"die", procedural::DieBox(10, kFaces)},
      {"cylinder", procedural::Cylinder(2, 5)},
      {"sphere", procedural::Sphere(3)},
      {"torus", procedural::Torus(5, 1)},
      {"pawn", procedural::Lathe(procedural::PawnProfile(16))},
      {"quad", procedural::Quad(2, 2)},
  };
  for (const Case& c : cases) {
    const Mesh& m = *c.mesh;
    ASSERT_FALSE(m.triangles().empty()) << c.name;
    ASSERT_EQ(m.normals().size(), m.vertices().size()) << c.name;
    int wrong = 0;
    for (size_t i = 0; i < m.triangles().size(); i += 3) {
      uint32_t a = m.triangles()[i], b = m.triangles()[i + 1], d = m.triangles()[i + 2];
      Vector3 face = glm::cross(m.vertices()[b] - m.vertices()[a], m.vertices()[d] - m.vertices()[a]);
      if (glm::length(face) < 1e-9f) continue;  // degenerate at a pole
      Vector3 n = m.normals()[a] + m.normals()[b] + m.normals()[d];
      wrong += glm::dot(face, n) <= 0.0f;
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
  auto pawn = procedural::Lathe(procedural::PawnProfile(16));
  EXPECT_NEAR(pawn->bounds().min().y, 0.0f, 1e-4f);
  EXPECT_NEAR(pawn->bounds().max().y, 16.0f, 1e-4f);
}

// Counts the blobs of pixels unlike the face colour inside one atlas cell.
int CountPips(const Texture& t, int cellX, int cellY, int cell) {
  std::vector<bool> seen(static_cast<size_t>(cell * cell), false);
  auto isPip = [&](int x, int y) {
    Color c = t.GetPixel(cellX + x, cellY + y);
    return c.g < 0.5f;  // black and red pips; the face is near white
  };
  int blobs = 0;
  // Stay inside the rounded face, away from the cell border.
  int lo = cell / 10, hi = cell - cell / 10;
  for (int y = lo; y < hi; ++y)
    for (int x = lo; x < hi; ++x) {
      if (seen[static_cast<size_t>(y * cell + x)] || !isPip(x, y)) continue;
      ++blobs;
      std::vector<std::pair<int, int>> stack{{x, y}};
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        if (px < lo || py < lo || px >= hi || py >= hi) continue;
        size_t k = static_cast<size_t>(py * cell + px);
        if (seen[k] || !isPip(px, py)) continue;
        seen[k] = true;
        stack.insert(stack.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
      }
    }
  return blobs;
}

TEST(ProceduralTest, DieFacesShowThePipsOfTheFaceTable) {
  const int cell = 64;
  auto tex = procedural::DieFaces(cell);
  auto die = procedural::DieBox(10, kFaces);
  for (int n = 1; n <= 6; ++n) {
    // The face whose normal is the number's direction, and the cell its UVs point into.
    Vector2 uv(0.0f);
    int corners = 0;
    for (size_t i = 0; i < die->vertices().size(); ++i) {
      if (glm::dot(die->normals()[i], kFaces[static_cast<size_t>(n - 1)]) > 0.99f) {
        uv += die->uv()[i];
        ++corners;
      }
    }
    ASSERT_EQ(corners, 4) << n;
    uv /= 4.0f;
    int cx = static_cast<int>(uv.x * 3.0f), cy = static_cast<int>(uv.y * 2.0f);
    EXPECT_EQ(CountPips(*tex, cx * cell, cy * cell, cell), n) << "face of " << n;
  }
}

}  // namespace
}  // namespace ludo
