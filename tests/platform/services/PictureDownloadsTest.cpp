// Picture downloads against a real HTTP server on loopback. Frames are ticked
// by hand; every wait for the worker is bounded in real time.
#include "platform/services/PictureDownloads.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/services/LocalHttpServer.h"

namespace ludo {
namespace {

using testing::LocalHttpServer;
using testing::PngBytes;
using Answer = LocalHttpServer::Answer;

// Drives the picture downloader from a hand-ticked Runtime while a loopback server plays each kind
// of answer, good, bad or never finished. A test starts a download, ticks frames until its
// callback has filled a local variable, then checks that variable, the handle and the pending
// count. Transfers run on a worker in real time but results are handed over inside a tick, so the
// wait loop ticks, looks, and sleeps a millisecond to let the worker move. The condition is looked
// at once more after the deadline, so a result from the last tick still counts.
bool TickUntil(Runtime& rt, const std::function<bool()>& done, int realSeconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(realSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    rt.Tick(1.0 / 60);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// A loopback port with nothing listening on it.
uint16_t ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing leaves sin_port at 0, which makes bind choose a free port; getsockname then reads back
  // the choice. Without a listen call, a connection to that port is refused.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

class PictureDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.ok()); }
  // Downloads `url` and ticks until the result is handed over.
  std::optional<PictureResult> Fetch(const std::string& url) {
    // Stays empty if the ten seconds run out, so callers assert on the optional before they read
    // it.
    std::optional<PictureResult> got;
    PictureDownloader::Of(rt).Download(url, [&](const PictureResult& r) { got = r; });
    TickUntil(rt, [&] { return got.has_value(); });
    return got;
  }

  // Members are destroyed in reverse order, so the runtime and its downloads end while the server
  // still exists.
  LocalHttpServer server;
  Runtime rt;
};

TEST_F(PictureDownloadsTest, AGoodPngArrivesAsATextureOnALaterFrame) {
  server.Serve("/me.png", Answer::Body(PngBytes(5, 3), "image/png"));
  PictureDownloader& d = PictureDownloader::Of(rt);
  int calls = 0;
  int64_t deliveredAt = -1;
  std::shared_ptr<Texture> texture;
  // Read before Download, so that a delivery within the same frame would fail the later
  // comparison.
  const int64_t askedAt = rt.frameCount();
  PictureDownload h = d.Download(server.Url("/me.png"), [&](const PictureResult& r) {
    ++calls;
    deliveredAt = rt.frameCount();
    texture = r.texture;
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.httpStatus, 200);
  });
  EXPECT_EQ(calls, 0);  // never inside Download
  EXPECT_EQ(d.pendingCount(), 1u);
  ASSERT_TRUE(TickUntil(rt, [&] { return calls > 0; }));
  // One more frame after the first delivery shows that the callback is not repeated.
  rt.Tick(1.0 / 60);
  EXPECT_EQ(calls, 1);
  EXPECT_GT(deliveredAt, askedAt);
  EXPECT_TRUE(h.IsDone());
  ASSERT_NE(h.Result(), nullptr);
  EXPECT_EQ(d.pendingCount(), 0u);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->width(), 5);
  ASSERT_EQ(texture->height(), 3);
  // The file's top row is the texture's last (row 0 is the bottom).
  EXPECT_EQ(texture->GetPixel(0, 2), (Color{1, 0, 0, 1}));
  // The picture is 5 wide and 3 high, so (4, 2) is the last column of the last texture row: the
  // top right corner of the file.
  EXPECT_EQ(texture->GetPixel(4, 2), (Color{0, 1, 0, 1}));
  EXPECT_EQ(texture->GetPixel(0, 0), (Color{0, 0, 1, 1}));
  EXPECT_EQ(texture->GetPixel(2, 1), (Color{1, 1, 1, 1}));
}

