#pragma once
// The match's events as JSON lines, one object a line: what ludo-sim writes for an
// offline match and a headless online client writes with `--events` (the event
// table is in docs/sim.md).
//
// The recorder hooks the match's turn timer (choose, timeout), the die binding
// (rest) and the pieces (move); the owner reports the draws (Turn, Leave) and calls
// AfterFrame once per frame, which reads the match lists (cut, block, finish, rank)
// and then writes game_end when the match ended in that frame.
// Event order in a frame: the component events as they happen, then the list events,
// then game_end. A cut is another seat's piece going from a track square to home;
// `by` is the seat on turn.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "match/LudoGameMode.h"
#include "platform/core/Math.h"

namespace ludo::world {

class MatchEventRecorder {
 public:
  using Json = nlohmann::ordered_json;
  // `clock`: the events' time (game seconds); `screenPoint`: a world point on the
  // screen in pixels (the `choose` event's points).
  MatchEventRecorder(std::ostream& out, std::function<double()> clock,
                     std::function<Vector2(const Vector3&)> screenPoint);
  ~MatchEventRecorder();
  MatchEventRecorder(const MatchEventRecorder&) = delete;
  MatchEventRecorder& operator=(const MatchEventRecorder&) = delete;

  // Hooks the match's timer, die and pieces (every seat must have its pieces), and
  // takes the lists as they are now. Hooks of an earlier match are let go.
  void Attach(LudoGameMode& gm);
  // Lets go of the hooks (the match may be gone).
  void Detach();
  LudoGameMode* match() const { return gm_; }

  // Fields every line gets after its own (an online client marks the lines it wrote
  // while it arbitrated).
  std::function<void(Json&)> decorate;
  // While muted nothing is written (a run stopping at its asked turn).
  bool muted = false;
  // Each line is flushed as it is written (another process reads the file as it grows).
  bool flushEachLine = false;

  void Emit(const char* ev, Json fields);
  void Turn(int seat, int dice) { Emit("turn", {{"seat", seat}, {"dice", dice}}); }
  void Leave(int seat, bool accepted) { Emit("leave", {{"seat", seat}, {"accepted", accepted}}); }
  // The list events of the frame just run, then game_end if the match ended in it.
  // True once game_end was written.
  bool AfterFrame();
  bool gameEnded() const { return gameEndWritten_; }
  // Takes the match lists as they are now (after a set-up that is not an event).
  void TakeLists() { Snapshot(); }
  // The pieces the match highlights for the choice under way.
  std::vector<int> Highlighted() const;

 private:
  void Snapshot();
  void DiffLists();

  std::ostream& out_;
  std::function<double()> clock_;
  std::function<Vector2(const Vector3&)> screenPoint_;
  LudoGameMode* gm_ = nullptr;
  bool gameEndPending_ = false, gameEndWritten_ = false;
  size_t gameEndHook_ = 0;
  std::vector<int> lastG_, lastS_, lastRanks_;
  std::multimap<int, int> lastBlocks_;  // square -> owner
  std::map<int, int> moveFrom_;         // piece index -> position at move start
  // Guards the hooks left on components: they do nothing once this recorder let go.
  std::shared_ptr<MatchEventRecorder*> self_;
};

}  // namespace ludo::world
