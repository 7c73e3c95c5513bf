// The simulated store: each outcome, scripted or answered on the purchase sheet;
// signed receipts; purchases kept until confirmed, across restarts.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/scene/GameObject.h"
#include "platform/services/Crypto.h"
#include "platform/services/StoreService.h"
#include "platform/storage/StorageTestSupport.h"
#include "platform/ui/Widgets.h"

namespace ludo {
namespace {

// Exercises the simulated store by scripting an outcome or clicking a button on the purchase
// sheet, then running frames until the listeners have recorded what happened. Opening a run sets
// the catalogue and signing key and adds the listeners before it initialises the store. Purchases
// not yet confirmed are saved in the data folder, so a restart followed by another opening
// delivers them again. The tests compare exact event counts, which is why each restart clears the
// records.
constexpr const char* kPack = "com.morvane.pawnix.mini.gempack";

class StoreServiceTest : public testing::StorageTest {
 protected:
  // A run: the store with its catalogue and key, and a listener recording events.
  StoreService& Open() {
    StoreService& s = StoreService::Of(*rt);
    s.SetCatalogue({{kPack, "220 gems", "$1.99"}});
    s.SetSigningKey("store-key");
    s.AddPurchaseCompleteListener([this, &s](const PurchaseReceipt& r) {
      receipts.push_back(r);
      // `confirm` is read at delivery, so a test can turn it off to leave its purchases owed to
      // the next run.
      if (confirm) s.ConfirmPurchase(r.transactionId);  // as a game that credited it
    });
    s.AddPurchaseFailedListener([this](const std::string&, PurchaseFailureReason why) { failures.push_back(why); });
    s.AddPurchasePendingListener([this](const std::string&) { ++pendings; });
    // Comes last, so that purchases left over from an earlier run find the key and the listeners
    // in place.
    s.Initialize();
    return s;
  }
  // Leaves `confirm` as the test set it. The new run has no listeners until Open is called again.
  void Restart() {
    StorageTest::Restart();
    receipts.clear();
    failures.clear();
    pendings = 0;
  }
  Button* SheetButton(const char* name) {
    GameObject* o = rt->Find(name);
    // Null when the object is missing, inactive or not a button, so a hidden sheet cannot be
    // clicked by mistake.
    return o && o->activeInHierarchy() ? o->GetComponent<Button>() : nullptr;
  }
  std::vector<PurchaseReceipt> receipts;
  std::vector<PurchaseFailureReason> failures;
  int pendings = 0;
  bool confirm = true;
};

TEST_F(StoreServiceTest, EachOutcomeScriptedOrChosenOnTheSheet) {
  struct Row {
    PurchaseOutcome outcome;
    const char* sheetButton;
    int receipts;
    std::vector<PurchaseFailureReason> failures;
    int pendings;
  };
  const Row rows[] = {
      {PurchaseOutcome::Success, "PurchaseSheetBuyButton", 1, {}, 0},
      {PurchaseOutcome::Cancelled, "PurchaseSheetCancelButton", 0, {PurchaseFailureReason::UserCancelled}, 0},
      {PurchaseOutcome::Failed, "PurchaseSheetDeclineButton", 0, {PurchaseFailureReason::PaymentDeclined}, 0},
      {PurchaseOutcome::Pending, "PurchaseSheetPendingButton", 0, {}, 1},
  };
  for (const Row& row : rows) {
    for (bool scripted : {true, false}) {
      SCOPED_TRACE(std::string(row.sheetButton) + (scripted ? " scripted" : " on the sheet"));
      // Saved purchases outlive this restart. The exact counts still hold because `confirm` is on
      // and the successful runs leave nothing to deliver again.
      Restart();
      StoreService& store = Open();
      if (scripted) store.ScriptNextOutcome(row.outcome);
      ASSERT_TRUE(store.Purchase(kPack));
      // A scripted outcome takes the place of the sheet; without one the purchase waits for an
      // answer there.
      EXPECT_EQ(store.sheetShown(), !scripted);
      Frame(2);
      if (!scripted) {
        EXPECT_TRUE(receipts.empty() && failures.empty()) << "nothing before the answer";
        Button* b = SheetButton(row.sheetButton);
        ASSERT_NE(b, nullptr);
        b->Click();
        Frame(2);
      }
      EXPECT_FALSE(store.sheetShown());
      EXPECT_EQ(static_cast<int>(receipts.size()), row.receipts);
      EXPECT_EQ(failures, row.failures);
      EXPECT_EQ(pendings, row.pendings);
      for (const auto& r : receipts) {
        EXPECT_EQ(r.productId, kPack);
        // Recomputed from the receipt's own payload with the key given in Open, so a change to
        // either breaks the match.
        EXPECT_EQ(r.signature, crypto::HmacSha256Hex("store-key", r.Payload()));
      }
    }
  }
}

TEST_F(StoreServiceTest, APurchaseIsDeliveredAgainAtEachStartUntilConfirmed) {
  confirm = false;
  StoreService& store = Open();
  store.ScriptNextOutcome(PurchaseOutcome::Success);
  store.Purchase(kPack);
  Frame(2);
  ASSERT_EQ(receipts.size(), 1u);
  const std::string id = receipts[0].transactionId;
  // More frames in the same run must not repeat the delivery, even though it is still unconfirmed.
  Frame(5);
  EXPECT_EQ(receipts.size(), 1u) << "once per run";
  Restart();
  Open();
  Frame(2);
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].transactionId, id);
  // Confirmed by hand with the id kept from the first run; the next start then has nothing to
  // deliver.
  StoreService::Of(*rt).ConfirmPurchase(id);
  Restart();
  Open();
  Frame(3);
  EXPECT_TRUE(receipts.empty());

