/*
 * Edits mesh data while keeping two rules: normals and UVs are either empty or as many as the
 * vertices, and triangle indices point at existing vertices. Vertices therefore go in first, since
 * a new vertex count clears the rest and the other setters check against it. Each accepted edit
 * ends by taking a fresh version from a process-wide counter, which is how the renderer notices
 * the change.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Log.h"

namespace ludo {

bool Bounds::Contains(const Vector3& p) const {
  Vector3 d = glm::abs(p - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

// A default box is a point at the origin, so growing one also takes in the origin.
void Bounds::Encapsulate(const Vector3& p) {
  *this = FromMinMax(glm::min(min(), p), glm::max(max(), p));
}

uint64_t Mesh::NextVersion() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}
void Mesh::Touch() { version_ = NextVersion(); }

// version_ is not copied, so its default initialiser gives the copy a number of its own.
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices_(o.vertices_), normals_(o.normals_), uv_(o.uv_),
      triangles_(o.triangles_), bounds_(o.bounds_) {}

Mesh& Mesh::operator=(const Mesh& o) {
  if (this != &o) {
    name = o.name;
    vertices_ = o.vertices_;
    normals_ = o.normals_;
    uv_ = o.uv_;
    triangles_ = o.triangles_;
    bounds_ = o.bounds_;
    Touch();
  }
  return *this;
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
  if (vertices.size() != vertices_.size()) {
    normals_.clear();
    uv_.clear();
    triangles_.clear();
  }
  vertices_ = std::move(vertices);
  RecalculateBounds();
  Touch();
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
  if (normals.size() != vertices_.size()) {
    Log::Warning("mesh '", name, "': ", normals.size(), " normals for ", vertices_.size(),
                 " vertices ignored");
    return;
  }
  normals_ = std::move(normals);
  Touch();
}

void Mesh::SetUV(std::vector<Vector2> uv) {
  if (uv.size() != vertices_.size()) {
    Log::Warning("mesh '", name, "': ", uv.size(), " UVs for ", vertices_.size(),
                 " vertices ignored");
    return;
  }
  uv_ = std::move(uv);
  Touch();
}

void Mesh::SetTriangles(std::vector<uint32_t> triangles) {
  size_t n = vertices_.size();
  std::vector<uint32_t> kept;
  kept.reserve(triangles.size());
  size_t dropped = 0;
  // One bad corner drops the whole triangle, and one or two indices left over at the end are
  // ignored.
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    if (triangles[i] < n && triangles[i + 1] < n && triangles[i + 2] < n) {
      kept.insert(kept.end(), {triangles[i], triangles[i + 1], triangles[i + 2]});
    } else {
      ++dropped;
    }
  }
  if (dropped || triangles.size() % 3)
    Log::Warning("mesh '", name, "': ", dropped, " triangles with bad indices dropped");
  triangles_ = std::move(kept);
  Touch();
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  triangles_.clear();
  bounds_ = {};
  Touch();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  Vector3 mn = vertices_[0], mx = vertices_[0];
  for (const Vector3& v : vertices_) {
    mn = glm::min(mn, v);
    mx = glm::max(mx, v);
  }
  bounds_ = Bounds::FromMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3(0.0f));
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    // Clockwise corners in the left-handed scene: (b - a) x (c - a) points out.
    Vector3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    // The cross product is as long as twice the triangle's area, so a triangle of area 2 pulls a
    // shared normal twice as hard as one of area 1.
    n[a] += face;
    n[b] += face;
    n[c] += face;
  }
  for (auto& v : n) v = math::Normalize(v);
  normals_ = std::move(n);
  Touch();
}

}  // namespace ludo
