#pragma once
// A camera: perspective (vertical field of view) or orthographic (half height),
// clipping planes, and the conversions between the world and the screen.
//
// The scene is left-handed (x right, y up, z forward): the camera looks along its
// transform's forward. Screen points are pixels with the origin at the bottom-left
// and y up; z is the distance in front of the camera along its forward (world units).
// Viewport points are the same in 0..1. The camera covers the whole screen
// (Screen::width() x Screen::height()), real or virtual, so every conversion works
// headless.
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Layers.h"

namespace ludo {

struct Ray {
  Vector3 origin{0.0f};
  Vector3 direction{0.0f, 0.0f, 1.0f};  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;      // vertical, degrees (perspective)
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view's height in world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.16f, 0.22f, 0.32f, 1.0f};
  LayerMask cullingMask = kAllLayers;
  float depth = 0.0f;             // cameras draw in increasing depth

  // The enabled camera tagged "MainCamera" in the current runtime, else the first
  // enabled camera, else null.
  static Camera* main();
  // Every enabled camera of the runtime, in increasing depth.
  static std::vector<Camera*> AllCameras(const Runtime& runtime);

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Matrix4 worldToCameraMatrix() const;  // view (left-handed)
  Matrix4 projectionMatrix() const;     // left-handed, depth -1..1

  // A ray from the near plane through the screen point (z ignored).
  Ray ScreenPointToRay(const Vector3& screenPoint) const;
  Ray ScreenPointToRay(const Vector2& screenPoint) const {
    return ScreenPointToRay(Vector3(screenPoint, 0.0f));
  }
  Ray ViewportPointToRay(const Vector3& viewportPoint) const;
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  // z: distance in front of the camera.
  Vector3 ScreenToWorldPoint(const Vector3& screenPoint) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewportPoint) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace ludo