  // A pending purchase waits out its approval (real time), across a restart too.
  StoreService::Of(*rt).pendingApprovalSeconds = 3;
  StoreService::Of(*rt).ScriptNextOutcome(PurchaseOutcome::Pending);
  StoreService::Of(*rt).Purchase(kPack);
  Frame(2);
  EXPECT_EQ(pendings, 1);
  Restart();
  StoreService& again = Open();
  // Set again because the restarted store does not keep the value from the run before.
  again.pendingApprovalSeconds = 3;
  EXPECT_EQ(again.pendingCount(), 1);
  // 20 ticks of 0.1 s make 2 seconds, short of the 3 needed; the second 20 bring it to 4 and the
  // receipt arrives.
  for (int i = 0; i < 20; ++i) rt->Tick(0.1);
  EXPECT_TRUE(receipts.empty());
  for (int i = 0; i < 20; ++i) rt->Tick(0.1);
  EXPECT_EQ(receipts.size(), 1u);
}

TEST_F(StoreServiceTest, DeliveriesWaitForAListenerAndAKeyAndRefusalsAreReported) {
  // Nobody listens yet: the purchase waits, then reaches the first listener.
  confirm = false;
  // Not through Open, which would add a listener straight away.
  StoreService& store = StoreService::Of(*rt);
  store.SetCatalogue({{kPack, "220 gems", "$1.99"}});
  store.SetSigningKey("store-key");
  store.ScriptNextOutcome(PurchaseOutcome::Success);
  store.Purchase(kPack);
  Frame(3);
  store.AddPurchaseCompleteListener([this](const PurchaseReceipt& r) { receipts.push_back(r); });
  Frame(1);
  EXPECT_EQ(receipts.size(), 1u);
  // Without a key nothing is delivered; both are owed to the next run that has one.
  Restart();
  StoreService& keyless = StoreService::Of(*rt);
  keyless.SetCatalogue({{kPack, "220 gems", "$1.99"}});
  keyless.AddPurchaseCompleteListener([this](const PurchaseReceipt& r) { receipts.push_back(r); });
  keyless.Initialize();
  keyless.ScriptNextOutcome(PurchaseOutcome::Success);
  keyless.Purchase(kPack);
  Frame(3);
  EXPECT_TRUE(receipts.empty());
  // One purchase from the first run, delivered but never confirmed, and one made in this run.
  EXPECT_EQ(keyless.unconfirmedCount(), 2);
  Restart();
  StoreService& keyed = Open();
  Frame(2);
  EXPECT_EQ(receipts.size(), 2u);

  EXPECT_FALSE(keyed.Purchase("com.example.unknown"));
  EXPECT_TRUE(keyed.Purchase(kPack));  // waits for the sheet
  // Refused because the purchase above still has the sheet open. That one adds no event, so only
  // the two refusals are recorded, in order.
  EXPECT_FALSE(keyed.Purchase(kPack));
  Frame(2);
  EXPECT_EQ(failures, (std::vector<PurchaseFailureReason>{PurchaseFailureReason::ProductUnavailable,
                                                          PurchaseFailureReason::PurchaseInProgress}));
  // A damaged transactions file is kept aside; the store starts empty.
  Restart();
  // Written after the restart and before Open, so the store meets the damage when it loads. The
  // temporary stream closes at the end of the statement, which puts the text on disk.
  std::ofstream(folder() / StoreService::kFileName) << "{not json";
  Open();
  Frame(2);
  // The two purchases still unconfirmed are not delivered, since their record was overwritten.
  EXPECT_TRUE(receipts.empty());
  EXPECT_TRUE(std::filesystem::exists(folder() / (std::string(StoreService::kFileName) + ".corrupt-1")));
}

}  // namespace
}  // namespace ludo
