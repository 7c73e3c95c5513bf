// The rocket asset of each kind (look and behaviour together) and the asset
// registration under the kinds' addresses.
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "powerups/RocketArt.h"
#include "powerups/RocketKinds.h"
#include "powerups/RocketsScripts.h"

namespace ludo {

// Puts a rocket kind together as one template and registers all kinds with the asset loader. The
// template holds only a build function, which makes the model, aim marker, touch box, arc line and
// sound on the object it is given, then hands the trail and blast templates to RocketsScripts. A
// key without a kind names the template by the key itself. RegisterRocketAssets wraps this
// function and the icon's in loader callbacks under each kind's addresses.
Template RocketModelTemplate(const std::string& key) {
  const RocketKindInfo* kind = FindRocketKind(key);
  return Template{kind ? kind->rocketAddress : key, [key](GameObject& o) {
    const RocketLookInfo look = RocketLook(key);
    GameObject* model = o.runtime().CreateObject("Model", o.transform());
    BuildRocketLook(*model, key);
    model->transform()->SetLocalScale(model->transform()->localScale() * kRocketModelScale);
    GameObject* marker = o.runtime().CreateObject("AimMarker", o.transform());
    BuildAimMarker(*marker, Color{1, 1, 1, 1});
    auto* touchBox = o.AddComponent<Collider>();
    // The box sits on the root while the scale is on the Model child, so the factor is applied
    // here by hand: a height of 24 becomes 31.2.
    touchBox->size = look.colliderSize * kRocketModelScale;
    touchBox->center = look.colliderCenter * kRocketModelScale;
    touchBox->SetEnabled(false);  // in the world only for the seat's touch cast (RocketController)
    o.AddComponent<LineRenderer>();
    auto* sound = o.AddComponent<AudioSource>();
    sound->clip = RocketLaunchClip(key);
    sound->spatialBlend = 0.3f;
    sound->volume = 0.8f;
    sound->outputAudioMixerGroup = AudioSystem::Of(o.runtime()).sfxGroup();
    o.AddComponentWith<RocketsScripts>([&](RocketsScripts& r) {
      r.ParticleSystemAtRocketStart = RocketTrailTemplate(key);
      r.StartParticleSystemOffset = look.tailOffset * kRocketModelScale;
      r.ParticleSystemAtRocketEnd = RocketBlastTemplate(key);
    });
    // Kept last, so that the model and marker children exist when the layer is set on the whole
    // tree.
    o.SetLayerRecursively(Layers::NameToLayer("Rocket"));
  }};
}

void RegisterRocketAssets(AssetLoader& loader) {
  for (const RocketKindInfo& kind : RocketKinds()) {
    // Copied into a string that both callbacks capture by value.
    const std::string key = kind.key;
    loader.Register<Template>(kind.rocketAddress, [key] { return std::make_shared<Template>(RocketModelTemplate(key)); },
                              {"Rockets"});
    loader.Register<Sprite>(kind.iconAddress, [key] { return RocketIconSprite(key); }, {"RocketIcons"});
  }
}

}  // namespace ludo
