// Gem packs (verified receipts, credited once), gold packs, reward codes and the
// economy's deployment settings.
#include "progression/StorePacks.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Crypto.h"
#include "platform/storage/CloudSaveService.h"
#include "platform/storage/DataFolder.h"
#include "platform/ui/Widgets.h"
#include "progression/CloudSave2.h"
#include "progression/EconomyUi.h"

namespace ludo {
namespace {

// Turns signed store receipts, gem prices and typed reward codes into changes of the live player
// record that CloudSave2 holds. Each path checks its input first, then changes the gems, the gold
// or a DeemCode flag, and ends in SaveAndSync. Store events arrive through the listeners
// BillingService holds while enabled; CreditReceipt judges a completed purchase, and its answer
// decides whether the store gets a confirmation. Codes and the receipt key are read from
// EconomySettings::Current(), which must be filled before purchases or codes can succeed.
CloudDataPawnix* LiveRecord() {
  CloudSave2* m = CloudSave2::instance;
  return m && m->myCloudDataLudo ? m->myCloudDataLudo.get() : nullptr;
}

// Callers change the record first and call this once, so one save covers the whole change. Without
// a CloudSave2 instance it does nothing.
void SaveAndSync() {
  if (CloudSave2* m = CloudSave2::instance) {
    m->SaveLiveRecord();
    m->Synchronize();
  }
}

// The result is a view into the caller's text and lives no longer than it. The casts matter
// because std::isspace is undefined for negative char values.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Capitals are refused, so FromJson lowers the hash before asking.
bool IsSha256Hex(const std::string& s) {
  return s.size() == 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// ------------------------------------------------------------------ tables

const std::array<GemPack, 6>& GemPacks() {
  static const std::array<GemPack, 6> packs = {{{"com.morvane.pawnix.micro.gempack", 100},
                                                {"com.morvane.pawnix.mini.gempack", 220},
                                                {"com.morvane.pawnix.handful.gempack", 450},
                                                {"com.morvane.pawnix.bucket.gempack", 900},
                                                {"com.morvane.pawnix.rain.gempack", 1800},
                                                {"com.morvane.pawnix.flood.gempack", 6000}}};
  return packs;
}

// The pointer goes into the static table and stays valid for the whole run. The id must match
// exactly, letter case included.
const GemPack* FindGemPack(std::string_view productId) {
  for (const auto& p : GemPacks())
    if (productId == p.productId) return &p;
  return nullptr;
}

// The order is part of the contract: the GoldPacksBuy buttons pass fixed positions 0 to 5, so
// moving a row makes a button sell another pack.
const std::array<GoldPack, 6>& GoldPacks() {
  static const std::array<GoldPack, 6> packs = {{{"OunceOfGold", 40, 240},
                                                 {"FistFullOfGold", 100, 650},
                                                 {"PouchOfGold", 200, 1500},
                                                 {"BoxOfGold", 450, 3000},
                                                 {"ChestOfGold", 1000, 8000},
                                                 {"VaultOfGold", 2000, 15000}}};
  return packs;
}

// ------------------------------------------------------------------ reward codes

const RewardCode* RewardCodeBook::Match(std::string_view typed) const {
  const std::string_view text = Trimmed(typed);
  // Blank input matches nothing, even if the book held an entry made from an empty code.
  if (text.empty()) return nullptr;
  const RewardCode* found = nullptr;
  for (const auto& c : codes) {
    // Every entry is hashed, so the time taken does not tell which one matched.
    const bool same = crypto::ConstantTimeEquals(crypto::Sha256Hex(c.salt + std::string(text)), c.sha256);
    // With duplicate entries the first one wins. The pointer goes into `codes`, so changing that
    // vector can invalidate it.
    if (same && !found) found = &c;
  }
  return found;
}

RewardCode RewardCodeBook::Make(std::string_view code, int gems, int flag, std::string salt) {
  RewardCode c;
  // Hashed before the salt is moved from on the next line. The code is not trimmed here while
  // Match trims the typed text, so pass it without surrounding spaces.
  c.sha256 = crypto::Sha256Hex(salt + std::string(code));
  c.salt = std::move(salt);
  c.gems = gems;
  c.flag = flag;
  return c;
}

RedeemResult RedeemCode(CloudDataPawnix& record, const RewardCodeBook& book, std::string_view typed) {
  RedeemResult result;
  const RewardCode* code = book.Match(typed);
  // An unknown code and a flag outside DeemCode get the same answer. The range is checked again
  // because a book filled through Make has not passed FromJson's checks.
  if (!code || code->flag < 0 || code->flag >= static_cast<int>(record.DeemCode.size())) {
    result.message = "Invalid code";
    return result;
  }
  // Redemption is remembered per flag, not per code: if two codes both use flag 3, redeeming one
  // makes the other answer "Already Redeemed".
  int32_t& flag = record.DeemCode[static_cast<size_t>(code->flag)];
  if (flag != 0) {
    result.kind = RedeemResult::Kind::AlreadyRedeemed;
    result.message = "Already Redeemed";
    return result;
  }
  record.gemsClient += code->gems;
  flag = 1;
  result.kind = RedeemResult::Kind::Redeemed;
  result.gems = code->gems;
  result.message = "You got " + std::to_string(code->gems) + " gems";
  return result;
}

RedeemResult Deem::DeemTheNumber() {
  InputField* field = inputField.Get();
  // A missing input field counts as empty text, which RedeemCode answers with "Invalid code".
  return DeemText(field ? field->text() : std::string());
}

RedeemResult Deem::DeemText(std::string_view typed) {
  CloudDataPawnix* record = LiveRecord();
  if (!record) {
    Log::Error("Deem: no player record");
    return {};
  }
  RedeemResult result = RedeemCode(*record, EconomySettings::Current().rewardCodes, typed);
  // Other results left the record unchanged, so they need no save, and the typed text stays in the
  // field to be corrected.
  if (result.kind == RedeemResult::Kind::Redeemed) {
    SaveAndSync();
    if (InputField* field = inputField.Get()) field->SetTextWithoutNotify("");
  }
  EconomyUi::Info(result.message);
  return result;
}

// ------------------------------------------------------------------ settings

std::optional<EconomySettings> EconomySettings::FromJson(std::string_view text, std::string* error) {
  auto fail = [error](const std::string& why) -> std::optional<EconomySettings> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The final `false` turns exceptions off; malformed text gives a discarded value, caught by the
  // next check.
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  EconomySettings s;
  // Both keys are optional: "{}" gives valid settings with an empty receipt key and no codes. A
  // key of the wrong type rejects the whole text.
  if (auto k = j.find("receipt_key"); k != j.end()) {
    if (!k->is_string()) return fail("receipt_key is not text");
    s.receiptKey = k->get<std::string>();
  }
  if (auto codes = j.find("reward_codes"); codes != j.end()) {
    if (!codes->is_array()) return fail("reward_codes is not a list");
    // Taken from a default record, so the limit follows the size of DeemCode.
    const int flags = static_cast<int>(CloudDataPawnix{}.DeemCode.size());
    for (const auto& e : *codes) {
      RewardCode c;
      // is_object comes first because value() throws on anything else. The null default makes a
      // missing key fail its type test like a wrong one.
      if (!e.is_object() || !e.value("salt", nlohmann::json()).is_string() ||
          !e.value("sha256", nlohmann::json()).is_string() || !e.value("gems", nlohmann::json()).is_number_integer() ||
          !e.value("flag", nlohmann::json()).is_number_integer()) {
        Log::Error("economy settings: a reward code entry is malformed; left out");
        continue;
      }
      c.salt = e["salt"].get<std::string>();
      c.sha256 = e["sha256"].get<std::string>();
      std::transform(c.sha256.begin(), c.sha256.end(), c.sha256.begin(),
                     [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); });
      c.gems = e["gems"].get<int>();
      c.flag = e["flag"].get<int>();
      if (!IsSha256Hex(c.sha256) || c.gems <= 0 || c.flag < 0 || c.flag >= flags) {
        Log::Error("economy settings: a reward code entry has a bad hash, gems or flag; left out");
        continue;
      }
      s.rewardCodes.codes.push_back(std::move(c));
    }
  }
  return s;
}

EconomySettings EconomySettings::Load() {
  EconomySettings s;
  const char* named = std::getenv(kFileVariable);
  // A variable that is set but empty counts as unset.
  const std::filesystem::path file = named && *named ? std::filesystem::path(named) : DataFolder::File(kFileName);
  std::ifstream in(file);
  // A file that cannot be opened is not logged; the defaults stand.
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    if (auto read = FromJson(text.str(), &why)) {
      s = std::move(*read);
    } else {
      Log::Error("economy settings: '", file.string(), "' cannot be read (", why, ")");
    }
  }
  // Applied after the file so that it overrides the file's key, and also works when the file is
  // absent or unreadable.
  if (const char* key = std::getenv(kKeyVariable); key && *key) s.receiptKey = key;
  return s;
}

EconomySettings& EconomySettings::Current() {
  // Starts with defaults and does not call Load itself; assigning through the returned reference
  // changes the settings for all callers.
  static EconomySettings settings;
  return settings;
}

// ------------------------------------------------------------------ gold packs

void GoldPacksBuy::Ask(int index) {
  // The component may be gone by the time the player confirms, so the callback tests this
  // reference before buying.
  Ref<GoldPacksBuy> self(this);
  EconomyUi::ConfirmPurchase([self, index] {
    if (self) self->Buy(index);
  });
}

bool GoldPacksBuy::Buy(int index) {
  CloudDataPawnix* record = LiveRecord();
  if (!record || index < 0 || index >= static_cast<int>(GoldPacks().size())) return false;
  const GoldPack& pack = GoldPacks()[static_cast<size_t>(index)];
  if (record->gemsClient < pack.gems) {
    EconomyUi::Info("Not Enough Gems");
    return false;
  }
  // The check above keeps the balance from going below zero: with 45 gems, pack 0 leaves 5 and
  // adds 240 gold.
  record->gemsClient -= pack.gems;
  record->goldClient += pack.gold;
  SaveAndSync();
  EconomyUi::Info("You got " + std::to_string(pack.gold) + " gold");
  return true;
}

// ------------------------------------------------------------------ billing

void BillingService::OnCreate() {
  // The first service created keeps the slot; a later one does not replace it, and its OnDestroy
  // leaves the slot alone.
  if (!instance) instance = this;
}

void BillingService::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void BillingService::OnEnable() {
  StoreService& store = StoreService::Of(runtime());
  // The handlers capture `this`, so every id is kept for OnDisable to remove; otherwise the store
  // could call a component that no longer exists.
  listeners_.push_back(store.AddPurchaseCompleteListener([this](const PurchaseReceipt& r) { OnPurchaseComplete(r); }));
  listeners_.push_back(store.AddPurchaseFailedListener(
      [this](const std::string& id, PurchaseFailureReason why) { OnPurchaseFailed(id, why); }));
  listeners_.push_back(store.AddPurchasePendingListener([this](const std::string& id) { OnPurchasePending(id); }));
}

void BillingService::OnDisable() {
  StoreService& store = StoreService::Of(runtime());
  for (int id : listeners_) store.RemoveListener(id);
  listeners_.clear();
}

std::vector<std::string> BillingService::Ledger() {
  const std::string text = CloudSaveService::Of(runtime()).GetString(kLedgerKey);
  std::vector<std::string> ids;
  // Nothing stored means no receipt credited yet, which is not the error logged below.
  if (text.empty()) return ids;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_array()) {
    Log::Error("billing: the credited receipts under '", kLedgerKey, "' cannot be read");
    return ids;
  }
  for (const auto& e : j)
    if (e.is_string()) ids.push_back(e.get<std::string>());
  return ids;
}

