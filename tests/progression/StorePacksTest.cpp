// Store gem packs (receipts verified and credited once, across restarts), the
// pending purchase, and the reward codes from the deployment file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "EconomyTestSupport.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Crypto.h"
#include "platform/services/StoreService.h"
#include "progression/StorePacks.h"

using namespace ludo;

namespace {

// Receipts signed with this key pass the game's check, because SetUp() gives the same key to the
// settings.
constexpr const char* kKey = "a-deployment-receipt-key";
constexpr const char* kFlood = "com.morvane.pawnix.flood.gempack";
constexpr const char* kMicro = "com.morvane.pawnix.micro.gempack";

class StorePacksTest : public ludo::testing::EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    // The settings are shared by the whole process and outlive Restart(), so they are reset before
    // and after each test. Otherwise one test's key or codes would reach the next.
    EconomySettings::Current() = EconomySettings{};
    EconomySettings::Current().receiptKey = kKey;
  }
  void TearDown() override {
    EconomySettings::Current() = EconomySettings{};
    EconomyTest::TearDown();
  }
  // A run of the game: the record, the store (signing with `storeKey`) and billing.
  BillingService* StartRun(const std::string& storeKey = kKey) {
    // The store is initialised last, once the record, catalogue, signing key and billing component
    // are ready. Purchases owed from an earlier run arrive in the frames that follow.
    StartRecord();
    StoreService& store = StoreService::Of(*rt);
    store.SetCatalogue({{kFlood, "6000 gems", "$49.99"}, {kMicro, "100 gems", "$0.99"}});
    store.SetSigningKey(storeKey);
    auto* billing = rt->CreateObject("Billing")->AddComponent<BillingService>();
    store.Initialize();
    return billing;
  }
  static PurchaseReceipt Signed(std::string id, std::string product, const std::string& key = kKey) {
    PurchaseReceipt r{std::move(id), std::move(product), 1700000000, {}};
    // The signature covers Payload(), so the other fields must be filled in before it is computed.
    r.signature = crypto::HmacSha256Hex(key, r.Payload());
    return r;
  }
};

}  // namespace

