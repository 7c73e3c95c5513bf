#include <gtest/gtest.h>

#include "platform/render/Renderers.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Headless.h"

namespace ludo {
namespace {

std::shared_ptr<Mesh> UnitCube() {
  auto m = std::make_shared<Mesh>();
  std::vector<Vector3> v;
  for (int i = 0; i < 8; ++i) v.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
  m->SetVertices(v);
  m->SetTriangles({0, 2, 3, 0, 3, 1});  // the -z face, clockwise seen from -z
  return m;
}

TEST(MeshTest, RewrittenVerticesRecomputeBoundsAndStayOnOneRenderer) {
  Runtime runtime;
  runtime.AddSystem<RenderSystem>();
  auto shared = UnitCube();
  auto* a = runtime.CreateObject("PieceA")->AddComponent<MeshRenderer>();
  auto* b = runtime.CreateObject("PieceB")->AddComponent<MeshRenderer>();
  a->sharedMesh = b->sharedMesh = shared;

  // The shrink of a piece: v -> (v + offset) / 1.75.
  Mesh* own = a->mesh();
  const Vector3 offset(0, 0.5f, 0);
  std::vector<Vector3> v = own->vertices();
  for (auto& p : v) p = (p + offset) / 1.75f;
  own->SetVertices(v);
  EXPECT_NEAR(own->bounds().extents.x, 0.5f / 1.75f, 1e-5f);
  EXPECT_NEAR(own->bounds().center.y, 0.5f / 1.75f, 1e-5f);
  EXPECT_EQ(own->triangles().size(), 6u);  // same count: the triangles stay
  // The other piece keeps the template's mesh.
  EXPECT_EQ(b->sharedMesh, shared);
  EXPECT_NEAR(shared->bounds().extents.x, 0.5f, 1e-6f);

  own->RecalculateNormals();
  EXPECT_NEAR(own->normals()[0].z, -1.0f, 1e-5f);  // clockwise front faces outwards

  a->transform()->SetPosition({10, 0, 0});
  a->transform()->SetLocalScale(Vector3(2.0f));
  EXPECT_NEAR(a->bounds().center.x, 10.0f, 1e-4f);
  EXPECT_NEAR(a->bounds().extents.x, 1.0f / 1.75f, 1e-4f);
}

TEST(ParticleSystemTest, BurstPlaysFadesAndStopsInGameTime) {
  Runtime runtime;
  auto* ps = runtime.CreateObject("PieceFinish")->AddComponent<ParticleSystem>();
  ps->burstCount = 25;
  ps->startLifetime = 1.0f;
  ps->duration = 0.5f;
  HeadlessLoop loop(runtime, 0.1);
  loop.RunFrames(1);
  EXPECT_FALSE(ps->isPlaying());

  ps->Play();
  EXPECT_EQ(ps->particleCount(), 25);
  EXPECT_TRUE(ps->isPlaying());
  loop.RunFrames(6);  // 0.6 s: emission over, particles still alive
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_EQ(ps->particleCount(), 25);
  loop.RunFrames(5);  // past every lifetime
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());

  // Stop, clear, play (the piece-finish sequence) starts a fresh burst.
  ps->Play();
  ps->rateOverTime = 50.0f;
  ps->loop = true;
  loop.RunFrames(2);
  EXPECT_GT(ps->particleCount(), 25);
  ps->Stop();
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 25);

  // Time scale 0 freezes the effect.
  runtime.clock().SetTimeScale(0.0f);
  auto before = ps->particles().front().position;
  loop.RunFrames(3);
  EXPECT_EQ(ps->particles().front().position, before);
}

}  // namespace
}  // namespace ludo