bool BillingService::WriteLedger(const std::vector<std::string>& ids) {
  return CloudSaveService::Of(runtime()).SetString(kLedgerKey, nlohmann::json(ids).dump());
}

bool BillingService::IsCredited(const std::string& transactionId) {
  const auto ids = Ledger();
  return std::find(ids.begin(), ids.end(), transactionId) != ids.end();
}

BillingService::Credit BillingService::CreditReceipt(const PurchaseReceipt& receipt) {
  const std::string& key = EconomySettings::Current().receiptKey;
  // Without a receipt key `expected` stays empty and the next test refuses every receipt, instead
  // of accepting an HMAC made with an empty key.
  const std::string expected = key.empty() ? std::string() : crypto::HmacSha256Hex(key, receipt.Payload());
  if (expected.empty() || receipt.transactionId.empty() || !crypto::ConstantTimeEquals(expected, receipt.signature)) {
    Log::Error("billing: the receipt of '", receipt.productId, "' (", receipt.transactionId,
               ") is not signed by the store; nothing credited");
    return Credit::Forged;
  }
  // The gem amount comes from this table, not from the receipt.
  const GemPack* pack = FindGemPack(receipt.productId);
  if (!pack) {
    Log::Warning("billing: '", receipt.productId, "' is not a gem pack; nothing credited");
    return Credit::UnknownProduct;
  }
  CloudDataPawnix* record = LiveRecord();
  // Must precede the ledger write: a transaction listed without a record to add gems to would
  // later be found already credited.
  if (!record) return Credit::NoRecord;
  auto ids = Ledger();
  if (std::find(ids.begin(), ids.end(), receipt.transactionId) != ids.end()) return Credit::AlreadyCredited;
  ids.push_back(receipt.transactionId);
  // Reported as NoRecord so that OnPurchaseComplete leaves the purchase unconfirmed.
  if (!WriteLedger(ids)) {
    Log::Error("billing: the credited receipts cannot be written; '", receipt.transactionId, "' waits");
    return Credit::NoRecord;
  }
  record->gemsClient += pack->gems;
  SaveAndSync();
  return Credit::Credited;
}

