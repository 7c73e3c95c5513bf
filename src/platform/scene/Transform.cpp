/*
 * Keeps each object's local pose and its place in the parent tree, and works out world values on
 * demand by walking up parent_. World poses are not cached, so a moved parent shows in its
 * children at once and a read costs more the deeper the object sits. World setters convert into
 * the parent's space, store local values and call Touch. A parent's children_ list must stay in
 * step with parent_.
 */
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

Transform::Transform(GameObject* owner)
    : owner_(owner), counter_(&owner->runtime().poseCounter_) {}

Matrix4 Transform::localToWorldMatrix() const {
  // Applied right to left: scale, rotation, translation. A child at (1,0,0) under an unrotated
  // parent at (10,0,0) with scale 2 lands at (12,0,0).
  Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(Matrix4(1.0f), localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
  if (!parent_) return localPosition_;
  return parent_->TransformPoint(localPosition_);
}

Quaternion Transform::rotation() const {
  if (!parent_) return localRotation_;
  return glm::normalize(parent_->rotation() * localRotation_);
}

// Multiplies axis by axis and ignores rotation, so it is inexact for a rotated child under an
// unevenly scaled parent.
Vector3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  return parent_->lossyScale() * localScale_;
}

void Transform::SetPosition(const Vector3& world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  Touch();
}

void Transform::SetRotation(const Quaternion& world) {
  Quaternion w = glm::normalize(world);
  // World rotation is parent times local, so the parent's inverse goes on the left.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * w) : w;
  Touch();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  return Vector3(worldToLocalMatrix() * Vector4(world, 1.0f));
}

void Transform::Translate(const Vector3& delta, Space space) {
  SetPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(const Vector3& e, Space space) {
  Quaternion r = math::Euler(e);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; on the left, as below, about the
    // world's.
    SetLocalRotation(localRotation_ * r);
  } else {
    SetRotation(r * rotation());
  }
}

namespace {
// The turn of the last Rotate(axis, degrees): markers turn by the same angle about the same
// axis every frame, so the sine and cosine are worked out once (the same value either way).
Quaternion AngleAxisOnce(float degrees, const Vector3& axis) {
  struct Key {
    float degrees, x, y, z;
  };
  const Key key{degrees, axis.x, axis.y, axis.z};
  // One entry per thread: callers that alternate between two turns recompute on every call.
  thread_local Key lastKey{0.0f, 0.0f, 0.0f, 0.0f};
  thread_local Quaternion last = math::AngleAxis(0.0f, Vector3{0.0f});
  if (std::memcmp(&key, &lastKey, sizeof key) != 0) {  // bit for bit: -0 and NaN too
    last = math::AngleAxis(degrees, axis);
    lastKey = key;
  }
  return last;
}
}  // namespace

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
  Quaternion r = AngleAxisOnce(degrees, axis);
  if (space == Space::Self) {
    SetLocalRotation(localRotation_ * r);
  } else {
    SetRotation(r * rotation());
  }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  Quaternion r = math::AngleAxis(degrees, axis);
  // Turns the offset from the point: position (3,0,0) around (1,0,0) by 180 degrees about Y has
  // offset (2,0,0), which becomes (-2,0,0), giving (-1,0,0).
  SetPosition(point + r * (position() - point));
  SetRotation(r * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
  Vector3 dir = target - position();
  // Too close to give a direction; the rotation stays as it is.
  if (math::Length(dir) < 1e-6f) return;
  SetRotation(math::LookRotation(dir, up));
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
  if (newParent == parent_ || newParent == this) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
  // Read before parent_ changes, since all three are worked out through it.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  Touch();
  if (keepWorldPose) {
    SetPosition(wp);
    SetRotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1.0f);
    // World scale 6 under parent scale 2 gives 3. A zero parent axis cannot be divided by, so the
    // world value is stored.
    localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                          ps.z != 0 ? ws.z / ps.z : ws.z);
    Touch();
  }
  owner_->OnParentChanged();
}

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return children_[i];
}

Transform* Transform::Find(std::string_view childName) const {
  for (auto* c : children_) {
    if (c->owner_->name == childName) return c;
  }
  return nullptr;
}

// Depth first: a match below the first child wins over a direct second child.
Transform* Transform::FindDeep(std::string_view name) const {
  for (auto* c : children_) {
    if (c->owner_->name == name) return c;
    if (auto* d = c->FindDeep(name)) return d;
  }
  return nullptr;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// A transform counts as its own child here.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == other) return true;
  }
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& c = parent_->children_;
  std::erase(c, this);
  // Clamped after the removal, so the size itself means the end: with four children, index 10
  // becomes 3. SetAsLastSibling relies on this for its huge index.
  index = std::clamp(index, 0, static_cast<int>(c.size()));
  c.insert(c.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

}  // namespace ludo
