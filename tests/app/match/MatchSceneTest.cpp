// The match scene: built headless with every named object, drawn state following
// the match's state, and (with a display) the picture itself.
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "app/match/LudoScene1.h"
#include "app/match/MatchArt.h"
#include "app/match/MatchViews.h"
#include "board/GlobalPosition.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Headless.h"
#include "platform/ui/PresentationHost.h"
#include "progression/EndScreenRewards.h"
#include "seats/PlayerScript.h"

namespace ludo::app {
namespace {

// One match scene in its own runtime, headless or in a window.
struct Scene {
  // The set-up string reaches the scene through an environment variable, so it must be in place
  // before the scene loads. A null setup removes the variable instead, so that a value left in the
  // process or the shell cannot alter a test that wants the default match.
  explicit Scene(const char* setup, bool window = false) {
    if (setup) setenv(kMatchSetupVariable, setup, 1);
    else unsetenv(kMatchSetupVariable);
    PresentationConfig config;
    config.headless = !window;
    config.window.width = 540;
    config.window.height = 960;
    config.window.vsync = false;
    // The host is started on the runtime before the scene is registered and loaded, so it is
    // already there when BuildLudoScene1 runs.
    host = PresentationHost::Start(rt, config);
    rt.RegisterScene(kLudoScene1, BuildLudoScene1);
    rt.LoadSceneImmediate(kLudoScene1);
    // The environment belongs to the whole process. Without this the next scene built elsewhere in
    // the test program would inherit this set-up.
    unsetenv(kMatchSetupVariable);
    // Not owned: the game mode lives in rt. It stays null if the loaded scene has none, which
    // Piece() allows for.
    gm = rt.FindObjectOfType<LudoGameMode>();
  }
  // Each tick advances a fixed 1/60 s whatever the real time, so a frame count is match time: 150
  // frames are 2.5 s. Window events are pumped before the tick, and only when there is a window.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (host && !host->headless()) host->PumpEvents();
      rt.Tick(1.0 / 60.0);
    }
  }
  // Null when the game mode, the seat or the piece is missing, so a test can assert on the result.
  LudoPieceBehaviour* Piece(int seat, int id) const {
    SeatController* s = gm ? gm->SeatAt(seat) : nullptr;
    return s ? s->Piece(id) : nullptr;
  }
  // Declared before host on purpose: members are destroyed in reverse order, so the host goes
  // first, while the runtime it was started on still exists.
  Runtime rt;
  std::unique_ptr<PresentationHost> host;
  LudoGameMode* gm = nullptr;
};

