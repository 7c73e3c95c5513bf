// The simulated store: purchases with scripted or sheet-chosen outcomes, signed
// receipts, pending approvals, and the kept transactions delivered again at the
// next start until the game confirms them.
#include "platform/services/StoreService.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Crypto.h"
#include "platform/services/ServiceOverlay.h"
#include "platform/storage/DataFolder.h"

namespace ludo {

const char* ToString(PurchaseFailureReason reason) {
  switch (reason) {
    case PurchaseFailureReason::UserCancelled: return "UserCancelled";
    case PurchaseFailureReason::PaymentDeclined: return "PaymentDeclined";
    case PurchaseFailureReason::ProductUnavailable: return "ProductUnavailable";
    case PurchaseFailureReason::PurchaseInProgress: return "PurchaseInProgress";
    case PurchaseFailureReason::NotSigned: return "NotSigned";
  }
  // Reached only by a value outside the enumerators.
  return "Unknown";
}

// This is the exact text that gets signed, such as "Tab12|coins|1700000000". Changing the order,
// separator or time format changes the signature.
std::string PurchaseReceipt::Payload() const {
  return transactionId + "|" + productId + "|" + std::to_string(purchaseTime);
}

StoreService& StoreService::Of(Runtime& runtime) {
  if (auto* s = runtime.GetSystem<StoreService>()) return *s;
  return *runtime.AddSystem<StoreService>();
}

StoreService::StoreService() = default;

StoreService::~StoreService() = default;  // the sheet is an object of the runtime, which ends it

// ------------------------------------------------------------------ configuration

void StoreService::SetCatalogue(std::vector<StoreProduct> products) { catalogue_ = std::move(products); }

// The pointer refers into the catalogue and is valid only until SetCatalogue replaces it.
const StoreProduct* StoreService::FindProduct(const std::string& id) const {
  for (const auto& p : catalogue_)
    if (p.id == id) return &p;
  return nullptr;
}

// An empty result means there is no key; Deliver checks for that first and hands out no unsigned
// receipt.
std::string StoreService::Sign(const PurchaseReceipt& receipt) const {
  if (key_.empty()) return {};
  return crypto::HmacSha256Hex(key_, receipt.Payload());
}

std::string StoreService::NewTransactionId() const { return "T" + crypto::RandomHex(12); }

// ------------------------------------------------------------------ kept transactions

void StoreService::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  Load();
}

// Reads the list into a local vector first and merges it only when the whole file is sound, so a
// damaged file never adds half its entries.
void StoreService::Load() {
  const auto file = DataFolder::File(kFileName);
  std::ifstream in(file);
  if (!in) return;  // nothing kept
  nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  bool readable = j.is_object() && j.contains("transactions") && j["transactions"].is_array();
  std::vector<Transaction> kept;
  if (readable) {
    for (const auto& e : j["transactions"]) {
      // A missing key falls back to a null JSON value, which fails the type test just like a wrong
      // type. One bad entry rejects the whole file.
      if (!e.is_object() || !e.value("id", nlohmann::json()).is_string() ||
          !e.value("product", nlohmann::json()).is_string() || !e.value("time", nlohmann::json()).is_number_integer()) {
        readable = false;
        break;
      }
      Transaction t;
      t.id = e["id"].get<std::string>();
      t.productId = e["product"].get<std::string>();
      t.purchaseTime = e["time"].get<int64_t>();
      // An entry without the flag counts as paid and is due for delivery.
      t.pending = e.value("pending", false);
      kept.push_back(std::move(t));
    }
  }
  // Closed before the rename below, since some platforms refuse to rename an open file.
  in.close();
  if (!readable) {
    // Kept aside, never deleted: what it held may still be owed to the player.
    std::error_code ec;
    // Takes the first free number, so earlier set-aside files are not overwritten: with
    // ".corrupt-1" present, this one becomes ".corrupt-2".
    for (int n = 1;; ++n) {
      auto aside = file;
      aside += ".corrupt-" + std::to_string(n);
      if (std::filesystem::exists(aside)) continue;
      std::filesystem::rename(file, aside, ec);
      Log::Error("store: '", file.string(), "' cannot be read; kept as '", aside.string(), "'");
      break;
    }
    return;
  }
  for (auto& t : kept) {
    // A transaction already in memory wins over the file's entry with the same id.
    if (std::none_of(transactions_.begin(), transactions_.end(), [&](const Transaction& o) { return o.id == t.id; }))
      transactions_.push_back(std::move(t));
  }
}