TEST_F(PictureDownloadsTest, EveryBadAnswerIsAClearError) {
  // 5 << 20 is 5,242,880 bytes, more than the default limits let through, whichever of the two
  // ways below it is sent.
  const std::string big(5u << 20, 'x');
  server.Serve("/text", Answer::Body("hello, not a picture", "text/plain"));
  server.Serve("/empty", Answer::Body(""));
  server.Serve("/big", Answer::Body(big));
  server.Serve("/big-unsized", Answer::Unsized(big));
  // Only 3000 pixels in all, yet refused: the width is limited by itself, not just the area.
  server.Serve("/wide.png", Answer::Body(PngBytes(3000, 1)));
  // The PNG signature and header chunk take 33 bytes, so 60 bytes still state the dimensions but
  // end before the picture is complete.
  server.Serve("/broken.png", Answer::Body(PngBytes(8, 8).substr(0, 60)));
  // The target of a redirect must pass the address check too. The result keeps the 302, the last
  // status received.
  server.Serve("/to-ftp", Answer::Redirect("ftp://127.0.0.1/me.png"));
  // A relative target is resolved against the server, and the caller sees the final 200 rather
  // than the redirect.
  server.Serve("/to-good", Answer::Redirect("/good.png"));
  server.Serve("/good.png", Answer::Body(PngBytes(2, 2)));
  server.Serve("/oops", Answer::Status(500, "no"));
  struct Case {
    std::string url;
    PictureError want;
    // Status expected in the result; 0 stands for no HTTP answer at all, as with the refused
    // connection.
    long status;
  } cases[] = {
      {server.Url("/text"), PictureError::NotAPicture, 200},
      {server.Url("/empty"), PictureError::NotAPicture, 200},
      {server.Url("/big"), PictureError::TooLarge, 200},
      {server.Url("/big-unsized"), PictureError::TooLarge, 200},
      {server.Url("/wide.png"), PictureError::TooManyPixels, 200},
      {server.Url("/broken.png"), PictureError::NotAPicture, 200},
      {server.Url("/missing"), PictureError::HttpStatus, 404},
      {server.Url("/oops"), PictureError::HttpStatus, 500},
      {server.Url("/to-ftp"), PictureError::BadAddress, 302},
      {server.Url("/to-good"), PictureError::None, 200},
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/me.png", PictureError::Connect, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = Fetch(c.url);
    // Stops the whole test, not just this case, because the lines below read through the optional.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, c.want) << PictureErrorName(r->error) << ": " << r->message;
    EXPECT_EQ(r->httpStatus, c.status);
    EXPECT_EQ(r->texture != nullptr, c.want == PictureError::None);
    if (c.want != PictureError::None) {
      EXPECT_FALSE(r->message.empty());
    }
  }
}

TEST_F(PictureDownloadsTest, OnlyHttpAddressesAreFetched) {
  for (const char* url : {"", "ftp://127.0.0.1/a.png", "file:///etc/passwd", "http://", "https:///x.png",
                          "javascript:alert(1)", "http://127.0.0.1/a b.png", "127.0.0.1/a.png",
                          "gopher://127.0.0.1/"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(IsPictureAddress(url));
    // A refused address is still reported through the callback, in the same way as a failed
    // transfer.
    auto r = Fetch(url);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, PictureError::BadAddress);
  }
  // The scheme is matched without regard to case. This address is only checked, never requested.
  EXPECT_TRUE(IsPictureAddress("HTTPS://graph.example.com/pic?id=1"));
  EXPECT_TRUE(IsPictureAddress(server.Url("/x.png")));
}

TEST_F(PictureDownloadsTest, ANeverAnsweringServerTimesOutWhileFramesGoOn) {
  server.Serve("/stall", Answer::Never());
  PictureDownloader& d = PictureDownloader::Of(rt);
  // Set before Download, and short enough that the timeout arrives within the ten seconds
  // TickUntil allows.
  d.limits.totalTimeoutMs = 1500;
  std::optional<PictureResult> got;
  d.Download(server.Url("/stall"), [&](const PictureResult& r) { got = r; });
  ASSERT_TRUE(TickUntil(rt, [&] { return server.stalled() == 1; }));
  // The request is held by the server and the frames keep coming.
  const int64_t heldAt = rt.frameCount();
  // These ticks do not sleep, so 20 frames pass in far less real time than the 1500 ms timeout and
  // no result is due yet.
  for (int i = 0; i < 20; ++i) rt.Tick(1.0 / 60);
  EXPECT_EQ(rt.frameCount(), heldAt + 20);
  EXPECT_FALSE(got);
  ASSERT_TRUE(TickUntil(rt, [&] { return got.has_value(); }));
  EXPECT_EQ(got->error, PictureError::Timeout) << got->message;
}