TEST(MatchSceneTest, BuildsEveryNamedObjectAndStartsTheMatch) {
  Scene s(nullptr);
  ASSERT_NE(s.gm, nullptr);
  GameObject* cam = s.rt.Find("Main Camera");
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->tag, "MainCamera");
  EXPECT_EQ(Camera::main(), cam->GetComponent<Camera>());
  EXPECT_NEAR(cam->transform()->forward().y, -1.0f, 1e-3f);  // the top view
  for (const char* name : {"Board", "MiddleDome", "TrackTiles", "SafeSquareStars", "BoardFloor", "MatchCanvas",
                           "TurnTimerBGImage", "TurnTimerText", "YourTurn_ThrowDiceMessage", "MoveLudoPieceMessage",
                           "HandGustureHelpObject", "GameEnd_Result_UI_Screen", "ClaimButton", "EndScreenRewards",
                           "PieceFinishParticleEffect", "NetworkManagerSvrs", "RocketController", "RocketUIParent"})
    EXPECT_NE(s.rt.Find(name), nullptr) << name;
  EXPECT_EQ(s.gm->playerUIDisplays.size(), 4u);
  EXPECT_EQ(s.gm->DiceSidePannelDisplay.size(), 4u);
  EXPECT_EQ(s.gm->FinishPositionUIDisplay.size(), 4u);
  EXPECT_EQ(s.gm->GameEnd_StarsList.size(), 3u);
  EXPECT_EQ(s.gm->Walls.size(), 4u);
  EXPECT_NE(s.gm->rewards, nullptr);

  // Two seconds of match time pass before the seats, the die and the pieces are looked at.
  s.Frames(120);
  ASSERT_EQ(s.gm->TotalPlayers, 4);
  ASSERT_NE(s.gm->diceBehaviour == nullptr ? s.rt.Find("Dice") : s.gm->diceBehaviour->gameObject(), nullptr);
  EXPECT_NE(s.rt.Find("Dice")->GetComponent<MeshRenderer>(), nullptr);  // the real die, drawn
  EXPECT_EQ(EndScreenRewards::instance, s.rt.FindObjectOfType<EndScreenRewards>());
  for (int seat = 0; seat < 4; ++seat) {
    for (int k = 0; k < 4; ++k) {
      LudoPieceBehaviour* p = s.Piece(seat, k);
      ASSERT_NE(p, nullptr) << seat << "." << k;
      auto* view = p->gameObject()->GetComponent<match::PieceView>();
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(view->body->material.color, match::kSeatShade[static_cast<size_t>(seat)]);
      // Every piece has four emblems and shows exactly one, the one whose index is its seat.
      for (int e = 0; e < 4; ++e) EXPECT_EQ(view->emblems[static_cast<size_t>(e)]->activeSelf(), e == seat);
    }
  }
  // The dome takes the colour of the seat on turn (seat 0 first).
  auto* dome = s.rt.Find("MiddleDome")->GetComponent<MeshRenderer>();
  EXPECT_GT(dome->material.color.r, dome->material.color.b + 0.2f);
}

TEST(MatchSceneTest, TrackSquaresAreWhereThePiecesStand) {
  Scene s(nullptr);
  s.Frames(120);
  const auto squares = match::TrackSquares();
  // A piece of every seat, put on squares round the board by the restore placement.
  for (int seat = 0; seat < 4; ++seat) {
    // TrackSquares is indexed by the global position itself, so position 1 is compared with
    // squares[1], with no offset.
    for (int g : {1, 6, 7, 12, 13, 14, 26, 33, 40, 52}) {
      LudoPieceBehaviour* p = s.Piece(seat, 0);
      // The placement starts from the creation heading, as for a fresh piece.
      p->transform()->SetRotation(math::Euler(0, LudoSpawnPointData::Default().PieceCreationYaw(seat), 0));
      // Calls the placement directly, without playing a move. One piece is reused for all ten
      // squares, which is why its heading is reset before each call.
      p->CalculatePositionFromGlobalPosition(g, p->PieceIndex());
      Vector3 at = p->transform()->position();
      EXPECT_NEAR(at.x, squares[static_cast<size_t>(g)].position.x, 1.0f) << seat << " on " << g;
      EXPECT_NEAR(at.z, squares[static_cast<size_t>(g)].position.z, 1.0f) << seat << " on " << g;
      EXPECT_NEAR(at.y, match::kTileTop, 0.01f);
    }
  }
  for (int seat = 0; seat < 4; ++seat) {
    for (int k = 1; k <= 6; ++k) {
      LudoPieceBehaviour* p = s.Piece(seat, 1);
      p->transform()->SetRotation(math::Euler(0, LudoSpawnPointData::Default().PieceCreationYaw(seat), 0));
      // End-line squares are counted from 1 to 6 above the seat's base, and EndLineSquare takes
      // the same count. Piece 1 is used because the loop above has left piece 0 on the track.
      int g = board::EndLineBase(seat) + k;
      p->CalculatePositionFromGlobalPosition(g, p->PieceIndex());
      Vector3 want = match::EndLineSquare(seat, k);
      EXPECT_NEAR(p->transform()->position().x, want.x, 1.0f) << g;
      EXPECT_NEAR(p->transform()->position().z, want.z, 1.0f) << g;
    }
  }
}