// Writes the complete list each time. The delivered flag and the approval countdown are not
// stored, so both start afresh in the next run.
void StoreService::Save() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& t : transactions_)
    list.push_back({{"id", t.id}, {"product", t.productId}, {"time", t.purchaseTime}, {"pending", t.pending}});
  const auto file = DataFolder::File(kFileName);
  if (file.empty()) return;
  // Written beside and renamed over, so a crash leaves the old list or the new one.
  auto temp = file;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << nlohmann::json{{"transactions", list}}.dump();
    // Flushing brings write errors into the stream state before it is tested. The block then
    // closes the file ahead of the rename.
    out.flush();
    if (!out) {
      Log::Error("store: '", temp.string(), "' cannot be written; the kept transactions stay as they were");
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) Log::Error("store: '", file.string(), "' cannot be replaced: ", ec.message());
}

// ------------------------------------------------------------------ purchases

bool StoreService::Purchase(const std::string& productId) {
  const StoreProduct* product = FindProduct(productId);
  if (!product) {
    Log::Warning("store: '", productId, "' is not in the catalogue");
    // Failures are queued and reported from FrameBegin, so no listener runs inside the Purchase
    // call.
    failures_.emplace_back(productId, PurchaseFailureReason::ProductUnavailable);
    return false;
  }
  // At most one purchase waits at a time; a second request fails without disturbing the first.
  if (!awaiting_.empty()) {
    failures_.emplace_back(productId, PurchaseFailureReason::PurchaseInProgress);
    return false;
  }
  Awaiting a;
  a.productId = productId;
  // Scripted outcomes are used up in order, one per purchase, and no sheet appears for them.
  // FrameBegin still applies them, so they take the same path as a tapped answer.
  if (!scripted_.empty()) {
    a.haveOutcome = true;
    a.outcome = scripted_.front();
    scripted_.pop_front();
  }
  awaiting_.push_back(a);
  if (!a.haveOutcome) {
    // Without a current runtime there is no sheet, and the purchase stays waiting until Answer is
    // called.
    if (Runtime* rt = Runtime::Current()) ShowSheet(*rt, *product);
  }
  return true;
}

// Only records the choice; FrameBegin acts on it. The first answer stands, so a second tap before
// the sheet closes changes nothing.
void StoreService::Answer(PurchaseOutcome outcome) {
  if (awaiting_.empty() || awaiting_.front().haveOutcome) return;
  awaiting_.front().haveOutcome = true;
  awaiting_.front().outcome = outcome;
}

bool StoreService::sheetShown() const { return sheet_.Get() != nullptr; }

void StoreService::Fail(const std::string& productId, PurchaseFailureReason reason) {
  Log::Info("store: purchase of '", productId, "' failed (", ToString(reason), ")");
  // Iterates over a copy because a handler may add or remove listeners, which would invalidate the
  // loop. A listener removed by an earlier handler is therefore still called this once.
  auto copy = listeners_;
  for (auto& l : copy)
    if (l.failed) l.failed(productId, reason);
}

// Cancelled and failed outcomes go straight to the listeners and leave no transaction. The other
// two create one and save it before anybody is told, so a crash between purchase and delivery does
// not lose it.
void StoreService::Apply(Runtime&, const std::string& productId, PurchaseOutcome outcome) {
  switch (outcome) {
    case PurchaseOutcome::Cancelled: Fail(productId, PurchaseFailureReason::UserCancelled); return;
    case PurchaseOutcome::Failed: Fail(productId, PurchaseFailureReason::PaymentDeclined); return;
    case PurchaseOutcome::Success:
    case PurchaseOutcome::Pending: break;
  }
  Transaction t;
  t.id = NewTransactionId();
  t.productId = productId;
  t.purchaseTime =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  t.pending = outcome == PurchaseOutcome::Pending;
  transactions_.push_back(t);
  Save();
  // FrameBegin sends the notice later in the same frame, as it calls Apply before it goes through
  // the notices.
  if (t.pending) pendingNotices_.push_back(productId);
}

// Settles all pending transactions at once. Approved ones become deliverable in FrameBegin;
// declined ones are removed and reported there as PaymentDeclined.
void StoreService::ResolvePending(bool approved) {
  bool changed = false;
  for (auto it = transactions_.begin(); it != transactions_.end();) {
    if (!it->pending) {
      ++it;
      continue;
    }
    changed = true;
    if (approved) {
      it->pending = false;
      ++it;
    } else {
      failures_.emplace_back(it->productId, PurchaseFailureReason::PaymentDeclined);
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
      it = transactions_.erase(it);
    }
  }
  if (changed) Save();
}

int StoreService::pendingCount() const {
  return static_cast<int>(
      std::count_if(transactions_.begin(), transactions_.end(), [](const Transaction& t) { return t.pending; }));
}

