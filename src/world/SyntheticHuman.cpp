/*
 * Plays a human seat by turning the match's state into touches, one step per call of Drive. A
 * swipe already begun goes first, then the seat on turn is checked for an awaited throw, then for
 * an awaited piece choice. The target's world position is projected through the match camera, and
 * a point off the screen gets no touch. Touched restarts the time and frame counts that MayTouch
 * checks before the next gesture.
 */
#include "world/SyntheticHuman.h"

#include "dice/MatchDiceBinding.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/input/TouchInput.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "seats/PlayerScript.h"
#include "world/MatchWorld.h"

namespace ludo::world {

namespace {
constexpr int kSwipeMoves = 3;
}

Vector3 SyntheticHuman::TapPoint(const LudoPieceBehaviour& piece) {
  return piece.transform()->position() + Vector3{0, piece.ColliderHeight() * 0.5f, 0};
}

Camera* SyntheticHuman::MatchCamera(const LudoGameMode& match) {
  Camera* first = nullptr;
  for (Camera* c : Camera::AllCameras(match.runtime())) {
    if (c->gameObject()->CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

bool SyntheticHuman::ScreenPoint(const LudoGameMode& match, const Vector3& world, Vector2& out) {
  Camera* cam = MatchCamera(match);
  if (!cam) return false;
  Vector3 p = cam->WorldToScreenPoint(world);
  // Behind the camera x and y can still look like screen positions, so the depth is tested too.
  // The upper bounds are exclusive: at width 1080, x = 1079.5 passes and 1080 does not.
  if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x >= static_cast<float>(Screen::width()) ||
      p.y >= static_cast<float>(Screen::height()))
    return false;
  out = Vector2{p.x, p.y};
  return true;
}

bool SyntheticHuman::MayTouch(double now) const {
  // Both waits must be over. At 0.1 s a frame, 0.2 s have passed on the second call, yet the third
  // is needed. The 1e-9 absorbs rounding in the subtraction.
  return now - lastTouchTime_ >= kRetrySeconds - 1e-9 && framesSinceTouch_ >= kRetryFrames;
}

void SyntheticHuman::Touched(double now) {
  lastTouchTime_ = now;
  framesSinceTouch_ = 0;
}

void SyntheticHuman::Drive(LudoGameMode* gm) {
  ++framesSinceTouch_;
  if (!gm) return;
  const double now = gm->runtime().clock().time();
  // A swipe under way: its next move, then the release.
  if (!swipe_.empty()) {
    // Comes before the checks of turn and game end, so a press gets its release even if the match
    // moves on meanwhile.
    touch_.Move(swipe_.front());
    swipe_.pop_front();
    Touched(now);
    return;
  }
  if (releasePending_) {
    touch_.Release();
    releasePending_ = false;
    Touched(now);
    return;
  }
  if (gm->bGameEnded) return;
  auto* seat = dynamic_cast<PlayerScript*>(gm->SeatAt(gm->playerTurn));
  auto* binding = gm->diceBehaviour ? dynamic_cast<MatchDiceBinding*>(gm->diceBehaviour) : nullptr;
  DiceBehaviour* die = binding ? binding->die : nullptr;
  if (!seat || seat->bIsAI || !die) {
    choiceOpen_ = false;
    return;
  }

  // A throw is awaited.
  const bool throwAwaited = seat->isMyTurn && seat->bCanRollDice && gm->TurnTimerState == ETurnTimerState::Dice_Throw &&
                            gm->bTurnTimerActive && !die->bDiceRolled && !die->bRollDice() && !gm->bNewTurn;
  if (throwAwaited) {
    choiceOpen_ = false;
    if (mode_ != Mode::Tap || !MayTouch(now)) return;
    Vector2 from, to;
    if (!ScreenPoint(*gm, die->transform()->position(), from)) return;
    if (gm->bStationeryDice) {
      touch_.Tap(from);
    } else {
      // Projected before the press, so a centre off the screen leaves no press without a release.
      if (!ScreenPoint(*gm, kGameBoard.Centre(kGameBoard.surface), to)) return;
      touch_.Press(from);
      // From (0, 0) to (300, 150) this queues (100, 50), (200, 100) and (300, 150). Later calls
      // send one each, then the release.
      for (int i = 1; i <= kSwipeMoves; ++i)
        swipe_.push_back(from + (to - from) * (static_cast<float>(i) / kSwipeMoves));
      releasePending_ = true;
    }
    ++throwGestures;
    Touched(now);
    return;
  }

  // A piece choice is awaited.
  const bool choiceAwaited = seat->bPlayerCanSelectPieceForAction &&
                             gm->TurnTimerState == ETurnTimerState::Select_Piece && gm->bTurnTimerActive;
  if (!choiceAwaited) {
    choiceOpen_ = false;
    return;
  }
  if (!choiceOpen_) {  // a new choice
    choiceOpen_ = true;
    scriptedTried_ = false;
    pickAttempt_ = 0;
  }
  if (!MayTouch(now)) return;
  int pieceId = -1;
  // A scripted pick is used up even when its piece cannot be tapped.
  if (!scriptedTried_ && !scriptedPicks.empty()) {
    pieceId = scriptedPicks.front();
    scriptedPicks.pop_front();
    scriptedTried_ = true;
  } else if (mode_ == Mode::Tap) {
    scriptedTried_ = true;
    std::vector<int> glowing;
    for (size_t k = 0; k < gm->PieceHeighlighterList.size(); ++k) {
      GameObject* h = gm->PieceHeighlighterList[k];
      if (h && h->activeSelf()) glowing.push_back(static_cast<int>(k));
    }
    if (glowing.empty()) return;
    // The attempt count wraps round: with pieces 1 and 3 glowing, attempts 0, 1, 2 pick 1, 3, 1.
    pieceId = glowing[static_cast<size_t>(pickAttempt_++) % glowing.size()];
  } else {
    return;  // the countdown moves
  }
  LudoPieceBehaviour* piece = seat->Piece(pieceId);
  Vector2 at;
  if (!piece || !ScreenPoint(*gm, TapPoint(*piece), at)) return;
  touch_.Tap(at);
  ++pieceTaps;
  Touched(now);
}

}  // namespace ludo::world
