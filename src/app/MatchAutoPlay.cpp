#include "app/MatchAutoPlay.h"

#include "app/GameApp.h"
#include "dice/MatchDiceBinding.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "seats/PlayerScript.h"
#include "seats/TurnTimer.h"

namespace ludo::app {

namespace {
constexpr int kSwipeSteps = 3;
constexpr long long kThrowRetryFrames = 12;  // a gesture swallowed by a camera glide is made again
constexpr long long kPickRetryFrames = 6;
const Vector3 kBoardCentre{1.5f, 38.5f, -4.0f};
}  // namespace

MatchAutoPlayer::~MatchAutoPlayer() {
  // The match may outlive this player: its timer must not call back into it.
  if (watched_ && watched_ == Match()) {
    if (auto* timer = dynamic_cast<TurnTimer*>(watched_->turnTimer)) timer->onExpired = nullptr;
  }
}

LudoGameMode* MatchAutoPlayer::Match() { return LudoGameMode::instance; }

std::vector<MatchStanding> MatchAutoPlayer::Standings() {
  std::vector<MatchStanding> out;
  LudoGameMode* gm = Match();
  if (!gm) return out;
  for (size_t i = 0; i < gm->playingPlayerInfos.size(); ++i) {
    MatchStanding s;
    s.seat = static_cast<int>(i);
    auto* seat = dynamic_cast<PlayerScript*>(gm->SeatAt(static_cast<int>(i)));
    s.computer = seat && seat->bIsAI;
    s.finished = gm->playingPlayerInfos[i].Finished;
    s.rank = gm->playingPlayerInfos[i].Rank;
    out.push_back(s);
  }
  return out;
}

bool MatchAutoPlayer::ScreenPoint(const Vector3& world, Vector2& out) const {
  Camera* cam = Camera::main();
  if (!cam) return false;
  Vector3 p = cam->WorldToScreenPoint(world);
  // Only points a finger or the mouse can reach: in front of the camera, on the screen.
  if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x >= static_cast<float>(Screen::width()) ||
      p.y >= static_cast<float>(Screen::height()))
    return false;
  out = Vector2{p.x, p.y};
  return true;
}

void MatchAutoPlayer::Drive() {
  ++framesSinceGesture_;
  TouchInput& touch = app_.host().input();
  if (pendingSwipe_ > 0) {
    int step = kSwipeSteps + 1 - pendingSwipe_;
    if (pendingSwipe_ == 1) {
      touch.Release();
    } else {
      touch.Move(swipeFrom_ + (swipeTo_ - swipeFrom_) * (static_cast<float>(step) / kSwipeSteps));
    }
    --pendingSwipe_;
    return;
  }
  LudoGameMode* gm = Match();
  if (gm && gm != watched_) {
    watched_ = gm;
    if (auto* timer = dynamic_cast<TurnTimer*>(gm->turnTimer)) {
      timer->onExpired = [this, gm](ETurnTimerState) {
        auto* seat = dynamic_cast<PlayerScript*>(gm->SeatAt(gm->playerTurn));
        if (seat && !seat->bIsAI) ++humanTimeouts;
      };
    }
  }
  if (mode_ != HumanPlay::Tap) return;
  if (!gm || gm->bGameEnded) return;
  auto* seat = dynamic_cast<PlayerScript*>(gm->SeatAt(gm->playerTurn));
  auto* binding = gm->diceBehaviour ? dynamic_cast<MatchDiceBinding*>(gm->diceBehaviour) : nullptr;
  DiceBehaviour* die = binding ? binding->die : nullptr;
  if (!seat || seat->bIsAI || !die) return;

  bool throwAwaited = seat->isMyTurn && seat->bCanRollDice && gm->TurnTimerState == ETurnTimerState::Dice_Throw &&
                      gm->bTurnTimerActive && !die->bDiceRolled && !die->bRollDice() && !gm->bNewTurn;
  if (throwAwaited) {
    if (framesSinceGesture_ < kThrowRetryFrames) return;
    Vector2 p0, c;
    if (!ScreenPoint(die->transform()->position(), p0)) return;
    framesSinceGesture_ = 0;
    ++throwGestures;
    if (gm->bStationeryDice) {
      touch.Tap(p0);
    } else if (ScreenPoint(kBoardCentre, c)) {
      touch.Press(p0);
      swipeFrom_ = p0;
      swipeTo_ = c;
      pendingSwipe_ = kSwipeSteps;  // moves, then the release
    }
    return;
  }
  bool choiceAwaited = seat->bPlayerCanSelectPieceForAction && gm->TurnTimerState == ETurnTimerState::Select_Piece &&
                       gm->bTurnTimerActive;
  if (!choiceAwaited || framesSinceGesture_ < kPickRetryFrames) return;
  // The first glowing piece; when a tap was not taken (a piece above it on a shared
  // square caught it), the next one.
  std::vector<int> glowing;
  for (size_t k = 0; k < gm->PieceHeighlighterList.size(); ++k) {
    GameObject* h = gm->PieceHeighlighterList[k];
    if (h && h->activeSelf()) glowing.push_back(static_cast<int>(k));
  }
  if (glowing.empty()) return;
  if (seat != pickSeat_ || gm->diceNumList != pickDice_ || framesSinceGesture_ > 4 * kPickRetryFrames) pickAttempt_ = 0;
  pickSeat_ = seat;
  pickDice_ = gm->diceNumList;
  LudoPieceBehaviour* piece = seat->Piece(glowing[static_cast<size_t>(pickAttempt_++) % glowing.size()]);
  Vector2 at;
  if (!piece || !ScreenPoint(piece->transform()->position() + Vector3{0, piece->ColliderHeight() * 0.5f, 0}, at))
    return;
  touch.Tap(at);
  framesSinceGesture_ = 0;
  ++pieceTaps;
}

void MatchAutoPlayer::Frame(double dt) {
  Drive();
  app_.Frame(dt);
}

bool MatchAutoPlayer::PlayToResult(double maxGameSeconds, double dt) {
  Runtime& rt = app_.runtime();
  const double start = rt.clock().time();
  while (rt.clock().time() - start < maxGameSeconds) {
    Frame(dt);
    LudoGameMode* gm = Match();
    GameObject* claim = rt.Find("ClaimButton");
    if (gm && gm->bGameEnded && claim && claim->activeInHierarchy()) return true;
  }
  return false;
}

}  // namespace ludo::app
