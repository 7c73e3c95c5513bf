/*
 * Checks the board's number encoding with literal examples: where a move along the 52-square track
 * lands, and how values map to end lines, ranks, seats, segments and safe squares.
 */
#include <gtest/gtest.h>

#include "board/GlobalPosition.h"

using namespace ludo;

TEST(GlobalPosition, LandingWrapsAndEndLineEntryLandsNowhere) {
  struct Case { int from, steps, endValue, landing; };
  // 50 + 4 = 54 wraps to 2, but with end value 52 the same move passes the end and gives 0.
  // Reaching the end exactly still counts as a landing: 24 + 2 = 26.
  for (const Case& c : {Case{50, 4, 26, 2}, Case{50, 5, 26, 3}, Case{50, 4, 52, 0}, Case{52, 1, 52, 0},
                        Case{24, 2, 26, 26}, Case{24, 3, 26, 0}, Case{13, 1, 39, 14}, Case{60, 1, 52, 0}})
    EXPECT_EQ(board::TrackLanding(c.from, c.steps, c.endValue), c.landing) << c.from << "+" << c.steps;
}

TEST(GlobalPosition, EncodingOfEndLineFinishedAndRanks) {
  EXPECT_EQ(board::EndLineSquare(73), 3);
  EXPECT_EQ(board::EndLineSquare(76), 0);
  EXPECT_TRUE(board::IsFinished(96) && board::IsFinished(68) && !board::IsFinished(65));
  EXPECT_EQ(board::RankOf(88), 2);
  EXPECT_EQ(board::RankOf(86), 0);
  EXPECT_EQ(board::SeatOfEndLineValue(94), 3);
  EXPECT_EQ(board::SegmentOf(26), 13);
  EXPECT_EQ(board::SegmentOf(28), 2);
  int safe = 0;
  // Counts over the whole track, so a safe square added beyond the start and start + 8 squares
  // checked below breaks the total.
  for (int g = 1; g <= 52; ++g) safe += board::IsSafeSquare(g);
  EXPECT_EQ(safe, 8);
  for (int s = 0; s < 4; ++s) {
    int start = LudoPieceData::Default().PieceStartGlobalPosition[s];
    EXPECT_TRUE(board::IsSafeSquare(start) && board::IsSafeSquare(start + 8));
    EXPECT_EQ(board::SegmentOf(start), 2);
    EXPECT_EQ(board::SegmentOf(LudoPieceData::Default().PieceEndGlobalPosition[s]), 13);
  }
}
