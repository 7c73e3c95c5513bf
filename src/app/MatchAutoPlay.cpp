/*
 * Runs a match frame by frame with a synthetic human in the human seats. Each frame looks up the
 * current match, hooks its turn timer if the match is new, lets the human touch the input, copies
 * its tallies and then advances the app, so a touch is made before the frame that handles it. The
 * timer's callback captures the player object, and the destructor removes it.
 */
#include "app/MatchAutoPlay.h"

#include "app/GameApp.h"
#include "match/LudoGameMode.h"
#include "platform/scene/GameObject.h"
#include "seats/PlayerScript.h"
#include "seats/TurnTimer.h"

namespace ludo::app {

MatchAutoPlayer::MatchAutoPlayer(GameApp& app, HumanPlay mode)
    : app_(app),
      human_(app.host().input(), mode == HumanPlay::Tap ? world::SyntheticHuman::Mode::Tap
                                                         : world::SyntheticHuman::Mode::Timer) {}

MatchAutoPlayer::~MatchAutoPlayer() {
  // The match may outlive this player: its timer must not call back into it.
  if (watched_ && watched_ == Match()) {
    // watched_ is a raw pointer, so it is followed only once it is known to equal the live match.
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

void MatchAutoPlayer::Watch(LudoGameMode* gm) {
  // A match already hooked is skipped, so the handler is set once per match.
  if (!gm || gm == watched_) return;
  watched_ = gm;
  if (auto* timer = dynamic_cast<TurnTimer*>(gm->turnTimer)) {
    timer->onExpired = [this, gm](ETurnTimerState) {
      auto* seat = dynamic_cast<PlayerScript*>(gm->SeatAt(gm->playerTurn));
      if (seat && !seat->bIsAI) ++humanTimeouts;
    };
  }
}

void MatchAutoPlayer::Frame(double dt) {
  LudoGameMode* gm = Match();
  Watch(gm);
  human_.Drive(gm);
  throwGestures = human_.throwGestures;
  pieceTaps = human_.pieceTaps;
  app_.Frame(dt);
}

bool MatchAutoPlayer::PlayToResult(double maxGameSeconds, double dt) {
  Runtime& rt = app_.runtime();
  const double start = rt.clock().time();
  while (rt.clock().time() - start < maxGameSeconds) {
    Frame(dt);
    LudoGameMode* gm = Match();
    GameObject* claim = rt.Find("ClaimButton");
    // The ended flag alone is not enough: the caller taps this button next, so it must be showing.
    if (gm && gm->bGameEnded && claim && claim->activeInHierarchy()) return true;
  }
  return false;
}

}  // namespace ludo::app
