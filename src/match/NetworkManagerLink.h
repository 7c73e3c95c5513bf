#pragma once
// The persistent network manager as the match sees it. The online client's
// `NetworkManagerSvrsScript` derives from this class and overrides the virtual
// operations; offline matches use the fields directly (selection record beside
// it, custom resources, turn counter, helper-hint settings, load handles).
// The object is found by its name "NetworkManagerSvrs".
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "platform/scene/Assets.h"
#include "platform/scene/Component.h"

namespace ludo {

class LudoGameModeSelectionData;
class MatchNetwork;
class MatchCommandLink;

// A load handle of any asset type, kept to be released with its owner.
struct HeldAsset {
  std::function<bool()> isValid;
  std::function<void()> release;
  template <typename T>
  static HeldAsset Of(AssetHandle<T> h) {
    return {[h] { return h.IsValid(); }, [h]() mutable { h.Release(); }};
  }
};

// One kind of the rocket stock: its key ("Grenade1") and how many are held. Stored
// in the record's Rockets list as "<count>#<key>".
struct PlayersRocketInfo {
  PlayersRocketInfo() = default;
  PlayersRocketInfo(int count, std::string path) : NumberOfRockets(count), ResourcePath(std::move(path)) {}
  int NumberOfRockets = 0;
  std::string ResourcePath;
  bool operator==(const PlayersRocketInfo&) const = default;
};
using RocketStockEntry = PlayersRocketInfo;

// Where the rocket stock lives: the player record's "Rockets" list. The app binds
// these to the record (the match layer cannot reach it); unbound, the stock is
// kept in memory only.
struct RocketStockRecord {
  std::function<bool()> available;                 // a record is loaded
  std::function<std::vector<std::string>()> read;  // the record's list
  std::function<void(std::vector<std::string>)> write;
  std::function<void()> saveToCloud;  // saves the record under its key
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
  bool bResolvingGameState = false;  // a rejoin is applying the others' state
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

  // Other players' chat lines and emoji that came before this client's match was
  // placed (the match scene still loading, a rejoin under way), with the real time
  // they came; the match shows those still within their display time once placed.
  struct HeldChat {
    int seat = -1;
    std::string line;             // empty for an emoji
    std::string sprite, texture;  // the emoji's picture
    double at = 0.0;
  };
  static constexpr size_t kMaxHeldChat = 8;
  std::vector<HeldChat> heldChat;
  // Keeps `chat` (the newest kMaxHeldChat are kept).
  void HoldChat(HeldChat chat);

  int playerLevel = 0;  // the local player's level, copied from the record

  // --- rocket stock
  RocketStockRecord rocketRecord;
  // Replaces the stock with the record's list ("<count>#<key>" each; a broken
  // entry is skipped). An empty list gives a new player (level 0) three
  // "Grenade1" and leaves anyone else's stock as it is.
  void LoadRocketsFromCloudSave();
  // Writes every kind with a count above 0, in stock order, as the record's list;
  // saves the record to the cloud only when asked. Nothing when the stock is empty.
  void SaveRocketsToCloudSave(bool bSaveToCloud);
  // Adds `numOfRocketsBought` of `key` (appending the kind when new), then saves
  // locally. Returns the kind's index in the stock.
  int BuyRocket(int numOfRocketsBought, const std::string& key);
  // Spends one of `key` when there is one; false (nothing changed) otherwise.
  bool SpendRocket(const std::string& key);
  int RocketCount(const std::string& key) const;

  // --- advert pacing (stored count "GamePlayerSinceLastAd")
  static constexpr const char* kGamesSinceAdKey = "GamePlayerSinceLastAd";
  int GamePlayedSinceLastAd = 0;
  bool bShowAdsAfterGame = false;
  // Shows the rewarded advert (the store layer binds it; unbound, nothing shows).
  std::function<void()> showRewardedAdvert;
  // Once per game: more than 3 or 4 games (drawn each time) since the last
  // advert makes one due; otherwise the stored count grows by one.
  virtual void CanShowAds();
  // Shows the due advert, if any; the stored count starts again from 0.
  void ShowAdsAfterGame();

  // Number of connected players the current online match lists (0 offline).
  virtual int ConnectedPlayersInMatch() const { return 0; }
  // Seats of the current online match (its game type; 0 offline).
  virtual int MatchGameType() const { return 0; }
  // The online match's messages and queries; null offline.
  virtual MatchNetwork* MatchNetworkLink() { return nullptr; }
  // Where the online match's issued commands go; null offline.
  virtual MatchCommandLink* MatchCommands() { return nullptr; }
  // Clears the per-match data between games.
  virtual void ResetGameToNew();
  virtual void StartClientConnection() {}
  virtual void ShouldShowOnlineSearching(bool /*bShow*/) {}
  virtual void PlayerDisconnectClientFromServer(bool /*bFromMenu*/) {}
  // An advert closed: the count starts again (stored too).
  virtual void ResetGamesPlayedSinceLastAd();

  int canShowAdsRequests = 0;

  LudoGameModeSelectionData* SelectionData() const;
  static NetworkManagerLink* Find(Runtime& runtime);
};

}  // namespace ludo
