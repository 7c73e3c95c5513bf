// The restore placement against the real walk: for every seat, every track
// square and every end-line and finished value, a piece placed from its global
// position stands where a piece walked there hop by hop stands, facing the same way.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "MatchFixture.h"

using namespace ludo;
using namespace ludo::testing;

namespace {

struct Pose {
  Vector3 position;
  Vector3 forward;
};

class Placement : public ::testing::TestWithParam<int> {};

// Walks `p` one square at a time for `steps` squares, recording every landing.
void Walk(MatchHarness& h, LudoPieceBehaviour* p, int steps, std::map<int, Pose>& out) {
  for (int i = 0; i < steps; ++i) {
    p->MovePiece(1);
    h.RunUntilIdle(p);
    out[p->GlobalPosition] = {p->transform()->position(), p->transform()->forward()};
  }
}

TEST_P(Placement, RestoredPlaceEqualsWalkedPlace) {
  const int seat = GetParam();
  MatchHarness h({.humans = 4, .timeScale = 8.0f});
  h.StartMatch();
  std::map<int, Pose> walked;

  // A full lap on the track: this piece's data never turns into the end line.
  LudoPieceBehaviour* lap = h.Piece(seat, 0);
  LudoPieceData lapData;
  lapData.PieceEndGlobalPosition[static_cast<size_t>(seat)] = -100;
  lap->ludoPieceData = &lapData;
  lap->MovePiece(6);
  ASSERT_EQ(lap->GlobalPosition, lapData.PieceStartGlobalPosition[static_cast<size_t>(seat)]);
  walked[lap->GlobalPosition] = {lap->transform()->position(), lap->transform()->forward()};
  Walk(h, lap, 51, walked);

  // Into the end line and home with the shipped data: 50 track steps, 5 end-line, 1 to finish.
  LudoPieceBehaviour* home = h.Piece(seat, 1);
  home->MovePiece(6);
  std::map<int, Pose> toEnd;
  Walk(h, home, 56, toEnd);
  ASSERT_EQ(home->pieceState, EPieceState::Finished);
  for (int k = 1; k <= 6; ++k) walked[board::EndLineBase(seat) + k] = toEnd.at(board::EndLineBase(seat) + k);
  ASSERT_EQ(walked.size(), 58u);
  if (seat == 0) {  // the board's reference squares
    for (auto [g, x, z] : {std::tuple{1, 16.75f, 70.0f}, {6, 16.75f, 20.0f}, {7, 26.75f, 10.0f},
                           {12, 76.75f, 10.0f}, {13, 76.75f, -5.0f}, {14, 76.75f, -20.0f},
                           {15, 66.75f, -20.0f}, {26, 1.75f, -80.0f}, {61, 1.75f, 60.0f}, {66, 1.75f, 10.0f}})
      EXPECT_TRUE(math::Approximately(walked.at(g).position, Vector3{x, 40.5f, z}, 1e-3f)) << g;
  }

  for (const auto& [g, pose] : walked) {
    const auto& data = LudoSpawnPointData::Default();
    GameObject* o = h.rt.Instantiate(h.pieceTemplate, data.ludoPiecesSpawnPoints[seat][3],
                                     math::Euler(0, data.PieceCreationYaw(seat), 0));
    h.Seat(seat)->SetPiecesDataOffline(seat, o, 3);
    auto* p = o->GetComponent<LudoPieceBehaviour>();
    p->DisableItemRotationScript();
    h.loop.RunFrames(1);
    p->CalculatePositionFromGlobalPosition(g, p->PieceIndex());
    EXPECT_TRUE(math::Approximately(p->transform()->position(), pose.position, 1e-3f))
        << "seat " << seat << " value " << g << " restored " << p->transform()->position().x << ","
        << p->transform()->position().z << " walked " << pose.position.x << "," << pose.position.z;
    EXPECT_TRUE(math::Approximately(p->transform()->forward(), pose.forward, 1e-3f))
        << "seat " << seat << " value " << g;
    h.rt.Destroy(o);
    h.loop.RunFrames(1);
  }
}

INSTANTIATE_TEST_SUITE_P(EverySeat, Placement, ::testing::Values(0, 1, 2, 3));

TEST(PlacementStates, HomeLeftAndRankedValues) {
  MatchHarness h({.humans = 4});
  h.StartMatch();
  const auto& data = LudoSpawnPointData::Default();
  h.Place(1, 0, -1);
  h.Place(1, 1, -2);
  EXPECT_EQ(h.Piece(1, 0)->pieceState, EPieceState::Closed);
  EXPECT_EQ(h.Piece(1, 1)->pieceState, EPieceState::Disconnected);
  EXPECT_TRUE(math::Approximately(h.Piece(1, 1)->transform()->position(), data.ludoPiecesSpawnPoints[1][1]));
  EXPECT_EQ(h.gm->ludoPiecesStateArray[5], static_cast<int>(EPieceState::Disconnected));

  // Seat 0 finished first: the rank rides on piece 1, whichever piece is placed last.
  h.Place(0, 0, 66);
  h.Place(0, 1, 67);
  h.Place(0, 2, 66);
  h.Place(0, 3, 66);
  EXPECT_TRUE(h.gm->playingPlayerInfos[0].Finished);
  EXPECT_EQ(h.gm->playingPlayerInfos[0].Rank, 1);
  EXPECT_EQ(h.gm->finishedPlayers, 1);
  EXPECT_EQ(h.Seat(0)->piecesFinished, 4);
  EXPECT_EQ(h.Seat(0)->piecesOnHold, 0);
}

TEST(PlacementStates, EndLineEntryValueNeedsASeatIndex) {
  MatchHarness h({.humans = 2});
  h.StartMatch();
  LudoPieceBehaviour* p = h.Piece(1, 0);
  p->GlobalPosition = 26;
  p->SetEndLineGlobalPositionValue();
  EXPECT_EQ(p->GlobalPosition, 70);
  p->GlobalPosition = 26;
  h.Seat(1)->_PlayerIndex = 7;
  p->SetEndLineGlobalPositionValue();
  EXPECT_EQ(p->GlobalPosition, 26);
}

TEST(PlacementStates, RestoredPairOnOrdinarySquareIsABlock) {
  MatchHarness h({.humans = 2});
  h.StartMatch();
  h.Place(1, 0, 20);
  h.Place(1, 1, 20);
  EXPECT_EQ(h.gm->TemporaryProtectedGlobalPositions, std::vector<int>{20});
  EXPECT_EQ(h.gm->TemporaryProtectedCorrespondingPlayerIndex, std::vector<int>{1});
  EXPECT_TRUE(h.Piece(1, 0)->bTemporaryProtected && h.Piece(1, 1)->bTemporaryProtected);
}

}  // namespace
