// Procedural pictures: avatars (friendly round faces in fifty variations), medals,
// coins and gems; and the default piece and die templates.
#include "app/AppArt.h"

#include <cmath>

#include "dice/DiceTemplate.h"
#include "frontend/SpriteLibrary.h"
#include "match/MatchTemplates.h"
#include "match/Presentation.h"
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

}  // namespace ludo::app
