// Procedural pictures: avatars (friendly round faces in fifty variations), medals,
// coins and gems; and the default piece and die templates.
#include "app/AppArt.h"

#include <cmath>

#include "dice/DiceTemplate.h"
#include "frontend/SpriteLibrary.h"
#include "match/MatchTemplates.h"
#include "match/Presentation.h"
#include "platform/render/GraphicsQuality.h"
#include "platform/render/Procedural.h"
#include "platform/render/Renderers.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"

namespace ludo::app {
namespace {

using procedural::FillDisc;
using procedural::FillRoundedRect;

Color Hsv(float h, float s, float v) {
  h = std::fmod(h, 1.0f) * 6.0f;
  int i = static_cast<int>(h);
  float f = h - static_cast<float>(i), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}

// An arc of small discs (smiles, hair lines). Angles in radians, counter-clockwise.
void Arc(Texture& t, Vector2 c, float radius, float from, float to, float thickness, Color col) {
  int steps = 40;
  for (int i = 0; i <= steps; ++i) {
    float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
    FillDisc(t, {c.x + radius * std::cos(a), c.y + radius * std::sin(a)}, thickness * 0.5f, col);
  }
}

// Avatar n: a coloured badge with a face; ears, hair or a hat vary with n.
std::shared_ptr<Texture> AvatarTexture(int n) {
  const int size = 160;
  const float s = static_cast<float>(size), c = s * 0.5f;
  auto t = std::make_shared<Texture>(size, size);
  t->name = AvatarKey(n);
  int k = n - kFirstAvatar;
  Color bg = Hsv(static_cast<float>(k) * 0.137f, 0.55f, 0.97f);
  Color ring{1, 1, 1, 1};
  const Color skins[5] = {{1.0f, 0.86f, 0.72f, 1}, {0.94f, 0.74f, 0.56f, 1}, {0.78f, 0.56f, 0.38f, 1},
                          {0.56f, 0.38f, 0.25f, 1}, {1.0f, 0.92f, 0.55f, 1}};
  Color skin = skins[k % 5];
  Color accent = Hsv(static_cast<float>(k) * 0.137f + 0.5f, 0.75f, 0.75f);
  FillDisc(*t, {c, c}, c - 1, ring);
  FillDisc(*t, {c, c}, c - 8, bg);
  Vector2 face{c, c - 6};
  float fr = s * 0.30f;
  int style = (k / 5) % 5;
  if (style == 1) {  // round ears (a bear)
    FillDisc(*t, {face.x - fr * 0.8f, face.y + fr * 0.8f}, fr * 0.36f, skin);
    FillDisc(*t, {face.x + fr * 0.8f, face.y + fr * 0.8f}, fr * 0.36f, skin);
  }
  if (style == 2) {  // pointed ears (a cat)
    for (int side = -1; side <= 1; side += 2)
      for (int i = 0; i < 14; ++i)
        FillDisc(*t, {face.x + side * fr * (0.55f + 0.02f * i), face.y + fr * (0.45f + 0.045f * i)},
                 fr * (0.28f - 0.018f * i), skin);
  }
  FillDisc(*t, face, fr, skin);
  if (style == 3) Arc(*t, face, fr * 0.92f, 0.35f, 2.8f, fr * 0.32f, accent);       // hair
  if (style == 4) {                                                                   // a cap
    FillRoundedRect(*t, Rect{face.x - fr, face.y + fr * 0.45f, fr * 2, fr * 0.55f}, fr * 0.25f, accent);
    FillRoundedRect(*t, Rect{face.x - fr * 0.2f, face.y + fr * 0.40f, fr * 1.5f, fr * 0.18f}, fr * 0.09f, accent);
  }
  Color eye{0.1f, 0.1f, 0.14f, 1};
  float ey = face.y + fr * 0.18f, ex = fr * 0.36f;
  FillDisc(*t, {face.x - ex, ey}, fr * 0.12f, eye);
  FillDisc(*t, {face.x + ex, ey}, fr * 0.12f, eye);
  FillDisc(*t, {face.x - ex + fr * 0.04f, ey + fr * 0.05f}, fr * 0.04f, Color{1, 1, 1, 1});
  FillDisc(*t, {face.x + ex + fr * 0.04f, ey + fr * 0.05f}, fr * 0.04f, Color{1, 1, 1, 1});
  Color cheek{1.0f, 0.45f, 0.45f, 0.45f};
  FillDisc(*t, {face.x - fr * 0.58f, face.y - fr * 0.12f}, fr * 0.13f, cheek);
  FillDisc(*t, {face.x + fr * 0.58f, face.y - fr * 0.12f}, fr * 0.13f, cheek);
  Arc(*t, {face.x, face.y - fr * 0.05f}, fr * 0.42f, 3.6f, 5.8f, fr * 0.1f, eye);  // smile
  t->Apply();
  return t;
}

std::shared_ptr<Texture> EmptySlotTexture() {
  const int size = 160;
  float c = static_cast<float>(size) * 0.5f;
  auto t = std::make_shared<Texture>(size, size);
  FillDisc(*t, {c, c}, c - 1, Color{1, 1, 1, 0.9f});
  FillDisc(*t, {c, c}, c - 8, Color{0.80f, 0.84f, 0.90f, 1});
  Color g{0.62f, 0.67f, 0.76f, 1};
  FillDisc(*t, {c, c + 18}, 26, g);  // a head and shoulders
  FillRoundedRect(*t, Rect{c - 44, c - 52, 88, 50}, 24, g);
  t->Apply();
  return t;
}

std::shared_ptr<Texture> MedalTexture(int place) {
  const Color fills[4] = {{0.98f, 0.74f, 0.10f, 1}, {0.66f, 0.70f, 0.78f, 1}, {0.82f, 0.50f, 0.24f, 1},
                          {0.40f, 0.55f, 0.90f, 1}};
  return procedural::NumberBadge(128, place, fills[(place - 1) & 3]);
}

std::shared_ptr<Texture> CoinTexture() {
  auto t = procedural::RoundIcon(96, Color{1.0f, 0.80f, 0.15f, 1}, Color{0.85f, 0.55f, 0.05f, 1}, 0.09f);
  FillDisc(*t, {40, 56}, 14, Color{1, 1, 1, 0.45f});
  t->Apply();
  return t;
}

std::shared_ptr<Texture> GemTexture() {
  const int size = 96;
  auto t = std::make_shared<Texture>(size, size);
  float c = size * 0.5f, r = size * 0.46f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = std::fabs(x + 0.5f - c), dy = std::fabs(y + 0.5f - c) * 0.8f;
      float d = dx + dy;
      if (d > r) continue;
      float shade = x < c ? 1.0f : 0.8f;
      float a = std::min(1.0f, r - d);
      t->BlendPixel(x, y, Color{0.25f * shade, 0.85f * shade, 0.95f * shade, a});
    }
  FillDisc(*t, {c - 12, c + 12}, 7, Color{1, 1, 1, 0.6f});
  t->Apply();
  return t;
}

std::shared_ptr<Texture> SelectionFrameTexture() {
  const int size = 160;
  float c = size * 0.5f;
  auto t = std::make_shared<Texture>(size, size);
  FillDisc(*t, {c, c}, c - 1, Palette::Orange);
  // Punch the centre out again: a ring.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
      if (d < c - 11) t->SetPixel(x, y, Color{0, 0, 0, 0});
    }
  t->Apply();
  return t;
}