TEST_F(PictureDownloadsTest, ACancelledDownloadNeverCallsBack) {
  server.Serve("/stall", Answer::Never());
  server.Serve("/good.png", Answer::Body(PngBytes(2, 2)));
  PictureDownloader& d = PictureDownloader::Of(rt);
  int calls = 0;
  PictureDownload held = d.Download(server.Url("/stall"), [&](const PictureResult&) { ++calls; });
  // Waits until the server holds the request, so that Cancel hits a running transfer and not a
  // queued one.
  ASSERT_TRUE(TickUntil(rt, [&] { return server.stalled() == 1; }));
  held.Cancel();
  // The count drops inside Cancel, with no tick in between.
  EXPECT_EQ(d.pendingCount(), 0u);
  ASSERT_TRUE(TickUntil(rt, [&] { return server.stalled() == 0; }));  // the connection was dropped
  // Cancelled before the worker even took it.
  PictureDownload early = d.Download(server.Url("/good.png"), [&](const PictureResult&) { ++calls; });
  early.Cancel();
  // Gives a stray callback from either download 30 frames in which to show up.
  for (int i = 0; i < 30; ++i) rt.Tick(1.0 / 60);
  EXPECT_EQ(calls, 0);
  // Cancelled and done are separate end states: a cancelled handle has no result and does not
  // count as done.
  EXPECT_FALSE(held.IsDone());
  EXPECT_TRUE(held.IsCancelled());
  EXPECT_EQ(held.Result(), nullptr);
}

TEST_F(PictureDownloadsTest, ARuntimeDestroyedMidDownloadStopsItsWorker) {
  server.Serve("/stall", Answer::Never());
  int calls = 0;
  {
    // Has its own runtime, so it can be destroyed here while the fixture's one goes on ticking for
    // the last wait.
    auto device = std::make_unique<Runtime>();
    PictureDownloader& d = PictureDownloader::Of(*device);
    d.limits.totalTimeoutMs = 120000;  // far past the test's own limit: only the abort can end it
    d.limits.connectTimeoutMs = 120000;
    for (int i = 0; i < 3; ++i) d.Download(server.Url("/stall"), [&](const PictureResult&) { ++calls; });
    // All three must be held at once, which also shows that one stalled transfer does not block
    // the others.
    ASSERT_TRUE(TickUntil(*device, [&] { return server.stalled() == 3; }));
    device.reset();  // joins the worker after aborting the transfers
  }
  ASSERT_TRUE(TickUntil(rt, [&] { return server.stalled() == 0; }));
  EXPECT_EQ(calls, 0);
}

TEST(PictureDecodeTest, DecodesWithinTheDimensionLimits) {
  const std::string png = PngBytes(64, 32);
  const auto* bytes = reinterpret_cast<const uint8_t*>(png.data());
  PictureLimits limits;
  EXPECT_TRUE(DecodePicture(bytes, png.size(), limits).ok());
  limits.maxWidth = 63;
  EXPECT_EQ(DecodePicture(bytes, png.size(), limits).error, PictureError::TooManyPixels);
  // The width limit goes back to the picture's own 64, leaving the height, 32 against 31, as the
  // reason for the refusal.
  limits.maxWidth = 64;
  limits.maxHeight = 31;
  EXPECT_EQ(DecodePicture(bytes, png.size(), limits).error, PictureError::TooManyPixels);
  // A null pointer with size 0 is a valid call and gives an ordinary error.
  EXPECT_EQ(DecodePicture(nullptr, 0, limits).error, PictureError::NotAPicture);
}

}  // namespace
}  // namespace ludo
