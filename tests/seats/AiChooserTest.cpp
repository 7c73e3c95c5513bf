// The computer opponent's move chooser on a real match: pieces placed with the
// restore placement (states, blocks and counters as in play), the movable-track
// list rebuilt by the seat for the number, then SelectAiPieceToMove.
#include <gtest/gtest.h>

#include "MatchFixture.h"
#include "seats/AIBrain.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

struct Placed {
  int seat, piece, at;
};

struct ChooserCase {
  const char* name;
  std::vector<Placed> placed;  // seat 0 is the seat to move; unlisted pieces stay home
  int dice;
  int expected;
  EAiMovePriority priority;
};

// Seat 0: start square 2, end square 52. Seat 1 ends on 26, seat 2 on 13, seat 3 on 39.
// Safe squares: 2, 10, 15, 23, 28, 36, 41, 49.
const ChooserCase kCases[] = {
    {"six with all at home opens piece 0", {}, 6, 0, EAiMovePriority::OpenPiece},
    {"no six with all at home moves nothing", {}, 4, -1, EAiMovePriority::NoMove},
    {"end-line piece two before the finish with a 2 finishes", {{0, 2, 64}}, 2, 2, EAiMovePriority::Finishing},
    {"end-line piece that fits but does not finish", {{0, 1, 62}}, 2, 1,
     EAiMovePriority::EndLinePieceCanMoveButNotFinishing},
    {"a later track piece that cuts overrides finishing", {{0, 0, 64}, {0, 1, 5}, {1, 0, 7}}, 2, 1,
     EAiMovePriority::Cut},
    {"an open opponent piece ahead on the landing square is cut", {{0, 0, 5}, {1, 0, 8}}, 3, 0, EAiMovePriority::Cut},
    {"of two cuts the victim nearer its own end wins",
     {{0, 0, 20}, {0, 1, 30}, {1, 0, 23 + 1}, {2, 0, 34}}, 4, 0, EAiMovePriority::Cut},
    {"equal victim distances: the later piece", {{0, 0, 7}, {0, 1, 20}, {1, 0, 24}, {2, 0, 11}}, 4, 1,
     EAiMovePriority::Cut},
    {"a safe opponent on the landing square is never cut", {{0, 0, 7}, {1, 0, 10}}, 3, 0,
     EAiMovePriority::ShouldMovePeaceIfAvailable},
    {"landing on an own piece forms a block", {{0, 0, 5}, {0, 1, 8}}, 3, 0, EAiMovePriority::TemporaryProtected},
    {"every track piece blocked and no end-line fit: -1", {{0, 0, 5}, {1, 0, 8}, {1, 1, 8}, {0, 1, 65}}, 3, -1,
     EAiMovePriority::NoMove},
    {"running from an opponent close behind", {{0, 0, 30}, {0, 1, 12}, {1, 0, 27}}, 2, 0,
     EAiMovePriority::RunningFromEnemyPiece},
    {"chasing an opponent ahead without passing it", {{0, 0, 30}, {1, 0, 37}}, 3, 0,
     EAiMovePriority::ChasingEnemyPiece},
    {"a six downgrades the chase so a home piece still opens", {{0, 0, 30}, {1, 0, 38}}, 6, 1,
     EAiMovePriority::OpenPiece},
};

class ChooserTable : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(ChooserTable, PicksByPriority) {
  const ChooserCase& c = GetParam();
  MatchHarness h({.humans = 4, .timeScale = 1.0f});
  h.StartMatch();
  for (const Placed& p : c.placed) h.Place(p.seat, p.piece, p.at);
  h.loop.RunFrames(1);
  EditTurn(*h.gm, [](MatchTurnState& s) { s.playerTurn = 0, s.diceNumList.clear(); });
  h.Seat(0)->PiecesNotOverlapingTemporarySafeZones(c.dice);
  AiMoveChooser chooser;
  EXPECT_EQ(chooser.SelectAiPieceToMove(*h.gm, c.dice), c.expected) << c.name;
  EXPECT_EQ(chooser.lastPriority, c.priority) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooserTable, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

// Opponent pieces at home enter the chase and run tests: a home piece of another seat
// reads as one square behind seat 0's end, so a lone track piece near seat 0's start
// "runs" from it (with no other reason to move).
TEST(Chooser, HomePiecesOfOpponentsCountAsBehind) {
  MatchHarness h({.humans = 2, .timeScale = 1.0f});
  h.StartMatch();
  h.Place(0, 0, 4);
  h.loop.RunFrames(1);
  EditTurn(*h.gm, [](MatchTurnState& s) { s.playerTurn = 0; });
  h.Seat(0)->PiecesNotOverlapingTemporarySafeZones(2);
  AiMoveChooser chooser;
  EXPECT_EQ(chooser.SelectAiPieceToMove(*h.gm, 2), 0);
  EXPECT_EQ(chooser.lastPriority, EAiMovePriority::RunningFromEnemyPiece);
}

}  // namespace