// --- item pictures: the dice and piece sets of the shop and the inventory

// Colour helpers for the pictures.
Color Shade(Color c, float k) { return Color{math::Clamp01(c.r * k), math::Clamp01(c.g * k), math::Clamp01(c.b * k), c.a}; }
Color Mix(Color a, Color b, float t) { return math::Lerp(a, b, t); }

struct DieLook {
  Color face, shade, pip, one, edge;  // `shade`: the face colour turned from the light
  bool gloss = false;
};

// A die seen from above a corner: three faces (top lit, left and right in shade)
// with their pips, supersampled 3 x 3.
std::shared_ptr<Texture> DieIcon(const DieLook& look) {
  const int size = 192;
  auto t = std::make_shared<Texture>(size, size);
  const float s = 78.0f, cx = 96.0f, cy = 92.0f;
  const Vector2 o{cx, cy};
  const Vector2 upRight{0.866f * s, 0.5f * s}, upLeft{-0.866f * s, 0.5f * s}, down{0, -s};
  struct Face {
    Vector2 a, b;
    float light;
    int pips;
  };
  const Face faces[3] = {{upRight, upLeft, 1.0f, 1}, {upLeft, down, 0.84f, 2}, {upRight, down, 0.68f, 3}};
  auto sample = [&](Vector2 p) -> Color {
    Vector2 d = p - o;
    for (const Face& f : faces) {
      float det = f.a.x * f.b.y - f.a.y * f.b.x;
      float u = (d.x * f.b.y - d.y * f.b.x) / det, v = (f.a.x * d.y - f.a.y * d.x) / det;
      if (u < 0 || u > 1 || v < 0 || v > 1) continue;
      float edge = std::min({u, v, 1 - u, 1 - v});
      if (edge < 0.035f) return Shade(look.edge, f.light);
      Color c = Mix(look.shade, look.face, (f.light - 0.6f) / 0.4f + 0.1f * edge);
      if (look.gloss && f.pips == 1) {
        float g = std::exp(-((u - 0.35f) * (u - 0.35f) + (v - 0.35f) * (v - 0.35f)) * 18.0f);
        c = Mix(c, Color{1, 0.98f, 0.86f, 1}, g * 0.7f);
      }
      for (Vector2 q : procedural::PipLayout(f.pips)) {
        float r = f.pips == 1 ? 0.15f : 0.1f;
        if (std::hypot(u - q.x, v - q.y) < r) return Shade(f.pips == 1 ? look.one : look.pip, 0.6f + 0.4f * f.light);
      }
      return c;
    }
    return Color{0, 0, 0, 0};
  };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Color sum{0, 0, 0, 0};
      for (int k = 0; k < 9; ++k) {
        Color c = sample({x + (k % 3 + 0.5f) / 3.0f, y + (k / 3 + 0.5f) / 3.0f});
        sum.r += c.r * c.a; sum.g += c.g * c.a; sum.b += c.b * c.a; sum.a += c.a;
      }
      if (sum.a <= 0) continue;
      t->SetPixel(x, y, Color{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / 9.0f});
    }
  t->Apply();
  return t;
}

