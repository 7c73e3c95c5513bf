// The ludo-sim run: the scripted draws and leaves, the human seats' synthetic
// touches and the frame loop with its stop conditions. The events are written by
// world::MatchEventRecorder (the same lines a headless online client writes).
#include "SimRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "SimMatch.h"
#include "board/GlobalPosition.h"
#include "match/LudoPieceBehaviour.h"
#include "world/MatchEventRecorder.h"
#include "world/SyntheticHuman.h"

namespace ludo::sim {

namespace {
using Json = nlohmann::ordered_json;

class Runner {
 public:
  Runner(const Scenario& s, std::ostream& out, const RunOptions& o)
      : s_(s),
        m_(s, o.frameDelta),
        human_(*m_.touch, s.human == Scenario::Human::Tap ? world::SyntheticHuman::Mode::Tap
                                                         : world::SyntheticHuman::Mode::Timer),
        events_(out, [this] { return m_.rt.clock().time(); }, [this](const Vector3& w) { return m_.ScreenPoint(w); }),
        out_(out) {
    human_.scriptedPicks.assign(s.taps.begin(), s.taps.end());
  }
  RunResult Run();

 private:
  void Hook();
  void ApplyPositions();
  // One frame, with the raw touches that are due at its start.
  void Frame();
  // The human driver and the raw touches act in given frames: while they may, every
  // frame runs in full.
  bool DriverNeedsEveryFrame() const;
  PlayerScript* SeatOnTurn() const { return m_.Seat(m_.gm->playerTurn); }

  const Scenario& s_;
  SimMatch m_;
  world::SyntheticHuman human_;  // the human seats' touches
  world::MatchEventRecorder events_;
  std::ostream& out_;
  RunResult r_;
  size_t nextDice_ = 0, nextTouch_ = 0;
  bool stopNow_ = false;
};

void Runner::Hook() {
  LudoGameMode* gm = m_.gm;
  gm->drawnNumberOverride = [this](int drawn) {
    if (s_.stopAfterTurns && r_.turns >= *s_.stopAfterTurns) {
      stopNow_ = true;
      events_.muted = true;
      return drawn;
    }
    int n = nextDice_ < s_.dice.size() ? s_.dice[nextDice_++] : drawn;
    ++r_.turns;
    events_.Turn(m_.gm->playerDataIndex, n);
    for (const Scenario::Leave& l : s_.leaves) {
      if (l.turn != r_.turns) continue;
      bool asked = m_.gm->Dispatch(m_.gm->Command(MatchCommandKind::RemoveSeat, CommandIssuer::Match, l.seat));
      events_.Leave(l.seat, asked);
    }
    return n;
  };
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
  events_.Attach(*m_.gm);
  ApplyPositions();
  events_.TakeLists();
  const double limit = s_.maxSimSeconds;
  while (!stopNow_) {
    if (m_.rt.clock().time() >= limit) {
      r_.timeLimitReached = true;
      break;
    }
    Frame();
    if (stopNow_) break;
    if (events_.AfterFrame()) {
      r_.gameEnded = true;
      break;
    }
    human_.Drive(m_.gm);
  }
  events_.Detach();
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
