/*
 * Drives buttons, sliders and other widgets with simulated touches and keys, and checks whether
 * the interface or the scene gets a touch. The fixture builds a canvas and a scene component that
 * counts the touches it sees; a test adds widgets, feeds input, runs frames and then compares
 * state. Widgets are placed in canvas units, while touches and rectangles are in screen pixels,
 * two units to a pixel.
 */
#include <gtest/gtest.h>

#include "platform/input/TouchInput.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Headless.h"
#include "platform/ui/UiSystem.h"

namespace ludo {
namespace {

// A scene component reading the touch actions, as the seat controller does.
class SceneTouchReader : public Component {
 public:
  int framesTouched = 0, taps = 0;
  void Update() override {
    auto& map = TouchInput::Of(runtime())->ScreenTouch();
    framesTouched += map.FindAction("OnTouch")->IsPressed();
    taps += map.FindAction("Tap")->triggered();
  }
};

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(540, 960);
    canvas = runtime.CreateObject("Canvas");
    canvas->AddComponent<RectTransform>()->Stretch();
    canvas->AddComponent<Canvas>();  // 1080 x 1920 reference: scale 0.5
    reader = runtime.CreateObject("Seat")->AddComponent<SceneTouchReader>();
  }
  template <typename W>
  W* Widget(const char* name, Vector2 anchor, Vector2 pos, Vector2 size) {
    // The parent is the canvas, so size and position are halved on screen: 300 x 120 units cover
    // 150 x 60 pixels.
    auto* o = runtime.CreateObject(name, canvas->transform());
    o->AddComponent<RectTransform>()->Place(anchor, pos, size);
    return o->AddComponent<W>();
  }
  Vector2 CentreOf(const char* name) {
    return runtime.Find(name)->GetComponent<RectTransform>()->screenRect().center();
  }
  void Frames(int n) { loop.RunFrames(n); }

  // Must stay first: the members below are initialised from runtime in the order of declaration.
  Runtime runtime;
  TouchInput* input = runtime.AddSystem<TouchInput>();
  UiSystem* ui = runtime.AddSystem<UiSystem>();
  HeadlessLoop loop{runtime};
  GameObject* canvas = nullptr;
  SceneTouchReader* reader = nullptr;
};

TEST_F(WidgetTest, AnchoredRectangles) {
  struct Case {
    Vector2 anchorMin, anchorMax, position, size, pivot;
    Rect expected;  // screen pixels at canvas scale 0.5
  };
  // y grows upwards. First row: the centre is (270, 480) and 200 x 100 units are 100 x 50 pixels,
  // so the corner is at (220, 455). Top-left row: the top edge is 960 - 20 = 940, and less the
  // height of 30 that gives 910. In the stretched row the size is added to the parent's, so -40
  // units give 540 - 20 = 520.
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0.5f, 0.5f}, {220, 455, 100, 50}},
      {{0, 1}, {0, 1}, {20, -40}, {100, 60}, {0, 1}, {10, 910, 50, 30}},       // top-left
      {{1, 0}, {1, 0}, {-10, 10}, {80, 80}, {1, 0}, {495, 5, 40, 40}},          // bottom-right
      {{0, 0}, {1, 1}, {0, 0}, {-40, -40}, {0.5f, 0.5f}, {10, 10, 520, 940}},   // stretched, inset
      {{0, 0}, {1, 0}, {0, 50}, {0, 100}, {0.5f, 0}, {0, 25, 540, 50}},         // bottom bar
  };
  auto* rt = runtime.CreateObject("Panel", canvas->transform())->AddComponent<RectTransform>();
  for (const Case& c : cases) {
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->anchoredPosition = c.position;
    rt->sizeDelta = c.size;
    rt->pivot = c.pivot;
    Rect r = rt->screenRect();
    EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(r.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(r.width, c.expected.width, 1e-3f);
    EXPECT_NEAR(r.height, c.expected.height, 1e-3f);
  }
  // A child inside the panel follows it, and the panel's scale (a tween) scales both.
  rt->Place({0.5f, 0.5f}, {0, 0}, {400, 400});
  auto* child = runtime.CreateObject("Inner", rt->transform())->AddComponent<RectTransform>();
  child->Place({1, 1}, {0, 0}, {100, 100}, {1, 1});
  // The panel is 200 pixels wide around (270, 480), so its top right corner is (370, 580); the
  // child hangs from it by its own corner, at 370 - 50 and 580 - 50.
  EXPECT_EQ(child->screenRect(), (Rect{320, 530, 50, 50}));
  rt->transform()->SetLocalScale(Vector3(0.5f));
  // The panel shrinks about its centre to 100 pixels, moving that corner to (320, 530), and the
  // child to 25 pixels.
  EXPECT_EQ(child->screenRect(), (Rect{295, 505, 25, 25}));
}

