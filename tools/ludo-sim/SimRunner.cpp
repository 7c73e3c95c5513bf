// The ludo-sim run: the event recorder, the human seats' synthetic touches and
// the frame loop with its stop conditions.
//
// Event order within a frame: events raised by the components while the frame
// runs (turn, rest, choose, move, timeout) in the order they happen, then those
// read from the match lists after the frame (cut, block, finish, rank), then
// game_end. A cut is a piece of another seat going from a track square to home
// during the mover's turn; `by` is the seat on turn.
#include "SimRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "SimMatch.h"
#include "board/GlobalPosition.h"
#include "match/LudoPieceBehaviour.h"
#include "world/SyntheticHuman.h"

namespace ludo::sim {

namespace {
using Json = nlohmann::ordered_json;

const char* ModeName(DiceRestMode m) {
  switch (m) {
    case DiceRestMode::Stationary: return "stationary";
    case DiceRestMode::TwoD: return "2d";
    case DiceRestMode::ThreeD: return "3d";
  }
  return "stationary";
}

class Runner {
 public:
  Runner(const Scenario& s, std::ostream& out, const RunOptions& o)
      : s_(s),
        out_(out),
        m_(s, o.frameDelta),
        human_(*m_.touch, s.human == Scenario::Human::Tap ? world::SyntheticHuman::Mode::Tap
                                                         : world::SyntheticHuman::Mode::Timer) {
    human_.scriptedPicks.assign(s.taps.begin(), s.taps.end());
  }
  RunResult Run();

 private:
  void Emit(const char* ev, Json fields);
  void Hook();
  void SubscribePieces();
  void ApplyPositions();
  // One frame, with the raw touches that are due at its start.
  void Frame();
  void Snapshot();
  void DiffLists();
  // The human driver and the raw touches act in given frames: while they may, every
  // frame runs in full.
  bool DriverNeedsEveryFrame() const;
  PlayerScript* SeatOnTurn() const { return m_.Seat(m_.gm->playerTurn); }
  std::vector<int> Highlighted() const;
  Vector2 PieceScreenPoint(PlayerScript& seat, int pieceId) const;

