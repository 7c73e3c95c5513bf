// The match world: where the match puts pieces and the die, the world's colliders
// carry them, the walls close the board, and the camera's first places show it.
#include <gtest/gtest.h>

#include "board/GlobalPosition.h"
#include "match/LudoGameMode.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/LudoPieceBehaviour.h"
#include "match/MatchTemplates.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Headless.h"
#include "seats/PlayerScript.h"
#include "world/MatchWorld.h"

namespace ludo {
namespace {

constexpr float kMargin = 0.05f;  // ray tests against boxes stop within the collision margin

// A four-seat match on the world, seats and pieces created (no camera rig).
struct WorldMatch {
  Runtime rt;
  HeadlessLoop loop{rt, 0.1};
  world::MatchWorld w;
  LudoGameMode* gm = nullptr;
  Template piece = world::HeadlessPieceTemplate();

  WorldMatch() {
    w = world::BuildMatchWorld(rt);
    AssetLoader::Of(rt).Register<Template>("Pieces/G_Default", [this] { return std::make_shared<Template>(piece); });
    GameObject* nmObject = rt.CreateObject(NetworkManagerLink::kObjectName);
    nmObject->AddComponent<NetworkManagerLink>()->MyCustomResource = {{"LudoPieces", "Pieces/G_Default"}};
    auto* selection = nmObject->AddComponent<LudoGameModeSelectionData>();
    selection->OfflineMultiplayer();
    selection->PlayingPlayer = 4;
    gm = rt.CreateObject("LudoGameMode")->AddComponentWith<LudoGameMode>([&](LudoGameMode& m) {
      m.PermanentHeighLighter = MakeMarkerRingTemplate();
      m.PieceHeighlighter = MakeSelectionHighlighterTemplate();
      m.OverlapPiecesNumberDisplayPrefeb = MakeStackBadgeTemplate();
      m.MiddleDome = rt.CreateObject("MiddleDome");
      w.InstallInto(m);
    });
    loop.RunFrames(2);
  }
  // The top of the board's colliders under a point (NaN where there is none), to the
  // physics' collision margin.
  float FloorUnder(const Vector3& p) {
    auto hit = PhysicsWorld::Of(rt).Raycast(Vector3{p.x, 200.0f, p.z}, math::kDown, 300.0f,
                                            Layers::Mask({"BoardFloor"}));
    return hit ? hit->point.y : std::numeric_limits<float>::quiet_NaN();
  }
};

TEST(MatchWorld, PiecesStandOnTheCollidersWhereverTheMatchPutsThem) {
  WorldMatch m;
  ASSERT_EQ(m.gm->TotalPlayers, 4);
  ASSERT_EQ(m.gm->Walls.size(), 4u);
  const auto& data = LudoSpawnPointData::Default();
  for (int seat = 0; seat < 4; ++seat) {
    SeatController* s = m.gm->SeatAt(seat);
    ASSERT_NE(s, nullptr);
    // Home: the spawn points on the floor.
    for (const Vector3& spot : data.ludoPiecesSpawnPoints[static_cast<size_t>(seat)])
      EXPECT_NEAR(m.FloorUnder(spot), spot.y, kMargin) << "home of seat " << seat;
    // Every track square, the seat's end line and its finished square: on the track
    // cross's top, the height the placement puts the piece at.
    std::vector<int> places;
    for (int g = 1; g <= board::kTrackLength; ++g) places.push_back(g);
    for (int k = 1; k <= 6; ++k) places.push_back(board::EndLineBase(seat) + k);
    for (int g : places) {
      LudoPieceBehaviour* p = s->Piece(0);
      p->transform()->SetRotation(math::Euler(0, data.PieceCreationYaw(seat), 0));
      p->CalculatePositionFromGlobalPosition(g, p->PieceIndex());
      const Vector3 at = p->transform()->position();
      EXPECT_NEAR(m.FloorUnder(at), at.y, kMargin) << "seat " << seat << " on " << g;
      EXPECT_NEAR(at.y, world::kGameBoard.trackTop, 0.01f) << "seat " << seat << " on " << g;
    }
  }
  // The die's reset points and the centre spot lie over the board, inside the walls.
  for (const Vector3& p : data.playerDiceResetPoints) EXPECT_NEAR(m.FloorUnder(p), world::kGameBoard.surface, kMargin);
}

TEST(MatchWorld, WallsCloseTheFloorAndSwitchTogether) {
  Runtime rt;
  HeadlessLoop loop{rt};
  world::BoardColliders b = world::BuildBoardColliders(rt);
  const auto& shape = world::kGameBoard;
  const Vector3 centre = shape.Centre(shape.surface + 5.0f);
  const auto walls = Layers::Mask({"Walls"});
  for (Vector3 dir : {math::kRight, math::kForward, -math::kRight, -math::kForward}) {
    auto hit = PhysicsWorld::Of(rt).Raycast(centre, dir, 500.0f, walls);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, shape.halfSize, kMargin);  // on the floor's edge
  }
  for (Collider* c : b.WallColliders()) c->SetEnabled(false);
  EXPECT_FALSE(PhysicsWorld::Of(rt).Raycast(centre, math::kRight, 500.0f, walls).has_value());
}

// The top view the match starts in shows the whole board, on a phone in portrait
// and on a landscape window; the side view looks at the board's middle.
TEST(MatchWorld, CameraStartsShowingTheBoard) {
  struct ScreenCase {
    int w, h;
  };
  for (ScreenCase sc : {ScreenCase{540, 960}, ScreenCase{1080, 2340}, ScreenCase{1280, 720}}) {
    Screen::SetSize(sc.w, sc.h);
    Runtime rt;
    GameObject* o = world::BuildMatchCamera(rt, false);
    auto* cam = o->GetComponent<Camera>();
    const auto& b = world::kGameBoard;
    for (float sx : {-1.0f, 1.0f}) {
      for (float sz : {-1.0f, 1.0f}) {
        Vector3 p = cam->WorldToScreenPoint(b.Centre(b.surface) + Vector3{sx * b.halfSize, 0, sz * b.halfSize});
        EXPECT_GT(p.z, 0) << sc.w << "x" << sc.h;
        EXPECT_TRUE(p.x >= 0 && p.x <= sc.w && p.y >= 0 && p.y <= sc.h) << sc.w << "x" << sc.h << ": " << p.x << "," << p.y;
      }
    }
    GameObject* side = world::BuildMatchCamera(rt, true);
    Vector3 mid = side->GetComponent<Camera>()->WorldToScreenPoint(b.Centre(b.surface));
    EXPECT_NEAR(mid.x, sc.w * 0.5f, sc.w * 0.05f);
    EXPECT_TRUE(mid.y > 0 && mid.y < sc.h);
  }
  Screen::SetSize(540, 960);
}

}  // namespace
}  // namespace ludo
