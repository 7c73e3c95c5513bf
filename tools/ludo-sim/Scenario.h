#pragma once
// The scenario a ludo-sim run plays: read from one JSON object.
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ludo::sim {

struct Scenario {
  unsigned seed = 1;
  int humans = 0;
  int ais = 0;
  bool stationaryDie = true;
  bool view3d = false;
  // 4 global positions per seat, applied through the restore placement (every value
  // it takes: -1 home, -2 the seat left, 1..52, the seat's end line and finished
  // values, ranked finished values).
  std::vector<std::array<int, 4>> positions;
  std::vector<int> dice;  // scripted draws, in order
  std::vector<int> taps;  // pieceIds human seats pick, in order
  // Raw touches on the screen (pixels, origin bottom-left, y up), each given to the
  // input at the first frame that starts at or after its game time `t`.
  struct Touch {
    enum class Kind { Press, Move, Release } kind = Kind::Press;
    double t = 0;
    float x = 0, y = 0;  // Press and Move
  };
  std::vector<Touch> touches;
  // Seats leaving the match: at the draw of turn `turn` the seat is removed, as online
  // play removes a seat whose player stayed away; it leaves at that turn's end.
  struct Leave {
    int seat = 0;
    int turn = 1;
  };
  std::vector<Leave> leaves;
  enum class Human { Timer, Tap } human = Human::Timer;
  std::optional<int> stopAfterTurns;  // empty: stop at game end
  double maxSimSeconds = 7200;
  int screenWidth = 540, screenHeight = 960;
  // Frames in which nothing happens are passed over (docs/runtime.md); the events are the same.
  bool fastClock = true;

  // --- online: every seat is its own `ludo --headless --online --play` client
  // against a listing server and a game server on loopback (docs/sim.md).
  bool online = false;
  // The fault proxy between the clients and the game server (none: a clean link).
  struct Link {
    double loss = 0, duplicate = 0, reorder = 0;
    int delayMs = 0, jitterMs = 0;
    unsigned long long seed = 1;
  };
  std::optional<Link> link;
  // A seat's client drops its connection once it shows turn `turn`; it comes back
  // after `forSeconds` of real time, or never (empty).
  struct Drop {
    int seat = 0;
    int turn = 1;
    std::optional<double> forSeconds;
  };
  std::vector<Drop> drops;
  std::optional<int> killArbiterAtTurn;  // SIGKILL of the arbitrating client once it shows this turn
  double maxRealSeconds = 900;           // the whole run, real time
  double timeScale = 4;                  // the clients' game seconds per real second
  int awayLimitSeconds = 30;             // the server's grace and the clients' away limit
};

// A malformed scenario: `what()` names the offending key.
struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses and checks a scenario. Throws ScenarioError.
Scenario ParseScenario(const std::string& jsonText);

}  // namespace ludo::sim