TEST(MatchSceneTest, SharedSafeSquareShrinksTheDrawnPieces) {
  // Each place entry reads seat.piece@position, so this puts piece 0 of seat 0 and piece 0 of seat
  // 2 together on square 10.
  Scene s("place=0.0@10,2.0@10");
  s.Frames(150);
  LudoPieceBehaviour* a = s.Piece(0, 0);
  LudoPieceBehaviour* b = s.Piece(2, 0);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->bOverlapScaled);
  EXPECT_TRUE(b->bOverlapScaled);
  auto* body = a->gameObject()->GetComponent<match::PieceView>()->body;
  // Measures the renderer's bounds, not the flag, so a scale that never reached the drawn mesh
  // would fail. The limit is 70% of the full height and leaves the exact scale open.
  EXPECT_LT(body->bounds().size().y, 0.7f * match::kPieceTop);  // the drawn mesh shrank too
  auto* other = s.Piece(0, 1)->gameObject()->GetComponent<match::PieceView>()->body;
  EXPECT_NEAR(other->bounds().size().y, match::kPieceTop, 0.05f);  // and no other piece
}

TEST(MatchSceneTest, BlockShowsItsMarkerInTheSeatColour) {
  Scene s("place=0.0@5,0.1@5;throw=4");
  s.Frames(150);
  // Two pieces of one seat on square 5 form one block, so one marker is expected, not one per
  // piece.
  ASSERT_EQ(s.gm->TemporaryProtectedPositionsEffectList.size(), 1u);
  GameObject* marker = s.gm->TemporaryProtectedPositionsEffectList[0];
  auto* view = marker->GetComponent<match::BlockMarkerView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parts[0]->material.color, match::kSeatShade[0]);
  // The thrown four: on the side panel, highlighters on the movable pieces, the move prompt.
  ASSERT_EQ(s.gm->NumDiceSidePannelVisibleList.size(), 1u);
  GameObject* entry = s.gm->NumDiceSidePannelVisibleList[0];
  // Die faces are stored from index 0, so a thrown four is dieFaces[3].
  EXPECT_EQ(entry->GetComponent<Image>()->sprite, match::Pictures().dieFaces[3]);
  int lit = 0;
  for (GameObject* h : s.gm->PieceHeighlighterList) lit += h->activeSelf();
  EXPECT_GE(lit, 2);
  EXPECT_TRUE(s.gm->MoveLudoPieceMessageUIObject->activeSelf());
}

// The set-up hook places only what the restore placement can take: a seat's own end
// line and finished values, the track, home, and no two seats on one ordinary square.
TEST(MatchSceneTest, SetupSkipsPlacesAPieceCannotTake) {
  // Entries that should be refused are mixed with valid ones. Seat 0 takes square 20 first, so
  // 1.0@20 is refused and that piece stays home at -1, while 3.0 and 0.2 may share square 10. Seat
  // 9 and piece 9 do not exist.
  Scene s("place=0.0@71,0.1@20,1.0@20,2.0@-3,1.1@86,9.0@5,0.9@5,2.1@63,2.2@83,3.0@10,0.2@10");
  s.Frames(150);
  const auto& g = s.gm->ludoPiecesGlobalPositions;
  struct Want {
    int seat, piece, position;
  };
  for (const Want& w : {Want{0, 0, -1}, Want{0, 1, 20}, Want{1, 0, -1}, Want{2, 0, -1}, Want{1, 1, -1},
                        Want{2, 1, -1}, Want{2, 2, 83}, Want{3, 0, 10}, Want{0, 2, 10}}) {
    // The flat list holds four entries per seat, so 2.2 is index 2 * 4 + 2 = 10. It must agree
    // with the piece's own GlobalPosition. Piece 2.1 is index 9, where 0.9@5 would land if its
    // piece number went unchecked, so its -1 covers that entry too.
    EXPECT_EQ(g[static_cast<size_t>(w.seat * 4 + w.piece)], w.position) << w.seat << "." << w.piece;
    EXPECT_EQ(s.Piece(w.seat, w.piece)->GlobalPosition, w.position) << w.seat << "." << w.piece;
  }
}