// Counts paid transactions that are still kept, whether or not they were already delivered in this
// run.
int StoreService::unconfirmedCount() const {
  return static_cast<int>(
      std::count_if(transactions_.begin(), transactions_.end(), [](const Transaction& t) { return !t.pending; }));
}

// The game's acknowledgement, which ends the repeated delivery. Unknown, already confirmed and
// still pending ids are ignored, so confirming twice does no harm.
void StoreService::ConfirmPurchase(const std::string& transactionId) {
  auto it = std::find_if(transactions_.begin(), transactions_.end(),
                         [&](const Transaction& t) { return t.id == transactionId && !t.pending; });
  if (it == transactions_.end()) return;
  transactions_.erase(it);
  Save();
}

void StoreService::Deliver(Transaction& t) {
  if (key_.empty()) {
    Log::Error("store: no signing key; the purchase of '", t.productId, "' waits");
    t.delivered = true;  // not again in this run; kept for the next
    return;
  }
  // The receipt copies the transaction's values, so it stays valid even if a handler confirms and
  // thereby erases the transaction.
  PurchaseReceipt receipt{t.id, t.productId, t.purchaseTime, {}};
  receipt.signature = Sign(receipt);
  // Set before the handlers run, because `t` may no longer exist after one of them calls
  // ConfirmPurchase. Nothing below may touch `t`.
  t.delivered = true;
  auto copy = listeners_;
  for (auto& l : copy)
    if (l.complete) l.complete(receipt);
}

// Carries out one frame of store work in a fixed order: the answered purchase, queued failures,
// pending notices, approvals, then deliveries. A successful answer can thus be delivered in the
// same frame, while a purchase still waiting for its answer is left alone.
void StoreService::FrameBegin(Runtime& rt) {
  // Answers and scripted outcomes of the purchase waiting for one.
  if (!awaiting_.empty() && awaiting_.front().haveOutcome) {
    // Copied and removed before Apply, so a failure handler that starts a new purchase is not
    // refused with PurchaseInProgress.
    Awaiting a = awaiting_.front();
    awaiting_.erase(awaiting_.begin());
    CloseSheet();
    Apply(rt, a.productId, a.outcome);
  }
  // Taken into a local list first: a failure queued by a handler goes into the emptied member and
  // is reported in the next frame.
  auto failures = std::move(failures_);
  failures_.clear();
  for (auto& [product, reason] : failures) Fail(product, reason);
  auto notices = std::move(pendingNotices_);
  pendingNotices_.clear();
  for (const auto& product : notices) {
    auto copy = listeners_;
    for (auto& l : copy)
      if (l.pending) l.pending(product);
  }
  // Approvals count down in real time.
  bool approved = false;
  const float dt = rt.clock().unscaledDeltaTime();
  for (auto& t : transactions_) {
    if (!t.pending) continue;
    // A negative value marks a countdown that has not started.
    if (t.approvalLeft < 0) t.approvalLeft = pendingApprovalSeconds;  // counted from this run's first frame
    t.approvalLeft -= dt;
    // With an approval time of 2 seconds and frames of 0.5, the rest goes 1.5, 1, 0.5, 0, and the
    // fourth frame approves.
    if (t.approvalLeft <= 0) {
      t.pending = false;
      approved = true;
    }
  }
  if (approved) Save();
  // Deliveries wait until somebody listens for them.
  const bool listening =
      std::any_of(listeners_.begin(), listeners_.end(), [](const Listener& l) { return l.complete; });
  // Without a complete listener the transactions stay undelivered and are tried again in later
  // frames.
  if (!listening) return;
  // Ids are collected rather than pointers or iterators, because a handler that confirms its
  // purchase erases from the list. Each id is then looked up afresh and skipped if it is gone.
  std::vector<std::string> due;
  for (const auto& t : transactions_)
    if (!t.pending && !t.delivered) due.push_back(t.id);
  for (const auto& id : due) {
    auto it =
        std::find_if(transactions_.begin(), transactions_.end(), [&](const Transaction& t) { return t.id == id; });
    if (it != transactions_.end()) Deliver(*it);
  }
}

// Asks for frames while FrameBegin has something to do, including a running approval countdown. An
// open sheet without an answer does not ask, nor does a delivered transaction that only lacks its
// confirmation.
bool StoreService::WantsFrame(Runtime&) const {
  if (!failures_.empty() || !pendingNotices_.empty()) return true;
  if (!awaiting_.empty() && awaiting_.front().haveOutcome) return true;
  return std::any_of(transactions_.begin(), transactions_.end(),
                     [](const Transaction& t) { return t.pending || !t.delivered; });
}

// ------------------------------------------------------------------ listeners