  const Scenario& s_;
  std::ostream& out_;
  SimMatch m_;
  world::SyntheticHuman human_;  // the human seats' touches
  RunResult r_;
  size_t nextDice_ = 0, nextTouch_ = 0;
  bool stopNow_ = false, gameEndPending_ = false;
  std::vector<int> lastG_, lastS_, lastRanks_;
  std::multimap<int, int> lastBlocks_;  // square -> owner
  std::map<int, int> moveFrom_;         // piece index -> position at move start
};

void Runner::Emit(const char* ev, Json fields) {
  Json j;
  j["t"] = std::round(m_.rt.clock().time() * 1000.0) / 1000.0;
  j["ev"] = ev;
  for (auto& [k, v] : fields.items()) j[k] = v;
  out_ << j.dump() << '\n';
}

void Runner::Hook() {
  LudoGameMode* gm = m_.gm;
  gm->drawnNumberOverride = [this](int drawn) {
    if (s_.stopAfterTurns && r_.turns >= *s_.stopAfterTurns) {
      stopNow_ = true;
      return drawn;
    }
    int n = nextDice_ < s_.dice.size() ? s_.dice[nextDice_++] : drawn;
    ++r_.turns;
    Emit("turn", {{"seat", m_.gm->playerDataIndex}, {"dice", n}});
    for (const Scenario::Leave& l : s_.leaves) {
      if (l.turn != r_.turns) continue;
      bool asked = m_.gm->Dispatch(m_.gm->Command(MatchCommandKind::RemoveSeat, CommandIssuer::Match, l.seat));
      Emit("leave", {{"seat", l.seat}, {"accepted", asked}});
    }
    return n;
  };
  m_.timer->onStarted = [this](ETurnTimerState state) {
    if (state != ETurnTimerState::Select_Piece || stopNow_) return;
    PlayerScript* seat = SeatOnTurn();
    if (!seat || seat->bIsAI || !seat->bPlayerCanSelectPieceForAction) return;
    // With the screen point a tap on each highlighted piece uses (for raw touches).
    Json points = Json::array();
    for (int id : Highlighted()) {
      Vector2 at = PieceScreenPoint(*seat, id);
      points.push_back({std::round(at.x * 10.0f) / 10.0f, std::round(at.y * 10.0f) / 10.0f});
    }
    Emit("choose", {{"seat", seat->PlayerIndex()}, {"dice", seat->diceMoves}, {"pieces", Highlighted()},
                    {"points", points}});
  };
  m_.timer->onExpired = [this](ETurnTimerState state) {
    if (stopNow_) return;
    const char* phase = state == ETurnTimerState::Dice_Throw_Expired ? "Dice_Throw_Expired"
                        : state == ETurnTimerState::Select_Piece_Expired ? "Select_Piece_Expired" : nullptr;
    if (phase) Emit("timeout", {{"seat", m_.gm->playerDataIndex}, {"phase", phase}});
  };
  gm->onGameEnd.push_back([this](const std::vector<PlayingPlayerInfo>&) { gameEndPending_ = true; });
}

void Runner::SubscribePieces() {
  for (int s = 0; s < m_.gm->TotalPlayers; ++s) {
    for (int k = 0; k < kPiecesPerSeat; ++k) {
      LudoPieceBehaviour* p = m_.Seat(s)->Piece(k);
      if (!p) continue;
      p->OnPieceMove.push_back([this, p](EPieceMoveState ms, const Vector3&) {
        if (stopNow_) return;
        const int idx = p->PieceIndex();
        switch (ms) {
          case EPieceMoveState::Start: moveFrom_[idx] = p->GlobalPosition; break;
          case EPieceMoveState::Open:
            Emit("move", {{"seat", p->playerIndex}, {"piece", p->pieceId}, {"dice", p->diceNum},
                          {"from", board::kHome},
                          {"to", p->ludoPieceData->PieceStartGlobalPosition[static_cast<size_t>(p->playerIndex)]}});
            break;
          case EPieceMoveState::End:
          case EPieceMoveState::Finished: {
            int from = moveFrom_.count(idx) ? moveFrom_[idx] : p->GlobalPosition;
            Emit("move", {{"seat", p->playerIndex}, {"piece", p->pieceId}, {"dice", p->diceNum}, {"from", from},
                          {"to", p->GlobalPosition}});
            break;
          }
          default: break;
        }
      });
    }
  }
}

void Runner::ApplyPositions() {
  for (size_t seat = 0; seat < s_.positions.size(); ++seat) {
    const auto& row = s_.positions[seat];
    PlayerScript* controller = m_.Seat(static_cast<int>(seat));
    if (!controller) continue;
    if (row[0] == board::kSeatLeft) {
      // A seat that left (all four at -2, as the scenario checks) leaves as a seat
      // does at a turn end: pieces at -2 and gone, its entry empty, its record abandoned.
      m_.gm->QueueSeatRemoval(static_cast<int>(seat));
      m_.gm->RemoveTimedUpPlayers();
      continue;
    }
    for (int k = 0; k < kPiecesPerSeat; ++k) {
      LudoPieceBehaviour* p = controller->Piece(k);
      int g = row[static_cast<size_t>(k)];
      if (!p || g == board::kHome) continue;
      m_.gm->SetLudoPieceCutPosition(p->PieceIndex(), g, false);
      p->CalculatePositionFromGlobalPosition(g, p->PieceIndex());
    }
  }
}

void Runner::Frame() {
  const double now = m_.rt.clock().time();
  for (; nextTouch_ < s_.touches.size() && s_.touches[nextTouch_].t <= now + 1e-9; ++nextTouch_) {
    const Scenario::Touch& t = s_.touches[nextTouch_];
    switch (t.kind) {
      case Scenario::Touch::Kind::Press: m_.touch->Press({t.x, t.y}); break;
      case Scenario::Touch::Kind::Move: m_.touch->Move({t.x, t.y}); break;
      case Scenario::Touch::Kind::Release: m_.touch->Release(); break;
    }
  }
  if (s_.fastClock && !DriverNeedsEveryFrame()) {
    m_.loop.Step(s_.maxSimSeconds);  // never passes a frame after which the time limit stops the run
  } else {
    m_.loop.RunFrames(1);
  }
}

void Runner::Snapshot() {
  lastG_ = m_.gm->ludoPiecesGlobalPositions;
  lastS_ = m_.gm->ludoPiecesStateArray;
  lastRanks_.clear();
  for (auto& info : m_.gm->playingPlayerInfos) lastRanks_.push_back(info.Rank);
  lastBlocks_.clear();
  const auto& sq = m_.gm->TemporaryProtectedGlobalPositions;
  const auto& ow = m_.gm->TemporaryProtectedCorrespondingPlayerIndex;
  for (size_t i = 0; i < sq.size() && i < ow.size(); ++i) lastBlocks_.emplace(sq[i], ow[i]);
}

void Runner::DiffLists() {
  LudoGameMode* gm = m_.gm;
  const auto& G = gm->ludoPiecesGlobalPositions;
  const auto& S = gm->ludoPiecesStateArray;
  for (size_t i = 0; i < G.size() && i < lastG_.size(); ++i) {
    if (board::IsTrack(lastG_[i]) && G[i] == board::kHome)
      Emit("cut", {{"seat", static_cast<int>(i) / 4}, {"piece", static_cast<int>(i) % 4}, {"by", gm->playerDataIndex},
                   {"at", lastG_[i]}});
  }
  std::multimap<int, int> now;
  const auto& sq = gm->TemporaryProtectedGlobalPositions;
  const auto& ow = gm->TemporaryProtectedCorrespondingPlayerIndex;
  for (size_t i = 0; i < sq.size() && i < ow.size(); ++i) now.emplace(sq[i], ow[i]);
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
  for (auto& [at, seat] : minus(lastBlocks_, now)) Emit("block", {{"seat", seat}, {"at", at}, {"formed", false}});
  for (auto& [at, seat] : minus(now, lastBlocks_)) Emit("block", {{"seat", seat}, {"at", at}, {"formed", true}});
  for (size_t i = 0; i < S.size() && i < lastS_.size(); ++i) {
    const int fin = static_cast<int>(EPieceState::Finished);
    if (S[i] == fin && lastS_[i] != fin)
      Emit("finish", {{"seat", static_cast<int>(i) / 4}, {"piece", static_cast<int>(i) % 4}});
  }
  for (size_t i = 0; i < gm->playingPlayerInfos.size() && i < lastRanks_.size(); ++i) {
    int rank = gm->playingPlayerInfos[i].Rank;
    if (rank != lastRanks_[i] && rank != 0) Emit("rank", {{"seat", static_cast<int>(i)}, {"rank", rank}});
  }
  Snapshot();
}

std::vector<int> Runner::Highlighted() const {
  std::vector<int> ids;
  const auto& list = m_.gm->PieceHeighlighterList;
  for (size_t k = 0; k < list.size(); ++k) {
    if (list[k] && list[k]->activeSelf()) ids.push_back(static_cast<int>(k));
  }
  return ids;
}

Vector2 Runner::PieceScreenPoint(PlayerScript& seat, int pieceId) const {
  LudoPieceBehaviour* p = seat.Piece(pieceId);
  return p ? m_.ScreenPoint(world::SyntheticHuman::TapPoint(*p)) : Vector2{0.0f};
}

bool Runner::DriverNeedsEveryFrame() const {
  if (nextTouch_ < s_.touches.size()) return true;
  const PlayerScript* seat = SeatOnTurn();
  return seat && !seat->bIsAI && (s_.human == Scenario::Human::Tap || !human_.scriptedPicks.empty());
}

RunResult Runner::Run() {
  auto wallStart = std::chrono::steady_clock::now();
  Hook();
  // Until every seat has its pieces (the first draw comes 0.6 s after the start).
  for (int i = 0; i < 10000 && !m_.SeatsReady(); ++i) Frame();
  if (MatchDiceBinding* b = m_.Binding()) {
    b->onRest = [this](int dice, int face, DiceRestMode mode) {
      if (stopNow_) return;
      Emit("rest", {{"seat", m_.gm->playerDataIndex}, {"dice", dice}, {"face_up", face}, {"mode", ModeName(mode)}});
    };
  }
  SubscribePieces();
  ApplyPositions();
  Snapshot();
  const double limit = s_.maxSimSeconds;
  while (!stopNow_) {
    if (m_.rt.clock().time() >= limit) {
      r_.timeLimitReached = true;
      break;
    }
    Frame();
    if (stopNow_) break;
    DiffLists();
    if (gameEndPending_) {
      std::vector<int> ranks;
      for (auto& info : m_.gm->playingPlayerInfos) ranks.push_back(info.Rank);
      Emit("game_end", {{"ranks", ranks}});
      r_.gameEnded = true;
      break;
    }
    human_.Drive(m_.gm);
  }
  r_.stoppedByTurns = stopNow_;
  r_.simSeconds = m_.rt.clock().time();
  r_.frames = m_.rt.frameCount();
  r_.physicsSteps = m_.steps->steps;
  r_.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::vector<int> ranks;
  for (auto& info : m_.gm->playingPlayerInfos) ranks.push_back(info.Rank);
  Json summary;
  summary["t"] = std::round(r_.simSeconds * 1000.0) / 1000.0;
  summary["ev"] = "summary";
  summary["positions"] = m_.gm->ludoPiecesGlobalPositions;
  summary["states"] = m_.gm->ludoPiecesStateArray;
  summary["ranks"] = ranks;
  summary["turns"] = r_.turns;
  summary["sim_seconds"] = r_.simSeconds;
  summary["wall_seconds"] = r_.wallSeconds;
  summary["frames"] = r_.frames;
  summary["physics_steps"] = r_.physicsSteps;
  out_ << summary.dump() << '\n';
  return r_;
}
}  // namespace

RunResult RunScenario(const Scenario& scenario, std::ostream& out, const RunOptions& options) {
  Runner runner(scenario, out, options);
  return runner.Run();
}

}  // namespace ludo::sim
