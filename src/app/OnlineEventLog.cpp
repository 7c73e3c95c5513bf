/*
 * Writes a match's events to a text file by driving a recorder from the frame loop. Open has to
 * succeed first, since AfterFrame returns at once without a recorder. AfterFrame attaches the
 * recorder to the match on screen and compares the turn count with the last one handled to decide
 * whether a turn line is due. An override on the number draw reports the turns drawn on this
 * client and sets a flag so that AfterFrame does not write them twice.
 */
#include "app/OnlineEventLog.h"

#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/scene/Runtime.h"

namespace ludo::app {
namespace {

// Every seat of the match has its four pieces (the recorder hooks them).
bool SeatsPlaced(const LudoGameMode& gm) {
  if (gm.TotalPlayers < 2) return false;
  for (int s = 0; s < gm.TotalPlayers; ++s) {
    const SeatController* seat = gm.SeatAt(s);
    if (!seat) return false;
    for (int k = 0; k < kPiecesPerSeat; ++k)
      if (!seat->Piece(k)) return false;
  }
  return true;
}

}  // namespace

bool OnlineEventLog::Open(const std::string& path, Runtime& rt, const NetworkManagerSvrsScript* nm, std::string& why) {
  file_.open(path, std::ios::out | std::ios::trunc);
  if (!file_) {
    why = "cannot write " + path;
    return false;
  }
  nm_ = nm;
  recorder_ = std::make_unique<world::MatchEventRecorder>(
      file_, [&rt] { return rt.clock().time(); },
      [](const Vector3& w) {
        LudoGameMode* gm = LudoGameMode::instance;
        return gm && gm->worldToScreenPoint ? gm->worldToScreenPoint(w) : Vector2{0.0f};
      });
  recorder_->flushEachLine = true;
  recorder_->decorate = [this](world::MatchEventRecorder::Json& j) {
    j["arbiter"] = nm_ && nm_->bIsSudoServer;
    j["client"] = nm_ ? nm_->plrIndex : -1;
  };
  return true;
}

void OnlineEventLog::AfterFrame(LudoGameMode* gm) {
  if (!recorder_) return;
  if (!gm) {
    recorder_->Detach();
    return;
  }
  if (recorder_->match() != gm) {
    // A match whose seats are still being filled stays unattached and is tried again on the next
    // frame.
    if (!SeatsPlaced(*gm)) return;
    recorder_->Attach(*gm);
    shownTurn_ = gm->turnCount;
    drawnHere_ = false;
    // The arbiter's turn line comes from its draw, as offline.
    gm->drawnNumberOverride = [this, gm, before = gm->drawnNumberOverride](int drawn) {
      // An override installed earlier still runs first, and its result is the number written and
      // returned.
      const int n = before ? before(drawn) : drawn;
      recorder_->Turn(gm->playerDataIndex, n);
      drawnHere_ = true;
      return n;
    };
  }
  // One step, say 7 to 8, counts as a turn; a jump from 7 to 10 writes no turn line.
  if (gm->turnCount == shownTurn_ + 1) {
    if (!drawnHere_) recorder_->Turn(gm->playerDataIndex, gm->lastDrawnDiceNum);
  } else if (gm->turnCount != shownTurn_) {
    recorder_->TakeLists();  // a rejoin's state: the board jumps, and that is no event
  }
  shownTurn_ = gm->turnCount;
  drawnHere_ = false;
  recorder_->AfterFrame();
}

}  // namespace ludo::app
