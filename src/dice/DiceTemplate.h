#pragma once
// The die as the match scene creates it: body, collider and behaviour with the scene
// settings the steering is tuned for (a die of edge 7.6 units at scale 400).
#include "platform/scene/Runtime.h"

namespace ludo::dice {

// Edge of the die model in its own units; 7.6 world units at the throw scale of 400.
inline constexpr float kModelEdge = 0.019f;

// Body settings (scene data of the die).
inline constexpr float kMass = 1.0f;
inline constexpr float kDrag = 0.1f;
inline constexpr float kAngularDrag = 0.05f;
inline constexpr float kMaxAngularVelocity = 25.0f;  // radians per second
inline constexpr float kFriction = 0.6f;
inline constexpr float kBounciness = 0.2f;

// An object named "Dice" on the "Dice" layer with a Rigidbody, a BoxCollider and a
// DiceBehaviour, at the throw scale. The match sets `_ludoGameMode` afterwards.
Template DiceTemplate();

}  // namespace ludo::dice