TEST(MatchSceneTest, TimerBadgeFollowsTheCountdown) {
  // The label counts down while the timer counts up: it shows 11 minus the count, so 1 gives 10
  // and 11 gives 0.
  EXPECT_EQ(match::TurnTimerView::Label(1), "10");
  EXPECT_EQ(match::TurnTimerView::Label(2), "9");
  EXPECT_EQ(match::TurnTimerView::Label(11), "0");
  EXPECT_EQ(match::TurnTimerView::BadgeColor(1), (Color{0, 1, 0, 1}));
  // The badge runs from pure green at count 1 to pure red at count 10.
  Color late = match::TurnTimerView::BadgeColor(10);
  EXPECT_NEAR(late.r, 1.0f, 1e-4f);
  EXPECT_NEAR(late.g, 0.0f, 1e-4f);
  Scene s("timer=7");
  s.Frames(150);
  EXPECT_TRUE(s.gm->TurnTimerBGImage->activeSelf());
  // Count 7 is shown as 11 - 7 = 4.
  EXPECT_EQ(s.gm->TurnTimerText->GetComponent<Text>()->plainText(), "4");
}

TEST(MatchSceneTest, ResultScreenShowsStandingsStarsAndTheOffer) {
  // The result entry lists seats in finishing order: seat 2 first, then 0, then 3. Seat 1 is left
  // out and takes the last place.
  Scene s("result=2,0,3");
  s.Frames(260);
  ASSERT_TRUE(s.gm->bGameEnded);
  EXPECT_TRUE(s.gm->GameEnd_Result_UI_Screen->activeSelf());
  EXPECT_TRUE(s.rt.Find("RewardOffer")->activeInHierarchy());
  EXPECT_EQ(s.rt.Find("GoldText")->GetComponent<Text>()->plainText(), "20");  // offline offer
  // The standings name the seats as their panels do.
  auto text = [&](const std::string& name) { return s.rt.Find(name)->GetComponent<Text>()->plainText(); };
  // Pins the panel text to a known value first, so the comparisons below cannot pass on two empty
  // strings.
  ASSERT_EQ(text("PlayerName2"), "Player 2");
  EXPECT_EQ(text("StandingText0"), "1st   " + text("PlayerName2"));
  EXPECT_EQ(text("StandingText1"), "2nd   " + text("PlayerName0"));
  EXPECT_EQ(s.rt.Find("StandingIcon0")->GetComponent<Image>()->sprite,
            s.rt.Find("PlayerIcon2")->GetComponent<Image>()->sprite);
  // Finish badges carry the medals of the places.
  EXPECT_EQ(s.gm->FinishPositionUIDisplay[2]->GetComponent<Image>()->sprite, match::Pictures().medals[0]);
  // The unlisted seat 1 still gets a badge, the fourth medal.
  EXPECT_EQ(s.gm->FinishPositionUIDisplay[1]->GetComponent<Image>()->sprite, match::Pictures().medals[3]);
  int stars = 0;
  for (GameObject* st : s.gm->GameEnd_StarsList) stars += st->activeSelf();
  EXPECT_EQ(stars, 2);  // offline: two stars whoever won
  // Find also returns inactive objects, as the two-seat test relies on, so null means the object
  // does not exist, not that it is hidden.
  EXPECT_EQ(s.rt.Find("StarPlace1"), nullptr) << "a star not awarded is not drawn";
  EXPECT_FALSE(s.gm->TurnTimerBGImage->activeSelf()) << "no countdown behind the result";
  EXPECT_FALSE(s.gm->bTurnTimerActive);
}