void BillingService::OnPurchaseComplete(const PurchaseReceipt& receipt) {
  const Credit credit = CreditReceipt(receipt);
  switch (credit) {
    case Credit::Credited:
      // The lookup cannot be null here, since Credited is returned only after the same product was
      // found.
      EconomyUi::Info("You got " + std::to_string(FindGemPack(receipt.productId)->gems) + " gems");
      [[fallthrough]];
    case Credit::AlreadyCredited:
    // An already credited receipt is confirmed again in case the earlier confirmation did not
    // happen; an unknown product is confirmed because another delivery would end the same way.
    case Credit::UnknownProduct: StoreService::Of(runtime()).ConfirmPurchase(receipt.transactionId); break;
    case Credit::Forged:
    case Credit::NoRecord: break;  // not confirmed: a genuine purchase is delivered again at the next start
  }
}

void BillingService::OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason) {
  Log::Info("billing: purchase of '", productId, "' failed: ", ToString(reason));
  // Other reasons, such as the player cancelling, are only logged.
  if (reason == PurchaseFailureReason::PaymentDeclined) EconomyUi::Info("The purchase did not go through");
}

void BillingService::OnPurchasePending(const std::string& productId) {
  Log::Info("billing: purchase of '", productId, "' waits for approval");
  EconomyUi::Info("Your purchase is waiting for approval");
}

bool BillingService::BuyGemPack(const std::string& productId) {
  if (!FindGemPack(productId)) return false;
  // The result is the store's answer to the request, not a credit; gems are added only when
  // OnPurchaseComplete receives a receipt.
  return StoreService::Of(runtime()).Purchase(productId);
}

}  // namespace ludo
