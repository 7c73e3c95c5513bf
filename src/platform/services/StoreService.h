#pragma once
// The phone's store purchase service, as this desktop build has it: a simulated
// store with scriptable outcomes. No money moves; the flow is the phone's.
//
//   Purchase(product)  starts a purchase. Its outcome comes on a later frame: the
//                      next scripted outcome when one is queued, else the player's
//                      answer on the purchase sheet shown over the game.
//   Success            a completed purchase: a receipt signed with the store's key
//                      (HMAC-SHA256 over Payload()) is delivered to the listeners.
//   Cancelled, Failed  a failure with its reason; nothing is delivered.
//   Pending            the purchase waits for approval; it completes by itself after
//                      `pendingApprovalSeconds` of real time (ResolvePending decides
//                      at once), then it is delivered like a success (or fails).
//
// A delivered purchase stays the store's business until the game confirms it
// (ConfirmPurchase, once the gems are credited): unconfirmed and pending purchases
// are kept in "store-transactions.json" in the data folder and delivered again when
// the next run starts the store (Initialize) - the game must credit each
// transaction once. Deliveries wait while nobody listens for them.
//
// Keys and receipts: the store signs with the key given to SetSigningKey (a
// deployment setting, never part of the build); the game verifies receipts with its
// own copy of that setting. Without a key nothing is delivered (logged).
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/scene/Runtime.h"

namespace ludo {

class GameObject;

enum class PurchaseOutcome { Success, Cancelled, Failed, Pending };
enum class PurchaseFailureReason { UserCancelled, PaymentDeclined, ProductUnavailable, PurchaseInProgress, NotSigned };
const char* ToString(PurchaseFailureReason reason);

struct StoreProduct {
  std::string id;     // "com.morvane.pawnix.micro.gempack"
  std::string title;  // shown on the purchase sheet
  std::string price;  // "$0.99"
};

struct PurchaseReceipt {
  std::string transactionId;
  std::string productId;
  int64_t purchaseTime = 0;  // seconds since the epoch (UTC)
  std::string signature;     // lower-case hex HMAC-SHA256 of Payload() under the store's key
  // "<transactionId>|<productId>|<purchaseTime>": what the signature covers.
  std::string Payload() const;
};

class StoreService final : public RuntimeSystem {
 public:
  static constexpr const char* kFileName = "store-transactions.json";
  static StoreService& Of(Runtime& runtime);

  StoreService();
  ~StoreService() override;

  // --- configuration (the catalogue registration and the signing key)
  void SetCatalogue(std::vector<StoreProduct> products);
  const StoreProduct* FindProduct(const std::string& id) const;
  const std::vector<StoreProduct>& catalogue() const { return catalogue_; }
  void SetSigningKey(std::string key) { key_ = std::move(key); }
  bool hasSigningKey() const { return !key_.empty(); }

  // Reads the kept transactions and queues their delivery (once per run; later
  // calls do nothing).
  void Initialize();

  // --- purchases
  // False (and a failure delivered on a later frame) for an unknown product or while
  // another purchase waits for its answer.
  bool Purchase(const std::string& productId);
  // Outcomes of the next purchases, in order (tests, tools). Without one the sheet asks.
  void ScriptNextOutcome(PurchaseOutcome outcome) { scripted_.push_back(outcome); }
  float pendingApprovalSeconds = 8.0f;
  // Every pending purchase completes (approved) or fails (declined) now.
  void ResolvePending(bool approved);
  int pendingCount() const;
  // The game credited this transaction: the store forgets it.
  void ConfirmPurchase(const std::string& transactionId);
  int unconfirmedCount() const;

  // The purchase sheet: shown while a purchase waits for the player (desktop and
  // headless alike; tests tap its buttons or call Answer).
  bool sheetShown() const;
  GameObject* sheet() const { return sheet_.Get(); }
  void Answer(PurchaseOutcome outcome);

  // --- events (ids for RemoveListener)
  using CompleteHandler = std::function<void(const PurchaseReceipt&)>;
  using FailedHandler = std::function<void(const std::string& productId, PurchaseFailureReason)>;
  using PendingHandler = std::function<void(const std::string& productId)>;
  int AddPurchaseCompleteListener(CompleteHandler h);
  int AddPurchaseFailedListener(FailedHandler h);
  int AddPurchasePendingListener(PendingHandler h);
  void RemoveListener(int id);

  // Signs a receipt as the store does (its key); empty without a key.
  std::string Sign(const PurchaseReceipt& receipt) const;

  void FrameBegin(Runtime& runtime) override;
  bool WantsFrame(Runtime&) const override;

 private:
  struct Transaction {
    std::string id, productId;
    int64_t purchaseTime = 0;
    bool pending = false;     // waiting for approval
    float approvalLeft = -1;  // real seconds left in this run (-1: not counted yet)
    bool delivered = false;   // delivered in this run, waiting for the confirmation
  };
  struct Awaiting {
    std::string productId;
    bool haveOutcome = false;
    PurchaseOutcome outcome = PurchaseOutcome::Success;
  };
  void Apply(Runtime& rt, const std::string& productId, PurchaseOutcome outcome);
  void Deliver(Transaction& t);
  void Fail(const std::string& productId, PurchaseFailureReason reason);
  void ShowSheet(Runtime& rt, const StoreProduct& product);
  void CloseSheet();
  void Load();
  void Save() const;
  std::string NewTransactionId() const;

  std::vector<StoreProduct> catalogue_;
  std::string key_;
  std::deque<PurchaseOutcome> scripted_;
  std::vector<Awaiting> awaiting_;  // purchases waiting for an outcome (at most one)
  std::vector<std::pair<std::string, PurchaseFailureReason>> failures_;  // to report next frame
  std::vector<Transaction> transactions_;
  bool initialized_ = false;
  Ref<GameObject> sheet_;
  struct Listener {
    int id;
    CompleteHandler complete;
    FailedHandler failed;
    PendingHandler pending;
  };
  std::vector<Listener> listeners_;
  std::vector<std::string> pendingNotices_;
  int nextId_ = 1;
};

}  // namespace ludo