// A two-seat match lists its two seats and no empty rows.
TEST(MatchSceneTest, TwoSeatResultListsTwoRows) {
  // Seat 1 wins and seat 0 takes the second row.
  Scene s("humans=1;ais=1;result=1");
  s.Frames(260);
  ASSERT_TRUE(s.gm->bGameEnded);
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    // All four rows exist whatever the number of seats; the unused ones are only switched off.
    EXPECT_EQ(s.rt.Find("StandingRow" + n)->activeSelf(), i < 2) << n;
    EXPECT_EQ(s.rt.Find("StandingText" + n)->activeSelf(), i < 2) << n;
  }
  EXPECT_EQ(s.rt.Find("StandingText0")->GetComponent<Text>()->plainText(),
            "1st   " + s.rt.Find("PlayerName1")->GetComponent<Text>()->plainText());
}

// With a display: the board is drawn, varied, and a piece stands where the camera says.
// LUDO_SCREENSHOT_DIR=<dir> also writes the documentation screenshots there.
TEST(MatchSceneTest, DrawsTheBoardAndPieces) {
  {
    Scene s(nullptr, true);
    // A window was asked for, but the host can still come up headless. The skip leaves the whole
    // test, so no screenshots are written either.
    if (s.host->headless()) GTEST_SKIP() << "no display";
    s.Frames(150);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(s.host->renderer().device().ReadPixels(rgba, w, h));
    std::set<uint32_t> colours;
    // Packs red, green and blue into one number and leaves alpha out, so pixels differing only in
    // alpha count as one colour: (255, 0, 16) becomes 0xFF0010.
    for (size_t i = 0; i < rgba.size(); i += 4) colours.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
    EXPECT_GT(colours.size(), 200u);
    Camera* cam = Camera::main();
    // Piece 0 of seat 1 (blue): its top disc, beside its emblem's middle.
    LudoPieceBehaviour* p = s.Piece(1, 0);
    // The sideways step of 2.9 moves off the emblem, whose own colour would spoil the check.
    Vector3 px = cam->WorldToScreenPoint(p->transform()->position() + Vector3(2.9f, match::kPieceTop, 0));
    // Four bytes per pixel, row by row: in a picture 540 wide, point (100, 200) starts at byte
    // (200 * 540 + 100) * 4 = 432400.
    size_t i = (static_cast<size_t>(px.y) * static_cast<size_t>(w) + static_cast<size_t>(px.x)) * 4;
    // Blue must beat red by more than 60 of 255, a margin that leaves room for lighting.
    EXPECT_GT(rgba[i + 2], rgba[i] + 60) << int(rgba[i]) << "," << int(rgba[i + 1]) << "," << int(rgba[i + 2]);
  }
  const char* dir = std::getenv("LUDO_SCREENSHOT_DIR");
  // Without the variable the test ends here, having checked only the pixels.
  if (!dir) return;
  struct Shot { const char* file; const char* setup; int frames; };
  const Shot shots[] = {
      {"match-2d.png", "place=0.0@6,0.1@20,2.0@18,1.0@33,3.0@44,3.1@93;throw=5;timer=4", 170},
      {"match-3d.png", "view=3d;place=0.0@6,2.0@18,1.0@33,3.0@44,0.1@63;timer=3", 170},
      {"safe-square.png", "place=0.0@10,2.0@10,1.0@23,3.0@23,3.1@23;timer=2", 170},
      {"block.png", "place=0.0@5,0.1@5,2.0@52,2.1@51;throw=3", 170},
      {"result.png", "humans=1;ais=1;result=0", 300},
  };
  for (const Shot& shot : shots) {
    // A fresh scene and window for each shot, destroyed at the end of the pass, so no match state
    // carries over to the next.
    Scene s(shot.setup, true);
    s.Frames(shot.frames);
    // An expectation, not an assertion: one failed save is reported by file name and the remaining
    // shots are still taken.
    EXPECT_TRUE(s.host->SaveScreenshot((std::filesystem::path(dir) / shot.file).string())) << shot.file;
  }
}

}  // namespace
}  // namespace ludo::app
