#pragma once
// The rockets' art and sound, made by code: six models (rocket, barrel, grenade,
// fire bottle, nuke, winged rocket), their button icons, the trails, blasts and
// scorch marks, the launch stand and the aim marker, the selection button, and the
// launch and blast sounds. RocketModelTemplate puts a look together with the
// rocket's behaviour: the asset registered under the kind's RocketAddress.
//
// Models: pivot in the rocket's middle, nose along +y, about 24 units long (a board
// square is 10) before kRocketModelScale, so a rocket standing at its corner leans
// towards the board.
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/render/Texture.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Runtime.h"

namespace ludo {

// The drawn models are made at about 24 units and shown this much larger, so that a
// rocket at its corner reaches down to its stand on the board.
inline constexpr float kRocketModelScale = 1.3f;

// Sizes below are those of the drawn model before kRocketModelScale.
struct RocketLookInfo {
  Vector3 colliderSize{8.0f, 24.0f, 8.0f};  // the touch box round the model
  Vector3 colliderCenter{0.0f};
  Vector3 tailOffset{0.0f, -12.0f, 0.0f};   // where the trail leaves the model
  Color trailTint{1, 0.6f, 0.2f, 1};
};
RocketLookInfo RocketLook(const std::string& key);

// Adds the kind's drawn parts under `model`.
void BuildRocketLook(GameObject& model, const std::string& key);
// The whole rocket asset of a kind: look, RocketsScripts, touch box (layer
// "Rocket"), arc line, launch sound, trail and blast.
Template RocketModelTemplate(const std::string& key);

// 2D: the kind's icon (transparent background), the selection button (a
// RocketSelectButtonUI with its icon, count badge and ready ring).
std::shared_ptr<Sprite> RocketIconSprite(const std::string& key);
Template RocketButtonTemplate();

// Effects.
Template RocketTrailTemplate(const std::string& key);
Template RocketBlastTemplate(const std::string& key);  // carries a RocketBlastEffect
Template RocketScorchTemplate(float radius);
// The launch stand on the board's surface, for a rocket pivot `pivotHeight` above it.
Template RocketStandTemplate(Color seatColor, float pivotHeight);
void BuildAimMarker(GameObject& marker, Color seatColor);

// Sounds (synthesised once, shared).
AudioClipPtr RocketLaunchClip(const std::string& key);
AudioClipPtr RocketBlastClip(const std::string& key);

// Every kind's model under its RocketAddress (a Template, label "Rockets") and icon
// under its IconAddress (a Sprite, label "RocketIcons"). Safe to call more than once.
void RegisterRocketAssets(AssetLoader& loader);

}  // namespace ludo
