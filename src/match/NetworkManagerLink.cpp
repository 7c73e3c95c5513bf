// The rocket stock and the advert pacing of the persistent network manager: both
// serve offline and online play alike.
#include <charconv>

#include "match/NetworkManagerLink.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/storage/Preferences.h"

namespace ludo {
namespace {

// Buying clamps to this cap, while loading rejects an entry above it.
constexpr int kMaxRocketCount = 999;

// Writes the form the loader parses: 3 of "Grenade1" becomes "3#Grenade1".
std::string RocketEntryString(const PlayersRocketInfo& r) {
  return std::to_string(r.NumberOfRockets) + "#" + r.ResourcePath;
}

}  // namespace

// --- rocket stock

void NetworkManagerLink::LoadRocketsFromCloudSave() {
  // Without a reader, or when the record reports itself unavailable, the stock in memory stays as
  // it is. A missing `available` callback counts as available.
  if (!rocketRecord.read || (rocketRecord.available && !rocketRecord.available())) return;
  const std::vector<std::string> stored = rocketRecord.read();
  if (stored.empty()) {
    // With nothing stored, only a level 0 player is given the starting stock; any other keeps what
    // is in memory.
    if (playerLevel == 0) MyRocketsInfo = {PlayersRocketInfo(3, "Grenade1")};
    return;
  }
  // Parsed aside, so the old stock is replaced in one step after the last entry; skipped entries
  // are simply absent from it.
  std::vector<PlayersRocketInfo> stock;
  for (const std::string& entry : stored) {
    size_t first = 0;
    while (first < entry.size() && entry[first] == '#') ++first;  // empty parts are dropped
    const size_t hash = entry.find('#', first);
    if (hash == std::string::npos || hash + 1 >= entry.size()) {
      Log::Warning("rockets: stock entry '", entry, "' is not <count>#<key>; skipped");
      continue;
    }
    int count = 0;
    auto [end, ec] = std::from_chars(entry.data() + first, entry.data() + hash, count);
    std::string key = entry.substr(hash + 1);
    // The key ends at the next '#': "#5#A#B" skips the leading mark and yields count 5, key "A".
    if (auto more = key.find('#'); more != std::string::npos) key.resize(more);
    // The number must fill the whole part before '#', so "3x#A" is refused although parsing it
    // reads a 3.
    if (ec != std::errc{} || end != entry.data() + hash || count < 0 || count > kMaxRocketCount || key.empty()) {
      Log::Warning("rockets: stock entry '", entry, "' is not <count>#<key>; skipped");
      continue;
    }
    stock.emplace_back(count, key);
  }
  MyRocketsInfo = std::move(stock);
}

void NetworkManagerLink::SaveRocketsToCloudSave(bool bSaveToCloud) {
  // An empty stock is not written, which leaves the stored record as it was.
  if (MyRocketsInfo.empty()) return;
  std::vector<std::string> list;
  for (const auto& r : MyRocketsInfo)
    if (r.NumberOfRockets > 0) list.push_back(RocketEntryString(r));
  if (rocketRecord.write && (!rocketRecord.available || rocketRecord.available())) {
    rocketRecord.write(std::move(list));
    if (bSaveToCloud && rocketRecord.saveToCloud) rocketRecord.saveToCloud();
  }
}

// Adds to the first entry with this key, or to a new one starting at zero, then writes the record
// without the cloud step. The returned index points into `MyRocketsInfo`. A negative amount adds
// nothing, and 998 plus 5 stops at 999.
int NetworkManagerLink::BuyRocket(int numOfRocketsBought, const std::string& key) {
  int index = -1;
  for (size_t i = 0; i < MyRocketsInfo.size() && index < 0; ++i)
    if (MyRocketsInfo[i].ResourcePath == key) index = static_cast<int>(i);
  if (index < 0) {
    MyRocketsInfo.emplace_back(0, key);
    index = static_cast<int>(MyRocketsInfo.size()) - 1;
  }
  auto& entry = MyRocketsInfo[static_cast<size_t>(index)];
  entry.NumberOfRockets = std::min(kMaxRocketCount, entry.NumberOfRockets + std::max(0, numOfRocketsBought));
  SaveRocketsToCloudSave(false);
  return index;
}

// Takes one rocket from the stock in memory only; the record changes at the next save. The first
// entry with the key decides, so a zero there returns false.
bool NetworkManagerLink::SpendRocket(const std::string& key) {
  for (auto& r : MyRocketsInfo) {
    if (r.ResourcePath != key) continue;
    if (r.NumberOfRockets <= 0) return false;
    --r.NumberOfRockets;
    return true;
  }
  return false;
}

int NetworkManagerLink::RocketCount(const std::string& key) const {
  for (const auto& r : MyRocketsInfo)
    if (r.ResourcePath == key) return r.NumberOfRockets;
  return 0;
}

// --- advert pacing

void NetworkManagerLink::CanShowAds() {
  ++canShowAdsRequests;
  // Until this flag is cleared elsewhere, further requests are tallied but do not advance the game
  // count.
  if (bCheckingCanShowAdsAfterGame) return;
  bCheckingCanShowAdsAfterGame = true;
  GamePlayedSinceLastAd = Preferences::GetInt(kGamesSinceAdKey, 0);
  // The threshold is 3 or 4, drawn per game; only a count of 4 needs the draw,
  // so the match's own draws stay as they were for every other count.
  const bool due = GamePlayedSinceLastAd > 4 || (GamePlayedSinceLastAd == 4 && Random::Global().Range(3, 5) == 3);
  // A due advert leaves the count alone, so it stays at 4 or more until a reset. From 0, four
  // checks raise it to 4; the fifth draws, and if not due stores 5, which makes the sixth certain.
  if (due) {
    bShowAdsAfterGame = true;
  } else {
    ++GamePlayedSinceLastAd;
  }
  Preferences::SetInt(kGamesSinceAdKey, GamePlayedSinceLastAd);
}

void NetworkManagerLink::ShowAdsAfterGame() {
  if (!bShowAdsAfterGame) return;
  // Cleared before the callback runs, so a repeated call does nothing until another check finds an
  // advert due.
  bShowAdsAfterGame = false;
  // Counting starts again with the advert shown; left at its value, every later
  // game would bring one.
  GamePlayedSinceLastAd = 0;
  Preferences::SetInt(kGamesSinceAdKey, 0);
  if (showRewardedAdvert) showRewardedAdvert();
}

// Restarts the count only; an advert already marked as due stays pending.
void NetworkManagerLink::ResetGamesPlayedSinceLastAd() {
  GamePlayedSinceLastAd = 0;
  Preferences::SetInt(kGamesSinceAdKey, 0);
}

}  // namespace ludo
