#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/render/Procedural.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "WindowScene.h"

namespace ludo {
namespace {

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
  auto at = [&](Vector3 world) {
    Vector3 s = cam->WorldToScreenPoint(world);
    size_t i = (static_cast<size_t>(s.y) * w + static_cast<size_t>(s.x)) * 4;
    return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
  };
  std::set<uint32_t> colours;
  for (size_t i = 0; i < rgba.size(); i += 4)
    colours.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
  EXPECT_GT(colours.size(), 40u);  // shading, not flat fills
  // The pawn is where the camera maths says it is, red; the floor beside it is light.
  auto red = at({0, 10, 0});
  EXPECT_GT(red[0], red[1] + 60);
  auto floorPixel = at({25, 1, 0});
  EXPECT_GT(floorPixel[1], 120);
  auto sky = at({0, 0, 300});  // beyond the floor: the background
  EXPECT_LT(sky[0], 40);

  auto path = std::filesystem::temp_directory_path() / "ludo_screenshot_test.png";
  ASSERT_TRUE(rs->SaveScreenshot(path.string()));
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ludo
