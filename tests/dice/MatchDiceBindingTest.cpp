// The real die bound to a real match: in every die mode the die arrives at the
// centre showing the number the match drew, whatever face the body landed on,
// and the move decision receives that number.
#include <gtest/gtest.h>

#include "SimMatch.h"
#include "dice/DiceTypes.h"

using namespace ludo;

namespace {

struct ModeCase {
  const char* name;
  bool stationary;
  bool view3d;
  int humans;
};

class DieInMatch : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DieInMatch, ArrivesShowingTheDrawnNumber) {
  const ModeCase& c = GetParam();
  for (unsigned seed : {11u, 12u}) {
    sim::Scenario s;
    s.seed = seed;
    s.humans = c.humans;
    s.ais = 4 - c.humans;
    s.stationaryDie = c.stationary;
    s.view3d = c.view3d;
    sim::SimMatch m(s, 0.1);
    std::vector<int> drawn;
    m.gm->drawnNumberOverride = [&](int n) { return drawn.push_back(n), n; };
    int rests = 0, mismatches = 0;
    while (!m.Binding()) m.loop.RunFrames(1);
    m.Binding()->onRest = [&](int dice, int, DiceRestMode) {
      ++rests;
      int shown = dice::FaceUp(m.Die()->transform()->rotation());
      if (drawn.empty() || shown != drawn.back() || dice != drawn.back()) ++mismatches;
    };
    m.loop.RunGameSeconds(240.0);
    EXPECT_GE(rests, 25) << c.name;
    EXPECT_EQ(mismatches, 0) << c.name << " seed " << seed;
    // Every draw but possibly the last (still in flight) has arrived.
    EXPECT_GE(rests + 1, static_cast<int>(drawn.size())) << c.name;
    EXPECT_FALSE(m.gm->bWallsDisabled && !m.Die()->bDiceRolled && !m.Die()->bRollDice()) << "walls left off after a throw";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DieInMatch,
                         ::testing::Values(ModeCase{"stationary", true, false, 0}, ModeCase{"2d", false, false, 0},
                                           ModeCase{"3d", false, true, 0}, ModeCase{"2d with a human", false, false, 1}),
                         [](const auto& param) { return "Mode" + std::to_string(param.index); });

}  // namespace