int StoreService::AddPurchaseCompleteListener(CompleteHandler h) {
  // Each entry holds one handler and leaves the other two null, which is why the calling loops
  // test before they call. All three kinds share one id counter, so RemoveListener needs no kind.
  listeners_.push_back({nextId_, std::move(h), nullptr, nullptr});
  return nextId_++;
}
int StoreService::AddPurchaseFailedListener(FailedHandler h) {
  listeners_.push_back({nextId_, nullptr, std::move(h), nullptr});
  return nextId_++;
}
int StoreService::AddPurchasePendingListener(PendingHandler h) {
  listeners_.push_back({nextId_, nullptr, nullptr, std::move(h)});
  return nextId_++;
}
void StoreService::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

// ------------------------------------------------------------------ the purchase sheet

void StoreService::ShowSheet(Runtime& rt, const StoreProduct& product) {
  // Ends any earlier sheet first, so `sheet_` refers to the only one open.
  CloseSheet();
  GameObject* canvas = overlay::Canvas(rt, "PurchaseSheet", overlay::kSheetOrder);
  rt.DontDestroyOnLoad(canvas);  // an answer may come after a scene change
  sheet_ = canvas;
  // The card hangs below the shade and the shade below the canvas, so destroying the canvas in
  // CloseSheet takes down the whole sheet.
  Transform* shade =
      overlay::Shade(rt, "PurchaseSheetShade", canvas->transform(), Color{0.02f, 0.03f, 0.08f, 0.7f})->transform();
  // A sheet rising from the bottom of the screen, as a phone's store shows it.
  Transform* card = overlay::Panel(rt, "PurchaseSheetCard", shade, {0.5f, 0}, {0, 520}, {1040, 1000},
                                   Color{0.97f, 0.97f, 0.99f, 1}, 56)
                        ->transform();
  const Color ink{0.1f, 0.11f, 0.16f, 1}, muted{0.42f, 0.45f, 0.53f, 1};
  overlay::Label(rt, "PurchaseSheetStore", card, {0.5f, 1}, {0, -70}, {960, 60}, "Simulated store", 38, muted, true);
  overlay::Panel(rt, "PurchaseSheetRule", card, {0.5f, 1}, {0, -120}, {960, 4}, Color{0.86f, 0.88f, 0.92f, 1}, 2);
  overlay::Label(rt, "PurchaseSheetTitle", card, {0.5f, 1}, {0, -200}, {960, 90}, product.title, 58, ink, true);
  overlay::Label(rt, "PurchaseSheetPrice", card, {0.5f, 1}, {0, -290}, {960, 80}, product.price, 54,
                 Color{0.12f, 0.45f, 0.9f, 1}, true);
  overlay::Label(rt, "PurchaseSheetNote", card, {0.5f, 1}, {0, -370}, {960, 60}, "No money is charged in this build.",
                 34, muted);
  // Makes a click handler for each button that only records its outcome. The sheet is destroyed
  // later, in FrameBegin, not while the button's own click is being handled. The handlers hold
  // `this`, so the service has to outlive the sheet.
  auto answer = [this](PurchaseOutcome o) { return [this, o] { Answer(o); }; };
  overlay::TextButton(rt, "PurchaseSheetBuyButton", card, {0.5f, 1}, {0, -500}, {900, 130}, "Buy",
                      Color{0.13f, 0.6f, 0.3f, 1}, answer(PurchaseOutcome::Success), 56);
  // This button and the next are 440 wide with centres 460 apart: that leaves a gap of 20 and
  // spans 900 in all, the width of the Buy button.
  overlay::TextButton(rt, "PurchaseSheetPendingButton", card, {0.5f, 1}, {-230, -660}, {440, 110},
                      "Ask to buy (pending)", Color{0.45f, 0.5f, 0.62f, 1}, answer(PurchaseOutcome::Pending), 34);
  overlay::TextButton(rt, "PurchaseSheetDeclineButton", card, {0.5f, 1}, {230, -660}, {440, 110}, "Card declined",
                      Color{0.75f, 0.33f, 0.3f, 1}, answer(PurchaseOutcome::Failed), 34);
  overlay::TextButton(rt, "PurchaseSheetCancelButton", card, {0.5f, 1}, {0, -830}, {900, 110}, "Cancel",
                      Color{0.55f, 0.58f, 0.66f, 1}, answer(PurchaseOutcome::Cancelled), 44);
}

void StoreService::CloseSheet() {
  // The object may already be gone or never have been shown, as with a scripted outcome; then only
  // the reference is reset.
  if (GameObject* o = sheet_.Get()) o->runtime().Destroy(o);
  sheet_.Reset();
}

}  // namespace ludo
