#pragma once
// The persistent network manager as the match sees it. The online client's
// `NetworkManagerSvrsScript` derives from this class and overrides the virtual
// operations; offline matches use the fields directly (selection record beside
// it, custom resources, turn counter, helper-hint settings, load handles).
// The object is found by its name "NetworkManagerSvrs".
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/scene/Assets.h"
#include "platform/scene/Component.h"

namespace ludo {

class LudoGameModeSelectionData;

// A load handle of any asset type, kept to be released with its owner.
struct HeldAsset {
  std::function<bool()> isValid;
  std::function<void()> release;
  template <typename T>
  static HeldAsset Of(AssetHandle<T> h) {
    return {[h] { return h.IsValid(); }, [h]() mutable { h.Release(); }};
  }
};

struct RocketStockEntry {
  int NumberOfRockets = 0;
  std::string ResourcePath;
};

class NetworkManagerLink : public Component {
 public:
  static constexpr const char* kObjectName = "NetworkManagerSvrs";

  bool bInGame = false;
  int DisconnectedPlayerMaxTime = 90;
  int PlayerTurnCount = 0;  // draws of the match (online: identifies a turn)
  bool bShowHelperHint_HandGuestures = true;
  bool bShowHelperHint_FancyMessages = true;
  bool bReconnectingDisconnectedGame = false;
  bool bDontSendGameInitializationStateToServer = false;
  bool bCheckingCanShowAdsAfterGame = false;
  int plrIndex = -1;
  // The local player's chosen cosmetics: resource kind ("Dice", "LudoPieces",
  // "Rockets") -> asset key.
  std::map<std::string, std::string> MyCustomResource;
  std::vector<RocketStockEntry> MyRocketsInfo;
  // Per seat index, that seat's cosmetics (same keys).
  std::map<int, std::map<std::string, std::string>> playersCustomResources;
  // Load handles released when the match scene ends: general assets, player icons.
  std::vector<HeldAsset> loadedAssets;
  std::vector<HeldAsset> loadedPlayerIconAssets;

  // Number of connected players the current online match lists (0 offline).
  virtual int ConnectedPlayersInMatch() const { return 0; }
  // Asks whether an advert is due (the advert pacing belongs to the network manager).
  virtual void CanShowAds() { ++canShowAdsRequests; }
  // Clears the per-match data between games.
  virtual void ResetGameToNew();
  virtual void StartClientConnection() {}
  virtual void ShouldShowOnlineSearching(bool /*bShow*/) {}
  virtual void PlayerDisconnectClientFromServer(bool /*bFromMenu*/) {}
  virtual void ResetGamesPlayedSinceLastAd() {}

  int canShowAdsRequests = 0;

  LudoGameModeSelectionData* SelectionData() const;
  static NetworkManagerLink* Find(Runtime& runtime);
};

}  // namespace ludo
