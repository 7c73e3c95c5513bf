/*
 * Registers factories under keys and labels, then loads through handles that stay pending until
 * the runtime's next Tick. Failure, too, is reported through the handle's status rather than
 * thrown.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/scene/Assets.h"

using namespace ludo;

namespace {
struct Mesh {
  std::string name;
};
}  // namespace

TEST(Assets, DeliveredOnALaterFrame) {
  Runtime rt;
  auto& loader = AssetLoader::Of(rt);
  loader.Register<Mesh>("Pieces/G_Default", [] { return std::make_shared<Mesh>(Mesh{"pawn"}); },
                        {"pieces"});
  loader.Register<Mesh>("Pieces/G_Star", [] { return std::make_shared<Mesh>(Mesh{"star"}); },
                        {"pieces"});
  auto h = loader.LoadAsync<Mesh>("Pieces/G_Default");
  int called = 0;
  // Attached after the load was requested, yet it can't miss the result, because delivery waits
  // for the Tick.
  h.OnComplete([&](const AssetHandle<Mesh>& done) {
    ++called;
    EXPECT_EQ(done.Result()->name, "pawn");
  });
  EXPECT_EQ(h.Status(), AssetStatus::Pending);
  rt.Tick(0.016);
  EXPECT_EQ(h.Status(), AssetStatus::Succeeded);
  EXPECT_EQ(called, 1);

  auto all = loader.LoadByLabelAsync<Mesh>("pieces");
  rt.Tick(0.016);
  // Stops here on a wrong count, since the next line indexes the second key.
  ASSERT_EQ(all.Results().size(), 2u);
  EXPECT_EQ(all.ResultKeys()[1], "Pieces/G_Star");
}

TEST(Assets, FailuresAndReleases) {
  Runtime rt;
  auto& loader = AssetLoader::Of(rt);
  loader.Register<Mesh>("Dices/default", [] { return std::make_shared<Mesh>(); });
  int errors = 0;
  // The listener holds a reference to a local variable, so it must be removed before the test
  // returns. No ASSERT stands in between that could return early.
  int id = Log::AddListener([&](LogLevel l, std::string_view) { errors += l == LogLevel::Error; });
  auto missing = loader.LoadAsync<Mesh>("Dices/nope");
  // The key exists but was registered for Mesh: asking for another type fails like a missing key.
  // These two loads make up the two errors expected.
  auto wrongType = loader.LoadAsync<int>("Dices/default");
  auto released = loader.LoadAsync<Mesh>("Dices/default");
  bool releasedCalled = false;
  released.OnComplete([&](auto&) { releasedCalled = true; });
  // Released before the Tick that would deliver it: the callback is dropped, the status becomes
  // None and no error is logged.
  released.Release();
  released.Release();  // twice: harmless
  AssetHandle<Mesh> empty;
  empty.Release();  // never loaded: harmless
  rt.Tick(0.016);
  Log::RemoveListener(id);
  EXPECT_EQ(missing.Status(), AssetStatus::Failed);
  EXPECT_EQ(missing.Result(), nullptr);
  EXPECT_EQ(wrongType.Status(), AssetStatus::Failed);
  EXPECT_EQ(errors, 2);
  EXPECT_FALSE(releasedCalled);
  EXPECT_EQ(released.Status(), AssetStatus::None);
}