// A pawn of the game's silhouette (procedural::PawnProfile), lit from the upper
// left, standing with its base centre at `base`, `height` pixels tall.
enum class PawnFinish { Glossy, Crystal };
void DrawPawn(Texture& t, Vector2 base, float height, Color body, PawnFinish finish = PawnFinish::Glossy) {
  const auto profile = procedural::PawnProfile(1.0f);
  auto radiusAt = [&](float y) {
    for (size_t i = 1; i < profile.size(); ++i) {
      const Vector2 a = profile[i - 1], b = profile[i];
      if (y <= b.y && b.y > a.y) return math::Lerp(a.x, b.x, (y - a.y) / (b.y - a.y));
    }
    return 0.0f;
  };
  const Color outline = Shade(body, 0.55f);
  auto sample = [&](float px, float py) -> Color {
    float y = (py - base.y) / height;
    if (y < 0 || y > 1) return Color{0, 0, 0, 0};
    float r = radiusAt(y) * height;
    float dx = px - base.x;
    if (r <= 0 || std::fabs(dx) > r) return Color{0, 0, 0, 0};
    if (std::fabs(dx) > r - 1.6f || y > 1 - 1.6f / height || y < 1.6f / height) return outline;
    float n = dx / r;  // -1 left edge .. 1 right edge
    float light = 0.62f + 0.45f * (std::sqrt(std::max(0.0f, 1 - n * n)) * 0.8f - n * 0.35f);
    Color c = Shade(body, light);
    if (finish == PawnFinish::Crystal) {
      int facet = static_cast<int>(std::floor((n + 1) * 3.0f));
      c = Shade(body, 0.75f + 0.12f * static_cast<float>(facet % 3));
      c.a = 0.92f;
    }
    if (n > -0.62f && n < -0.36f) c = Mix(c, Color{1, 1, 1, c.a}, 0.35f);  // the highlight
    return c;
  };
  int x0 = static_cast<int>(base.x - height * 0.4f), x1 = static_cast<int>(base.x + height * 0.4f) + 1;
  int y0 = static_cast<int>(base.y) - 1, y1 = static_cast<int>(base.y + height) + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      Color sum{0, 0, 0, 0};
      float alpha = 0;
      for (int k = 0; k < 9; ++k) {
        Color c = sample(x + (k % 3 + 0.5f) / 3.0f, y + (k / 3 + 0.5f) / 3.0f);
        sum.r += c.r * c.a; sum.g += c.g * c.a; sum.b += c.b * c.a; alpha += c.a;
      }
      if (alpha <= 0) continue;
      t.BlendPixel(x, y, Color{sum.r / alpha, sum.g / alpha, sum.b / alpha, alpha / 9.0f});
    }
}

// A soft oval shadow for a picture's pieces to stand on.
void GroundShadow(Texture& t, Vector2 centre, float rx, float ry) {
  for (int y = static_cast<int>(centre.y - ry); y <= static_cast<int>(centre.y + ry); ++y)
    for (int x = static_cast<int>(centre.x - rx); x <= static_cast<int>(centre.x + rx); ++x) {
      float d = std::hypot((x + 0.5f - centre.x) / rx, (y + 0.5f - centre.y) / ry);
      if (d < 1) t.BlendPixel(x, y, Color{0.05f, 0.08f, 0.2f, 0.22f * (1 - d * d)});
    }
}

