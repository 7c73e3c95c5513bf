/*
 * Re-aims objects at their target's current position on each update.
 */
#include "seats/camera/FacingComponents.h"

#include "platform/render/Camera.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/Transform.h"

namespace ludo {

void ObjectFaceCamera::Start() {
  // A preset target wins; the camera lookup is not repeated later.
  if (target) return;
  if (Camera* c = Camera::main()) {
    target = c->gameObject();
  } else {
    target = runtime().Find("Main Camera");
  }
}

void ObjectFaceCamera::Update() {
  if (target) transform()->LookAt(target->transform()->position());
}

void LookAtTarget::Update() {
  // Null leaves the last rotation in place.
  if (Target) transform()->LookAt(Target->transform()->position());
}

}  // namespace ludo
