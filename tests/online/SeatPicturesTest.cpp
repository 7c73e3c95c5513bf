// The network manager's seat pictures: web pictures from a real HTTP server on
// loopback, avatars from the asset loader as the app binds it. Frames are
// ticked by hand; waits for the download worker are bounded in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "frontend/SpriteLibrary.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/scene/Assets.h"
#include "platform/services/LocalHttpServer.h"
#include "platform/services/PictureDownloads.h"

namespace ludo {
namespace {

using testing::LocalHttpServer;
using testing::PngBytes;
using Answer = LocalHttpServer::Answer;

// The avatar loader, bound as the app binds it (the icon asset type is the front end's).
void BindAvatarLoader(NetworkManagerSvrsScript& nm) {
  // The runtime is captured by reference, so the bound function must not be called once that
  // runtime is gone.
  Runtime& rt = nm.runtime();
  nm.loadAvatarPicture = [&rt](const std::string& address, std::function<void(std::shared_ptr<Texture>)> done) {
    AssetHandle<AvatarIcon> h = AssetLoader::Of(rt).LoadAsync<AvatarIcon>(address);
    // A load that ends without an icon, or with an icon that has no sprite, still calls done, with
    // a null texture. The manager relies on that answer to fall back and count the seat.
    h.OnComplete([done](const AssetHandle<AvatarIcon>& r) {
      std::shared_ptr<AvatarIcon> icon = r.Result();
      done(icon && icon->sprite ? icon->sprite->texture : nullptr);
    });
    return HeldAsset::Of(h);
  };
}

// A picture reference is a source tag, a fixed separator and then the payload: Online("x") gives
// "OnlineSpLitFr0mH3r#x". The tag tells the manager whether to download the payload or load it as
// an avatar.
std::string Online(const std::string& url) { return "OnlineSpLitFr0mH3r#" + url; }
std::string Offline(const std::string& name) { return "OfflineSpLitFr0mH3r#" + name; }

// Members are destroyed in reverse order, so the runtime goes before the HTTP server, and a
// download still open at the end of a test has a server to talk to until then. The manager is a
// component of an object in the runtime, so nm is a plain pointer that is not deleted here.
class SeatPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(http.ok());
    AssetLoader& loader = AssetLoader::Of(rt);
    loader.Register<AvatarIcon>("Empty_BG_UI_Icon", [this] {
      return std::make_shared<AvatarIcon>(AvatarIcon{"Empty_BG_UI_Icon", Sprite::Create(emptyTexture)});
    });
    // The key has no closing parenthesis although the icon's own name has one, because the manager
    // asks for avatars by the shortened address that AvatarIconAddress returns.
    loader.Register<AvatarIcon>("IconsButton (150", [this] {
      return std::make_shared<AvatarIcon>(AvatarIcon{"IconsButton (150)", Sprite::Create(iconTexture)});
    });
    nm = rt.CreateObject(NetworkManagerLink::kObjectName)->AddComponent<NetworkManagerSvrsScript>();
    BindAvatarLoader(*nm);
    http.Serve("/ana.png", Answer::Body(PngBytes(5, 3), "image/png"));
  }
  // Ticks before it tests, so at least one frame runs even if the condition already holds. Each
  // pass moves the game on by 0.05 s but sleeps about 1 ms of real time, which gives the download
  // worker time to run. The deadline is in real time, and the last check after it decides the
  // result.
  bool Until(const std::function<bool()>& done, int realSeconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(realSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
      rt.Tick(0.05);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Gives null both for a seat beyond the end of the list and for one with no picture yet; i must
  // not be negative.
  std::shared_ptr<Texture> Seat(int i) const {
    return i < static_cast<int>(nm->OtherPlayersProfileTexture.size()) ? nm->OtherPlayersProfileTexture[i] : nullptr;
  }

  LocalHttpServer http;
  Runtime rt;
  // The two textures differ in size from each other and from the 5 by 3 web picture, and tests
  // compare them by pointer, so a seat showing the wrong one is noticed.
  std::shared_ptr<Texture> emptyTexture = std::make_shared<Texture>(4, 4);
  std::shared_ptr<Texture> iconTexture = std::make_shared<Texture>(6, 6);
  NetworkManagerSvrsScript* nm = nullptr;
};

TEST_F(SeatPicturesTest, AWebPictureArrivesAndCountsItsSeat) {
  nm->CallRemotePlayerPic(Online(http.Url("/ana.png")), 1);
  EXPECT_EQ(nm->PlayerProfilesDataLoadedCount, 0);  // not before it is in
  EXPECT_EQ(nm->picturesLoading(), 1);
  ASSERT_TRUE(Until([&] { return nm->PlayerProfilesDataLoadedCount == 1; }));
  // Filling seat 1 grows the list just far enough to hold it, so seat 0 exists but stays null.
  ASSERT_EQ(nm->OtherPlayersProfileTexture.size(), 2u);
  EXPECT_EQ(Seat(0), nullptr);
  ASSERT_NE(Seat(1), nullptr);
  EXPECT_EQ(Seat(1)->width(), 5);
  EXPECT_EQ(Seat(1)->height(), 3);
  EXPECT_EQ(nm->OtherPlayersPictureRefs[1], Online(http.Url("/ana.png")));
  EXPECT_EQ(nm->picturesLoading(), 0);
}

TEST_F(SeatPicturesTest, EveryBadPictureFallsBackToTheAvatarAndStillCountsItsSeat) {
  // The limits are lowered to make failures quick: the 8192-byte body is twice the cap, and a
  // stalled request gives up after one second, well inside the ten that Until allows.
  PictureDownloader::Of(rt).limits.maxBytes = 4096;
  PictureDownloader::Of(rt).limits.totalTimeoutMs = 1000;
  http.Serve("/text", Answer::Body("not a picture", "text/plain"));
  http.Serve("/big.png", Answer::Body(std::string(8192, 'x'), "image/png"));
  http.Serve("/stall", Answer::Never());
  struct Case {
    const char* what;
    std::string reference;
  } cases[] = {
      {"404", Online(http.Url("/missing.png"))},
      {"not a picture", Online(http.Url("/text"))},
      {"over the size cap", Online(http.Url("/big.png"))},
      {"never answers", Online(http.Url("/stall"))},
      {"not http", Online("ftp://127.0.0.1/ana.png")},
      {"no separator", "https://example.com/ana.png"},
      {"empty", ""},
      {"an avatar that does not exist", Offline("IconsButton (999)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nm->ResetProfilePictureCount();  // each case is a new profile list
    // Clears the seat so that the fallback left by the previous case cannot pass for this one's.
    // The size check is for the first case, when the list has not grown yet.
    if (nm->OtherPlayersProfileTexture.size() > 2) nm->OtherPlayersProfileTexture[2] = nullptr;
    nm->CallRemotePlayerPic(c.reference, 2);
    ASSERT_TRUE(Until([&] { return nm->PlayerProfilesDataLoadedCount == 1; }));
    EXPECT_EQ(Seat(2), emptyTexture);
    EXPECT_EQ(nm->picturesLoading(), 0);
  }
  // Shows that the stalled case really reached the server, so its fallback came from an unanswered
  // request and not from a failed connection.
  EXPECT_GE(http.requests("/stall"), 1);
}

TEST_F(SeatPicturesTest, FramesGoOnWhileAPictureIsHeldUp) {
  http.Serve("/stall", Answer::Never());
  nm->CallRemotePlayerPic(Online(http.Url("/stall")), 0);
  // The frames below prove something only if the request is already hanging on the server.
  ASSERT_TRUE(Until([&] { return http.stalled() == 1; }));
  const int64_t at = rt.frameCount();
  for (int i = 0; i < 40; ++i) rt.Tick(0.05);
  EXPECT_EQ(rt.frameCount(), at + 40);
  EXPECT_EQ(nm->picturesLoading(), 1);
  EXPECT_EQ(nm->PlayerProfilesDataLoadedCount, 0);
  http.ReleaseStalled();  // the server hangs up: a failed download
  ASSERT_TRUE(Until([&] { return nm->PlayerProfilesDataLoadedCount == 1; }));
  EXPECT_EQ(Seat(0), emptyTexture);
}

TEST_F(SeatPicturesTest, AvatarsTheEmptySlotAndTheLocalPlayersOwnPicture) {
  int changes = 0;
  nm->onPlayerProfileTextureChanged = [&] { ++changes; };
  // The address is cut down to "IconsButton (150", the registered key, so the seat gets the real
  // icon and not the fallback.
  nm->CallRemotePlayerPic(Offline("IconsButton (150)(Clone)"), 0);
  nm->CallRemotePlayerPic(Offline("Empty_BG_UI_Icon"), 3);
  nm->CallRemotePlayerPic(Online(http.Url("/ana.png")), -1);
  ASSERT_TRUE(Until([&] { return nm->picturesLoading() == 0; }));
  EXPECT_EQ(Seat(0), iconTexture);
  EXPECT_EQ(Seat(3), emptyTexture);
  EXPECT_EQ(nm->PlayerProfilesDataLoadedCount, 1);  // the empty slot and our own picture do not count
  ASSERT_NE(nm->PlayerProfileTexture, nullptr);
  EXPECT_EQ(nm->PlayerProfileTexture->width(), 5);
  // Only the local player's picture raises the change counter and the callback; the two seats
  // filled above leave both alone.
  EXPECT_EQ(nm->PlayerProfileTextureChanged, 1);
  EXPECT_EQ(changes, 1);
  // Our own picture failing: the fallback avatar.
  nm->CallRemotePlayerPic(Online(http.Url("/gone.png")), -1);
  ASSERT_TRUE(Until([&] { return nm->PlayerProfileTextureChanged == 2; }));
  EXPECT_EQ(nm->PlayerProfileTexture, emptyTexture);
  EXPECT_EQ(nm->PlayerProfilesDataLoadedCount, 1);
  // Out of range: nothing.
  nm->CallRemotePlayerPic(Offline("IconsButton (150"), 4);
  // Seat 4 and -2 lie one step outside the accepted values, which run from -1 for the local player
  // to seat 3.
  nm->CallRemotePlayerPic(Offline("IconsButton (150"), -2);
  EXPECT_EQ(nm->picturesLoading(), 0);
}

TEST_F(SeatPicturesTest, EachSeatCountsOncePerProfileList) {
  http.Serve("/stall", Answer::Never());
  // List 1: seat 0 held up, seat 1 in.
  nm->ResetProfilePictureCount();
  nm->CallRemotePlayerPic(Online(http.Url("/stall")), 0);
  nm->CallRemotePlayerPic(Online(http.Url("/ana.png")), 1);
  ASSERT_TRUE(Until([&] { return nm->PlayerProfilesDataLoadedCount == 1 && http.stalled() == 1; }));
  // The same list again: seat 1 counts again without a second download; seat 0 still loads.
  nm->ResetProfilePictureCount();
  nm->CallRemotePlayerPic(Online(http.Url("/stall")), 0);
  nm->CallRemotePlayerPic(Online(http.Url("/ana.png")), 1);
  // Checked with no tick in between: a picture that is already in is counted during the call
  // itself.
  EXPECT_EQ(nm->PlayerProfilesDataLoadedCount, 1);
  nm->CallRemotePlayerPic(Online(http.Url("/ana.png")), 1);  // asked twice in one list: counted once
  EXPECT_EQ(nm->PlayerProfilesDataLoadedCount, 1);
  EXPECT_EQ(http.requests("/ana.png"), 1);
  // The repeated request for seat 0 joined the download in progress instead of starting another.
  EXPECT_EQ(http.requests("/stall"), 1);
  // List 3 leaves seat 0 out: its late result shows but does not count.
  nm->ResetProfilePictureCount();
  nm->CallRemotePlayerPic(Online(http.Url("/ana.png")), 1);
  http.ReleaseStalled();
  ASSERT_TRUE(Until([&] { return nm->picturesLoading() == 0; }));
  rt.Tick(0.05);
  // The one counted here is seat 1; if the late seat 0 counted too, this would be 2.
  EXPECT_EQ(nm->PlayerProfilesDataLoadedCount, 1);
  // A seat given another picture drops the old request.
  nm->CallRemotePlayerPic(Online(http.Url("/stall")), 2);
  ASSERT_TRUE(Until([&] { return http.stalled() == 1; }));
  nm->CallRemotePlayerPic(Offline("IconsButton (150"), 2);
  // Nothing releases the stalled request here, so the server's count can fall to zero only because
  // the client closed the connection.
  ASSERT_TRUE(Until([&] { return nm->picturesLoading() == 0 && http.stalled() == 0; }));
  EXPECT_EQ(Seat(2), iconTexture);
  // Seat 1 from before plus seat 2 once: the dropped request adds nothing.
  EXPECT_EQ(nm->PlayerProfilesDataLoadedCount, 2);
}

TEST_F(SeatPicturesTest, ResetGameToNewDropsTheSeatsPicturesAndTheirDownloads) {
  http.Serve("/stall", Answer::Never());
  nm->CallRemotePlayerPic(Online(http.Url("/ana.png")), 1);
  nm->CallRemotePlayerPic(Online(http.Url("/ana.png")), -1);
  // The local player's picture does not raise the count, so its texture has to be waited for
  // separately.
  ASSERT_TRUE(Until([&] { return nm->PlayerProfilesDataLoadedCount == 1 && nm->PlayerProfileTexture; }));
  nm->CallRemotePlayerPic(Online(http.Url("/stall")), 0);
  ASSERT_TRUE(Until([&] { return http.stalled() == 1; }));
  nm->ResetGameToNew();
  EXPECT_TRUE(nm->OtherPlayersProfileTexture.empty());
  EXPECT_EQ(nm->picturesLoading(), 0);
  EXPECT_EQ(nm->PlayerProfilesDataLoadedCount, 0);
  EXPECT_NE(nm->PlayerProfileTexture, nullptr);  // our own picture stays
  ASSERT_TRUE(Until([&] { return http.stalled() == 0; }));  // the download was aborted
  // Half a second of game time gives a late result the chance to arrive; it must neither refill
  // the list nor count.
  for (int i = 0; i < 10; ++i) rt.Tick(0.05);
  EXPECT_EQ(nm->PlayerProfilesDataLoadedCount, 0);
  EXPECT_TRUE(nm->OtherPlayersProfileTexture.empty());
}

TEST_F(SeatPicturesTest, WithoutAnAvatarLoaderASeatStillCounts) {
  // The fallback picture comes through the same loader, so without it the failed download of seat
  // 1 also ends with no texture. Both seats must still count, or a wait for all pictures would not
  // end.
  nm->loadAvatarPicture = nullptr;
  nm->CallRemotePlayerPic(Offline("IconsButton (150"), 0);
  nm->CallRemotePlayerPic(Online(http.Url("/missing.png")), 1);
  ASSERT_TRUE(Until([&] { return nm->PlayerProfilesDataLoadedCount == 2; }));
  EXPECT_EQ(Seat(0), nullptr);
  EXPECT_EQ(Seat(1), nullptr);
}

// Repeated copy suffixes go first, then a closing parenthesis and any space left at the end:
// "IconsButton (150 (Clone)" becomes "IconsButton (150". A name with neither comes back unchanged.
TEST(AvatarIconAddressTest, TheCopySuffixAndTheClosingParenthesisGo) {
  struct Case {
    const char* name;
    const char* address;
  } cases[] = {
      {"IconsButton (150)(Clone)", "IconsButton (150"}, {"IconsButton (101)", "IconsButton (101"},
      {"IconsButton (150 (Clone)", "IconsButton (150"}, {"IconsButton (150", "IconsButton (150"},
      {"Empty_BG_UI_Icon", "Empty_BG_UI_Icon"},         {"Empty_BG_UI_Icon(Clone)(Clone)", "Empty_BG_UI_Icon"},
  };
  for (const Case& c : cases) EXPECT_EQ(NetworkManagerSvrsScript::AvatarIconAddress(c.name), c.address) << c.name;
}

}  // namespace
}  // namespace ludo
