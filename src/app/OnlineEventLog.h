#pragma once
// The event lines of a headless online client (`--events FILE`): the lines ludo-sim
// writes for an offline match (world::MatchEventRecorder), each marked with
// "arbiter" (whether this client arbitrated when it wrote it) and "client" (its
// own seat). The arbiter's turn lines come from its draws; the other clients' from
// the turns they receive. A state taken on rejoining is no event: the lists are
// taken afresh.
#include <fstream>
#include <memory>
#include <string>

#include "world/MatchEventRecorder.h"

namespace ludo {
class LudoGameMode;
class NetworkManagerSvrsScript;
class Runtime;
}  // namespace ludo

namespace ludo::app {

class OnlineEventLog {
 public:
  // False (and `why`) when the file cannot be written.
  bool Open(const std::string& path, Runtime& rt, const NetworkManagerSvrsScript* nm, std::string& why);
  bool open() const { return recorder_ != nullptr; }
  // Once per frame, after it ran, with the match on screen (null: none; the hooks
  // are let go).
  void AfterFrame(LudoGameMode* gm);

 private:
  std::ofstream file_;
  std::unique_ptr<world::MatchEventRecorder> recorder_;
  const NetworkManagerSvrsScript* nm_ = nullptr;
  int shownTurn_ = -1;     // the last turn written
  bool drawnHere_ = false;  // this client drew the turn under way (its line is written)
};

}  // namespace ludo::app
