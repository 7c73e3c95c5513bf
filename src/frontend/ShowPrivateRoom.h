#pragma once
// The main menu's online screens: the searching panel, the private room (its
// code and the seats of the players in it), joining a room by its code, and
// the reconnect button.
//
// The screen follows the network manager frame by frame: a search the manager
// starts (bShowingOnlineSearching) opens the searching panel, a room it reports
// (bShowPrivateRoom) opens the room panel, and while the room panel is shown its
// code and seats are those of the manager (PrivateLobbyPass,
// PlayerProfilesInfoes). The reconnect button shows exactly while the manager's
// bShowReconnectButton is set. A search that ends while a panel is open closes
// it.
//
// Seat pictures: a texture the manager holds for the seat (seatTexture) when
// there is one, else the avatar icon the seat's picture reference names, else
// the empty-seat picture.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/render/Texture.h"
#include "platform/scene/Component.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class NetworkManagerSvrsScript;
enum class OnlineNotice;

// What the player reads when a search ends by itself.
std::string OnlineNoticeText(OnlineNotice notice);

class ShowPrivateRoom : public Component {
 public:
  static inline ShowPrivateRoom* Instance = nullptr;  // the live room screen
  static constexpr const char* kSearchingText = "Searching...";
  static constexpr const char* kCreatingText = "Creating...";
  static constexpr const char* kSearchStoppedText = "Search stopped.";
  static constexpr const char* kRejoiningText = "Rejoining the match...";
  static constexpr int kPasswordLength = 8;
  static constexpr int kSlots = 4;

  struct ConnectedPlayerSlot {
    GameObject* slot = nullptr;  // shown for the room's seats
    Image* image = nullptr;
    Text* label = nullptr;
  };

  GameObject* CreateLobby_panel = nullptr;     // the room panel
  GameObject* playButton = nullptr;            // the create-room button
  GameObject* ReconnectButton = nullptr;       // holds the reconnect button (its first Button)
  GameObject* OnlineSearchingPannel = nullptr;  // the searching panel, one text label
  Image* PlayerIconUI = nullptr;                // the local player's picture
  Text* PlayerNameUI = nullptr;
  Text* RoomCodeTextField = nullptr;
  InputField* JoinLobbyPassInputTextField = nullptr;
  std::array<ConnectedPlayerSlot, kSlots> ConnectedPlayerSlots{};
  Text* roomStatusText = nullptr;  // waiting for players / the match starts
  float slotSpacing = 0.0f;        // above 0: the shown seats are centred, this far apart
  // The manager's downloaded picture of a seat (null: none yet).
  std::function<std::shared_ptr<Texture>(int seat)> seatTexture;

  void OnCreate() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Joins the room of the typed code: exactly 8 characters, not blank; anything
  // else does nothing but write a log line.
  void JoinPrivateLobbyUsingPassword();
  // Hides the reconnect button and an earlier message, and shows the searching
  // panel: "Creating..." for a new private room, "Searching..." otherwise.
  void ShouldShowOnlineSearching();
  // Shows the room panel while a private search is under way; a private room
  // reported with no search under way is left.
  void ShouldShowPrivateRoom();
  // The reconnect button: with no match record, a fresh main menu; with a
  // started match, a reconnection to its game server; with a room that had not
  // started, its game server and the room panel again.
  void PlayerReconnectButton();
  // Fills the room code and the four seats from the manager.
  void SetPrivateLobbyConnectedPlayerDisplay();
  // One seat: its name (blank for an empty seat) and picture.
  void ShowSlot(int index, const std::string& name, const std::string& pictureReference,
                std::shared_ptr<Texture> texture);

  // The search stop button and the room's leave button, after the manager's
  // own operation: back to the main menu.
  void StopSearch();
  void LeaveRoom();
  // The info panel shows `message` (when not empty) and the main menu loads.
  static void ReturnToMainMenu(Runtime& runtime, const std::string& message);

  bool searchingShown() const;
  bool roomShown() const;
  // The seats the room panel shows: the room's size when this device made it,
  // else the players in it (at least two).
  int shownSlots() const;

 private:
  NetworkManagerSvrsScript* Manager() const;
  Routine IFindManager();
  void HideScreens();
  void ShowOwnProfile();
  Text* searchingText() const;
  bool bound_ = false;
  std::array<std::string, kSlots> slotPictures_{};
  std::array<std::shared_ptr<Texture>, kSlots> slotTextures_{};
  int ownTextureChange_ = -1;
  std::string ownPicture_;
};

}  // namespace ludo
