#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/render/Procedural.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "WindowScene.h"

namespace ludo {
namespace {

// The colour of the pixel a world point projects to. The point must lie in front of the
// camera and inside the picture: one that does not fails here instead of being read
// from outside the buffer.
::testing::AssertionResult PixelAt(const Camera& cam, const std::vector<uint8_t>& rgba, int w, int h,
                                   Vector3 world, std::array<int, 3>& rgb) {
  if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
    return ::testing::AssertionFailure() << "the picture is not " << w << "x" << h << " RGBA";
  const Vector3 s = cam.WorldToScreenPoint(world);
  const float x = std::floor(s.x), y = std::floor(s.y);
  if (!(s.z > 0.0f) || !(x >= 0.0f && x < static_cast<float>(w)) || !(y >= 0.0f && y < static_cast<float>(h)))
    return ::testing::AssertionFailure() << "(" << world.x << ", " << world.y << ", " << world.z
                                         << ") projects to (" << s.x << ", " << s.y << ", z " << s.z
                                         << "), outside the " << w << "x" << h << " picture";
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
  rgb = {rgba[i], rgba[i + 1], rgba[i + 2]};
  return ::testing::AssertionSuccess();
}

// Needs a display (the test script provides Xvfb when there is none).
TEST(ScreenshotTest, LitSceneGivesANonUniformPicture) {
  testing::WindowScene scene({0, 60, -60}, Color{0.1f, 0.1f, 0.1f, 1});
  if (!scene.window) GTEST_SKIP() << "no display: " << scene.error;
  auto& window = scene.window;
  Runtime& runtime = *scene.runtime;
  RenderSystem* rs = scene.render;
  Camera* cam = scene.camera;
  runtime.CreateObject("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, 30, 0});
  auto* floor = runtime.CreateObject("Floor")->AddComponent<MeshRenderer>();
  floor->sharedMesh = procedural::Box({80, 2, 80});
  floor->material.color = Color{0.9f, 0.9f, 0.85f, 1};
  auto* pawnObj = runtime.CreateObject("Pawn");
  auto* pawn = pawnObj->AddComponent<MeshRenderer>();
  pawn->sharedMesh = procedural::Lathe(procedural::PawnProfile(20));
  pawn->material.color = Color{0.9f, 0.2f, 0.2f, 1};

  window->PumpEvents(nullptr);
  runtime.Tick(1.0 / 60.0);
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(rs->device().ReadPixels(rgba, w, h));
  ASSERT_EQ(w, Screen::width());
  ASSERT_EQ(h, Screen::height());
  std::set<uint32_t> colours;
  for (size_t i = 0; i < rgba.size(); i += 4)
    colours.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
  EXPECT_GT(colours.size(), 40u);  // shading, not flat fills
  // The pawn is where the camera maths says it is, red; the floor beside it is light.
  std::array<int, 3> red{}, floorPixel{}, sky{}, unused{};
  ASSERT_TRUE(PixelAt(*cam, rgba, w, h, {0, 10, 0}, red));
  EXPECT_GT(red[0], red[1] + 60);
  ASSERT_TRUE(PixelAt(*cam, rgba, w, h, {25, 1, 0}, floorPixel));
  EXPECT_GT(floorPixel[1], 120);
  // Near the top edge, the line of sight passes over the floor's far edge: the background.
  ASSERT_TRUE(PixelAt(*cam, rgba, w, h, {0, 0, 120}, sky));
  EXPECT_LT(sky[0], 40);
  // Farther away the ground lies above the top of the picture (y about 537 of 480).
  EXPECT_FALSE(PixelAt(*cam, rgba, w, h, {0, 0, 300}, unused));

  // Named after the process: test runs of other build folders share the temp folder.
  auto path = std::filesystem::temp_directory_path() /
              ("ludo_screenshot_test-" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(rs->SaveScreenshot(path.string()));
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ludo
