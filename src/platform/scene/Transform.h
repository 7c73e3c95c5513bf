#pragma once
// Position, rotation and scale of a game object, local to its parent.
// World values are derived from the parent chain on request.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace ludo {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(GameObject* owner);

  GameObject* gameObject() const { return owner_; }

  // --- local pose
  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    Touch();
  }
  void SetLocalRotation(const Quaternion& q) {
    localRotation_ = glm::normalize(q);
    Touch();
  }
  void SetLocalScale(const Vector3& s) {
    localScale_ = s;
    Touch();
  }
  Vector3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vector3& e) {
    localRotation_ = math::Euler(e);
    Touch();
  }

  // A stamp of the world pose: it grows whenever a setter (or a new parent) may have changed
  // the local pose of this transform or of any parent up the chain, and stays the same
  // otherwise. Caches of world values (the physics world's colliders) compare stamps.
  uint64_t poseStamp() const {
    uint64_t s = version_;
    for (const Transform* p = parent_; p; p = p->parent_) s = p->version_ > s ? p->version_ : s;
    return s;
  }

  // --- world pose
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;  // product of the scales up the chain (no skew)
  void SetPosition(const Vector3& world);
  void SetRotation(const Quaternion& world);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  Vector3 eulerAngles() const { return math::EulerAngles(rotation()); }
  void SetEulerAngles(const Vector3& e) { SetRotation(math::Euler(e)); }

  Vector3 forward() const { return rotation() * math::kForward; }
  Vector3 right() const { return rotation() * math::kRight; }
  Vector3 up() const { return rotation() * math::kUp; }
  // Turns the object so that its forward is `dir` (up kept as near world up as possible).
  void SetForward(const Vector3& dir) { SetRotation(math::LookRotation(dir, math::kUp)); }
  void SetUp(const Vector3& dir) { SetRotation(math::FromToRotation(math::kUp, dir)); }

  Matrix4 localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const {
    return glm::inverse(rotation()) * world;
  }

  void Translate(const Vector3& delta, Space space = Space::Self);
  void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
  void LookAt(const Vector3& target, const Vector3& up = Vector3{0, 1, 0});

  // --- hierarchy
  Transform* parent() const { return parent_; }
  // keepWorldPose true: the object stays where it is in the world;
  // false: its local values are kept and it moves with the new parent.
  void SetParent(Transform* parent, bool keepWorldPose = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const;
  const std::vector<Transform*>& children() const { return children_; }
  Transform* Find(std::string_view childName) const;  // direct child by name
  Transform* FindDeep(std::string_view name) const;   // any descendant by name
  Transform* root();
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();

 private:
  friend class GameObject;
  friend class Runtime;
  // Every change takes the next number of one counter shared by all transforms of the
  // runtime, so the largest number along a chain grows with any change on it.
  void Touch() { version_ = ++*counter_; }
  GameObject* owner_;
  uint64_t* counter_;
  uint64_t version_ = 0;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0.0f};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1.0f};
};

}  // namespace ludo
