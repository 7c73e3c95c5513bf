/*
 * Registers a self-contained scene whose builder first makes the 3D world and then the canvas over
 * it. The world half places a camera, a light, simple generated meshes, a curved line and a
 * particle source; the interface half adds sample widgets and, on request, a dense grid of
 * buttons. Small helpers create an object, give it its transform or rectangle and hand back the
 * component to adjust. Nothing here reads or changes a match, and the one moving part written here
 * is a component that turns the die.
 */
#include "app/PresentationTestScene.h"

#include <array>
#include <string>

#include "platform/render/Camera.h"
#include "platform/render/Procedural.h"
#include "platform/render/Renderers.h"
#include "platform/routines/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"

namespace ludo::app {
namespace {

// Indexed by seat, 0 to 3; homes, pawns, player icons and grid icons take their colour from here.
const Color kSeat[4] = {{0.89f, 0.22f, 0.21f, 1}, {0.16f, 0.45f, 0.89f, 1},
                        {0.22f, 0.69f, 0.33f, 1}, {0.98f, 0.78f, 0.16f, 1}};

// Turns its object slowly, so the picture is alive.
class Spin : public Component {
 public:
  Vector3 degreesPerSecond{0, 30, 0};
  // Scaling by the frame time keeps the speed independent of the frame rate: 40 degrees a second
  // is about 0.67 degrees in a frame of 1/60 s. World space keeps the axis upright although the
  // die itself is tilted.
  void Update() override { transform()->Rotate(degreesPerSecond * Time::deltaTime(), Space::World); }
};

// The mesh is a shared pointer, so the four homes share one slab and the sixteen pawns one lathe
// mesh, while the colour is set on each object's own renderer.
GameObject* MeshObject(Runtime& rt, const char* name, std::shared_ptr<Mesh> mesh, Color c,
                       Vector3 pos, Transform* parent = nullptr) {
  auto* o = rt.CreateObject(name, parent);
  o->transform()->SetPosition(pos);
  auto* r = o->AddComponent<MeshRenderer>();
  r->sharedMesh = std::move(mesh);
  r->material.color = c;
  return o;
}

// Returns the new component rather than the object; callers reach the object or its transform
// through it to hang children such as labels and badges.
template <typename W>
W* Widget(Runtime& rt, const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos,
          Vector2 size) {
  auto* o = rt.CreateObject(name, parent);
  o->AddComponent<RectTransform>()->Place(anchor, pos, size);
  return o->AddComponent<W>();
}

Text* Label(Runtime& rt, Transform* parent, const std::string& text, float size, Color c) {
  auto* o = rt.CreateObject("Text", parent);
  o->AddComponent<RectTransform>()->Stretch();
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = c;
  return t;
}

void BuildWorld(Runtime& rt) {
  auto* cam = rt.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform()->SetPosition({0, 250, 215});
  cam->transform()->LookAt({0, -10, 5});
  cam->AddComponent<Camera>()->backgroundColor = Color{0.55f, 0.75f, 0.93f, 1};

  auto* sun = rt.CreateObject("Directional Light");
  sun->transform()->SetEulerAngles({55, -35, 0});
  sun->AddComponent<Light>();

  MeshObject(rt, "Board", procedural::Box({170, 4, 170}), {0.96f, 0.94f, 0.88f, 1}, {0, -2, 0});
  auto slab = procedural::Box({60, 1.2f, 60});
  const Vector2 homes[4] = {{-45, 45}, {45, -45}, {45, 45}, {-45, -45}};
  auto pawn = procedural::Lathe(procedural::PawnProfile(16), 28);
  for (int s = 0; s < 4; ++s) {
    // The home's second coordinate becomes world z. The board's top lies at y = 0, so a slab 1.2
    // thick centred at 0.6 rests on it, and pawns at 0.6 + 0.6 = 1.2 stand on the slab.
    Vector3 c(homes[s].x, 0.6f, homes[s].y);
    MeshObject(rt, "Home", slab, kSeat[s], c);
    for (int k = 0; k < 4; ++k) {
      // The low bit of k picks the side in x and the high bit the side in z: k = 2 gives (-12,
      // +12). Pieces are numbered through all seats, so seat 2's third pawn is Piece10.
      Vector3 p = c + Vector3(k % 2 ? 12.0f : -12.0f, 0.6f, k / 2 ? 12.0f : -12.0f);
      MeshObject(rt, ("Piece" + std::to_string(s * 4 + k)).c_str(), pawn, kSeat[s], p);
    }
  }
  // The track cross and the centre.
  MeshObject(rt, "TrackX", procedural::Box({170, 0.8f, 30}), {1, 1, 1, 1}, {0, 0.4f, 0});
  MeshObject(rt, "TrackZ", procedural::Box({30, 0.8f, 170}), {1, 1, 1, 1}, {0, 0.4f, 0});
  MeshObject(rt, "Centre", procedural::Cylinder(13, 2, 40), {0.98f, 0.85f, 0.3f, 1}, {0, 0.8f, 0});

  auto* ring = MeshObject(rt, "MarkerRing", procedural::Torus(9, 1.3f), kSeat[0], {-33, 1.6f, 57});
  ring->GetComponent<MeshRenderer>()->material.emission = Color{0.3f, 0.05f, 0.05f, 1};

  // Die: the face table (number -> face direction in the die's own axes).
  const std::array<Vector3, 6> faces = {Vector3(0, 0, 1),  Vector3(0, -1, 0), Vector3(1, 0, 0),
                                        Vector3(0, 1, 0),  Vector3(-1, 0, 0), Vector3(0, 0, -1)};
  auto* die = MeshObject(rt, "Dice", procedural::DieBox(14, faces), {1, 1, 1, 1}, {0, 14, 12});
  die->transform()->SetEulerAngles({-20, 35, 10});
  die->GetComponent<MeshRenderer>()->material.mainTexture = procedural::DieFaces(128);
  die->AddComponent<Spin>()->degreesPerSecond = Vector3(0, 40, 0);

  auto* line = rt.CreateObject("PredictionLine")->AddComponent<LineRenderer>();
  // The control point is the midpoint of a and b raised by 60, here (30, 64, 35). The curve
  // reaches half of that rise, so its middle is at y = 34.
  Vector3 a(60, 4, 60), b(0, 4, 10), mid = (a + b) * 0.5f + Vector3(0, 60, 0);
  std::vector<Vector3> pts;
  // Counting to 24 inclusive gives 25 points, so both ends of the curve are on the line.
  for (int i = 0; i <= 24; ++i) {
    float t = i / 24.0f;
    pts.push_back((1 - t) * (1 - t) * a + 2 * t * (1 - t) * mid + t * t * b);
  }
  line->SetPositions(pts);
  line->startWidth = line->endWidth = 2.0f;
  line->startColor = Color{1, 0.9f, 0.2f, 1};
  line->endColor = Color{1, 0.4f, 0.1f, 0.6f};

  auto* fx = rt.CreateObject("PieceFinishParticleEffect");
  fx->transform()->SetPosition({0, 2, 0});
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->loop = true;
  ps->playOnAwake = true;
  ps->rateOverTime = 40;
  ps->burstCount = 20;
  ps->startSpeed = 30;
  ps->gravity = 30;
  ps->startSize = 3;
}

void BuildInterface(Runtime& rt, const TestSceneOptions& options) {
  auto* canvasObject = rt.CreateObject("Canvas");
  canvasObject->AddComponent<RectTransform>()->Stretch();
  canvasObject->AddComponent<Canvas>();
  Transform* canvas = canvasObject->transform();

  auto* bar = Widget<Image>(rt, "TopBar", canvas, {0.5f, 1}, {0, -70}, {1040, 120});
  bar->color = Color{0.1f, 0.12f, 0.2f, 0.85f};
  bar->cornerRadius = 30;
  Label(rt, bar->transform(), "<b>Pawnix</b>  <size=34><color=#FFD54A>presentation test</color></size>",
        52, {1, 1, 1, 1});

  for (int s = 0; s < 4; ++s) {
    // Seats run round the screen from the lower left: 0 lower left, 1 lower right, 2 upper right,
    // 3 upper left. The 90 unit offset then moves each icon inwards from its edge.
    Vector2 anchor(s == 1 || s == 2 ? 1.0f : 0.0f, s >= 2 ? 0.82f : 0.3f);
    Vector2 pos(anchor.x > 0 ? -90.0f : 90.0f, 0);
    auto* icon = Widget<Image>(rt, "PlayerIcon" + std::to_string(s), canvas, anchor, pos, {130, 130});
    icon->sprite = Sprite::Create(procedural::RoundIcon(128, kSeat[s], {1, 1, 1, 1}));
    auto* badge = Widget<Image>(rt, "Badge", icon->transform(), {1, 1}, {-10, -10}, {56, 56});
    badge->sprite = Sprite::Create(procedural::NumberBadge(64, s + 1, {0.1f, 0.1f, 0.15f, 1}));
  }

  auto* roll = Widget<Button>(rt, "RollButton", canvas, {0.5f, 0}, {0, 140}, {420, 130});
  Label(rt, roll->transform(), "<b>ROLL</b>", 56, {1, 1, 1, 1});
  auto* view = Widget<Toggle>(rt, "View2DToggle", canvas, {0, 0}, {200, 320}, {320, 80});
  // The starting values of the toggle, slider and dropdown are set without notifying, so building
  // the scene does not count as a user's change.
  view->SetIsOnWithoutNotify(true);
  auto* viewText = Label(rt, view->transform(), "2D view", 36, {0.1f, 0.1f, 0.15f, 1});
  viewText->alignment = TextAnchor::MiddleLeft;
  auto* viewRect = viewText->gameObject()->GetComponent<RectTransform>();
  // On a stretched rectangle this makes the text 90 narrower, and the shift of 45 puts the whole
  // gap on the left, where the toggle's box is; the right edge stays where it was.
  viewRect->sizeDelta = {-90, 0};
  viewRect->anchoredPosition = {45, 0};
  auto* volume = Widget<Slider>(rt, "VolumeSlider", canvas, {1, 0}, {-230, 320}, {380, 70});
  volume->SetValueWithoutNotify(0.7f);
  auto* bots = Widget<Dropdown>(rt, "BotsDropdown", canvas, {0, 1}, {230, -210}, {380, 84});
  bots->options = {"1 computer", "2 computers", "3 computers"};
  bots->SetValueWithoutNotify(1);
  auto* name = Widget<InputField>(rt, "NameInput", canvas, {1, 1}, {-230, -210}, {380, 84});
  name->placeholder = "Your name";

  if (options.fullScreenWidgets) {
    auto* grid = rt.CreateObject("WidgetGrid", canvas);
    grid->AddComponent<RectTransform>()->Stretch();
    for (int i = 0; i < 24; ++i) {
      // Four columns, filled row by row from the top left: item 5 is in column 1, row 1, at (-120,
      // 330).
      float x = -360.0f + static_cast<float>(i % 4) * 240.0f;
      float y = 520.0f - static_cast<float>(i / 4) * 190.0f;
      auto* b = Widget<Button>(rt, "GridButton" + std::to_string(i), grid->transform(), {0.5f, 0.5f},
                               {x, y}, {210, 150});
      b->normalColor = Color{1, 1, 1, 0.8f};
      Label(rt, b->transform(), "Item <b>" + std::to_string(i + 1) + "</b>\n<size=26>1200 gold</size>",
            34, {1, 1, 1, 1});
      auto* icon = Widget<Image>(rt, "GridIcon", b->transform(), {0, 1}, {30, -30}, {48, 48});
      icon->sprite = Sprite::Create(procedural::RoundIcon(64, kSeat[i % 4], {1, 1, 1, 1}));
    }
  }
}

}  // namespace

void RegisterPresentationTestScene(Runtime& runtime, TestSceneOptions options) {
  // The options are captured by value because the builder runs when the scene is loaded, after
  // this function's parameter is gone.
  runtime.RegisterScene(kPresentationTestScene, [options](Runtime& rt) {
    BuildWorld(rt);
    BuildInterface(rt, options);
  });
}

}  // namespace ludo::app