TEST_F(WidgetTest, TapOnAButtonClicksItAndDoesNotReachTheScene) {
  auto* button = Widget<Button>("RollButton", {0.5f, 0.5f}, {0, 0}, {300, 120});
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });

  input->Tap(runtime.Find("RollButton") ? CentreOf("RollButton") : Vector2{});
  Frames(3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(reader->framesTouched, 0);
  EXPECT_EQ(reader->taps, 0);

  // Beside the button the tap is the scene's.
  input->Tap({20, 20});
  // The button covers x 195 to 345 and y 450 to 510, so the tap at (20, 20) misses it.
  Frames(3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(reader->taps, 1);

  // Not interactable, hidden, or released elsewhere: no click.
  button->interactable = false;
  input->Tap(CentreOf("RollButton"));
  Frames(3);
  EXPECT_EQ(reader->taps, 2);  // a disabled button does not swallow the touch
  button->interactable = true;
  button->gameObject()->SetActive(false);
  input->Tap(CentreOf("RollButton"));
  Frames(3);
  button->gameObject()->SetActive(true);
  // The button takes the touch at the press and keeps it, so the release at (5, 5) is neither a
  // click nor a tap for the scene.
  input->Press(CentreOf("RollButton"));
  input->Move({5, 5});
  input->Release();
  Frames(4);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(reader->taps, 3);  // the hidden one; the dragged-off touch was the button's
}

TEST_F(WidgetTest, ImageAboveAButtonBlocksItAndLabelsInsideDoNot) {
  auto* button = Widget<Button>("Play", {0.5f, 0.5f}, {0, 0}, {300, 120});
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  auto* label = runtime.CreateObject("Label", button->transform());
  label->AddComponent<RectTransform>()->Stretch();
  label->AddComponent<Text>()->text = "<b>Play</b>";
  auto* icon = runtime.CreateObject("Icon", button->transform());
  // Its centre is 30 pixels from the button's left edge, at x 225, so the second tap lands on the
  // icon and not on the bare button.
  icon->AddComponent<RectTransform>()->Place({0, 0.5f}, {60, 0}, {80, 80});
  icon->AddComponent<Image>();  // raycast target inside the button: still the button

  input->Tap(CentreOf("Play"));
  Frames(3);
  input->Tap(CentreOf("Icon"));
  Frames(3);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(label->GetComponent<Text>()->plainText(), "Play");

  // Created after the button under the same parent, so it lies on top.
  auto* cover = Widget<Image>("Cover", {0.5f, 0.5f}, {0, 0}, {1000, 1000});
  input->Tap(CentreOf("Play"));
  Frames(3);
  EXPECT_EQ(clicks, 2);
  // The image blocks the button but does not itself count as a widget.
  EXPECT_EQ(ui->WidgetAt(CentreOf("Play")), nullptr);
  cover->raycastTarget = false;
  EXPECT_EQ(ui->WidgetAt(CentreOf("Play")), button);
}

TEST_F(WidgetTest, ToggleSliderDropdownAndInputKeepTheirState) {
  auto* toggle = Widget<Toggle>("View2D", {0.5f, 0.9f}, {0, 0}, {300, 80});
  auto* slider = Widget<Slider>("Volume", {0.5f, 0.7f}, {0, 0}, {800, 80});
  auto* dropdown = Widget<Dropdown>("Bots", {0.5f, 0.5f}, {0, 0}, {400, 80});
  auto* field = Widget<InputField>("Name", {0.5f, 0.3f}, {0, 0}, {600, 90});
  dropdown->options = {"1", "2", "3"};
  field->characterLimit = 5;
  std::vector<bool> toggled;
  toggle->onValueChanged.AddListener([&](bool on) { toggled.push_back(on); });
  std::string ended;
  field->onEndEdit.AddListener([&](const std::string& t) { ended = t; });

  input->Tap(CentreOf("View2D"));
  Frames(3);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(toggled, std::vector<bool>{true});

  // Drag the slider from its left end to three quarters.
  Rect sr = runtime.Find("Volume")->GetComponent<RectTransform>()->screenRect();
  input->Press({sr.x + 1, sr.center().y});
  // The slider spans x 70 to 470, so three quarters is 370, and the value is the pointer's share
  // of the width.
  input->Move({sr.x + sr.width * 0.75f, sr.center().y});
  input->Release();
  Frames(4);
  EXPECT_NEAR(slider->value(), 0.75f, 1e-3f);
  EXPECT_EQ(reader->framesTouched, 0);

  // Open the list, pick the third entry.
  input->Tap(CentreOf("Bots"));
  Frames(3);
  ASSERT_TRUE(dropdown->expanded());
  Rect dr = runtime.Find("Bots")->GetComponent<RectTransform>()->screenRect();
  // The list opens downwards in rows as high as the closed box. dr.y is the bottom edge, so the
  // third row has its middle 2.5 heights below it.
  input->Tap({dr.center().x, dr.y - dr.height * 2.5f});
  Frames(3);
  EXPECT_FALSE(dropdown->expanded());
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(dropdown->captionText(), "3");
  // A tap outside an open list only closes it.
  input->Tap(CentreOf("Bots"));
  Frames(3);
  input->Tap({20, 20});
  Frames(3);
  EXPECT_FALSE(dropdown->expanded());
  EXPECT_EQ(reader->taps, 0);

  // Type a name; the limit counts characters; Backspace; Return ends the edit.
  input->Tap(CentreOf("Name"));
  Frames(3);
  ASSERT_TRUE(field->isFocused());
  input->TypeText("Zoë");
  Frames(1);
  // Zoë is three characters but four bytes in UTF-8. Two more fit within 5, so z is dropped; a
  // limit on bytes would drop y as well.
  input->TypeText("xyz");
  Frames(1);
  EXPECT_EQ(field->text(), "Zoëxy");
  input->PressKey(Key::Backspace);
  Frames(1);
  EXPECT_EQ(field->text(), "Zoëx");
  input->PressKey(Key::Return);
  Frames(1);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended, "Zoëx");
}

}  // namespace
}  // namespace ludo
