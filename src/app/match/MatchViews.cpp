// The drawing counterparts of the match's presentation state (see MatchViews.h).
#include "app/match/MatchViews.h"

#include <algorithm>
#include <cmath>

#include "app/match/MatchArt.h"
#include "board/GlobalPosition.h"
#include "frontend/PlayerProfile.h"
#include "match/NetworkManagerLink.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/routines/Time.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "seats/PlayerScript.h"

namespace ludo::app::match {
namespace {
// Alpha is forced to 1 whatever the input has; the views use the result as an emission colour.
Color Scaled(const Color& c, float f) { return Color{c.r * f, c.g * f, c.b * f, 1}; }
Color WithAlpha(Color c, float a) { return c.a = a, c; }
}  // namespace

// ---------------------------------------------------------------- 3D

void MeshDataSync::LateUpdate() {
  // The bounds serve as the sign of a change: vertices are copied again only when either corner
  // differs from the last copy. Code that moves vertices must therefore update the bounds too.
  auto* data = gameObject()->GetComponent<MeshData>();
  if (!data || !target || data->vertices.empty()) return;
  if (synced_ && data->boundsMin == shownMin_ && data->boundsMax == shownMax_) return;
  Mesh* mesh = target->mesh();
  // Only positions are replaced, so the counts must agree for the mesh's other data to keep
  // fitting. On a mismatch nothing is recorded and the next frame tries again.
  if (!mesh || mesh->vertexCount() != static_cast<int>(data->vertices.size())) return;
  mesh->SetVertices(data->vertices);
  shownMin_ = data->boundsMin;
  shownMax_ = data->boundsMax;
  synced_ = true;
}

// Infers the answer from the match's highlighters: the piece may be chosen when it belongs to the
// seat on turn and the highlighter with its id is active and within 1 unit of it.
bool PieceView::Movable() const {
  auto* piece = gameObject()->GetComponent<LudoPieceBehaviour>();
  LudoGameMode* gm = LudoGameMode::instance;
  if (!piece || !gm || piece->pieceId < 0 ||
      piece->pieceId >= static_cast<int>(gm->PieceHeighlighterList.size()))
    return false;
  SeatController* seat = gm->SeatAt(gm->playerTurn);
  // Ids repeat between seats, so the id alone would also match another seat's piece; comparing
  // pointers settles it.
  if (!seat || seat->Piece(piece->pieceId) != piece) return false;
  GameObject* h = gm->PieceHeighlighterList[static_cast<size_t>(piece->pieceId)];
  // The distance uses the piece's own transform. LateUpdate moves only the child parts, so the
  // bobbing cannot carry a piece out of range.
  return h && h->activeSelf() &&
         math::Distance(h->transform()->position(), transform()->position()) < 1.0f;
}

// Spreads pieces of one seat that share a square, in world axes. The result is zero for a lone
// piece, a position below 1 or a piece already marked bOverlapScaled.
Vector3 PieceView::StackOffset() const {
  auto* piece = gameObject()->GetComponent<LudoPieceBehaviour>();
  LudoGameMode* gm = LudoGameMode::instance;
  if (!piece || !gm || piece->GlobalPosition < 1 || piece->bOverlapScaled) return Vector3{0.0f};
  SeatController* seat = nullptr;
  // The owner is found by searching the seats for this very piece; the loop stops at the first
  // match.
  for (int s = 0; s < static_cast<int>(gm->PlayersIndex.size()) && !seat; ++s) {
    SeatController* c = gm->SeatAt(s);
    if (c && c->Piece(piece->pieceId) == piece) seat = c;
  }
  if (!seat) return Vector3{0.0f};
  int index = 0, count = 0;
  // The index is the piece's rank among those on the square, by slot in the seat, so each gets a
  // different place and keeps it while the group is unchanged.
  for (int k = 0; k < kPiecesPerSeat; ++k) {
    LudoPieceBehaviour* p = seat->Piece(k);
    if (!p || p->GlobalPosition != piece->GlobalPosition) continue;
    if (p == piece) index = count;
    ++count;
  }
  if (count < 2) return Vector3{0.0f};
  // Across the arm the square is 15 wide, along it 10 long; a piece is 6 across.
  bool armAlongX = false;
  if (board::IsTrack(piece->GlobalPosition)) {
    armAlongX = TrackSquares()[static_cast<size_t>(piece->GlobalPosition)].alongX;
  } else {
    // Off the track the seat decides the direction: seats 2 and 3 count as lying along x, 0 and 1
    // along z.
    armAlongX = (piece->playerIndex & 3) >= 2;
  }
  float across = 0.0f, along = 0.0f;
  // Two pieces stand 6.2 apart, just clear of each other's width of 6. Three stand at -4.4, 0 and
  // 4.4. Four form a 2 x 2 grid: index 2 goes to (-3.1, 2.6).
  if (count == 2) across = index == 0 ? -3.1f : 3.1f;
  else if (count == 3) across = -4.4f + 4.4f * static_cast<float>(index);
  else across = index % 2 ? 3.1f : -3.1f, along = index < 2 ? -2.6f : 2.6f;
  // The pair was worked out relative to the arm; an arm along x swaps which world axis is which.
  return armAlongX ? Vector3{along, 0, across} : Vector3{across, 0, along};
}

// Shows the state of the piece on its child parts and material, leaving the object's own transform
// to the match. Emblems are refreshed only when the seat changes.
void PieceView::LateUpdate() {
  auto* piece = gameObject()->GetComponent<LudoPieceBehaviour>();
  int seat = piece ? piece->playerIndex : -1;
  if (seat != shownSeat_) {
    // The extra test for a negative seat is needed because -1 & 3 is 3, which would light the last
    // emblem for a piece without a seat.
    for (size_t s = 0; s < emblems.size(); ++s)
      if (emblems[s]) emblems[s]->SetActive(static_cast<int>(s) == (seat & 3) && seat >= 0);
    shownSeat_ = seat;
  }
  if (!body) return;
  // Rest positions are taken once, before anything has been shifted. Offsets are added to them and
  // not to the current positions, so they never pile up; children added later are not moved.
  if (parts_.empty()) {
    for (Transform* child : transform()->children()) parts_.push_back({child, child->localPosition()});
  }
  auto* tint = gameObject()->GetComponent<RendererTint>();
  Color c = DrawnColor(tint ? tint->color : Color{1, 1, 1, 1});
  body->material.color = c;
  // The blink: a quick bright pulse while the seat is on turn, a faint slow one otherwise.
  auto* blink = gameObject()->GetComponent<MaterialBlink>();
  // The lower limit keeps the division below valid for a zero duration.
  float period = blink ? std::max(blink->duration, 0.05f) : MaterialBlink::kSlowDuration;
  const float dt = Time::deltaTime();
  clock_ += dt;
  // One full bright-dark cycle lasts twice the period.
  float wave = 0.5f + 0.5f * std::sin(clock_ * math::kPi / period);
  float strength = period < MaterialBlink::kSlowDuration * 0.5f ? 0.32f : 0.05f;
  // A piece that may be chosen rises and bobs, glowing brighter: it reads apart
  // from the pieces that only wear their seat's ring.
  const bool movable = Movable();
  Vector3 offset = StackOffset();
  // Replaces the blink: the lift runs from 2.0 to 4.2 and the glow from 0.3 to 0.6 with the same
  // bob. Setting wave to 1 stops the seat's blink from dimming it.
  if (movable) {
    const float bob = 0.5f + 0.5f * std::sin(clock_ * 5.0f);
    offset.y = 2.0f + 2.2f * bob;
    strength = 0.3f + 0.3f * bob;
    wave = 1.0f;
  }
  body->material.emission = Scaled(c, strength * wave);
  // Eases towards the target: at 60 frames a second about 23% of the remaining way per frame. The
  // cap of 1 prevents overshooting when a frame lasts longer than 1/14 second.
  shownOffset_ = math::Lerp(shownOffset_, offset, std::min(1.0f, dt * 14.0f));
  // The parts live in the piece's own space, so its rotation and scale are undone first; otherwise
  // a turned or shrunken piece would shift in another direction or by another distance.
  const Vector3 local = math::Inverse(transform()->rotation()) * shownOffset_;
  const Vector3 scale = transform()->localScale();
  const Vector3 unscaled{local.x / std::max(scale.x, 1e-4f), local.y / std::max(scale.y, 1e-4f),
                         local.z / std::max(scale.z, 1e-4f)};
  for (auto& [part, rest] : parts_)
    if (part) part->SetLocalPosition(rest + unscaled);
}

// Copies the ColorBlinking state to the ring's materials and animates the optional arrow and halo
// from one clock, so the two move in step.
void RingView::LateUpdate() {
  auto* blink = gameObject()->GetComponent<ColorBlinking>();
  if (!blink) return;
  Color cur = DrawnColor(blink->CurrentColor());
  for (MeshRenderer* r : parts) {
    if (!r) continue;
    if (glowOnly) {
      // Lit by its own light: the blink's colour brightened towards white.
      r->material.color = math::Lerp(cur, Color{1, 1, 1, 1}, 0.25f);
      r->material.emission = Scaled(cur, 0.9f);
    } else {
      // The base colour stays fixed here and only the emission follows the blink.
      r->material.color = DrawnColor(blink->MaterialColor);
      r->material.emission = Scaled(cur, 0.45f);
    }
  }
  if (arrow || halo) clock_ += Time::deltaTime();
  if (arrow) arrow->transform()->SetLocalPosition(Vector3(0, 15.0f + 1.6f * std::sin(clock_ * 5.0f), 0));
  if (halo) {
    // The halo breathes between 1.05 and 1.25 times its size across the board; its height stays 1.
    const float s = 1.05f + 0.2f * (0.5f + 0.5f * std::sin(clock_ * 5.0f));
    halo->transform()->SetLocalScale(Vector3(s, 1.0f, s));
  }
}

void StackBadgeView::LateUpdate() {
  auto* img = gameObject()->GetComponent<UiImage>();
  if (!img || !quad) return;
  const auto& pics = Pictures();
  // The sprite index is zero-based: 0 shows the numeral 1 and 3 shows 4. Values outside are held
  // to the nearest.
  int n = std::clamp(img->sprite, 0, 3);
  quad->material.mainTexture = pics.stackNumberTextures[n];
  quad->material.color = WithAlpha(Color{1, 1, 1, 1}, img->alpha);
}

// The colour is chosen once, here, so later changes to the list do not recolour an existing
// marker. An empty list or a seat outside 0..3 leaves it white.
void BlockMarkerView::Start() {
  Color c{1, 1, 1, 1};
  if (LudoGameMode* gm = LudoGameMode::instance; gm && !gm->TemporaryProtectedCorrespondingPlayerIndex.empty()) {
    // The block just registered is the last entry when its marker is created.
    int seat = gm->TemporaryProtectedCorrespondingPlayerIndex.back();
    if (seat >= 0 && seat < 4) c = kSeatShade[static_cast<size_t>(seat)];
  }
  for (MeshRenderer* r : parts) {
    if (!r) continue;
    r->material.color = c;
    r->material.emission = Scaled(c, 0.35f);
  }
}

void BlockMarkerView::LateUpdate() {
  clock_ += Time::deltaTime();
  if (spinner) {
    // The angle comes from the total time at 25 degrees a second, a full turn in 14.4 seconds.
    spinner->transform()->SetLocalEulerAngles(Vector3(0, 25.0f * clock_, 0));
    float s = 1.0f + 0.05f * std::sin(clock_ * 4.0f);
    spinner->transform()->SetLocalScale(Vector3(s, 1, s));
  }
}

void DomeView::LateUpdate() {
  auto* tint = gameObject()->GetComponent<RendererTint>();
  if (!tint || !dome) return;
  Color c = DrawnColor(tint->color);
  // Keeps 30% white in the seat's tint, so the dome looks paler than the pieces.
  dome->material.color = math::Lerp(Color{1, 1, 1, 1}, c, 0.7f);
  dome->material.emission = Scaled(c, 0.18f);
}

void ParticleEffectView::LateUpdate() {
  auto* state = gameObject()->GetComponent<ParticleEffect>();
  auto* ps = gameObject()->GetComponent<ParticleSystem>();
  if (!state || !ps) return;
  // A counter is compared, not a flag, so an effect started again while still playing restarts.
  // The stop sits in the other branch: an effect started and ended between two frames still plays,
  // and is stopped on a later frame.
  if (state->plays != shownPlays_) {
    shownPlays_ = state->plays;
    ps->Play();
  } else if (!state->playing && ps->isPlaying()) {
    ps->Stop(true, true);
  }
}

// ---------------------------------------------------------------- 2D

void UiImageView::LateUpdate() {
  auto* ui = gameObject()->GetComponent<UiImage>();
  if (!ui) return;
  const auto& pics = Pictures();
  if (image) {
    // A known picture key wins over the sprite index. If neither gives a picture, the image keeps
    // the one it has.
    if (auto it = pics.byKey.find(ui->pictureKey); !ui->pictureKey.empty() && it != pics.byKey.end()) {
      image->sprite = it->second;
    } else if (ui->sprite >= 0 && ui->sprite < static_cast<int>(sprites.size())) {
      image->sprite = sprites[static_cast<size_t>(ui->sprite)];
    }
    // The state tints the widget's own base colour, and the three alphas multiply: 0.8 * 0.5 * 0.5
    // gives 0.2.
    image->color = Color{baseColor.r * ui->color.r, baseColor.g * ui->color.g, baseColor.b * ui->color.b,
                         baseColor.a * ui->color.a * ui->alpha};
  }
  if (label) label->color.a = ui->alpha;
}

void SidePanelView::LateUpdate() {
  // Counts only the children that are placed, so hidden buttons leave no gap in the row.
  int i = 0;
  for (Transform* child : transform()->children()) {
    GameObject* o = child->gameObject();
    if (!o->activeSelf()) continue;
    auto* rect = o->GetComponent<RectTransform>();
    if (!rect) continue;
    // The row starts at the left edge and runs right for a positive direction, or mirrors from the
    // right edge. Direction also multiplies the distance, so it should be 1 or -1: with -1 the
    // offsets are -36, then -36 - spacing.
    rect->Place({direction > 0 ? 0.0f : 1.0f, 0.5f}, {direction * (36.0f + spacing * static_cast<float>(i)), 0.0f},
                {66, 66});
    ++i;
  }
}

// Runs from green through yellow to red as the count rises: 1 is green, 3 is 60% of the way to
// yellow, 5 is yellow, 6 is already 60% towards red and 10 is red.
Color TurnTimerView::BadgeColor(int count) {
  const Color green{0, 1, 0, 1}, red{1, 0, 0, 1};
  const Color yellow = LudoSpawnPointData::Default().PieceColor[3];
  if (count <= 1) return green;
  if (count > 5) return math::Lerp(yellow, red, std::min(1.0f, static_cast<float>(count) / 10.0f));
  return math::Lerp(green, yellow, static_cast<float>(count) / 5.0f);
}

// Turns the rising count into seconds that fall: 0 and 1 both read 10, 10 reads 1, and 11 or more
// reads 0.
std::string TurnTimerView::Label(int count) { return std::to_string(std::max(0, 11 - std::max(count, 1))); }

void TurnTimerView::LateUpdate() {
  if (!match || !badge) return;
  bool shown = match->bTurnTimerActive && !match->bGameEnded;
  if (badge->activeSelf() != shown) badge->SetActive(shown);
  if (!shown) return;
  // Clamped because it indexes the per-seat anchors and places; one badge is moved between the
  // seats.
  const size_t seat = static_cast<size_t>(std::clamp(match->playerDataIndex, 0, 3));
  if (auto* rect = badge->GetComponent<RectTransform>()) {
    rect->anchorMin = rect->anchorMax = anchors[seat];
    rect->anchoredPosition = places[seat];
  }
  Color c = BadgeColor(match->TurnTimerCount);
  // Drawn a little softer than the pure countdown colours, keeping their order.
  if (image) image->color = math::Lerp(c, Color{1, 1, 1, 1}, 0.12f);
  if (label) label->text = "<b>" + Label(match->TurnTimerCount) + "</b>";
}

// One banner serves two prompts. The throw prompt wins if both are active, and with neither the
// alpha of 0 hides banner and text.
void PromptView::LateUpdate() {
  float alpha = 0.0f;
  std::string text;
  if (throwPrompt && throwPrompt->gameObject()->activeInHierarchy()) {
    // Rewrites the prompt's second message in its own list each frame, so a change of the dice
    // setting shows at once.
    if (match && throwPrompt->MessageSprites.size() >= 2)
      throwPrompt->MessageSprites[1] = match->bStationeryDice ? "Tap the die to throw" : "Swipe the die to throw";
    alpha = throwPrompt->image ? throwPrompt->image->alpha : 1.0f;
    int i = std::clamp(throwPrompt->currentSprite, 0, static_cast<int>(throwPrompt->MessageSprites.size()) - 1);
    if (i >= 0) text = throwPrompt->MessageSprites[static_cast<size_t>(i)];
  } else if (movePrompt && movePrompt->gameObject()->activeInHierarchy()) {
    // Maps the prompt's alpha to 0.35..1, so the move text fades but never vanishes while it is
    // active.
    alpha = 0.35f + 0.65f * (movePrompt->image ? movePrompt->image->alpha : 1.0f);
    text = moveText;
  }
  if (banner) banner->color.a = 0.88f * std::max(alpha, 0.0f);
  if (label) {
    label->text = "<b>" + text + "</b>";
    label->color.a = std::max(alpha, 0.0f);
  }
}

void HandHintView::LateUpdate() {
  if (!match) return;
  auto* rect = gameObject()->GetComponent<RectTransform>();
  if (!rect || !gameObject()->activeSelf()) return;
  // The match places the hint in pixels of its screen; our canvas works in its own units.
  auto* canvas = gameObject()->GetComponentInParent<Canvas>();
  float scale = canvas ? canvas->scaleFactor() : 1.0f;
  Vector2 px = match->handHintScreenPoint;
  // Anchored to the bottom-left corner so that pixels only need dividing by the scale: at 2 pixels
  // per unit, x = 400 becomes 200.
  rect->anchorMin = rect->anchorMax = Vector2(0.0f);
  // The pivot lies near the tip of the raised finger in the hand picture, so the finger and not
  // the middle of the picture meets the given point.
  rect->pivot = Vector2(0.3f, 0.9f);
  rect->anchoredPosition = px / std::max(scale, 1e-3f);
  transform()->SetLocalPosition(Vector3(0.0f));
  Vector3 s = match->handHintScale;
  transform()->SetLocalScale(Vector3(s.x * 0.55f, s.y * 0.45f, 1.0f));
}

void MatchScreenBinding::Update() {
  if (!match) return;
  // Refreshed each frame, so the match follows a resized window.
  match->screenSize = Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  // Installed only if the match has none. The main camera is looked up on each call, so a replaced
  // camera is followed; without one the screen's centre is returned.
  if (!match->worldToScreenPoint) {
    match->worldToScreenPoint = [](const Vector3& w) {
      Camera* cam = Camera::main();
      if (!cam) return Vector2(Screen::width() * 0.5f, Screen::height() * 0.5f);
      Vector3 p = cam->WorldToScreenPoint(w);
      return Vector2(p.x, p.y);
    };
  }
}

// Estimates the width from rough letter classes instead of measuring the font: "Will" is 1.05 + 3
// * 0.38 = 2.19 em, or 65.7 at size 30. A multi-byte character counts once, at its first byte.
float NameFit::Width(const std::string& text, float size) {
  float em = 0.0f;
  for (unsigned char c : text) {
    if (c >= 0x80 && c < 0xC0) continue;  // a UTF-8 continuation byte
    if (c == ' ') em += 0.35f;
    else if (c == 'i' || c == 'l' || c == 'j' || c == 'I' || c == '.' || c == '\'') em += 0.38f;
    else if (c == 'm' || c == 'w' || c == 'M' || c == 'W') em += 1.05f;
    else if (c >= 'A' && c <= 'Z') em += 0.8f;
    else em += 0.7f;
  }
  return em * size;
}

// Shrinks the font in steps of 1 first, and cuts the name only when the smallest size is still too
// wide.
void NameFit::LateUpdate() {
  if (!label) return;
  const std::string& now = label->text;
  // The fitted text is written back into the label, so comparing with it keeps the view from
  // fitting its own output again.
  if (now == shown_) return;
  const float width = label->rectTransform() ? label->rectTransform()->size().x : 200.0f;
  // Keeps the uncut text, which OwnSeatBadge compares with the profile name. It must be copied
  // before the label is overwritten, as `now` refers to the label's text.
  source_ = now;
  std::string name = now;
  // Starts from the full size each time, so a short name after a long one grows back.
  float size = fontSize;
  while (size > minFontSize && Width(name, size) > width) size -= 1.0f;
  if (Width(name, size) > width) {
    while (!name.empty() && Width(name + "...", size) > width) {
      name.pop_back();
      while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
      // Together with the loop above, this removes whole UTF-8 characters: for a final two-byte
      // character the first pop takes the second byte and this one takes the lead byte, so no
      // broken sequence is left before the dots.
      if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
    }
    name += "...";
  }
  label->fontSize = size;
  label->text = name;
  shown_ = name;
}

void SeatLevelView::LateUpdate() {
  if (!label || !badge) return;
  // Text that is empty or only spaces counts as no level and hides the badge.
  bool shown = label->text.find_first_not_of(' ') != std::string::npos;
  if (badge->activeSelf() != shown) badge->SetActive(shown);
}

// Puts the local player's name, level and picture on seat 0 in offline matches. The profile is
// read once; the values are then reapplied whenever something else overwrites them.
void OwnSeatBadge::LateUpdate() {
  if (!match || !name || match->bOnline) return;
  if (!applied_) {
    // Wait for the in-match badges to fill the seat (their first text).
    if (name->text.empty()) return;
    SeatController* seat = match->SeatAt(0);
    if (!seat) return;
    // Set before the checks that follow, so an AI seat or a missing or nameless profile is not
    // looked up again; ownName_ then stays empty and later frames stop at that test.
    applied_ = true;
    auto* profile = LocalPlayerProfile::Find(runtime());
    if (seat->bIsAI || !profile || profile->Name.empty()) return;
    ownName_ = profile->Name;
    ownLevel_ = std::to_string(profile->playerLevel);
    PictureReference ref = ReadPictureReference(profile->PictureURL);
    if (ref.IsLocalAvatar() && !ref.value.empty() && picture) {
      auto handle = AssetLoader::Of(runtime()).LoadAsync<AvatarIcon>(IconAddress(ref.value));
      if (auto* nm = NetworkManagerLink::Find(runtime())) nm->loadedPlayerIconAssets.push_back(HeldAsset::Of(handle));
      // The load may finish after this component is gone, so the callback holds a Ref and tests it
      // before writing. A failed load leaves ownPicture_ unset and the picture as it was.
      Ref<OwnSeatBadge> self(this);
      handle.OnComplete([self](const AssetHandle<AvatarIcon>& h) {
        if (self && h.Status() == AssetStatus::Succeeded) self->ownPicture_ = h.Result()->sprite;
      });
    }
  }
  // Kept every frame: the badges' own picture load for the seat may arrive later.
  if (ownName_.empty()) return;
  auto* fit = name->gameObject()->GetComponent<NameFit>();
  // NameFit may have cut the name in the label. Without the check of its source, the full name
  // would be written back and cut again each frame.
  if (name->text != ownName_ && !(fit && fit->source() == ownName_)) name->text = ownName_;
  if (level && level->text != ownLevel_) level->text = ownLevel_;
  if (picture && ownPicture_ && picture->sprite != ownPicture_) picture->sprite = ownPicture_;
}

void ViewToggleSync::LateUpdate() {
  // While the view is switching, the toggle may be ahead of bIs2D, and syncing now would flip it
  // back.
  if (!match || !toggle || match->bIsSwitching2D3D) return;
  // The quiet setter is used so that this correction does not notify the toggle's listeners as a
  // user's tap would.
  if (toggle->isOn() != match->bIs2D) toggle->SetIsOnWithoutNotify(match->bIs2D);
}

void StarView::LateUpdate() {
  // Unscaled time keeps the burst turning when the game's time scale is zero.
  clock_ += Time::unscaledDeltaTime();
  if (burst && burst->activeSelf()) {
    burst->transform()->SetLocalEulerAngles(Vector3(0, 0, 20.0f * clock_));
    float s = 1.0f + 0.06f * std::sin(clock_ * 3.0f);
    burst->transform()->SetLocalScale(Vector3(s, s, 1));
  }
}

// ---------------------------------------------------------------- result screen

std::vector<int> ResultView::Standings(const LudoGameMode& m) {
  std::vector<int> seats;
  // Only the seats of this match (a two-seat match lists two).
  const int count = std::min(static_cast<int>(m.playingPlayerInfos.size()), static_cast<int>(m.PlayersIndex.size()));
  for (int s = 0; s < count; ++s) seats.push_back(s);
  auto key = [&](int s) {
    const auto& info = m.playingPlayerInfos[static_cast<size_t>(s)];
    // Finished seats sort by rank, then unranked ones by seat, then those that abandoned. With
    // seat 2 ranked 1, seat 1 abandoned and the others unranked, the keys 100, 111, 1 and 103 give
    // 2, 0, 3, 1.
    return info.Rank > 0 ? info.Rank : 100 + (info.Abandoned ? 10 : 0) + s;
  };
  std::stable_sort(seats.begin(), seats.end(), [&](int a, int b) { return key(a) < key(b); });
  return seats;
}

// The offer opens even when no rewards object is bound.
void ResultView::RewardDrop(int rewardIndex) {
  if (rewards) rewards->RewardDrop(rewardIndex);
  if (offer) offer->SetActive(true);
}

// Rebuilds the table from the match's current ranks each frame, so late changes of rank, name or
// picture show without a separate refresh.
void ResultView::LateUpdate() {
  if (!match) return;
  auto order = Standings(*match);
  const char* places[4] = {"1st", "2nd", "3rd", "4th"};
  for (size_t i = 0; i < rows.size(); ++i) {
    bool shown = i < order.size();
    if (rowPlates[i]) rowPlates[i]->SetActive(shown);
    if (rows[i]) rows[i]->gameObject()->SetActive(shown);
    if (rowIcons[i]) rowIcons[i]->gameObject()->SetActive(shown);
    if (rowMedals[i]) rowMedals[i]->gameObject()->SetActive(shown);
    if (!shown) continue;
    int s = order[i];
    // The seat's name and picture as its panel shows them.
    const size_t seat = static_cast<size_t>(s & 3);
    std::string who = seatNames[seat] ? seatNames[seat]->plainText() : std::string{};
    // A blank panel name falls back to the seat number counted from 1: seat 2 becomes "Player 3".
    if (who.find_first_not_of(' ') == std::string::npos) who = "Player " + std::to_string(s + 1);
    if (rows[i]) rows[i]->text = std::string("<b>") + places[i] + "</b>   " + who;
    if (rowIcons[i])
      rowIcons[i]->sprite = seatPictures[seat] && seatPictures[seat]->sprite ? seatPictures[seat]->sprite
                                                                              : Pictures().avatars[seat];
    // Medals go by row, while names and avatars go by the seat that holds the row.
    if (rowMedals[i]) rowMedals[i]->sprite = Pictures().medals[i];
  }
  if (title && !order.empty()) {
    const auto& first = match->playingPlayerInfos[static_cast<size_t>(order[0])];
    SeatController* c = match->SeatAt(order[0]);
    // Being first in the order is not enough: without any ranks seat 0 sorts first, so a real Rank
    // of 1 is required as well as a human in seat 0 of an offline match.
    bool youWon = first.Rank == 1 && order[0] == 0 && c && !c->bIsAI && !match->bOnline;
    title->text = youWon ? "<b>You win!</b>" : "<b>Match over</b>";
  }
  if (rewards) {
    if (goldText) goldText->text = "<b>" + rewards->_goldText.text + "</b>";
    if (gemText) gemText->text = "<b>" + rewards->_gemText.text + "</b>";
    if (xpText) xpText->text = "<b>" + rewards->_expText.text + " XP</b>";
  }
}

}  // namespace ludo::app::match
