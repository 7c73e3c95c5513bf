#pragma once
// What the renderer draws: meshes with a material, lines, particles, and the
// directional light. Each draws only while its component is enabled on an active
// object (hiding an object hides everything on it), in the cameras whose culling
// mask has the object's layer. State lives here, so headless code reads the same
// values (particle counts, line points) that a window would show.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"
#include "platform/scene/Component.h"

namespace ludo {

// Surface of a mesh: a colour (alpha < 1 draws it see-through, after the solid
// objects) and an optional texture multiplied by it.
struct Material {
  Color color{1, 1, 1, 1};
  std::shared_ptr<Texture> mainTexture;
  Vector2 mainTextureScale{1.0f};
  Vector2 mainTextureOffset{0.0f};
  Color emission{0, 0, 0, 1};  // added after lighting (glowing markers)
  bool unlit = false;          // colour and texture only, no light
};

class MeshRenderer : public Component {
 public:
  // The mesh as shared with other renderers (templates share one mesh).
  std::shared_ptr<Mesh> sharedMesh;
  Material material;

  // This renderer's own mesh: the shared one is copied on first use, so rewriting
  // its vertices (the shrink of a piece on a shared square) changes this object only.
  // Null when there is no mesh.
  Mesh* mesh();
  // World-space box around the mesh's bounds.
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool ownsMesh_ = false;
};

// The scene's directional light: it shines along its transform's forward.
// The first enabled one lights the scene; without one a default light from above
// and behind the viewer is used.
class Light : public Component {
 public:
  Color color{1.0f, 0.97f, 0.92f, 1.0f};
  float intensity = 0.85f;
  Color ambientSky{0.42f, 0.45f, 0.52f, 1.0f};     // ambient from above
  Color ambientGround{0.22f, 0.2f, 0.18f, 1.0f};   // ambient from below

  void OnEnable() override;
  void OnDisable() override;
};

// A strip through points, facing the camera, its width going from startWidth at
// the first point to endWidth at the last.
class LineRenderer : public Component {
 public:
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 1};
  bool useWorldSpace = true;  // else the points are in the object's local space

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int count);
  void SetPosition(int index, const Vector3& p);  // out-of-range indices are ignored
  Vector3 GetPosition(int index) const;
  void SetPositions(std::vector<Vector3> points) { positions_ = std::move(points); }
  const std::vector<Vector3>& positions() const { return positions_; }
  // The points in world space.
  std::vector<Vector3> WorldPositions() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<Vector3> positions_;
};

// A simple particle effect simulated in world space in game time: a burst when it
// starts playing, an optional steady rate, particles thrown in a cone around the
// object's up, fading from startColor to endColor over their life.
// It draws its own round sprites (or `texture`). Its randomness is its own, so
// effects never change the game's random sequence.
class ParticleSystem : public Component {
 public:
  struct Particle {
    Vector3 position{0.0f};
    Vector3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
  };

  float duration = 1.0f;        // seconds of emission per play
  bool loop = false;            // emission starts over after `duration`
  bool playOnAwake = false;
  float startLifetime = 1.0f;
  float startSpeed = 20.0f;
  float startSize = 2.0f;
  float sizeVariation = 0.5f;   // size drawn in [startSize * (1 - v), startSize]
  Color startColor{1, 0.9f, 0.4f, 1};
  Color endColor{1, 0.3f, 0.1f, 0};
  float gravity = 0.0f;         // downward acceleration, units per second squared
  float coneAngle = 30.0f;      // degrees around the object's up
  int burstCount = 30;          // emitted when play starts (both scaled by the quality level)
  float rateOverTime = 0.0f;    // particles per second while emitting
  int maxParticles = 1000;
  bool additive = true;         // glowing blend (else alpha blend)
  std::shared_ptr<Texture> texture;

  // Starts playing (from the beginning when stopped). withChildren: the effects
  // on child objects too.
  void Play(bool withChildren = true);
  // Stops emitting; live particles fade out unless `clear`.
  void Stop(bool withChildren = true, bool clear = false);
  // Removes every live particle.
  void Clear(bool withChildren = true);
  void Emit(int count);  // exactly `count` (up to maxParticles), whatever the quality level
  void Simulate(float dt);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  Color ColorAt(const Particle& p) const;

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  template <typename F>
  void ForEach(bool withChildren, F&& f);
  std::vector<Particle> particles_;
  Random random_{0x5eed};
  float clock_ = 0.0f;
  float emitDebt_ = 0.0f;
  bool playing_ = false;
  bool emitting_ = false;
};

}  // namespace ludo
