/*
 * Builds the recipe for a die: the returned template holds a function that, run on a new object,
 * sets layer and throw scale, then adds body, collider and behaviour, in an order that lets the
 * behaviour receive a pointer to the body just made.
 */
#include "dice/DiceTemplate.h"

#include "dice/DiceBehaviour.h"
#include "platform/physics/Physics.h"

namespace ludo::dice {

Template DiceTemplate() {
  return Template{"Dice", [](GameObject& o) {
                    o.SetLayer("Dice");
                    o.transform()->SetLocalScale(Vector3(DiceBehaviour::kThrowScale));
                    auto* body = o.AddComponent<Rigidbody>();
                    body->mass = kMass;
                    body->drag = kDrag;
                    body->angularDrag = kAngularDrag;
                    body->maxAngularVelocity = kMaxAngularVelocity;
                    auto* box = o.AddComponent<BoxCollider>();
                    box->size = Vector3(kModelEdge);
                    box->friction = kFriction;
                    box->bounciness = kBounciness;
                    auto* die = o.AddComponent<DiceBehaviour>();
                    die->rigidBody = body;
                  }};
}

}  // namespace ludo::dice
