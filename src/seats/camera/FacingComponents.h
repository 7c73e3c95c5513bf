#pragma once
// Small components that keep an object turned towards something every frame.
// (The stack badges have their own, FaceTheCamera, in match/Presentation.h.)
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace ludo {

// Looks at the main camera, taken when it starts (the camera tagged "MainCamera",
// else the object named "Main Camera").
class ObjectFaceCamera : public Component {
 public:
  GameObject* target = nullptr;
  void Start() override;
  void Update() override;
  FrameNeed frameNeed() const override { return FrameNeed::Ambient; }  // follows its target
};

// Looks at `Target` (scene data); does nothing without one.
class LookAtTarget : public Component {
 public:
  GameObject* Target = nullptr;
  void Update() override;
  FrameNeed frameNeed() const override { return FrameNeed::Ambient; }  // follows its target
};

}  // namespace ludo