std::shared_ptr<Texture> ClassicPiecesIcon() {
  auto t = std::make_shared<Texture>(192, 192);
  GroundShadow(*t, {96, 30}, 84, 16);
  DrawPawn(*t, {58, 44}, 104, Palette::Seat[1]);
  DrawPawn(*t, {134, 44}, 104, Palette::Seat[2]);
  DrawPawn(*t, {96, 22}, 124, Palette::Seat[0]);
  t->Apply();
  return t;
}

std::shared_ptr<Texture> RoyalPiecesIcon() {
  auto t = std::make_shared<Texture>(192, 192);
  GroundShadow(*t, {96, 24}, 56, 12);
  const float h = 140, top = 24 + h;
  DrawPawn(*t, {96, 24}, h, Color{0.52f, 0.26f, 0.82f, 1});
  // A gold crown on the head: a band and three points with jewels.
  const Color gold{1.0f, 0.78f, 0.16f, 1}, dark{0.78f, 0.52f, 0.05f, 1};
  FillRoundedRect(*t, Rect{96 - 24, top - 12, 48, 12}, 3, dark);
  FillRoundedRect(*t, Rect{96 - 23, top - 11, 46, 9}, 3, gold);
  for (int k = -1; k <= 1; ++k) {
    float x = 96 + 17.0f * static_cast<float>(k);
    for (int i = 0; i < 12; ++i) FillDisc(*t, {x, top - 2 + i * 1.4f}, 6.0f - 0.45f * static_cast<float>(i), gold);
    FillDisc(*t, {x, top + 16}, 3.4f, k == 0 ? Color{0.9f, 0.15f, 0.25f, 1} : Color{0.2f, 0.55f, 0.95f, 1});
  }
  t->Apply();
  return t;
}

std::shared_ptr<Texture> CrystalPiecesIcon() {
  auto t = std::make_shared<Texture>(192, 192);
  GroundShadow(*t, {96, 24}, 56, 12);
  DrawPawn(*t, {96, 24}, 148, Color{0.50f, 0.86f, 1.0f, 1}, PawnFinish::Crystal);
  // Sparkles: four-pointed stars.
  for (Vector2 c : {Vector2{52, 140}, Vector2{142, 112}, Vector2{130, 168}}) {
    for (int i = 0; i < 10; ++i) {
      float k = static_cast<float>(i);
      FillDisc(*t, {c.x + k, c.y}, 2.6f - 0.25f * k, Color{1, 1, 1, 0.95f});
      FillDisc(*t, {c.x - k, c.y}, 2.6f - 0.25f * k, Color{1, 1, 1, 0.95f});
      FillDisc(*t, {c.x, c.y + k}, 2.6f - 0.25f * k, Color{1, 1, 1, 0.95f});
      FillDisc(*t, {c.x, c.y - k}, 2.6f - 0.25f * k, Color{1, 1, 1, 0.95f});
    }
  }
  t->Apply();
  return t;
}

void RegisterSprite(const std::string& key, std::function<std::shared_ptr<Texture>()> make) {
  SpriteLibrary::Standard().Register(key, [key, make] { return Sprite::Create(make(), key); });
}

}  // namespace

std::string AvatarKey(int number) { return "IconsButton (" + std::to_string(number); }

