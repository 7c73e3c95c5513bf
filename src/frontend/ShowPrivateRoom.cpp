// The searching panel, the private room screen and the reconnect button.
#include "frontend/ShowPrivateRoom.h"

#include <algorithm>

#include "frontend/InfoPanel.h"
#include "frontend/PlayerProfile.h"
#include "frontend/SceneFlow.h"
#include "frontend/SpriteLibrary.h"
#include "match/LudoGameModeSelectionData.h"
#include "social/InvitationAndSharingScript.h"
#include "online/CustomResourceString.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {
namespace {

// The online menu's screens follow flags and data on the network manager, which is looked up
// afresh whenever it is needed. A start routine waits for that manager and binds the reconnect
// button; only then does the per-frame update act. The update turns one-time flags into panel
// changes, closes the panels once the search is over, and refreshes the seats and the player's own
// header. Joining by code, reconnecting and leaving are the player's entries, and they end in a
// manager call or a scene load. Seat and header pictures are cached, so a frame without changes
// builds no new sprites.
std::shared_ptr<Sprite> PictureOf(const std::string& reference) {
  PictureReference ref = ReadPictureReference(reference);
  // Pictures from the web need a download; until one is there the seat shows the empty picture.
  std::shared_ptr<Sprite> sprite;
  // Only a local avatar with a name is looked up. Any other reference, or a name the library
  // returns nothing for, falls through to the empty picture.
  if (ref.IsLocalAvatar() && !ref.value.empty()) sprite = SpriteLibrary::Standard().Get(IconAddress(ref.value));
  return sprite ? sprite : SpriteLibrary::Standard().Get(kEmptyIconName);
}

// An empty string counts as blank too, since the search then finds no character outside the set.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::string OnlineNoticeText(OnlineNotice notice) {
  switch (notice) {
    case OnlineNotice::MainServerUnreachable: return "Cannot reach the game server. Try again soon.";
    case OnlineNotice::RoomNotFound: return "No room has that code. Check it and try again.";
    case OnlineNotice::MatchDidNotStart: return "The match could not start. Please try again.";
  }
  // Reached only by a value outside the listed notices; the caller gets an empty text.
  return {};
}

NetworkManagerSvrsScript* ShowPrivateRoom::Manager() const {
  // Gives null both when no link exists and when the link found is of another type, so callers
  // test the result before using it.
  return dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(runtime()));
}

void ShowPrivateRoom::OnCreate() {
  // The newest screen wins and the earlier one is destroyed. OnDestroy compares before clearing,
  // so the old screen's end cannot reset the pointer to the new one.
  if (Instance && Instance != this) runtime().Destroy(Instance);
  Instance = this;
}

void ShowPrivateRoom::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ShowPrivateRoom::Start() { StartRoutine(IFindManager(), "FindManager"); }

Routine ShowPrivateRoom::IFindManager() {
  while (!Manager()) co_await WaitSeconds(0.5);
  if (Button* button = ReconnectButton ? ReconnectButton->GetComponentInChildren<Button>(true) : nullptr) {
    // The Ref lets a click after this screen's destruction pass without effect.
    Ref<ShowPrivateRoom> self(this);
    button->onClick.AddListener([self] {
      if (self) self->PlayerReconnectButton();
    });
  }
  if (ReconnectButton) ReconnectButton->SetActive(Manager()->bShowReconnectButton);
  // A link waiting for the room screen may go on now.
  if (auto* sharing = InvitationAndSharingScript::Find(runtime())) sharing->bDynamicLinkProcessing = false;
  Manager()->CallRemotePlayerPic(Manager()->PictureURL, -1);  // the header's own picture
  // Set last, because Update does nothing until it is true. The wait above is also what lets this
  // routine use Manager() without a test.
  bound_ = true;
}

