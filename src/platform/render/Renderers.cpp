/*
 * Holds the state of the drawable components and keeps them registered with the RenderSystem
 * between OnEnable and OnDisable. Most of the logic is the particle life cycle: Play sends out a
 * burst, Update calls Simulate each frame to age, move, remove and emit, and the effect ends once
 * emission has stopped and the last particle is gone.
 */
#include "platform/render/Renderers.h"

#include <algorithm>
#include <cmath>

#include "platform/render/GraphicsQuality.h"
#include "platform/render/RenderSystem.h"
#include "platform/routines/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

// --- MeshRenderer

Mesh* MeshRenderer::mesh() {
  if (!sharedMesh) return nullptr;
  // Copies on the first call, and again if someone else has come to hold the same mesh since.
  // After such a copy, a pointer returned earlier refers to the old mesh, so fetch it anew before
  // writing.
  if (!ownsMesh_ || sharedMesh.use_count() > 1) {
    sharedMesh = std::make_shared<Mesh>(*sharedMesh);
    ownsMesh_ = true;
  }
  return sharedMesh.get();
}

// Wraps the eight transformed corners of the local box, so a turned object gets a looser box: a
// unit cube turned 45 degrees about y reaches 0.707 along x and z, not 0.5.
Bounds MeshRenderer::bounds() const {
  if (!sharedMesh) return Bounds{transform()->position(), Vector3(0.0f)};
  const Bounds& b = sharedMesh->bounds();
  Matrix4 m = transform()->localToWorldMatrix();
  Bounds out{Vector3(m * Vector4(b.center, 1.0f)), Vector3(0.0f)};
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the signs: i = 5 gives (1, -1, 1).
    Vector3 corner = b.center + b.extents * Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    out.Encapsulate(Vector3(m * Vector4(corner, 1.0f)));
  }
  return out;
}

void MeshRenderer::OnEnable() {
  // A runtime without a RenderSystem is allowed; the component then keeps its state and is not
  // registered.
  if (auto* rs = RenderSystem::Of(runtime())) rs->Add(this);
}
void MeshRenderer::OnDisable() {
  if (auto* rs = RenderSystem::Of(runtime())) rs->Remove(this);
}

// --- Light

void Light::OnEnable() {
  if (auto* rs = RenderSystem::Of(runtime())) rs->Add(this);
}
void Light::OnDisable() {
  if (auto* rs = RenderSystem::Of(runtime())) rs->Remove(this);
}

// --- LineRenderer

void LineRenderer::SetPositionCount(int count) {
  // Keeps existing points, puts new ones at the origin and treats a negative count as 0.
  positions_.resize(static_cast<size_t>(std::max(0, count)), Vector3(0.0f));
}
void LineRenderer::SetPosition(int index, const Vector3& p) {
  if (index >= 0 && index < positionCount()) positions_[static_cast<size_t>(index)] = p;
}
Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3(0.0f);
  return positions_[static_cast<size_t>(index)];
}
std::vector<Vector3> LineRenderer::WorldPositions() const {
  if (useWorldSpace) return positions_;
  std::vector<Vector3> out;
  out.reserve(positions_.size());
  for (const Vector3& p : positions_) out.push_back(transform()->TransformPoint(p));
  return out;
}
void LineRenderer::OnEnable() {
  if (auto* rs = RenderSystem::Of(runtime())) rs->Add(this);
}
void LineRenderer::OnDisable() {
  if (auto* rs = RenderSystem::Of(runtime())) rs->Remove(this);
}

// --- ParticleSystem

template <typename F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    // Playing again during emission changes nothing. After Stop, with particles still fading,
    // emission restarts with a new burst and the old particles live on.
    if (ps.playing_ && ps.emitting_) return;
    ps.playing_ = true;
    ps.emitting_ = true;
    ps.clock_ = 0.0f;
    ps.emitDebt_ = 0.0f;
    ps.Emit(GraphicsQuality::ScaledEmission(ps.burstCount));
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForEach(withChildren, [clear](ParticleSystem& ps) {
    ps.emitting_ = false;
    if (clear) ps.particles_.clear();
    // With particles left, playing_ stays true until Simulate removes the last one.
    if (ps.particles_.empty()) ps.playing_ = false;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps.particles_.clear();
    // An effect that is still emitting goes on playing, only without its present particles.
    if (!ps.emitting_) ps.playing_ = false;
  });
}

// Does not need Play: Simulate moves particles whether or not playing_ is set. Each particle takes
// five random numbers in a fixed order, so reordering these lines changes how a seeded effect
// looks.
void ParticleSystem::Emit(int count) {
  Vector3 origin = transform()->position();
  Quaternion rot = transform()->rotation();
  for (int i = 0; i < count && particleCount() < maxParticles; ++i) {
    // A direction in the cone around up: uniform azimuth, polar angle up to coneAngle.
    float azimuth = random_.Range(0.0f, 360.0f) * math::kDeg2Rad;
    float polar = random_.Range(0.0f, coneAngle) * math::kDeg2Rad;
    Vector3 local(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                  std::sin(polar) * std::sin(azimuth));
    Particle p;
    p.position = origin;
    // Speed varies downwards only: a startSpeed of 20 gives 12 to 20.
    p.velocity = rot * local * (startSpeed * random_.Range(0.6f, 1.0f));
    p.lifetime = startLifetime * random_.Range(0.7f, 1.0f);
    p.size = startSize * random_.Range(1.0f - sizeVariation, 1.0f);
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0.0f) return;
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
  }
  // Dead particles go before new ones are emitted, which frees room under maxParticles.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (emitting_) {
    clock_ += dt;
    if (rateOverTime > 0.0f) {
      // Carries the fraction of a particle over to later steps, or low rates would never emit. At
      // 10 per second, unscaled, a step of 0.016 adds 0.16; the seventh reaches 1.12, emits one
      // and keeps 0.12.
      emitDebt_ += rateOverTime * GraphicsQuality::Current().particleEmission * dt;
      int n = static_cast<int>(emitDebt_);
      emitDebt_ -= static_cast<float>(n);
      Emit(n);
    }
    // Checked after the steady emission, so the step that reaches the end still emits its share.
    if (clock_ >= duration) {
      if (loop) {
        clock_ = 0.0f;
        Emit(GraphicsQuality::ScaledEmission(burstCount));
      } else {
        emitting_ = false;
      }
    }
  }
  if (!emitting_ && particles_.empty()) playing_ = false;
}

Color ParticleSystem::ColorAt(const Particle& p) const {
  // A lifetime of 0 counts as fully aged and avoids the division.
  return math::Lerp(startColor, endColor, p.lifetime > 0 ? p.age / p.lifetime : 1.0f);
}

void ParticleSystem::Start() {
  // Starts this effect alone; effects on child objects follow their own playOnAwake.
  if (playOnAwake) Play(false);
}
void ParticleSystem::Update() { Simulate(Time::deltaTime()); }
void ParticleSystem::OnEnable() {
  if (auto* rs = RenderSystem::Of(runtime())) rs->Add(this);
}
void ParticleSystem::OnDisable() {
  if (auto* rs = RenderSystem::Of(runtime())) rs->Remove(this);
}

}  // namespace ludo
