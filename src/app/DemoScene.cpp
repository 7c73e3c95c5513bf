/*
 * Plays a scripted run of the runtime without a window and prints its progress. The first scene
 * makes a narrator that outlives scene loads and a director, whose coroutine waits in game and
 * real time, changes the time scale, runs a tween and loads the second scene. The object there
 * marks the narrator finished, which ends the runner's loop.
 */
#include "app/DemoScene.h"

#include <iomanip>

#include "platform/routines/Tween.h"
#include "platform/scene/Headless.h"

namespace ludo::app {
namespace {

// Survives the scene switch and counts the frames of the whole demo.
class DemoNarrator : public Component {
 public:
  // Borrowed: the stream must outlive the narrator. Say writes through it without a null check, so
  // it is set when the component is added.
  std::ostream* out = nullptr;
  // A complete run makes 7: one when the first scene starts, five in the script and one in the
  // second scene.
  int steps = 0;
  bool finished = false;

  void Say(const std::string& what) {
    *out << "[t=" << std::fixed << std::setprecision(2) << Time::time() << " real="
         << Time::realtimeSinceStartup() << " scale=" << Time::timeScale() << "] " << what << "\n";
    ++steps;
  }
};

class DemoDirector : public Component {
 public:
  void Start() override {
    narrator_ = runtime().Find("Narrator")->GetComponent<DemoNarrator>();
    narrator_->Say("scene '" + runtime().activeSceneName() + "' started");
    StartRoutine(Script(), "script");
  }

 private:
  Routine Script() {
    narrator_->Say("waiting 1 game second at time scale 1");
    co_await WaitSeconds(1.0);
    Time::SetTimeScale(2.0f);
    narrator_->Say("time scale 2: waiting 2 game seconds (1 real second)");
    co_await WaitSeconds(2.0);
    Time::SetTimeScale(0.0f);
    narrator_->Say("time scale 0: game time stops; waiting 0.5 real seconds");
    // Game time stands still at scale 0, so a wait in game seconds would not end here.
    co_await WaitRealSeconds(0.5);
    Time::SetTimeScale(1.0f);
    auto* box = runtime().CreateObject("Box");
    bool grown = false;
    Tweens::Of(runtime())
        .Scale(box->transform(), Vector3(2.0f), 0.5f)
        .SetEase(Ease::InOutBounce)
        .OnComplete([&grown] { grown = true; });
    // The callback writes to a local of this coroutine by reference; staying suspended until the
    // flag is set keeps that local alive for it.
    co_await WaitUntil([&grown] { return grown; });
    narrator_->Say("tween finished: box scale " + std::to_string(box->transform()->localScale().x));
    narrator_->Say("loading scene 'DemoEnd'");
    runtime().LoadScene("DemoEnd");
  }
  DemoNarrator* narrator_ = nullptr;
};

class DemoEnding : public Component {
 public:
  void Start() override {
    // Relies on the first scene having made the narrator, so this scene has to be entered after
    // that one.
    auto* n = runtime().Find("Narrator")->GetComponent<DemoNarrator>();
    n->Say("scene '" + runtime().activeSceneName() + "' started; the narrator survived, box gone: " +
           (runtime().Find("Box") ? "no" : "yes"));
    n->finished = true;
  }
};

}  // namespace

void RegisterDemoScenes(Runtime& runtime, std::ostream& out) {
  runtime.RegisterScene("DemoStart", [&out](Runtime& rt) {
    // Loading this scene again keeps the surviving narrator and its step count instead of adding a
    // second one.
    if (!rt.Find("Narrator")) {
      auto* n = rt.CreateObject("Narrator");
      n->AddComponentWith<DemoNarrator>([&out](DemoNarrator& d) { d.out = &out; });
      rt.DontDestroyOnLoad(n);
    }
    rt.CreateObject("Director")->AddComponent<DemoDirector>();
  });
  runtime.RegisterScene("DemoEnd", [](Runtime& rt) {
    rt.CreateObject("Ending")->AddComponent<DemoEnding>();
  });
}

int RunDemo(std::ostream& out) {
  Runtime runtime;
  RegisterDemoScenes(runtime, out);
  runtime.LoadSceneImmediate("DemoStart");
  HeadlessLoop loop(runtime);
  // This pointer is used after the scene switch too, which works because the narrator is kept
  // across loads.
  auto* narrator = runtime.Find("Narrator")->GetComponent<DemoNarrator>();
  bool done = loop.RunUntil([&] { return narrator->finished; }, 30.0);
  out << (done ? "demo complete: " : "demo did not finish: ") << narrator->steps << " steps, "
      << runtime.frameCount() << " frames\n";
  return done ? 0 : 1;
}

}  // namespace ludo::app
