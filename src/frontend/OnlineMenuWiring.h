#pragma once
// The main menu's online wiring: which network-manager operation each menu
// button calls, found by the button's container and its own object name, and
// the button that opens a new private room.
//
// Binding table (container = the button's parent object):
//   "subMenu_1_Offline" or "subMenu_1_PlayOnlinePanel":
//       "OnePlayer" SINGLE_Players, "TwoPlayers" TWO_Players,
//       "ThreePlayers" THREE_Players, "FourPlayers" FOUR_Players
//   "subMenu_1_Online": "PlayWithFriends" StartPrivateRoom, "PlayOnline" SetOnlinePlay
//   any other container: "OfflineMultiplayer" SetOfflinePlay
// Every other button is left alone. A button is bound once, however many of
// the scanned objects hold it.
#include <optional>
#include <set>
#include <string_view>

#include "platform/scene/Component.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class NetworkManagerSvrsScript;

// The manager operations a menu button can call.
enum class OnlineMenuOperation {
  SINGLE_Players,
  TWO_Players,
  THREE_Players,
  FOUR_Players,
  StartPrivateRoom,
  SetOnlinePlay,
  SetOfflinePlay,
};

// The operation of a button named `button` inside `container`; none for a pair
// the table does not list.
std::optional<OnlineMenuOperation> OnlineMenuOperationFor(std::string_view container, std::string_view button);
void RunOnlineMenuOperation(NetworkManagerSvrsScript& manager, OnlineMenuOperation operation);

class SubMenu_1_Online_Set_NMServer_Info : public Component {
 public:
  GameObject* OfflinePlyerSelector = nullptr;  // the offline seat buttons ("subMenu_1_Offline")
  GameObject* OnlinePlyerSelector = nullptr;   // the online seat buttons ("subMenu_1_PlayOnlinePanel")
  GameObject* SetOnlineMultiplayer = nullptr;  // the online choices ("subMenu_1_Online")
  Button* PrivateLobbyCloseButton = nullptr;       // leaves the room: PlayerDisconnectClientFromServer(false)
  Button* PublicOnlineSearchStopButton = nullptr;  // ends the search: PlayerDisconnectClientFromServer(true)

  void Start() override;
  // Binds every button under `object`, inactive ones included, by the table.
  // Returns the number of buttons bound by this call.
  int SetButtonOnClickFunctions(GameObject* object);
  // The manager was found and every group bound.
  bool wired() const { return wired_; }

 private:
  Routine SetNMServer_Info();
  NetworkManagerSvrsScript* manager_ = nullptr;
  std::set<const Button*> bound_;
  bool wired_ = false;
};

// The "create a room" button: a new private room of two seats.
class CreateLobbyScript : public Component {
 public:
  // Sets the manager's bPrivateMatch, chooses online play keeping it (as
  // StartPrivateRoom does), then TWO_Players.
  void CreateprivateLobby();
};

}  // namespace ludo
