// The online menu's button table and the private room's create button.
#include "frontend/OnlineMenuWiring.h"

#include "match/LudoGameModeSelectionData.h"
#include "match/Presentation.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {
namespace {

// Connects the main menu's buttons to the network manager. Start launches a routine that waits for
// the manager and its selection data, gives it the menu objects it needs, and then scans the
// button groups. The scan turns each container and button name into an operation, and the listener
// it adds runs that operation on the manager when pressed. CreateLobbyScript stands apart and
// calls the manager directly.
NetworkManagerSvrsScript* FindManager(Runtime& rt) {
  return dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(rt));
}

}  // namespace

std::optional<OnlineMenuOperation> OnlineMenuOperationFor(std::string_view container, std::string_view button) {
  using Op = OnlineMenuOperation;
  if (container == "subMenu_1_Offline" || container == "subMenu_1_PlayOnlinePanel") {
    if (button == "OnePlayer") return Op::SINGLE_Players;
    if (button == "TwoPlayers") return Op::TWO_Players;
    if (button == "ThreePlayers") return Op::THREE_Players;
    if (button == "FourPlayers") return Op::FOUR_Players;
    // Returning here keeps the container-independent "OfflineMultiplayer" rule below from applying
    // inside these two containers.
    return std::nullopt;
  }
  if (container == "subMenu_1_Online") {
    if (button == "PlayWithFriends") return Op::StartPrivateRoom;
    if (button == "PlayOnline") return Op::SetOnlinePlay;
    return std::nullopt;
  }
  if (button == "OfflineMultiplayer") return Op::SetOfflinePlay;
  return std::nullopt;
}

void RunOnlineMenuOperation(NetworkManagerSvrsScript& nm, OnlineMenuOperation operation) {
  using Op = OnlineMenuOperation;
  // There is no default case, so a compiler that checks enum switches can point out a new
  // operation left unhandled.
  switch (operation) {
    case Op::SINGLE_Players: return nm.SINGLE_Players();
    case Op::TWO_Players: return nm.TWO_Players();
    case Op::THREE_Players: return nm.THREE_Players();
    case Op::FOUR_Players: return nm.FOUR_Players();
    case Op::StartPrivateRoom: return nm.StartPrivateRoom();
    case Op::SetOnlinePlay: return nm.SetOnlinePlay();
    case Op::SetOfflinePlay: return nm.SetOfflinePlay();
  }
}

// --- SubMenu_1_Online_Set_NMServer_Info

void SubMenu_1_Online_Set_NMServer_Info::Start() { StartRoutine(SetNMServer_Info(), "SetNMServer_Info"); }

// Polls once a frame until both the manager and its selection data exist. The lookup is repeated
// on each pass, and the short-circuit keeps a null manager from being asked for its data.
Routine SubMenu_1_Online_Set_NMServer_Info::SetNMServer_Info() {
  while (!(manager_ = FindManager(runtime())) || !manager_->SelectionData()) co_await NextFrame{};
  NetworkManagerSvrsScript& nm = *manager_;
  nm.client().SetOfflineScene(NetworkManagerSvrsScript::kMainMenuScene);
  // The listeners capture this reference, not the raw pointer, so a press after the manager is
  // gone does nothing.
  Ref<NetworkManagerSvrsScript> ref(manager_);
  if (PrivateLobbyCloseButton) {
    PrivateLobbyCloseButton->onClick.AddListener([ref] {
      if (ref) ref->PlayerDisconnectClientFromServer(false);
    });
  }
  if (PublicOnlineSearchStopButton) {
    PublicOnlineSearchStopButton->onClick.AddListener([ref] {
      if (ref) ref->PlayerDisconnectClientFromServer(true);
    });
  }
  nm.OnlineMultiplayerButtons = OnlinePlyerSelector;
  nm.OfflineMultiplayerButtons = OfflinePlyerSelector;
  if (OfflinePlyerSelector) {
    if (auto* dropdown = OfflinePlyerSelector->GetComponentInChildren<UiDropdown>(true))
      nm.SelectionData()->AIsSelector = dropdown;
  }
  // This object is scanned first and then the groups, which may lie beneath it; bound_ makes such
  // an overlap harmless.
  SetButtonOnClickFunctions(gameObject());
  for (GameObject* group : {OfflinePlyerSelector, OnlinePlyerSelector, SetOnlineMultiplayer}) SetButtonOnClickFunctions(group);
  wired_ = true;
}

int SubMenu_1_Online_Set_NMServer_Info::SetButtonOnClickFunctions(GameObject* object) {
  if (!object) return 0;
  // Lets this be called before the routine has found the manager.
  if (!manager_) manager_ = FindManager(runtime());
  if (!manager_) {
    Log::Warning("online menu: no network manager; buttons under '", object->name, "' left unbound");
    return 0;
  }
  Ref<NetworkManagerSvrsScript> ref(manager_);
  int bound = 0;
  for (Button* button : object->GetComponentsInChildren<Button>(true)) {
    Transform* parent = button->transform()->parent();
    // A button without a parent has no container name to look up. One already in bound_ is passed
    // over, since a second listener would run its operation twice per press.
    if (!parent || bound_.count(button)) continue;
    auto op = OnlineMenuOperationFor(parent->gameObject()->name, button->gameObject()->name);
    if (!op) continue;
    // The operation is captured by value because op ends with this loop pass.
    button->onClick.AddListener([ref, operation = *op] {
      if (ref) RunOnlineMenuOperation(*ref, operation);
    });
    bound_.insert(button);
    ++bound;
  }
  return bound;
}

// --- CreateLobbyScript

void CreateLobbyScript::CreateprivateLobby() {
  NetworkManagerSvrsScript* nm = FindManager(runtime());
  if (!nm) {
    Log::Warning("online menu: no network manager to create a room with");
    return;
  }
  // Set before StartPrivateRoom, which keeps the flag as it finds it; the choice of two seats
  // comes last.
  nm->bPrivateMatch = true;
  nm->StartPrivateRoom();
  nm->TWO_Players();
}

}  // namespace ludo
