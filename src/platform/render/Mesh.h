#pragma once
// Triangle meshes whose vertices can be rewritten at run time.
//
// Winding: a triangle's corners run clockwise seen from its front (the side its
// normal points to), as in the left-handed scene. Setting vertices recomputes the
// bounds; normals are kept until RecalculateNormals is asked for. Every change
// bumps version(), which tells the renderer to upload the mesh again.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace ludo {

// An axis-aligned box: centre and half extents.
struct Bounds {
  Vector3 center{0.0f};
  Vector3 extents{0.0f};
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  bool Contains(const Vector3& p) const;
  void Encapsulate(const Vector3& p);
  static Bounds FromMinMax(const Vector3& mn, const Vector3& mx) {
    return Bounds{(mn + mx) * 0.5f, (mx - mn) * 0.5f};
  }
};

class Mesh {
 public:
  Mesh() = default;
  // A copy is a new mesh to the renderer (its own version).
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);

  std::string name;

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<uint32_t>& triangles() const { return triangles_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  // Replaces the positions and recomputes the bounds. Normals and UVs stay as
  // they are when the count is unchanged, otherwise they are cleared.
  void SetVertices(std::vector<Vector3> vertices);
  void SetNormals(std::vector<Vector3> normals);
  void SetUV(std::vector<Vector2> uv);
  // Indices, three per triangle; out-of-range indices are dropped with a log line.
  void SetTriangles(std::vector<uint32_t> triangles);
  void Clear();

  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  // Smooth normals from the triangles (area weighted) where vertices are shared.
  void RecalculateNormals();

  // Changes with every edit; unique across all meshes, so the renderer can tell
  // a changed or a different mesh from the one it uploaded.
  uint64_t version() const { return version_; }

 private:
  void Touch();
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<uint32_t> triangles_;
  Bounds bounds_;
  uint64_t version_ = NextVersion();
  static uint64_t NextVersion();
};

}  // namespace ludo