void RegisterGameArt(Runtime& runtime) {
  AssetLoader& loader = AssetLoader::Of(runtime);
  for (int n = kFirstAvatar; n <= kLastAvatar; ++n) {
    std::string key = AvatarKey(n);
    RegisterSprite(key, [n] { return AvatarTexture(n); });
    // The icon object's name carries the closing parenthesis the address lacks.
    loader.Register<AvatarIcon>(
        key, [key] { return std::make_shared<AvatarIcon>(AvatarIcon{key + ")", SpriteLibrary::Standard().Get(key)}); },
        {"playericon"});
  }
  RegisterSprite("Empty_BG_UI_Icon", [] { return EmptySlotTexture(); });
  loader.Register<AvatarIcon>("Empty_BG_UI_Icon", [] {
    return std::make_shared<AvatarIcon>(AvatarIcon{"Empty_BG_UI_Icon", SpriteLibrary::Standard().Get("Empty_BG_UI_Icon")});
  });
  for (int place = 1; place <= 4; ++place) {
    std::string key = "WinsIcon" + std::to_string(place);
    RegisterSprite(key, [place] { return MedalTexture(place); });
    loader.Register<UiPicture>(key, [key] { return std::make_shared<UiPicture>(UiPicture{key}); });
  }
  RegisterSprite("Gold", [] { return CoinTexture(); });
  RegisterSprite("Gem", [] { return GemTexture(); });
  RegisterSprite("SelectionFrame", [] { return SelectionFrameTexture(); });
  RegisterSprite("ItemClassicDie", [] {
    return DieIcon({Color{0.99f, 0.99f, 0.97f, 1}, Color{0.70f, 0.73f, 0.80f, 1}, Color{0.12f, 0.13f, 0.18f, 1},
                    Color{0.86f, 0.12f, 0.14f, 1}, Color{0.72f, 0.74f, 0.80f, 1}});
  });
  RegisterSprite("ItemGoldenDie", [] {
    return DieIcon({Color{1.0f, 0.87f, 0.36f, 1}, Color{0.86f, 0.50f, 0.04f, 1}, Color{0.36f, 0.19f, 0.03f, 1},
                    Color{0.62f, 0.08f, 0.06f, 1}, Color{0.80f, 0.52f, 0.06f, 1}, true});
  });
  RegisterSprite("ItemClassicPieces", [] { return ClassicPiecesIcon(); });
  RegisterSprite("ItemRoyalPieces", [] { return RoyalPiecesIcon(); });
  RegisterSprite("ItemCrystalPieces", [] { return CrystalPiecesIcon(); });

  // The default piece set: the match's piece with a pawn to look at. The seat
  // tints it with its colour.
  loader.Register<Template>("Pieces/G_Default", [] {
    Template base = MakeLudoPieceTemplate();
    auto pawn = procedural::Lathe(procedural::PawnProfile(kPieceColliderHeight), 28);
    return std::make_shared<Template>(Template{"G_Default", [base, pawn](GameObject& o) {
      base.build(o);
      auto* r = o.AddComponent<MeshRenderer>();
      r->sharedMesh = pawn;
    }});
  });
  loader.Register<Template>("Dices/default", [] { return std::make_shared<Template>(dice::DiceTemplate()); });
}

namespace {
std::shared_ptr<Texture> SoftDisc() {
  static std::shared_ptr<Texture> disc = [] {
    auto t = std::make_shared<Texture>(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float d = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 32.0f) / 32.0f;
        float a = d < 1 ? (1 - d * d) * (1 - d * d) : 0.0f;
        t->SetPixel(x, y, Color{1, 1, 1, a});
      }
    t->Apply();
    return t;
  }();
  return disc;
}
}  // namespace

void BlobShadow::Start() {
  auto* o = runtime().CreateObject(gameObject()->name + "Shadow", transform()->parent());
  auto* r = o->AddComponent<MeshRenderer>();
  r->sharedMesh = procedural::Quad(2.0f, 2.0f);
  r->material.mainTexture = SoftDisc();
  r->material.unlit = true;
  r->material.color = Color{0.04f, 0.06f, 0.16f, opacity};
  shadow_ = o;
  LateUpdate();
}

void BlobShadow::LateUpdate() {
  GameObject* o = shadow_.Get();
  if (!o) return;
  bool on = GraphicsQuality::Current().shadows && gameObject()->activeInHierarchy();
  if (o->activeSelf() != on) o->SetActive(on);
  if (!on) return;
  Vector3 p = transform()->position();
  float lift = std::max(0.0f, p.y - groundY);
  float k = math::Clamp01(1.0f - lift / std::max(fadeHeight, 1e-3f));
  o->transform()->SetPosition({p.x, groundY + 0.012f, p.z});
  o->transform()->SetRotation(math::Euler(90, 0, 0));  // the quad faces up
  o->transform()->SetLocalScale(Vector3{radius * (0.7f + 0.3f * k)});
  if (auto* r = o->GetComponent<MeshRenderer>()) r->material.color.a = std::min(opacity * (0.35f + 0.65f * k), 0.99f);
}

void BlobShadow::OnDestroy() {
  if (GameObject* o = shadow_.Get()) runtime().Destroy(o);
}

void QualityMesh::Apply() {
  auto* r = gameObject()->GetComponent<MeshRenderer>();
  if (!r) return;
  const std::shared_ptr<Mesh>& want = GraphicsQuality::Current().meshDetail < 1.0f && coarse ? coarse : fine;
  if (want && r->sharedMesh != want) r->sharedMesh = want;
}

}  // namespace ludo::app