void ShowPrivateRoom::Update() {
  NetworkManagerSvrsScript* nm = bound_ ? Manager() : nullptr;
  if (!nm) return;
  if (ReconnectButton) ReconnectButton->SetActive(nm->bShowReconnectButton);
  // The manager's flag is a one-time request. It is lowered before the panel is shown, so the
  // panel is opened once and not again on every frame.
  if (nm->bShowingOnlineSearching) {
    nm->bShowingOnlineSearching = false;
    ShouldShowOnlineSearching();
  }
  if (nm->bShowPrivateRoom) {
    nm->bShowPrivateRoom = false;
    ShouldShowPrivateRoom();
  }
  const LudoGameModeSelectionData* sel = nm->SelectionData();
  // Missing selection data counts as an ended search. This test follows the two requests above, so
  // a panel opened in this frame with no search under way closes again in the same frame.
  if ((searchingShown() || roomShown()) && !(sel && sel->bFindingServer)) {
    Log::Info("online menu: the search ended; its panels close");
    HideScreens();
  }
  // Runs each frame while the room is visible, which is how players joining or leaving show up
  // without an event of their own.
  if (roomShown()) SetPrivateLobbyConnectedPlayerDisplay();
  if (PlayerNameUI || PlayerIconUI) ShowOwnProfile();
}

bool ShowPrivateRoom::searchingShown() const {
  // Asks for visibility through the whole hierarchy: a panel that is active under a hidden parent
  // does not count as shown.
  return OnlineSearchingPannel && OnlineSearchingPannel->activeInHierarchy();
}

bool ShowPrivateRoom::roomShown() const { return CreateLobby_panel && CreateLobby_panel->activeInHierarchy(); }

Text* ShowPrivateRoom::searchingText() const {
  return OnlineSearchingPannel ? OnlineSearchingPannel->GetComponentInChildren<Text>(true) : nullptr;
}

void ShowPrivateRoom::HideScreens() {
  // Panels are switched off as well as their parent. Otherwise, showing the parent again for one
  // panel would bring the other back with it.
  if (OnlineSearchingPannel) OnlineSearchingPannel->SetActive(false);
  if (CreateLobby_panel) CreateLobby_panel->SetActive(false);
  // The panels share their parent (the shade behind them).
  GameObject* parent = nullptr;
  if (OnlineSearchingPannel && OnlineSearchingPannel->transform()->parent())
    parent = OnlineSearchingPannel->transform()->parent()->gameObject();
  if (parent) parent->SetActive(false);
  if (CreateLobby_panel && CreateLobby_panel->transform()->parent())
    CreateLobby_panel->transform()->parent()->gameObject()->SetActive(false);
}

void ShowPrivateRoom::JoinPrivateLobbyUsingPassword() {
  const std::string text = JoinLobbyPassInputTextField ? JoinLobbyPassInputTextField->text() : std::string();
  // Length alone is not enough: a run of spaces of exactly the right length is turned away by the
  // blank test.
  if (Blank(text) || text.size() != static_cast<size_t>(kPasswordLength)) {
    Log::Info("online menu: a room code has ", kPasswordLength, " characters; '", text, "' is not one");
    return;
  }
  NetworkManagerSvrsScript* nm = Manager();
  if (!nm) {
    Log::Warning("online menu: no network manager to join a room with");
    return;
  }
  nm->JoinLobbyEnterPass(text);
  // The panel picks its text from the manager's flags, so the join request is handed over first.
  ShouldShowOnlineSearching();
}

void ShowPrivateRoom::ShouldShowOnlineSearching() {
  if (ReconnectButton) ReconnectButton->SetActive(false);
  // A message about an earlier search is over with this one.
  if (TextInfoPanelScriptPersistant::instance) TextInfoPanelScriptPersistant::instance->HidePanel();
  if (!OnlineSearchingPannel) return;
  // The parent must be active too, or the panel would stay invisible however it is set itself.
  if (Transform* parent = OnlineSearchingPannel->transform()->parent()) parent->gameObject()->SetActive(true);
  NetworkManagerSvrsScript* nm = Manager();
  // The creating text is for a private match this device makes. Joining by code sets it aside
  // through `bGetPrivateLobbyInfoFromPass`, and a public match or a missing manager also gets the
  // searching text.
  if (Text* text = searchingText())
    text->text = nm && nm->bPrivateMatch && !nm->bGetPrivateLobbyInfoFromPass ? kCreatingText : kSearchingText;
  OnlineSearchingPannel->SetActive(true);
}

