// The connectivity probe and the update check against the stand-in provider on loopback:
// a newer version, the same one, an unreachable address and a malformed answer.
#include <gtest/gtest.h>

#include <optional>

#include "Provider.h"
#include "platform/services/LoopbackHttp.h"
#include "platform/services/UpdateService.h"
#include "platform/services/ServiceTestSupport.h"

namespace ludo {
namespace {

// An address on which nothing listens.
std::string DeadAddress() {
  // Port 0 lets the system choose a free port. The listener is a local, so only the address text
  // outlives the call.
  LoopbackListener l;
  l.Open(0);
  return "http://127.0.0.1:" + std::to_string(l.port()) + "/";
}

class UpdateCheckTest : public testing::ServiceTest {
 protected:
  // Starts a check and pumps the loop until its callback has run. The callback writes to a local
  // by reference, so the wait must come before the return.
  UpdateInfo Check(const std::string& url, const std::string& current) {
    std::optional<UpdateInfo> info;
    UpdateService::CheckForUpdate(*rt, url, current, 2.0, [&](const UpdateInfo& i) { info = i; });
    EXPECT_FALSE(info.has_value());
    EXPECT_TRUE(RunUntil([&] { return info.has_value(); }));
    return info.value_or(UpdateInfo{});
  }
  bool Probe(const std::string& url) {
    std::optional<bool> connected;
    UpdateService::CheckConnectivity(*rt, url, 2.0, [&](bool c) { connected = c; });
    EXPECT_TRUE(RunUntil([&] { return connected.has_value(); }));
    // A time-out also yields false here, but the expectation above has then failed already, so it
    // cannot pass as an unreachable address.
    return connected.value_or(false);
  }
};

TEST_F(UpdateCheckTest, NewerSameAndUnreachable) {
  provider::ProviderConfig config;
  config.latestVersion = "0.10.0";
  provider::StandInProvider p(config);
  ASSERT_TRUE(p.Start(0));
  const std::string url = p.BaseUrl() + "/latest-version";

  UpdateInfo newer = Check(url, "0.9.3");
  ASSERT_TRUE(newer.ok()) << newer.error;
  EXPECT_TRUE(newer.updateAvailable);
  EXPECT_EQ(newer.latestVersion, "0.10.0");
  EXPECT_EQ(newer.url, p.BaseUrl() + "/download");

  // A missing part counts as zero: 0.10 equals 0.10.0, so there is nothing newer to offer.
  UpdateInfo same = Check(url, "0.10");
  ASSERT_TRUE(same.ok()) << same.error;
  EXPECT_FALSE(same.updateAvailable);
  EXPECT_FALSE(Check(url, "1.0").updateAvailable);

  for (const char* kind : {"missing_field", "wrong_type", "bad_json", "status_500"}) {
    SCOPED_TRACE(kind);
    p.Fail("/latest-version", {kind, 1, 0});
    // 0.1 is older than 0.10.0, so a good answer would offer an update; the false below comes from
    // the failed one.
    UpdateInfo bad = Check(url, "0.1");
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bad.updateAvailable);
    EXPECT_TRUE(bad.latestVersion.empty());
  }

  EXPECT_TRUE(Probe(p.BaseUrl() + "/"));
  // A server that answers is not enough: a page it does not have counts as no connection.
  EXPECT_FALSE(Probe(p.BaseUrl() + "/no-such-page"));
  EXPECT_FALSE(Probe(DeadAddress()));
  EXPECT_FALSE(Probe(""));
  EXPECT_FALSE(Check(DeadAddress() + "latest-version", "0.1").ok());
  EXPECT_FALSE(Check("", "0.1").ok());
}

TEST(UpdateVersions, CompareNumerically) {
  // Parts compare as numbers, 9 before 10; as plain text 0.9 would sort after 0.10.
  EXPECT_LT(UpdateService::CompareVersions("0.9", "0.10"), 0);
  EXPECT_EQ(UpdateService::CompareVersions("1.2", "1.2.0"), 0);
  EXPECT_GT(UpdateService::CompareVersions("2.0.1", "2.0"), 0);
  EXPECT_EQ(UpdateService::CurrentVersion(), "0.1");
}

}  // namespace
}  // namespace ludo
