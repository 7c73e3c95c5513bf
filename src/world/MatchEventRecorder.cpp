/*
 * Turns a running match into JSON lines by two routes. Callbacks chained onto the timer, the die
 * and the pieces write at the moment something happens, while AfterFrame compares the match's
 * lists with copies kept from the last look and writes the differences. Attach installs the
 * callbacks and takes the first copies, so it has to come before AfterFrame has anything to
 * report. Both routes end in Emit, which stamps the time and writes the line. The callbacks reach
 * the recorder through a small shared cell that Detach empties.
 */
#include "world/MatchEventRecorder.h"

#include <algorithm>
#include <cmath>

#include "board/GlobalPosition.h"
#include "dice/MatchDiceBinding.h"
#include "match/LudoPieceBehaviour.h"
#include "seats/TurnTimer.h"
#include "world/SyntheticHuman.h"

namespace ludo::world {
namespace {

const char* ModeName(DiceRestMode m) {
  switch (m) {
    case DiceRestMode::Stationary: return "stationary";
    case DiceRestMode::TwoD: return "2d";
    case DiceRestMode::ThreeD: return "3d";
  }
  // A value outside the three cases also gets a name, so the result is never null.
  return "stationary";
}

}  // namespace

MatchEventRecorder::MatchEventRecorder(std::ostream& out, std::function<double()> clock,
                                       std::function<Vector2(const Vector3&)> screenPoint)
    : out_(out), clock_(std::move(clock)), screenPoint_(std::move(screenPoint)) {}

MatchEventRecorder::~MatchEventRecorder() { Detach(); }

// The callbacks stay on their components; once the cell is emptied and released, live() gives null
// and they just pass the call to the earlier hook. The match itself is not touched here, so it may
// already be destroyed.
void MatchEventRecorder::Detach() {
  if (self_) *self_ = nullptr;
  self_.reset();
  gm_ = nullptr;
}

void MatchEventRecorder::Emit(const char* ev, Json fields) {
  // Muted events are dropped, not kept for later: AfterFrame still renews its copies and marks the
  // end as written.
  if (muted) return;
  Json j;
  // Rounded to milliseconds, so 12.34567 is written as 12.346.
  j["t"] = std::round(clock_() * 1000.0) / 1000.0;
  j["ev"] = ev;
  // The ordered JSON type keeps insertion order, so t and ev lead the line and the event's own
  // fields follow.
  for (auto& [k, v] : fields.items()) j[k] = v;
  if (decorate) decorate(j);
  out_ << j.dump() << '\n';
  if (flushEachLine) out_.flush();
}

void MatchEventRecorder::Attach(LudoGameMode& gm) {
  // Silences hooks from an earlier Attach, so attaching twice to one match does not write its
  // events twice.
  Detach();
  gm_ = &gm;
  gameEndPending_ = gameEndWritten_ = false;
  moveFrom_.clear();
  self_ = std::make_shared<MatchEventRecorder*>(this);
  std::weak_ptr<MatchEventRecorder*> alive = self_;
  // The hook runs while this recorder still listens; hooks set before it run first.
  auto live = [alive]() -> MatchEventRecorder* {
    auto p = alive.lock();
    return p ? *p : nullptr;
  };
  // A null timer or one of another type fails the cast, and the match then gives no choose or
  // timeout lines.
  if (auto* timer = dynamic_cast<TurnTimer*>(gm.turnTimer)) {
    timer->onStarted = [live, before = timer->onStarted](ETurnTimerState state) {
      if (before) before(state);
      MatchEventRecorder* r = live();
      if (!r || state != ETurnTimerState::Select_Piece || !r->gm_) return;
      SeatController* seat = r->gm_->SeatAt(r->gm_->playerTurn);
      // Choices are written for human seats that may select now; an AI seat gets no line.
      if (!seat || seat->bIsAI || !seat->bPlayerCanSelectPieceForAction) return;
      // With the screen point a tap on each highlighted piece uses (for raw touches).
      Json points = Json::array();
      const std::vector<int> ids = r->Highlighted();
      for (int id : ids) {
        LudoPieceBehaviour* p = seat->Piece(id);
        // A missing piece or an empty screenPoint_ still adds an entry, which keeps points in step
        // with pieces index by index.
        Vector2 at = p && r->screenPoint_ ? r->screenPoint_(SyntheticHuman::TapPoint(*p)) : Vector2{0.0f};
        points.push_back({std::round(at.x * 10.0f) / 10.0f, std::round(at.y * 10.0f) / 10.0f});
      }
      r->Emit("choose", {{"seat", seat->PlayerIndex()}, {"dice", seat->diceMoves}, {"pieces", ids}, {"points", points}});
    };
    timer->onExpired = [live, before = timer->onExpired](ETurnTimerState state) {
      if (before) before(state);
      MatchEventRecorder* r = live();
      if (!r || !r->gm_) return;
      const char* phase = state == ETurnTimerState::Dice_Throw_Expired     ? "Dice_Throw_Expired"
                          : state == ETurnTimerState::Select_Piece_Expired ? "Select_Piece_Expired"
                                                                           : nullptr;
      if (phase) r->Emit("timeout", {{"seat", r->gm_->playerDataIndex}, {"phase", phase}});
    };
  }
  if (auto* binding = dynamic_cast<MatchDiceBinding*>(gm.diceBehaviour)) {
    binding->onRest = [live, before = binding->onRest](int dice, int face, DiceRestMode mode) {
      if (before) before(dice, face, mode);
      MatchEventRecorder* r = live();
      if (!r || !r->gm_) return;
      r->Emit("rest", {{"seat", r->gm_->playerDataIndex}, {"dice", dice}, {"face_up", face}, {"mode", ModeName(mode)}});
    };
  }
  // Sets a flag instead of writing, because the list events of this frame must still come out
  // before game_end.
  gm.onGameEnd.push_back([live](const std::vector<PlayingPlayerInfo>&) {
    if (MatchEventRecorder* r = live()) r->gameEndPending_ = true;
  });
  for (int s = 0; s < gm.TotalPlayers; ++s) {
    SeatController* seat = gm.SeatAt(s);
    for (int k = 0; seat && k < kPiecesPerSeat; ++k) {
      LudoPieceBehaviour* p = seat->Piece(k);
      if (!p) continue;
      p->OnPieceMove.push_back([live, p](EPieceMoveState ms, const Vector3&) {
        MatchEventRecorder* r = live();
        if (!r) return;
        const int idx = p->PieceIndex();
        switch (ms) {
          // Remembered per piece until End or Finished, when GlobalPosition already holds the
          // destination.
          case EPieceMoveState::Start: r->moveFrom_[idx] = p->GlobalPosition; break;
          case EPieceMoveState::Open:
            r->Emit("move", {{"seat", p->playerIndex}, {"piece", p->pieceId}, {"dice", p->diceNum},
                             {"from", board::kHome},
                             {"to", p->ludoPieceData->PieceStartGlobalPosition[static_cast<size_t>(p->playerIndex)]}});
            break;
          case EPieceMoveState::End:
          case EPieceMoveState::Finished: {
            // Without a remembered start, from falls back to the current position and equals to.
            auto from = r->moveFrom_.find(idx);
            r->Emit("move", {{"seat", p->playerIndex}, {"piece", p->pieceId}, {"dice", p->diceNum},
                             {"from", from != r->moveFrom_.end() ? from->second : p->GlobalPosition},
                             {"to", p->GlobalPosition}});
            break;
          }
          default: break;
        }
      });
    }
  }
  Snapshot();
}

// Needs an attached match, as gm_ is read without a check. Changes since the last copy are
// absorbed without an event.
void MatchEventRecorder::Snapshot() {
  lastG_ = gm_->ludoPiecesGlobalPositions;
  lastS_ = gm_->ludoPiecesStateArray;
  lastRanks_.clear();
  for (auto& info : gm_->playingPlayerInfos) lastRanks_.push_back(info.Rank);
  lastBlocks_.clear();
  const auto& sq = gm_->TemporaryProtectedGlobalPositions;
  const auto& ow = gm_->TemporaryProtectedCorrespondingPlayerIndex;
  // The two lists run in parallel, square and owner; a multimap keeps several entries on one
  // square.
  for (size_t i = 0; i < sq.size() && i < ow.size(); ++i) lastBlocks_.emplace(sq[i], ow[i]);
}

void MatchEventRecorder::DiffLists() {
  LudoGameMode* gm = gm_;
  const auto& G = gm->ludoPiecesGlobalPositions;
  const auto& S = gm->ludoPiecesStateArray;
  for (size_t i = 0; i < G.size() && i < lastG_.size(); ++i) {
    // Slots run four to a seat: slot 6 is seat 1, piece 2.
    if (board::IsTrack(lastG_[i]) && G[i] == board::kHome)
      Emit("cut", {{"seat", static_cast<int>(i) / 4}, {"piece", static_cast<int>(i) % 4}, {"by", gm->playerDataIndex},
                   {"at", lastG_[i]}});
  }
  std::multimap<int, int> now;
  const auto& sq = gm->TemporaryProtectedGlobalPositions;
  const auto& ow = gm->TemporaryProtectedCorrespondingPlayerIndex;
  for (size_t i = 0; i < sq.size() && i < ow.size(); ++i) now.emplace(sq[i], ow[i]);
  // Gives the entries of a that b lacks, counting repeats: each match uses up one entry of the
  // copy. With (5,1) twice in a and once in b, one (5,1) is left over.
  auto minus = [](const std::multimap<int, int>& a, const std::multimap<int, int>& b) {
    std::vector<std::pair<int, int>> out;
    std::multimap<int, int> rest = b;
    for (auto& e : a) {
      auto range = rest.equal_range(e.first);
      auto it = std::find_if(range.first, range.second, [&](auto& x) { return x.second == e.second; });
      if (it != range.second) rest.erase(it); else out.push_back(e);
    }
    return out;
  };
  // Ended blocks come before new ones. If square 20 passes from seat 0 to seat 2, the lines are
  // formed false for seat 0, then formed true for seat 2.
  for (auto& [at, seat] : minus(lastBlocks_, now)) Emit("block", {{"seat", seat}, {"at", at}, {"formed", false}});
  for (auto& [at, seat] : minus(now, lastBlocks_)) Emit("block", {{"seat", seat}, {"at", at}, {"formed", true}});
  for (size_t i = 0; i < S.size() && i < lastS_.size(); ++i) {
    const int fin = static_cast<int>(EPieceState::Finished);
    if (S[i] == fin && lastS_[i] != fin)
      Emit("finish", {{"seat", static_cast<int>(i) / 4}, {"piece", static_cast<int>(i) % 4}});
  }
  for (size_t i = 0; i < gm->playingPlayerInfos.size() && i < lastRanks_.size(); ++i) {
    int rank = gm->playingPlayerInfos[i].Rank;
    // A change from 0 to 1 is written; a return to 0 is not, though the copy still takes it.
    if (rank != lastRanks_[i] && rank != 0) Emit("rank", {{"seat", static_cast<int>(i)}, {"rank", rank}});
  }
  // Renewing the copies last keeps the same difference from being written again next frame.
  Snapshot();
}

bool MatchEventRecorder::AfterFrame() {
  // After game_end the lists are no longer compared, and further calls just return true until the
  // next Attach.
  if (!gm_ || gameEndWritten_) return gameEndWritten_;
  DiffLists();
  if (gameEndPending_) {
    std::vector<int> ranks;
    for (auto& info : gm_->playingPlayerInfos) ranks.push_back(info.Rank);
    Emit("game_end", {{"ranks", ranks}});
    gameEndWritten_ = true;
  }
  return gameEndWritten_;
}

std::vector<int> MatchEventRecorder::Highlighted() const {
  std::vector<int> ids;
  if (!gm_) return ids;
  const auto& list = gm_->PieceHeighlighterList;
  // The index in the list is the piece number, so null or inactive entries are skipped without
  // shifting the others.
  for (size_t k = 0; k < list.size(); ++k) {
    if (list[k] && list[k]->activeSelf()) ids.push_back(static_cast<int>(k));
  }
  return ids;
}

}  // namespace ludo::world