// There are three outcomes: nothing without a manager or outside a private match, the room panel
// while a search is running, and leaving the room when none is.
void ShowPrivateRoom::ShouldShowPrivateRoom() {
  if (ReconnectButton) ReconnectButton->SetActive(false);
  NetworkManagerSvrsScript* nm = Manager();
  if (!nm || !nm->bPrivateMatch) return;
  const LudoGameModeSelectionData* sel = nm->SelectionData();
  if (sel && sel->bFindingServer) {
    if (CreateLobby_panel) {
      if (Transform* parent = CreateLobby_panel->transform()->parent()) parent->gameObject()->SetActive(true);
      CreateLobby_panel->SetActive(true);
    }
    if (OnlineSearchingPannel) OnlineSearchingPannel->SetActive(false);
    SetPrivateLobbyConnectedPlayerDisplay();
    return;
  }
  // A room arrived with no search under way (the player has left): leave it.
  nm->PlayerDisconnectClientFromServer(true);
  // With the invitation emptied, a later press of the reconnect button finds no room in it and
  // goes to a fresh menu.
  nm->PrivateMatchInvitationURL.clear();
}

// Chooses by what is known of the match. With no match data the game is reset to the menu; a
// started match is rejoined directly; a room still waiting is re-entered from its invitation.
void ShowPrivateRoom::PlayerReconnectButton() {
  NetworkManagerSvrsScript* nm = Manager();
  if (!nm) return;
  if (!nm->playersMatch) {
    Log::Info("Disconnected before match data can be transfered, No Match Data Found. Unable To Reconnect");
    nm->ResetGameToNew();
    runtime().LoadScene(SceneNames::MainMenu);
    return;
  }
  if (nm->playersMatch->bMatchStarted) {
    // Towards the game server still set; the lobby takes the reconnection on.
    nm->StartClient();
    if (TextInfoPanelScriptPersistant::instance) TextInfoPanelScriptPersistant::instance->TextInfoControl(kRejoiningText);
    return;
  }
  // A room that had not started: its index and password from the invitation
  // (the part after the address and port).
  std::vector<std::string> parts = SplitDroppingEmpty(nm->PrivateMatchInvitationURL, '%');
  // Searches from the back for a part holding '#', so the last match wins. From "a%b%x#y" it takes
  // "x#y"; an empty invitation has no parts and ends in the reset below.
  auto room = std::find_if(parts.rbegin(), parts.rend(), [](const std::string& p) { return p.find('#') != std::string::npos; });
  if (room == parts.rend()) {
    Log::Warning("online menu: the room's invitation '", nm->PrivateMatchInvitationURL, "' names no room; a fresh menu");
    nm->ResetGameToNew();
    runtime().LoadScene(SceneNames::MainMenu);
    return;
  }
  // Set before the client starts, so the room is already known at that point. A filled value also
  // makes shownSlots treat this as a joined room.
  nm->PrivateMatchConnectionInfo = *room;
  nm->StartClient();
  nm->bShowReconnectButton = false;
  // Must be raised before the call below. Without a search under way, ShouldShowPrivateRoom takes
  // its leaving branch, and Update would close the panels.
  if (auto* sel = nm->SelectionData()) sel->bFindingServer = true;
  ShouldShowPrivateRoom();
}

int ShowPrivateRoom::shownSlots() const {
  NetworkManagerSvrsScript* nm = Manager();
  if (!nm) return 2;
  const int players = static_cast<int>(nm->PlayerProfilesInfoes.size());
  int seats = 2;
  const LudoGameModeSelectionData* sel = nm->SelectionData();
  // A room this device made has the seat count it asked for; a joined one shows who is in.
  if (nm->PrivateMatchConnectionInfo.empty() && sel && sel->PlayingPlayer >= 2) seats = sel->PlayingPlayer;
  // Takes the larger of asked-for seats and players present, between 2 and `kSlots`. A room made
  // for 4 with one player shows 4; a joined one shows 2 with one player and 3 with three.
  return std::clamp(std::max(seats, players), 2, kSlots);
}

