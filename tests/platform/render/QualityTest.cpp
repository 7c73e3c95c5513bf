/*
 * Checks that a quality level reaches the renderer's settings, the particle counts and the pixels
 * on screen. The first two tests run without a window and compare each level with a table of
 * expected values. The last one draws one scene at Low, High and Low again in a real window and
 * compares the pixels read back. The level can be set through RenderSystem or directly on
 * GraphicsQuality, and it outlasts the Runtime it was set in, so the fixture has to put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/GraphicsQuality.h"
#include "platform/render/Procedural.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "WindowScene.h"

namespace ludo {
namespace {

// The level is process-wide: every test leaves it at Medium.
class QualityTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT or a skip too. The first test relies on it: it expects Medium
  // before it has set any level.
  void TearDown() override { GraphicsQuality::SetLevel(QualityLevel::Medium); }
};

TEST_F(QualityTest, EachLevelSetsTheRendererStateHeadless) {
  struct Row {
    QualityLevel level;
    bool specular;
    float particles;
    bool antiAliasing;
    bool shadows;
    // What RoundSegments makes of 28: 11 at Low, unchanged at Medium and High. A request for 4 is
    // raised to 6 even at the levels that reduce nothing.
    int segmentsOf28;
  };
  const Row rows[] = {
      {QualityLevel::Low, false, 0.5f, false, false, 11},
      {QualityLevel::Medium, true, 1.0f, false, true, 28},
      {QualityLevel::High, true, 1.0f, true, true, 28},
  };
  Runtime runtime;
  auto* rs = runtime.AddSystem<RenderSystem>();
  ASSERT_TRUE(rs->headless());
  EXPECT_EQ(rs->qualityLevel(), QualityLevel::Medium);
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.level));
    rs->SetQualityLevel(row.level);
    runtime.Tick(1.0 / 60.0);
    EXPECT_EQ(rs->qualityLevel(), row.level);
    const QualityState& s = rs->device().quality();
    EXPECT_EQ(s.level, row.level);
    EXPECT_EQ(s.specular, row.specular);
    EXPECT_FLOAT_EQ(s.particleEmission, row.particles);
    EXPECT_EQ(s.antiAliasing, row.antiAliasing);
    EXPECT_EQ(s.shadows, row.shadows);
    EXPECT_EQ(GraphicsQuality::RoundSegments(28), row.segmentsOf28);
    EXPECT_EQ(GraphicsQuality::RoundSegments(4), 6) << "never fewer than six";
    EXPECT_FALSE(rs->device().multisampling());  // nothing to multisample headless
  }
  // Indices outside the range go to the nearest end instead of failing.
  EXPECT_EQ(GraphicsQuality::FromIndex(-3), QualityLevel::Low);
  EXPECT_EQ(GraphicsQuality::FromIndex(7), QualityLevel::High);
}

TEST_F(QualityTest, ParticleEmissionFollowsTheLevel) {
  struct Row {
    QualityLevel level;
    int burst;
    int afterOneSecond;
  };
  // afterOneSecond is the burst plus one second of the rate, both scaled by the level's emission:
  // at Low 30 x 0.5 + 60 x 0.5 = 15 + 30 = 45, at Medium 30 + 60 = 90.
  const Row rows[] = {{QualityLevel::Low, 15, 45}, {QualityLevel::Medium, 30, 90}, {QualityLevel::High, 30, 90}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.level));
    GraphicsQuality::SetLevel(row.level);
    Runtime runtime;
    runtime.AddSystem<RenderSystem>();
    auto* ps = runtime.CreateObject("Sparks")->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->burstCount = 30;
    ps->rateOverTime = 60.0f;
    // Far longer than the second simulated, so no particle dies and the count equals the number
    // emitted.
    ps->startLifetime = 100.0f;
    ps->duration = 100.0f;
    // A first frame with playOnAwake off. Play must then deliver the burst at once, as the count
    // is read before another frame runs.
    runtime.Tick(1.0 / 60.0);
    ps->Play();
    EXPECT_EQ(ps->particleCount(), row.burst);
    for (int i = 0; i < 60; ++i) runtime.Tick(1.0 / 60.0);
    // One particle of slack: sixty steps of 1/60 s need not add up to exactly one second.
    EXPECT_NEAR(ps->particleCount(), row.afterOneSecond, 1);
    // An explicit Emit is exact at every level.
    ps->Clear();
    ps->Emit(7);
    EXPECT_EQ(ps->particleCount(), 7);
  }
}

// Needs a display (the test script provides Xvfb when there is none).
TEST_F(QualityTest, LowAndHighGiveDifferentPicturesOfTheSameScene) {
  testing::WindowScene scene({0, 40, -60}, Color{0.05f, 0.05f, 0.05f, 1});
  if (!scene.window) GTEST_SKIP() << "no display: " << scene.error;
  auto& window = scene.window;
  // The runtime, render system and camera are null without a window, so they may be used only
  // after the skip above.
  Runtime& runtime = *scene.runtime;
  RenderSystem* rs = scene.render;
  auto* sun = runtime.CreateObject("Sun")->AddComponent<Light>();
  // The light sits where the camera is and looks at the same point, so the ball's highlight faces
  // the viewer.
  sun->transform()->SetPosition({0, 40, -60});
  sun->transform()->LookAt({0, 0, 0});
  auto* ball = runtime.CreateObject("Ball")->AddComponent<MeshRenderer>();
  ball->sharedMesh = procedural::Sphere(15.0f);
  ball->material.color = Color{0.6f, 0.1f, 0.1f, 1};

  // Draws one frame at the given level and returns its RGBA bytes. A lambda that returns a value
  // can't use ASSERT, so a failed read is only recorded here and the checks on the results must
  // catch an empty buffer.
  auto picture = [&](QualityLevel level) {
    rs->SetQualityLevel(level);
    window->PumpEvents(nullptr);
    runtime.Tick(1.0 / 60.0);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(rs->device().ReadPixels(rgba, w, h));
    EXPECT_EQ(rs->device().multisampling(),
              level == QualityLevel::High && rs->device().multisampleAvailable());
    return rgba;
  };
  // Green is the second of every four bytes. An empty picture gives 0.
  auto brightestGreen = [](const std::vector<uint8_t>& rgba) {
    int best = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) best = std::max<int>(best, rgba[i + 1]);
    return best;
  };
  std::vector<uint8_t> low = picture(QualityLevel::Low);
  std::vector<uint8_t> high = picture(QualityLevel::High);
  // The loop below indexes both pictures with one counter, so the sizes must match. Two failed
  // reads would match as well, at 0 bytes, hence the check for empty.
  ASSERT_EQ(low.size(), high.size());
  ASSERT_FALSE(low.empty());
  size_t differing = 0;
  for (size_t i = 0; i < low.size(); i += 4)
    if (low[i] != high[i] || low[i + 1] != high[i + 1] || low[i + 2] != high[i + 2]) ++differing;
  EXPECT_GT(differing, 100u);
  // The dark red ball's green channel comes from the white highlight: absent at Low.
  EXPECT_GT(brightestGreen(high), brightestGreen(low) + 30);
  // Back to Low: the same picture again.
  EXPECT_EQ(picture(QualityLevel::Low), low);
}

}  // namespace
}  // namespace ludo
