#pragma once
// The economy's scenes and wiring, as scene data:
//   "ShopScene"       3D item stands (dice and piece sets, bought with gems or gold
//                     by a tap on their 3D buttons), the rocket panel, the gem packs
//                     with the reward-code entry, the gold packs, a banner;
//   "InventoryScene"  every owned die and piece set in a 3D grid; a tap equips;
//   the main menu's additions: the gold pot, the gold advert with its countdown,
//   the inventory button's badge, and the interstitial after every third match;
//   the persistent parts: the store's catalogue and key, the adverts' placements,
//   the billing service, the after-game advert (the network manager's
//   showRewardedAdvert), the end screen's doubling advert, and the pause and quit
//   hooks of the pot and the advert block.
// Widget names are stable: tests and tools tap them by name.
#include <string>

#include "platform/scene/Runtime.h"

namespace ludo::app {

void BuildShop(Runtime& runtime);
void BuildInventory(Runtime& runtime);

// Once at start-up, after the persistent objects exist (the record, the network
// manager, the info panel and the pop-up controller).
void InstallEconomy(Runtime& runtime);
// After every scene load (the main menu's additions, the match's doubling advert).
void OnEconomySceneLoaded(Runtime& runtime, const std::string& scene);
// The application's pause (either way) and quit: the pot and the advert block are stored.
void EconomyApplicationPause(Runtime& runtime, bool paused);
void EconomyApplicationQuit(Runtime& runtime);

// The gem packs' catalogue entries (titles and prices) the store is given.
inline constexpr const char* kGemPackPrices[6] = {"$0.99", "$1.99", "$3.99", "$7.99", "$14.99", "$49.99"};

}  // namespace ludo::app