void ShowPrivateRoom::SetPrivateLobbyConnectedPlayerDisplay() {
  NetworkManagerSvrsScript* nm = Manager();
  if (!nm) return;
  if (RoomCodeTextField) RoomCodeTextField->text = nm->PrivateLobbyPass;
  const int shown = shownSlots();
  for (int i = 0; i < kSlots; ++i) {
    if (GameObject* slot = ConnectedPlayerSlots[static_cast<size_t>(i)].slot) {
      slot->SetActive(i < shown);
      auto* rect = slot->GetComponent<RectTransform>();
      // Centres the visible slots around zero. At spacing 100, two slots sit at -50 and 50, and
      // four at -150, -50, 50 and 150. A spacing of zero or less leaves the layout untouched.
      if (rect && slotSpacing > 0)
        rect->anchoredPosition.x = slotSpacing * (static_cast<float>(i) - 0.5f * static_cast<float>(shown - 1));
    }
    std::shared_ptr<Texture> texture = seatTexture ? seatTexture(i) : nullptr;
    // A profile with an empty name is treated like a missing one. Such a seat gets a single space
    // and the empty picture, and its seat texture is not used.
    if (i < static_cast<int>(nm->PlayerProfilesInfoes.size()) && !nm->PlayerProfilesInfoes[static_cast<size_t>(i)].Name.empty()) {
      const PlayerProfileInfo& p = nm->PlayerProfilesInfoes[static_cast<size_t>(i)];
      ShowSlot(i, p.Name, p.PictureURL, std::move(texture));
    } else {
      ShowSlot(i, " ", std::string(kPictureOffline) + kPictureSeparator + kEmptyIconName, nullptr);
    }
  }
  if (roomStatusText) {
    const bool starting = nm->playersMatch && nm->playersMatch->bMatchStarted;
    roomStatusText->text = starting ? "Everyone is in. The match starts!" : "Waiting for players...";
  }
}

void ShowPrivateRoom::ShowSlot(int index, const std::string& name, const std::string& pictureReference,
                               std::shared_ptr<Texture> texture) {
  // This runs for every seat on each refresh, so the picture is rebuilt only on a change, while
  // the label is written each time, even for a slot without an image.
  if (index < 0 || index >= kSlots) return;
  ConnectedPlayerSlot& slot = ConnectedPlayerSlots[static_cast<size_t>(index)];
  if (slot.label) slot.label->text = name;
  if (!slot.image) return;
  const size_t i = static_cast<size_t>(index);
  if (texture) {
    // The comparison has to come before the move below, which hands the texture to the cache and
    // leaves the local pointer empty.
    if (slotTextures_[i] != texture) slot.image->sprite = Sprite::Create(texture, "Seat" + std::to_string(index));
    slotTextures_[i] = std::move(texture);
    slotPictures_[i].clear();
    return;
  }
  // Reloads when the seat last showed a texture, when its reference differs, or when the image has
  // no sprite. The texture entry is then dropped, so the next frame with the same reference does
  // nothing.
  if (slotTextures_[i] || slotPictures_[i] != pictureReference || !slot.image->sprite) {
    slot.image->sprite = PictureOf(pictureReference);
    slotPictures_[i] = pictureReference;
    slotTextures_[i].reset();
  }
}

void ShowPrivateRoom::ShowOwnProfile() {
  NetworkManagerSvrsScript* nm = Manager();
  if (!nm) return;
  if (PlayerNameUI) PlayerNameUI->text = nm->Name.empty() ? "Guest" : nm->Name;
  // The reference alone would miss a download that finishes later under the same address, so the
  // manager's texture change value is compared as well.
  if (PlayerIconUI && (ownPicture_ != nm->PictureURL || !PlayerIconUI->sprite ||
                       ownTextureChange_ != nm->PlayerProfileTextureChanged)) {
    // A downloaded picture (a social login's) once it is in; an avatar by its name.
    const bool web = nm->PictureURL.rfind("Online", 0) == 0;
    // A web picture whose texture is not there yet goes through PictureOf and shows the empty
    // picture until the change value differs and this block runs again.
    PlayerIconUI->sprite = web && nm->PlayerProfileTexture ? Sprite::Create(nm->PlayerProfileTexture) : PictureOf(nm->PictureURL);
    ownPicture_ = nm->PictureURL;
    ownTextureChange_ = nm->PlayerProfileTextureChanged;
  }
}

void ShowPrivateRoom::StopSearch() { ReturnToMainMenu(runtime(), kSearchStoppedText); }

// The empty message makes ReturnToMainMenu skip the info panel, so leaving a room is silent while
// stopping a search says so.
void ShowPrivateRoom::LeaveRoom() { ReturnToMainMenu(runtime(), ""); }

// The message goes to the panel before the load is requested; without a panel the menu is loaded
// all the same.
void ShowPrivateRoom::ReturnToMainMenu(Runtime& rt, const std::string& message) {
  if (!message.empty() && TextInfoPanelScriptPersistant::instance)
    TextInfoPanelScriptPersistant::instance->TextInfoControl(message);
  rt.LoadScene(SceneNames::MainMenu);
}

}  // namespace ludo
