/*
 * Exercises scene loading and the game clock of a Runtime. Scenes are functions registered by name
 * that fill the runtime when loaded. LoadScene waits for the next Tick to make the swap, while
 * LoadSceneImmediate has done its work on return, so the tests tick between a request and its
 * checks.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/scene/Headless.h"
#include "platform/scene/Runtime.h"

using namespace ludo;

namespace {
class Counter : public Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};
}  // namespace

TEST(Scenes, LoadReplacesSceneButKeepsPersistentObjects) {
  Runtime rt;
  rt.RegisterScene("Menu", [](Runtime& r) {
    r.CreateObject("MenuPanel");
    // Manager outlives the Menu scene, so this builder runs again with it still present; without
    // the check the second load would leave two Counters.
    if (!r.Find("Manager")) {
      auto* m = r.CreateObject("Manager");
      m->AddComponent<Counter>();
      // Only the parent is marked persistent; the child survives because it hangs under it.
      r.CreateObject("ManagerChild", m->transform());
      r.DontDestroyOnLoad(m);
    }
  });
  rt.RegisterScene("Match", [](Runtime& r) { r.CreateObject("Board"); });
  rt.LoadSceneImmediate("Menu");
  EXPECT_EQ(rt.activeSceneName(), "Menu");
  auto* manager = rt.Find("Manager");
  ASSERT_NE(manager, nullptr);

  rt.LoadScene("Match");
  EXPECT_EQ(rt.activeSceneName(), "Menu") << "the load happens at the end of the frame";
  EXPECT_NE(rt.Find("MenuPanel"), nullptr);
  rt.Tick(0.016);
  EXPECT_EQ(rt.activeSceneName(), "Match");
  EXPECT_EQ(rt.Find("MenuPanel"), nullptr);
  EXPECT_EQ(rt.Find("Manager"), manager);
  EXPECT_NE(rt.Find("ManagerChild"), nullptr);
  EXPECT_NE(rt.Find("Board"), nullptr);

  rt.LoadScene("Menu");
  rt.Tick(0.016);
  EXPECT_EQ(rt.FindObjectsOfType<Counter>().size(), 1u) << "no second manager";
}

TEST(Scenes, UnknownSceneLogsAndChangesNothing) {
  Runtime rt;
  rt.RegisterScene("Menu", [](Runtime& r) { r.CreateObject("MenuPanel"); });
  rt.LoadSceneImmediate("Menu");
  int errors = 0;
  int id = Log::AddListener([&](LogLevel l, std::string_view) { errors += l == LogLevel::Error; });
  rt.LoadScene("Nowhere");
  rt.Tick(0.016);
  // The listener holds a reference to the local errors, so it has to go before this test returns.
  Log::RemoveListener(id);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(rt.activeSceneName(), "Menu");
  EXPECT_NE(rt.Find("MenuPanel"), nullptr);
}

TEST(Scenes, TimeScaleCapsFrameAndFixedSteps) {
  Runtime rt;
  struct Steps : Component {
    int n = 0;
    void FixedUpdate() override { ++n; }
  };
  auto* s = rt.CreateObject("S")->AddComponent<Steps>();
  HeadlessLoop loop(rt, 0.02);
  rt.clock().SetTimeScale(2.0f);
  // Ten frames of 0.02 s at scale 2 make 0.4 s of game time, which is 20 fixed steps of 0.02 s.
  loop.RunFrames(10);
  EXPECT_EQ(s->n, 20) << "twice the steps per real second at time scale 2";
  rt.clock().SetTimeScale(0.0f);
  loop.RunFrames(10);
  EXPECT_EQ(s->n, 20);
  rt.clock().SetTimeScale(100.0f);
  // At scale 100 the frame would last 2 s; capped at 1/3 s it holds 16 steps of 0.02 s (0.32 s),
  // taking n from 20 to 36.
  double before = rt.clock().time();
  loop.RunFrames(1);
  EXPECT_NEAR(rt.clock().time() - before, 1.0 / 3.0, 1e-6) << "game time per frame is capped";
  EXPECT_EQ(s->n, 36);  // 16 steps fit in a third of a second
}
