// The rockets' trails, blasts and scorch marks: particle effects tuned per kind.
// Every effect draws from its own random source (ParticleSystem's), never the game's.
// The board is bright, so fire and sparks are opaque colours fading out, not glows.
//   Rocket1  firework sparks in four colours       Barrel1  a big fireball, staves, black smoke
//   Grenade1 a sharp burst with shrapnel           Moltov1  glass and a fire that burns 4 s
//   Nuke1    a flash, a fireball, a shock ring     Wings1   a blue-white burst and a shock ring
//            and a rising column
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/render/Procedural.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "powerups/RocketArt.h"
#include "powerups/RocketsScripts.h"

namespace ludo {
namespace {

// Describes particle effects as short records and turns them into templates for trails, blasts and
// scorch marks. AddEmitter copies a record onto a particle system, and the helpers after it wrap
// the parts that several blasts share, with a scale and usually a count. The trail and blast
// templates choose their emitters by the rocket's key when an object is built. A blast also gets
// its sound, its haptic feedback and a scorch template, all handed to its RocketBlastEffect.
struct Emitter {
  // The records below are filled by position, so the order of these fields matters: one inserted
  // in the middle would shift the values of every emitter that follows.
  const char* name;
  int burst = 0;
  float rate = 0.0f;
  float duration = 0.2f;
  bool loop = false;
  float lifetime = 1.0f;
  float speed = 20.0f;
  float size = 3.0f;
  float sizeVariation = 0.5f;
  float cone = 60.0f;
  float gravity = 0.0f;
  Color start{1, 1, 1, 1}, end{1, 1, 1, 0};
  // Blended over what is behind: glowing (additive) colours vanish on the bright board.
  bool additive = false;
  int maxParticles = 400;
};

ParticleSystem* AddEmitter(GameObject& parent, const Emitter& e, bool onParent = false) {
  // An emitter normally gets a child object of its own, which can then be moved apart from the
  // others. With onParent it sits on the given object itself and the name is not used.
  GameObject* o = onParent ? &parent : parent.runtime().CreateObject(e.name, parent.transform());
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->burstCount = e.burst;
  ps->rateOverTime = e.rate;
  ps->duration = e.duration;
  ps->loop = e.loop;
  ps->startLifetime = e.lifetime;
  ps->startSpeed = e.speed;
  ps->startSize = e.size;
  ps->sizeVariation = e.sizeVariation;
  ps->coneAngle = e.cone;
  ps->gravity = e.gravity;
  ps->startColor = e.start;
  ps->endColor = e.end;
  ps->additive = e.additive;
  ps->maxParticles = e.maxParticles;
  return ps;
}

// Keeps the hue and changes only the alpha, so a particle can fade out without drifting towards
// another colour.
Color Fade(Color c, float a = 0.0f) { return Color{c.r, c.g, c.b, a}; }

const Color kSmoke{0.42f, 0.4f, 0.4f, 0.6f}, kLightSmoke{0.78f, 0.78f, 0.8f, 0.55f};
const Color kFire{1.0f, 0.7f, 0.18f, 1}, kDeepFire{0.85f, 0.18f, 0.05f, 0};
const Color kFlash{1.0f, 0.96f, 0.7f, 0.95f};
const Color kSpark{1.0f, 0.9f, 0.4f, 1};

// The parts most blasts share, scaled by `s`.
void Flash(GameObject& o, float s, Color c = kFlash) {
  // Three large particles with no speed, so the flash stays at the point; only its size follows
  // the scale, 34 units at 1 and 54.4 at 1.6.
  AddEmitter(o, {"Flash", 3, 0, 0.05f, false, 0.25f, 0.0f, 34.0f * s, 0.2f, 0, 0, c, Fade(Color{1, 0.8f, 0.3f})});
}
// Two layers: the outer fire, and a smaller, slower, shorter-lived pale core that fades into the
// fire's own colour. The core gets a third of the count in whole numbers, so 50 gives 16. Negative
// gravity makes both rise.
void Fireball(GameObject& o, float s, int n, Color a = kFire, Color b = kDeepFire) {
  AddEmitter(o, {"Fireball", n, 0, 0.1f, false, 0.8f, 30.0f * s, 11.0f * s, 0.5f, 85, -25, a, b});
  AddEmitter(o, {"FireCore", n / 3, 0, 0.1f, false, 0.45f, 14.0f * s, 13.0f * s, 0.4f, 80, -10, Color{1, 0.95f, 0.6f, 1},
                 Fade(a)});
}
void Smoke(GameObject& o, float s, int n, Color c = kSmoke) {
  AddEmitter(o, {"Smoke", n, 0, 0.1f, false, 2.4f, 12.0f * s, 15.0f * s, 0.4f, 75, -9, c, Fade(Color{0.85f, 0.85f, 0.87f})});
}
// The scale changes the speed but not the size of the pieces: a bigger blast throws them further
// instead of making them larger. They end at an alpha of 0.6, so they are still visible when their
// life runs out.
void Debris(GameObject& o, float s, int n, Color c) {
  AddEmitter(o, {"Debris", n, 0, 0.1f, false, 1.1f, 75.0f * s, 2.2f, 0.5f, 60, 170, c, Fade(c, 0.6f), false});
}
// As with the debris, only the speed is scaled. The cone can be widened by the caller, as the last
// blast below does with 90.
void Sparks(GameObject& o, float s, int n, Color c, float cone = 70) {
  AddEmitter(o, {"Sparks", n, 0, 0.1f, false, 0.6f, 95.0f * s, 2.4f, 0.4f, cone, 90, c, Fade(c)});
}
// All 80 particles leave at nearly the same moment and at one speed, which keeps them together as
// a front: 140 units a second for half a second is about 70 units at scale 1.
void ShockRing(GameObject& o, float s, Color c) {
  AddEmitter(o, {"ShockRing", 80, 0, 0.05f, false, 0.5f, 140.0f * s, 8.0f * s, 0.3f, 90, 0, c, Fade(c)});
}

}  // namespace

// Trail emitters have no burst: they emit at a steady rate and loop, so they do not end by
// themselves. Rate times lifetime gives the number alive, for instance 90 a second for 0.45 s is
// about 40 sparks, well under the limit of 400. The last branch serves every key not named before
// it.
Template RocketTrailTemplate(const std::string& key) {
  return Template{"RocketTrail", [key](GameObject& o) {
    const Color tint = RocketLook(key).trailTint;
    if (key == "Rocket1") {
      AddEmitter(o, {"Sparks", 0, 90, 1, true, 0.45f, 14, 1.6f, 0.4f, 25, 40, kSpark, Fade(tint)});
      AddEmitter(o, {"Smoke", 0, 35, 1, true, 1.0f, 3, 4.0f, 0.4f, 20, -4, kLightSmoke, Fade(kLightSmoke), false});
    } else if (key == "Barrel1") {
      AddEmitter(o, {"Fire", 0, 80, 1, true, 0.35f, 8, 4.5f, 0.4f, 15, 0, kFire, kDeepFire});
      AddEmitter(o, {"Smoke", 0, 40, 1, true, 1.3f, 3, 6.0f, 0.4f, 20, -5, kSmoke, Fade(kSmoke), false});
    } else if (key == "Grenade1") {
      AddEmitter(o, {"Sparks", 0, 60, 1, true, 0.3f, 10, 1.2f, 0.4f, 40, 30, kSpark, Fade(kFire)});
      AddEmitter(o, {"Smoke", 0, 25, 1, true, 0.9f, 2, 3.0f, 0.4f, 20, -4, kLightSmoke, Fade(kLightSmoke), false});
    } else if (key == "Moltov1") {
      AddEmitter(o, {"Fire", 0, 70, 1, true, 0.4f, 6, 4.0f, 0.5f, 30, -10, kFire, kDeepFire});
      AddEmitter(o, {"Smoke", 0, 25, 1, true, 1.0f, 3, 4.5f, 0.4f, 25, -6, kSmoke, Fade(kSmoke), false});
    } else if (key == "Nuke1") {
      AddEmitter(o, {"Fire", 0, 90, 1, true, 0.4f, 9, 5.5f, 0.4f, 14, 0, Color{1, 0.85f, 0.4f, 1}, kDeepFire});
      AddEmitter(o, {"Smoke", 0, 45, 1, true, 1.6f, 3, 7.0f, 0.4f, 18, -3, kLightSmoke, Fade(kLightSmoke), false});
    } else {
      AddEmitter(o, {"Jet", 0, 90, 1, true, 0.3f, 10, 3.5f, 0.4f, 10, 0, Color{0.6f, 0.85f, 1, 1}, Fade(Color{0.2f, 0.4f, 1})});
      AddEmitter(o, {"Contrail", 0, 40, 1, true, 1.4f, 1.5f, 4.0f, 0.3f, 8, 0, Color{0.95f, 0.97f, 1, 0.5f},
                     Color{0.95f, 0.97f, 1, 0}, false});
    }
  }};
}

Template RocketBlastTemplate(const std::string& key) {
  return Template{"RocketBlast", [key](GameObject& o) {
    // This system has neither burst nor rate and shows nothing. It is the root on the blast object
    // itself, the one the effect is given as its particle system, with the visible emitters as
    // children under it.
    auto* root = AddEmitter(o, {"Core", 0, 0, 0.1f, false, 0.1f, 0, 1, 0, 0, 0, kFlash, Fade(kFlash)}, true);
    auto* sound = o.AddComponent<AudioSource>();
    sound->clip = RocketBlastClip(key);
    sound->spatialBlend = 0.3f;
    sound->volume = 0.9f;
    sound->outputAudioMixerGroup = AudioSystem::Of(o.runtime()).sfxGroup();
    auto* effect = o.AddComponent<RocketBlastEffect>();
    effect->particleSystem = root;
    // Defaults that the branches below adjust. Each branch sets its own scorch radius, strength,
    // vibration and shake distance; the shake tail is changed only for Nuke1.
    float scorch = 9.0f;
    HapticFeedbackSet feel;
    feel.name = "rocket-" + key;
    feel.shakeFrequency = 24.0f;
    feel.shakeTail = 0.25f;
    // Drawn in the order made: smoke first, so the fire and the flash show over it.
    if (key == "Rocket1") {
      Smoke(o, 0.6f, 12, kLightSmoke);
      const Color colours[4] = {{1, 0.3f, 0.35f, 1}, {0.2f, 0.85f, 0.35f, 1}, {0.3f, 0.5f, 1, 1}, {1, 0.8f, 0.2f, 1}};
      // Four shells bursting over the point, each a ball of its colour.
      const Vector3 shells[4] = {{0, 16, 0}, {11, 27, -6}, {-10, 23, 8}, {3, 34, 9}};
      for (int k = 0; k < 4; ++k) {
        // The cone of 180 sends the particles out in all directions, so each shell becomes a ball.
        // The four shells together make 280 particles.
        ParticleSystem* shell = AddEmitter(o, {"Firework", 70, 0, 0.1f, false, 1.1f, 36, 5.5f, 0.35f, 180, 16,
                                               colours[k], Fade(colours[k], 0.2f)});
        shell->transform()->SetLocalPosition(shells[k]);
      }
      Flash(o, 1.0f);
      effect->FeedbackEffectStrength = EFeedbackEffectStrength::Light;
      feel.vibration = {{0, 30, 40, 30, 40, 30}, {0, 160, 0, 130, 0, 100}};
      feel.shakeDistance = 0.6f;
      scorch = 6.0f;
    } else if (key == "Barrel1") {
      Smoke(o, 1.3f, 34, Color{0.25f, 0.23f, 0.23f, 0.75f});
      Debris(o, 1.1f, 34, Color{0.45f, 0.3f, 0.18f, 1});
      Fireball(o, 1.8f, 75);
      Sparks(o, 1.2f, 40, kSpark);
      Flash(o, 1.6f);
      effect->FeedbackEffectStrength = EFeedbackEffectStrength::Hard;
      feel.vibration = {{0, 90, 30, 240}, {0, 255, 0, 160}};
      feel.shakeDistance = 2.2f;
      scorch = 13.0f;
    } else if (key == "Grenade1") {
      Smoke(o, 1.0f, 26);
      Debris(o, 1.2f, 40, Color{0.2f, 0.22f, 0.16f, 1});
      Fireball(o, 1.35f, 50);
      Sparks(o, 1.3f, 50, kSpark);
      Flash(o, 1.2f);
      effect->FeedbackEffectStrength = EFeedbackEffectStrength::Medium;
      feel.vibration = {{0, 70, 20, 120}, {0, 230, 0, 120}};
      feel.shakeDistance = 1.4f;
      scorch = 10.0f;
    } else if (key == "Moltov1") {
      // Unlike the other blasts, the smoke and flames here have both a burst and a rate, and loop:
      // the burst starts the fire at once and the rate keeps it burning.
      AddEmitter(o, {"FireSmoke", 8, 16, 0.5f, true, 1.8f, 9, 9.0f, 0.4f, 30, -10, kSmoke, Fade(kSmoke)});
      Debris(o, 0.7f, 30, Color{0.55f, 0.85f, 0.7f, 0.9f});  // glass
      // A pool of fire: burners round the point where the bottle broke.
      for (int k = 0; k < 6; ++k) {
        // The first burner stands at the centre and the other five on a circle of radius 7, at 60
        // to 300 degrees. For k = 1 that is x = 3.5, z = about 6.1.
        const float a = static_cast<float>(k) * 60.0f * math::kDeg2Rad, r = k == 0 ? 0.0f : 7.0f;
        ParticleSystem* flames = AddEmitter(o, {"Flames", 12, 34, 0.5f, true, 0.8f, 14, 9.0f, 0.5f, 30, -22, kFire,
                                                kDeepFire, false, 300});
        flames->transform()->SetLocalPosition(Vector3{r * std::cos(a), 0, r * std::sin(a)});
      }
      AddEmitter(o, {"FlameCore", 10, 30, 0.5f, true, 0.45f, 10, 6.5f, 0.4f, 25, -20, Color{1, 0.95f, 0.55f, 1},
                     Fade(kFire), false, 300});
      Flash(o, 0.6f, Color{1, 0.8f, 0.5f, 0.9f});
      // The looping emitters would never finish by themselves, so the effect is told that it loops
      // and for how long it plays.
      effect->bIsLoopingEffect = true;
      effect->PlayDuration = 4.0f;
      effect->FeedbackEffectStrength = EFeedbackEffectStrength::Medium;
      feel.vibration = {{0, 50, 40, 60, 60, 40}, {0, 200, 0, 120, 0, 80}};
      feel.shakeDistance = 1.0f;
      scorch = 12.0f;
    } else if (key == "Nuke1") {
      Smoke(o, 2.2f, 44);
      // The mushroom: a stem rising straight up and a cap that climbs, slows and spreads.
      AddEmitter(o, {"Stem", 45, 0, 0.1f, false, 2.4f, 32, 12.0f, 0.4f, 6, 0, Color{0.55f, 0.48f, 0.44f, 0.8f},
                     Color{0.82f, 0.8f, 0.78f, 0}});
      // Positive gravity works against the climb here, while the negative values used for smoke
      // and fire lift their particles. The wider cone of 30 spreads the cap beyond the stem.
      AddEmitter(o, {"Cap", 60, 0, 0.1f, false, 2.9f, 64, 20.0f, 0.4f, 30, 27, Color{0.62f, 0.52f, 0.46f, 0.85f},
                     Color{0.88f, 0.86f, 0.84f, 0}});
      Debris(o, 1.8f, 46, Color{0.3f, 0.25f, 0.2f, 1});
      Fireball(o, 2.6f, 110, Color{1, 0.78f, 0.25f, 1}, Color{0.85f, 0.15f, 0.05f, 0});
      ShockRing(o, 1.2f, Color{1, 0.95f, 0.8f, 0.8f});
      Flash(o, 3.4f, Color{1, 1, 0.88f, 0.95f});
      effect->FeedbackEffectStrength = EFeedbackEffectStrength::Hard;
      feel.vibration = {{0, 160, 40, 500, 60, 300}, {0, 255, 0, 200, 0, 110}};
      feel.shakeDistance = 3.6f;
      feel.shakeTail = 0.5f;
      scorch = 22.0f;
    } else {
      // Also the blast of any key not named above, in step with the last branch of the trail.
      Smoke(o, 0.9f, 20, kLightSmoke);
      Fireball(o, 1.3f, 44);
      Sparks(o, 1.4f, 60, Color{0.35f, 0.75f, 1, 1}, 90);
      ShockRing(o, 1.0f, Color{0.45f, 0.8f, 1, 0.85f});
      Flash(o, 1.4f, Color{0.8f, 0.92f, 1, 0.95f});
      effect->FeedbackEffectStrength = EFeedbackEffectStrength::Medium;
      feel.vibration = {{0, 60, 30, 140}, {0, 220, 0, 130}};
      feel.shakeDistance = 1.6f;
      scorch = 10.0f;
    }
    // Handed over only after the branches, since they fill in the feedback and choose the radius.
    effect->feedback = feel;
    effect->scorch = RocketScorchTemplate(scorch);
  }};
}

Template RocketScorchTemplate(float radius) {
  return Template{"ScorchMark", [radius](GameObject& o) {
    // Made when the first mark is built and shared by all later ones, whatever their radius; the
    // size comes from the object's scale.
    static std::shared_ptr<Texture> texture = [] {
      // A soft dark splotch with a ragged edge (its own fixed noise).
      const int n = 128;
      auto t = std::make_shared<Texture>(n, n);
      // The fixed seed gives the same ragged outline in every run.
      Random noise(0x5C0C7u);
      float wobble[32];
      for (float& w : wobble) w = noise.Range(0.78f, 1.0f);
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          // Maps pixel centres to the range -1 to 1: with 128 pixels, x = 0 gives about -0.99 and
          // x = 127 about 0.99.
          const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
          // Turns the angle into a position among the 32 edge values, from 0 to 32. The remainder
          // below brings the 32 reached at exactly half a turn back to index 0.
          const float a = (std::atan2(dy, dx) + math::kPi) / (2 * math::kPi) * 32.0f;
          const int i = static_cast<int>(a) % 32;
          const float f = a - std::floor(a);
          // Blends between neighbouring edge values and wraps from the last to the first, so the
          // outline closes without a step: at 31.25 it takes three quarters of value 31 and one
          // quarter of value 0.
          const float edge = wobble[i] * (1 - f) + wobble[(i + 1) % 32] * f;
          // The distance is measured in units of the local edge, so 1 lies on the outline. As no
          // edge value exceeds 1, the splotch ends inside the texture and is not cut off at its
          // sides.
          const float r = std::sqrt(dx * dx + dy * dy) / edge;
          // The first factor fades the outer third and the second darkens the middle. The alpha is
          // 1 at the centre, about 0.71 at r = 0.5, about 0.17 at 0.9 and 0 from 1 outwards.
          const float alpha = math::Clamp01((1.0f - r) * 3.0f) * (0.55f + 0.45f * math::Clamp01(1.0f - r * 1.3f));
          t->SetPixel(x, y, Color{1, 1, 1, alpha});
        }
      t->Apply();
      return t;
    }();
    static std::shared_ptr<Mesh> disc = procedural::Cylinder(1.0f, 0.01f, 32);  // its top: a flat disc
    auto* r = o.AddComponent<MeshRenderer>();
    r->sharedMesh = disc;
    // The texture is white and carries only the shape in its alpha, so the dark tint comes from
    // here.
    r->material.color = Color{0.1f, 0.08f, 0.07f, 0.85f};
    r->material.mainTexture = texture;
    r->material.unlit = true;
    // The shared disc has radius 1, so scaling x and z by the radius gives the wanted size, while
    // y keeps its thickness.
    o.transform()->SetLocalScale(Vector3{radius, 1, radius});
    o.AddComponent<ScorchMark>()->mark = r;
  }};
}

}  // namespace ludo
