#pragma once
// Gems and gold that do not come from matches: store gem packs, gold packs bought
// with gems, and reward codes.
//
// Store purchases are credited only for a receipt the store signed (HMAC-SHA256
// with the receipt key, a deployment setting) and only once per transaction: the
// credited transactions are kept under kLedgerKey in the cloud save, written before
// the gems, so a crash in between can lose a purchase's gems but never give them
// twice. A receipt is confirmed to the store once credited (or found credited), so
// the store stops delivering it.
//
// Reward codes are not part of the build: the deployment file lists each code as a
// salted SHA-256 with its gems and its flag in the record's DeemCode array; the
// typed text (surrounding spaces dropped, letter case kept) is hashed and compared.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/services/StoreService.h"

namespace ludo {

struct CloudDataPawnix;
class InputField;

struct GemPack {
  const char* productId;
  int gems;
};
const std::array<GemPack, 6>& GemPacks();
const GemPack* FindGemPack(std::string_view productId);

struct GoldPack {
  const char* name;  // the operation: "OunceOfGold" ... "VaultOfGold"
  int gems;          // paid
  int gold;          // added
};
const std::array<GoldPack, 6>& GoldPacks();

// --- the deployment's reward codes
struct RewardCode {
  std::string salt;    // hex or any text; hashed in front of the code
  std::string sha256;  // lower-case hex of SHA-256(salt + code)
  int gems = 0;
  int flag = 0;  // index into the record's DeemCode
};

class RewardCodeBook {
 public:
  std::vector<RewardCode> codes;
  // The entry the typed text is, or null.
  const RewardCode* Match(std::string_view typed) const;
  // An entry for a code (tools and tests make deployment files with it).
  static RewardCode Make(std::string_view code, int gems, int flag, std::string salt);
};

// The deployment settings of the economy. The file is PAWNIX_ECONOMY_FILE, else
// "economy.json" in the data folder:
//   {"receipt_key": "...", "reward_codes": [{"salt": "...", "sha256": "...", "gems": 500, "flag": 0}, ...]}
// The environment setting PAWNIX_RECEIPT_KEY, when set, is the receipt key. Entries
// with a flag outside the record's DeemCode, no gems or a malformed hash are left
// out (logged).
struct EconomySettings {
  std::string receiptKey;
  RewardCodeBook rewardCodes;
  static constexpr const char* kFileVariable = "PAWNIX_ECONOMY_FILE";
  static constexpr const char* kKeyVariable = "PAWNIX_RECEIPT_KEY";
  static constexpr const char* kFileName = "economy.json";
  static EconomySettings Load();
  static std::optional<EconomySettings> FromJson(std::string_view text, std::string* error = nullptr);
  // The settings the economy runs with (Load at start-up, or a test's).
  static EconomySettings& Current();
};

// --- redeeming
struct RedeemResult {
  enum class Kind { Invalid, AlreadyRedeemed, Redeemed } kind = Kind::Invalid;
  int gems = 0;
  std::string message;  // "Invalid code", "Already Redeemed", "You got 500 gems"
};
// Changes the record (gems, the code's flag) only when Redeemed; the caller saves.
RedeemResult RedeemCode(CloudDataPawnix& record, const RewardCodeBook& book, std::string_view typed);

class Deem : public Component {
 public:
  Ref<InputField> inputField;
  // Redeems the typed code: the message on the info panel; saved and synchronised.
  RedeemResult DeemTheNumber();
  RedeemResult DeemText(std::string_view typed);
};

// --- gold packs
class GoldPacksBuy : public Component {
 public:
  void OunceOfGold() { Ask(0); }
  void FistFullOfGold() { Ask(1); }
  void PouchOfGold() { Ask(2); }
  void BoxOfGold() { Ask(3); }
  void ChestOfGold() { Ask(4); }
  void VaultOfGold() { Ask(5); }
  // The pack after the confirmation: gems >= its price is enough.
  bool Buy(int index);

 private:
  void Ask(int index);
};

// --- the store's purchases (one for the whole run)
class BillingService : public Component {
 public:
  static inline BillingService* instance = nullptr;
  static constexpr const char* kLedgerKey = "pawnix.creditedReceipts";

  enum class Credit { Credited, AlreadyCredited, Forged, UnknownProduct, NoRecord };
  // Verifies and credits one receipt (the store's completed purchase).
  Credit CreditReceipt(const PurchaseReceipt& receipt);
  bool IsCredited(const std::string& transactionId);

  // The store's events.
  void OnPurchaseComplete(const PurchaseReceipt& receipt);
  void OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason);
  void OnPurchasePending(const std::string& productId);
  // A gem pack's button.
  bool BuyGemPack(const std::string& productId);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  std::vector<std::string> Ledger();
  bool WriteLedger(const std::vector<std::string>& ids);
  std::vector<int> listeners_;
};

}  // namespace ludo
