/*
 * Tracks enabled cameras in one list shared by all runtimes, and converts points between world,
 * viewport and screen space. Viewport x and y run from 0 to 1 across the view, screen x and y are
 * those times the pixel size, and z in both is the distance along the camera's forward axis. Going
 * out uses the view and projection matrices; coming back is worked out directly from the same lens
 * fields, so the two must change together.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {
namespace {
std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cameras;
  return cameras;
}
}  // namespace

void Camera::OnEnable() { Enabled().push_back(this); }
void Camera::OnDisable() { std::erase(Enabled(), this); }

Camera* Camera::main() {
  Runtime* rt = Runtime::Current();
  Camera* first = nullptr;
  for (Camera* c : Enabled()) {
    // The list also holds other runtimes' cameras, so each lookup filters by runtime.
    if (&c->runtime() != rt || !c->isActiveAndEnabled()) continue;
    if (c->gameObject()->CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

std::vector<Camera*> Camera::AllCameras(const Runtime& rt) {
  std::vector<Camera*> out;
  for (Camera* c : Enabled()) {
    if (&c->runtime() == &rt && c->isActiveAndEnabled()) out.push_back(c);
  }
  // Stable, so cameras of equal depth stay in the order they were enabled.
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }
float Camera::aspect() const {
  return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Matrix4 Camera::worldToCameraMatrix() const {
  // Scale is left out, so a scaled object does not distort the view.
  Matrix4 m = glm::translate(Matrix4(1.0f), transform()->position()) *
              glm::mat4_cast(transform()->rotation());
  return glm::inverse(m);
}

Matrix4 Camera::projectionMatrix() const {
  float n = nearClipPlane, f = farClipPlane;
  if (orthographic) {
    float h = orthographicSize, w = orthographicSize * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, n, f);
  }
  return glm::perspectiveLH_NO(fieldOfView * math::kDeg2Rad, aspect(), n, f);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  Vector3 view = Vector3(worldToCameraMatrix() * Vector4(world, 1.0f));
  Vector4 clip = projectionMatrix() * Vector4(view, 1.0f);
  float w = orthographic ? 1.0f : clip.w;
  // A point level with the camera has w near 0; this keeps the division finite.
  if (std::abs(w) < 1e-12f) w = 1e-12f;
  return Vector3((clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, view.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  Vector3 v = WorldToViewportPoint(world);
  return Vector3(v.x * pixelWidth(), v.y * pixelHeight(), v.z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& vp) const {
  // A point in view space at depth z, projected back.
  float x = vp.x * 2.0f - 1.0f, y = vp.y * 2.0f - 1.0f;
  Vector3 view;
  if (orthographic) {
    view = Vector3(x * orthographicSize * aspect(), y * orthographicSize, vp.z);
  } else {
    float t = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    // With a 90 degree field of view and aspect 2, viewport (1, 0.5, 10) gives x = 1 * 1 * 2 * 10
    // = 20, y = 0.
    view = Vector3(x * t * aspect() * vp.z, y * t * vp.z, vp.z);
  }
  return transform()->position() + transform()->rotation() * view;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& p) const {
  return ViewportToWorldPoint(Vector3(p.x / pixelWidth(), p.y / pixelHeight(), p.z));
}

Ray Camera::ViewportPointToRay(const Vector3& vp) const {
  // The ray starts on the near plane, so the z passed in is ignored.
  Vector3 nearPoint = ViewportToWorldPoint(Vector3(vp.x, vp.y, nearClipPlane));
  Ray r;
  r.origin = nearPoint;
  if (orthographic) {
    r.direction = transform()->forward();
  } else {
    r.direction = math::Normalize(nearPoint - transform()->position());
  }
  return r;
}

Ray Camera::ScreenPointToRay(const Vector3& p) const {
  return ViewportPointToRay(Vector3(p.x / pixelWidth(), p.y / pixelHeight(), 0.0f));
}

}  // namespace ludo