TEST_F(StorePacksTest, ReceiptsAreVerifiedAndCreditedOnce) {
  BillingService* billing = StartRun();
  using Credit = BillingService::Credit;
  PurchaseReceipt tampered = Signed("T2", kMicro);
  // The signature still belongs to the micro pack, so it no longer matches once the product
  // changes.
  tampered.productId = kFlood;  // the micro pack's receipt claiming the flood pack
  struct Row {
    const char* what;
    PurchaseReceipt receipt;
    Credit credit;
    double gemsAfter;
  };
  // The rows share one record and their order matters: 6000 is credited once, the refusals leave
  // it there, and the last row adds 100. Refused receipts have transaction ids of their own, so
  // none is turned away merely as a repeat. T5 is properly signed and fails on its product alone.
  const Row rows[] = {
      {"genuine", Signed("T1", kFlood), Credit::Credited, 6000},
      {"the same transaction again", Signed("T1", kFlood), Credit::AlreadyCredited, 6000},
      {"signed with another key", Signed("T3", kFlood, "guessed"), Credit::Forged, 6000},
      {"a product changed after signing", tampered, Credit::Forged, 6000},
      {"no signature", PurchaseReceipt{"T4", kFlood, 1, ""}, Credit::Forged, 6000},
      {"not a gem pack", Signed("T5", "com.morvane.pawnix.golden.die"), Credit::UnknownProduct, 6000},
      {"another genuine one", Signed("T6", kMicro), Credit::Credited, 6100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(billing->CreditReceipt(row.receipt), row.credit);
    EXPECT_DOUBLE_EQ(Live().gemsClient, row.gemsAfter);
  }
  EXPECT_DOUBLE_EQ(RecordOnDisk().gemsClient, 6100);
  // The credited transactions outlive the run.
  Restart();
  // The earlier billing component went with the old runtime, so the pointer has to be fetched
  // again.
  billing = StartRun();
  EXPECT_EQ(billing->CreditReceipt(Signed("T1", kFlood)), Credit::AlreadyCredited);
  EXPECT_DOUBLE_EQ(Live().gemsClient, 6100);
}

TEST_F(StorePacksTest, AStorePurchaseIsCreditedConfirmedAndNeverDeliveredTwice) {
  StartRun();
  StoreService& store = StoreService::Of(*rt);
  const int synchronisations = Service().synchronizeRequests();
  // The outcome must be scripted before the purchase that it applies to.
  store.ScriptNextOutcome(PurchaseOutcome::Success);
  ASSERT_TRUE(BillingService::instance->BuyGemPack(kFlood));
  // The purchase is delivered over the next frames, not inside BuyGemPack().
  Frame(2);
  EXPECT_DOUBLE_EQ(Live().gemsClient, 6000);
  EXPECT_DOUBLE_EQ(RecordOnDisk().gemsClient, 6000);
  EXPECT_GT(Service().synchronizeRequests(), synchronisations);
  EXPECT_EQ(LastInfo(), "You got 6000 gems");
  EXPECT_EQ(store.unconfirmedCount(), 0) << "confirmed once credited";

  // A pending purchase: nothing until approved, then credited; a declined one nothing.
  store.ScriptNextOutcome(PurchaseOutcome::Pending);
  BillingService::instance->BuyGemPack(kMicro);
  Frame(2);
  EXPECT_EQ(LastInfo(), "Your purchase is waiting for approval");
  EXPECT_DOUBLE_EQ(Live().gemsClient, 6000);
  // The game ends before the approval: the next run's store still owes it.
  Restart();
  StartRun();
  // The store is looked up anew because the reference above belongs to the runtime that Restart()
  // ended.
  EXPECT_EQ(StoreService::Of(*rt).pendingCount(), 1);
  StoreService::Of(*rt).ResolvePending(true);
  Frame(2);
  // Approval credits the micro pack: 6000 + 100 = 6100.
  EXPECT_DOUBLE_EQ(Live().gemsClient, 6100);
  // Neither outcome may change the balance. The message is checked after the loop, so it is the
  // one left by the failed purchase.
  for (auto outcome : {PurchaseOutcome::Cancelled, PurchaseOutcome::Failed}) {
    StoreService::Of(*rt).ScriptNextOutcome(outcome);
    BillingService::instance->BuyGemPack(kMicro);
    Frame(2);
  }
  EXPECT_DOUBLE_EQ(Live().gemsClient, 6100);
  EXPECT_EQ(LastInfo(), "The purchase did not go through");
  Restart();
  StartRun();
  Frame(3);
  EXPECT_DOUBLE_EQ(Live().gemsClient, 6100) << "nothing is delivered twice";
}

TEST_F(StorePacksTest, AReceiptTheGameCannotVerifyIsNotCreditedAndStaysOwed) {
  // Only the store's signing key differs; the game goes on verifying with the key from SetUp().
  StartRun("the store's key is not the game's");
  StoreService& store = StoreService::Of(*rt);
  store.ScriptNextOutcome(PurchaseOutcome::Success);
  BillingService::instance->BuyGemPack(kFlood);
  Frame(3);
  EXPECT_DOUBLE_EQ(Live().gemsClient, 0);
  EXPECT_EQ(store.unconfirmedCount(), 1) << "not confirmed: delivered again once the keys agree";
  Restart();
  // The store now signs with the matching key, and the purchase still owed is credited without
  // being bought again.
  StartRun();
  Frame(2);
  EXPECT_DOUBLE_EQ(Live().gemsClient, 6000);
}

TEST_F(StorePacksTest, RewardCodesComeHashedFromTheDeploymentFileAndPayOnce) {
  // The deployment file holds salted hashes only: the codes are not in it.
  const RewardCode small = RewardCodeBook::Make("PAWNIX-500", 500, 0, "9f3a");
  const RewardCode big = RewardCodeBook::Make("Big5000", 5000, 1, "c01d");
  const std::string file = (folder() / "economy.json").string();
  {
    // The inner scope closes the stream, so the whole text is on disk before it is read back.
    std::ofstream out(file);
    out << R"({"receipt_key": "k", "reward_codes": [)"
        << R"({"salt": ")" << small.salt << R"(", "sha256": ")" << small.sha256 << R"(", "gems": 500, "flag": 0},)"
        << R"({"salt": ")" << big.salt << R"(", "sha256": ")" << big.sha256 << R"(", "gems": 5000, "flag": 1},)"
        << R"({"salt": "x", "sha256": ")" << small.sha256 << R"(", "gems": 10, "flag": 2},)"
        << R"({"salt": "x", "sha256": "not-a-hash", "gems": 10, "flag": 0}]})";
  }
  std::ifstream check(file);
  const std::string text((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("PAWNIX-500"), std::string::npos);
  // With both environment variables gone, Load() takes its values from the economy.json just
  // written to the data folder.
  unsetenv(EconomySettings::kFileVariable);
  unsetenv(EconomySettings::kKeyVariable);
  EconomySettings::Current() = EconomySettings::Load();
  // Two of the four entries remain. Flag 2 has no place in the two-element DeemCode, and
  // "not-a-hash" is no SHA-256 value.
  ASSERT_EQ(EconomySettings::Current().rewardCodes.codes.size(), 2u) << "bad entries are left out";
  EXPECT_EQ(EconomySettings::Current().receiptKey, "k");

  StartRecord();
  auto* deem = rt->CreateObject("Deem")->AddComponent<Deem>();
  struct Row {
    const char* typed;
    const char* message;
    double gemsAfter;
  };
  // The rows run in order on one record. Blanks around a code are ignored but case is not, and the
  // repeated code leaves 500 before the second adds 5000.
  const Row rows[] = {
      {"", "Invalid code", 0},
      {"PAWNIX-5000", "Invalid code", 0},
      {"pawnix-500", "Invalid code", 0},  // letter case counts
      {"  PAWNIX-500 ", "You got 500 gems", 500},
      {"PAWNIX-500", "Already Redeemed", 500},
      {"Big5000", "You got 5000 gems", 5500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    deem->DeemText(row.typed);
    EXPECT_EQ(LastInfo(), row.message);
    EXPECT_DOUBLE_EQ(Live().gemsClient, row.gemsAfter);
  }
  // Each redeemed code has set the element at its own flag, 0 and 1.
  EXPECT_EQ(RecordOnDisk().DeemCode, (std::array<int32_t, 2>{1, 1}));
  // Redeemed stays redeemed in the next run.
  Restart();
  StartRecord();
  deem = rt->CreateObject("Deem")->AddComponent<Deem>();
  deem->DeemText("PAWNIX-500");
  EXPECT_EQ(LastInfo(), "Already Redeemed");
  EXPECT_DOUBLE_EQ(Live().gemsClient, 5500);
}
