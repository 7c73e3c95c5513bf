/*
 * Records the callbacks a component receives, in order, and compares the list with what creating,
 * enabling, spawning, instantiating and destroying should give. Creation and enabling are reported
 * at once, or after building for a template, while Start waits for a frame. Destroyed objects go
 * away at the end of a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Headless.h"
#include "platform/scene/Runtime.h"

using namespace ludo;

namespace {
// Shared by all the tests here, so each one clears it first.
std::vector<std::string> gEvents;

class Recorder : public Component {
 public:
  std::string id = "r";
  bool fixedOnce = false;
  void Note(const char* what) { gEvents.push_back(id + ":" + what); }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void Start() override { Note("start"); }
  void FixedUpdate() override {
    // Noted only once, because the number of fixed steps in a frame depends on the time
    // accumulated and would make the lists vary.
    if (!fixedOnce) Note("fixed");
    fixedOnce = true;
  }
  void Update() override { Note("update"); }
  void LateUpdate() override { Note("late"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
};

class Spawner : public Component {
 public:
  Recorder* spawned = nullptr;
  void Update() override {
    if (!spawned) {
      // The function runs before OnCreate, so even the first event carries the id "late" and not
      // the default "r".
      spawned = gameObject()->AddComponentWith<Recorder>([](Recorder& r) { r.id = "late"; });
    }
  }
};
}  // namespace

TEST(Lifecycle, OrderWithinFramesAndDestroy) {
  gEvents.clear();
  Runtime rt;
  auto* o = rt.CreateObject("A");
  o->AddComponentWith<Recorder>([](Recorder& r) { r.id = "a"; });
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a:create", "a:enable"}));
  gEvents.clear();
  rt.Tick(0.02);  // one fixed step is due in this frame
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a:start", "a:fixed", "a:update", "a:late"}));

  gEvents.clear();
  o->SetActive(false);
  // An inactive frame adds no event. After reactivation the list goes on with enable and update:
  // Start does not run a second time.
  rt.Tick(0.02);
  o->SetActive(true);
  rt.Tick(0.02);
  Ref<GameObject> ref(o);
  rt.Destroy(o);
  EXPECT_TRUE(ref) << "the object itself lives until the end of the frame";
  EXPECT_EQ(rt.Find("A"), nullptr) << "but is no longer found, nor updated";
  // Adds only disable and destroy: the object gets no further update in its last frame.
  rt.Tick(0.02);
  EXPECT_FALSE(ref);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a:disable", "a:enable", "a:update", "a:late",
                                               "a:disable", "a:destroy"}));
}

TEST(Lifecycle, AddedOrEnabledMidFrameStartsNextFrame) {
  gEvents.clear();
  Runtime rt;
  auto* o = rt.CreateObject("S");
  auto* spawner = o->AddComponent<Spawner>();
  rt.Tick(0.016);  // Spawner adds a Recorder during Update
  ASSERT_NE(spawner->spawned, nullptr);
  // Created and enabled within the running frame, but neither started nor updated in it, although
  // it was added during Update.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"late:create", "late:enable"}));
  EXPECT_FALSE(spawner->spawned->started());
  gEvents.clear();
  rt.Tick(0.016);
  EXPECT_EQ(gEvents.front(), "late:start");

  // A component disabled before its first frame starts only after being enabled.
  gEvents.clear();
  auto* off = rt.CreateObject("Off")->AddComponentWith<Recorder>([](Recorder& r) { r.id = "off"; });
  off->SetEnabled(false);
  rt.Tick(0.016);
  EXPECT_FALSE(off->started());
  // Enabling doesn't start the component by itself; the next frame does.
  off->SetEnabled(true);
  EXPECT_FALSE(off->started());
  rt.Tick(0.016);
  EXPECT_TRUE(off->started());
}

TEST(Lifecycle, TemplatesDeliverCreateAfterBuilding) {
  gEvents.clear();
  Runtime rt;
  // Callbacks are held back until the whole tree stands, so an OnCreate can already find the
  // children. They then come parent first, create and enable together for each component.
  Template t{"Piece", [](GameObject& g) {
               g.AddComponentWith<Recorder>([](Recorder& r) { r.id = "root"; });
               auto* child = g.runtime().CreateObject("Child", g.transform());
               child->AddComponentWith<Recorder>([](Recorder& r) { r.id = "child"; });
               EXPECT_TRUE(gEvents.empty()) << "no callbacks while the template is building";
             }};
  Transform* parent = rt.CreateObject("Board")->transform();
  parent->SetPosition({100, 0, 0});
  // The position is in world space even with a parent: under a board at x = 100, world x = 10
  // becomes local x = -90.
  GameObject* p = rt.Instantiate(t, {10, 2, 3}, math::Euler(0, 90, 0), parent);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"root:create", "root:enable", "child:create",
                                               "child:enable"}));
  EXPECT_TRUE(math::Approximately(p->transform()->position(), {10, 2, 3}));
  EXPECT_EQ(p->transform()->parent(), parent);
  EXPECT_TRUE(math::Approximately(p->transform()->localPosition(), {-90, 2, 3}));
  EXPECT_NE(rt.FindPath("Board/Piece/Child"), nullptr);
}

TEST(Lifecycle, FindIncludesInactiveAndDestroyTakesChildren) {
  gEvents.clear();
  Runtime rt;
  auto* parent = rt.CreateObject("Parent");
  auto* child = rt.CreateObject("Child", parent->transform());
  child->AddComponentWith<Recorder>([](Recorder& r) { r.id = "child"; });
  // Switches off the child only through the hierarchy; its own flag stays on, and Find still
  // returns it.
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(rt.Find("Child"), child);
  Ref<GameObject> ref(child);
  rt.Destroy(parent);
  rt.Tick(0.016);
  EXPECT_FALSE(ref) << "a reference to a destroyed object turns null";
  // Only the parent was destroyed explicitly; the child went with it.
  EXPECT_EQ(rt.objectCount(), 0u);
  // inactive child: no disable callback pending, but destroy still runs
  EXPECT_EQ(gEvents.back(), "child:destroy");
}
