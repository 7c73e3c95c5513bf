// The online menus on a bare runtime with the real network manager: the button
// table, joining by a typed code, the searching panel's text, a new room, the
// reconnect button's three cases and the room's seats. The manager's address is
// a loopback socket that never answers, so a connection it starts goes nowhere.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "FrontendFixture.h"
#include "app/AppArt.h"
#include "frontend/OnlineMenuWiring.h"
#include "frontend/PlayerProfile.h"
#include "frontend/ShowPrivateRoom.h"
#include "frontend/SpriteLibrary.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/Presentation.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Headless.h"

namespace ludo {
namespace {

// A UDP port on loopback that takes packets and answers none.
class SilentPort {
 public:
  SilentPort() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentPort() { close(fd_); }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

class OnlineMenusTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    rt = std::make_unique<Runtime>();
    app::RegisterGameArt(*rt);
    rt->RegisterScene("MainMenu", [this](Runtime&) { ++menuLoads; });
    rt->LoadSceneImmediate("MainMenu");
    menuLoads = 0;
    auto* o = rt->CreateObject(NetworkManagerLink::kObjectName);
    nm = o->AddComponent<NetworkManagerSvrsScript>();
    nm->MainServerPort = silent.port();
    nm->ResetGameToNew();  // points at the silent port
  }
  void TearDown() override {
    rt.reset();
    DataFolderTest::TearDown();
  }
  void Frames(int n) { HeadlessLoop(*rt).RunFrames(n); }
  LudoGameModeSelectionData& selection() { return *nm->SelectionData(); }
  GameObject* Node(const std::string& name, GameObject* parent = nullptr) {
    return rt->CreateObject(name, parent ? parent->transform() : nullptr);
  }
  Button* ButtonUnder(GameObject* parent, const std::string& name) {
    return Node(name, parent)->AddComponent<Button>();
  }
  // The screen with its panels under one shade, the way the menu builds it. It
  // survives the main menu's loads here (they are only counted).
  ShowPrivateRoom* RoomScreen() {
    auto kept = [&](const std::string& name) {
      GameObject* o = Node(name);
      rt->DontDestroyOnLoad(o);
      return o;
    };
    GameObject* shade = kept("OnlinePanelsDim");
    GameObject* searching = Node("OnlineSearchingPannel", shade);
    searchingText = Node("OnlineSearchingText", searching)->AddComponent<Text>();
    room = Node("CreateLobby_panel", shade);
    reconnect = kept("ReconnectButton");
    reconnectButton = ButtonUnder(reconnect, "ReconnectGameButton");
    auto* screen = kept("PrivateRoomScreen")->AddComponentWith<ShowPrivateRoom>([&](ShowPrivateRoom& p) {
      p.CreateLobby_panel = room;
      p.ReconnectButton = reconnect;
      p.OnlineSearchingPannel = searching;
      p.RoomCodeTextField = Node("RoomCodeTextField", room)->AddComponent<Text>();
      p.JoinLobbyPassInputTextField = kept("JoinLobbyPassInputTextField")->AddComponent<InputField>();
      for (int i = 0; i < ShowPrivateRoom::kSlots; ++i) {
        GameObject* slot = Node("ConnectedPlayerSlot" + std::to_string(i + 1), room);
        p.ConnectedPlayerSlots[static_cast<size_t>(i)] = {slot, Node("Picture", slot)->AddComponent<Image>(),
                                                          Node("Name", slot)->AddComponent<Text>()};
      }
    });
    searching->SetActive(false);
    room->SetActive(false);
    shade->SetActive(false);
    Frames(2);  // the screen has found the manager
    return screen;
  }

  SilentPort silent;
  std::unique_ptr<Runtime> rt;
  NetworkManagerSvrsScript* nm = nullptr;
  int menuLoads = 0;
  Text* searchingText = nullptr;
  GameObject* reconnect = nullptr;
  Button* reconnectButton = nullptr;
  GameObject* room = nullptr;
};

// Every container/button pair of the table calls its manager operation; other
// names and other containers are left alone; hidden buttons are bound too, and
// a button reached from several scanned objects is bound once.
TEST_F(OnlineMenusTest, MenuButtonsCallTheManagerOperationOfTheirContainerAndName) {
  GameObject* menu = Node("MenuPanel");
  GameObject* offline = Node("subMenu_1_Offline", menu);
  GameObject* seats = Node("subMenu_1_PlayOnlinePanel", menu);
  GameObject* online = Node("subMenu_1_Online", menu);
  GameObject* other = Node("SomePanel", menu);
  GameObject* row = Node("Row", offline);  // a deeper button's container is its own parent
  auto* dropdown = Node("AIsDropdown", offline)->AddComponent<UiDropdown>();
  for (const char* n : {"OnePlayer", "TwoPlayers", "ThreePlayers", "FourPlayers", "FivePlayers", "PlayOnline"})
    ButtonUnder(offline, n);
  for (const char* n : {"TwoPlayers", "ThreePlayers", "FourPlayers"}) ButtonUnder(seats, n);
  for (const char* n : {"PlayWithFriends", "PlayOnline", "TwoPlayers"}) ButtonUnder(online, n);
  for (const char* n : {"OfflineMultiplayer", "TwoPlayers"}) ButtonUnder(other, n);
  ButtonUnder(row, "TwoPlayers");
  Button* stop = ButtonUnder(nullptr, "PublicOnlineSearchStopButton");
  Button* leave = ButtonUnder(nullptr, "PrivateLobbyCloseButton");
  seats->SetActive(false);
  offline->transform()->Find("ThreePlayers")->gameObject()->SetActive(false);
  auto* wiring = menu->AddComponentWith<SubMenu_1_Online_Set_NMServer_Info>([&](SubMenu_1_Online_Set_NMServer_Info& w) {
    w.OfflinePlyerSelector = offline;
    w.OnlinePlyerSelector = seats;
    w.SetOnlineMultiplayer = online;
    w.PrivateLobbyCloseButton = leave;
    w.PublicOnlineSearchStopButton = stop;
  });
  Frames(3);
  ASSERT_TRUE(wiring->wired());
  EXPECT_EQ(selection().AIsSelector, dropdown);
  EXPECT_EQ(nm->OfflineMultiplayerButtons.Get(), offline);
  EXPECT_EQ(nm->OnlineMultiplayerButtons.Get(), seats);

  auto button = [&](GameObject* parent, const char* name) {
    return parent->transform()->Find(name)->gameObject()->GetComponent<Button>();
  };
  for (auto [parent, name] : std::vector<std::pair<GameObject*, const char*>>{
           {offline, "FivePlayers"}, {offline, "PlayOnline"}, {online, "TwoPlayers"}, {other, "TwoPlayers"},
           {row, "TwoPlayers"}}) {
    EXPECT_EQ(button(parent, name)->onClick.listenerCount(), 0) << parent->name << "/" << name;
  }

  struct Seat {
    GameObject* parent;
    const char* name;
    int seats;
  };
  // Offline, so a seat count loads the match (absent here) and connects nowhere.
  for (Seat s : {Seat{offline, "OnePlayer", 1}, Seat{offline, "TwoPlayers", 2}, Seat{offline, "ThreePlayers", 3},
                 Seat{offline, "FourPlayers", 4}, Seat{seats, "TwoPlayers", 2}, Seat{seats, "ThreePlayers", 3},
                 Seat{seats, "FourPlayers", 4}}) {
    SCOPED_TRACE(s.parent->name + "/" + s.name);
    Button* b = button(s.parent, s.name);
    EXPECT_EQ(b->onClick.listenerCount(), 1);
    nm->SetOfflinePlay();
    offline->SetActive(true);
    selection().PlayingPlayer = 0;
    b->onClick.Invoke();
    EXPECT_EQ(selection().PlayingPlayer, s.seats);
    EXPECT_FALSE(offline->activeSelf()) << "the chosen mode's buttons hide";
  }

  button(online, "PlayWithFriends")->onClick.Invoke();
  EXPECT_TRUE(nm->bPrivateMatch);
  EXPECT_EQ(selection().GameModeSelector, EGameModeSelector::Online);
  EXPECT_TRUE(selection().bFindingServer);
  button(online, "PlayOnline")->onClick.Invoke();
  EXPECT_FALSE(nm->bPrivateMatch);
  EXPECT_EQ(selection().GameModeSelector, EGameModeSelector::Online);
  button(other, "OfflineMultiplayer")->onClick.Invoke();
  EXPECT_EQ(selection().GameModeSelector, EGameModeSelector::Offline);

  // The room's leave button keeps the way back; the search's stop button does not.
  nm->StartPrivateRoom();
  leave->onClick.Invoke();
  EXPECT_FALSE(selection().bFindingServer);
  EXPECT_TRUE(nm->bShowReconnectButton);
  nm->SetOnlinePlay();
  stop->onClick.Invoke();
  EXPECT_FALSE(selection().bFindingServer);
  EXPECT_FALSE(nm->bShowReconnectButton);
}

TEST_F(OnlineMenusTest, OnlyAnEightCharacterCodeJoinsARoom) {
  ShowPrivateRoom* screen = RoomScreen();
  nm->StartPrivateRoom();
  struct Case {
    const char* code;
    bool joins;
  };
  for (Case c : {Case{"ABCDEFG", false}, Case{"ABCDEFGHJ", false}, Case{"        ", false}, Case{"", false},
                 Case{"ABCDEFGH", true}}) {
    SCOPED_TRACE(std::string("'") + c.code + "'");
    screen->JoinLobbyPassInputTextField->SetText(c.code);
    screen->JoinPrivateLobbyUsingPassword();
    EXPECT_EQ(nm->bGetPrivateLobbyInfoFromPass, c.joins);
    EXPECT_EQ(nm->PrivateLobbyPass, c.joins ? c.code : "");
    EXPECT_EQ(nm->isNetworkActive(), c.joins);
    EXPECT_EQ(screen->searchingShown(), c.joins);
  }
  EXPECT_EQ(searchingText->text, "Searching...");
}

// "Creating..." only for a new private room; a code looked up or a public search
// is "Searching...". The reconnect button goes either way.
TEST_F(OnlineMenusTest, TheSearchingPanelSaysWhatIsSearchedFor) {
  ShowPrivateRoom* screen = RoomScreen();
  struct Case {
    bool privateMatch, byPassword;
    const char* text;
  };
  for (Case c : {Case{true, false, "Creating..."}, Case{true, true, "Searching..."}, Case{false, false, "Searching..."}}) {
    SCOPED_TRACE(c.text);
    reconnect->SetActive(true);
    nm->bPrivateMatch = c.privateMatch;
    nm->bGetPrivateLobbyInfoFromPass = c.byPassword;
    screen->ShouldShowOnlineSearching();
    EXPECT_TRUE(screen->searchingShown());
    EXPECT_EQ(searchingText->text, c.text);
    EXPECT_FALSE(reconnect->activeSelf());
  }
}

// A new room: two seats, private, and the manager's search request opens the
// searching panel on the next frame.
TEST_F(OnlineMenusTest, CreatingARoomAsksForTwoPrivateSeats) {
  ShowPrivateRoom* screen = RoomScreen();
  selection().PlayingPlayer = 4;
  auto* create = Node("CreateLobbyButton")->AddComponent<CreateLobbyScript>();
  create->CreateprivateLobby();
  EXPECT_TRUE(nm->bPrivateMatch);
  EXPECT_EQ(selection().PlayingPlayer, 2);
  EXPECT_EQ(selection().GameModeSelector, EGameModeSelector::Online);
  EXPECT_TRUE(selection().bFindingServer);
  EXPECT_TRUE(nm->isNetworkActive());
  Frames(1);
  EXPECT_TRUE(screen->searchingShown());
  EXPECT_EQ(searchingText->text, "Creating...");
  // The search ends (the manager left it): the panel does not stay behind.
  nm->PlayerDisconnectClientFromServer(true);
  Frames(1);
  EXPECT_FALSE(screen->searchingShown());
}

TEST_F(OnlineMenusTest, TheReconnectButtonResetsRejoinsAMatchOrReopensARoom) {
  ShowPrivateRoom* screen = RoomScreen();
  // Shown exactly while the manager keeps a way back.
  nm->bShowReconnectButton = true;
  Frames(1);
  EXPECT_TRUE(reconnect->activeSelf());

  // No match record: a fresh main menu.
  reconnectButton->onClick.Invoke();
  Frames(1);
  EXPECT_FALSE(nm->bShowReconnectButton);
  EXPECT_FALSE(reconnect->activeSelf());
  EXPECT_EQ(menuLoads, 1);
  EXPECT_FALSE(nm->isNetworkActive());

  // A started match: the client goes back to the game server still set.
  nm->playersMatch = Match{};
  nm->playersMatch->bMatchStarted = true;
  nm->networkAddress = "127.0.0.1";
  nm->transportPort = silent.port();
  nm->bShowReconnectButton = true;
  screen->PlayerReconnectButton();
  EXPECT_TRUE(nm->isNetworkActive());
  EXPECT_TRUE(nm->playersMatch);
  EXPECT_FALSE(screen->roomShown());

  // A room that had not started: its index and password from the invitation,
  // with or without the link's prefix in front.
  for (const std::string url : {"https://pawnix.example/%127.0.0.1%7001%7#ABCDEFGH", "127.0.0.1%7001%7#ABCDEFGH"}) {
    SCOPED_TRACE(url);
    nm->StopClient();
    nm->playersMatch = Match{};
    nm->bPrivateMatch = true;
    nm->PrivateMatchInvitationURL = url;
    nm->PrivateMatchConnectionInfo.clear();
    nm->bShowReconnectButton = true;
    selection().bFindingServer = false;
    screen->PlayerReconnectButton();
    EXPECT_EQ(nm->PrivateMatchConnectionInfo, "7#ABCDEFGH");
    EXPECT_TRUE(nm->isNetworkActive());
    EXPECT_FALSE(nm->bShowReconnectButton);
    EXPECT_TRUE(selection().bFindingServer);
    EXPECT_TRUE(screen->roomShown());
  }
  EXPECT_EQ(menuLoads, 1);
}

// The room shows the manager's code and seats: names, avatar pictures (a texture
// the manager holds wins), the empty picture for an open seat and for a picture
// that would need a download, as many seats as the room this device made.
TEST_F(OnlineMenusTest, TheRoomShowsItsCodeAndTheSeatsOfThePlayersInIt) {
  ShowPrivateRoom* screen = RoomScreen();
  auto held = std::make_shared<Texture>(8, 8);
  screen->seatTexture = [&](int seat) { return seat == 1 ? held : nullptr; };
  nm->StartPrivateRoom();
  selection().PlayingPlayer = 3;
  nm->PrivateLobbyPass = "ABCDEFGH";
  nm->PlayerProfilesInfoes = {PlayerProfileInfo("Ana", "OfflineSpLitFr0mH3r#IconsButton (105)", 3),
                              PlayerProfileInfo("Bob", "OnlineSpLitFr0mH3r#https://example.invalid/bob.png", 1)};
  nm->bShowPrivateRoom = true;
  Frames(1);
  ASSERT_TRUE(screen->roomShown());
  EXPECT_FALSE(nm->bShowPrivateRoom);
  EXPECT_EQ(screen->RoomCodeTextField->text, "ABCDEFGH");
  const auto& slots = screen->ConnectedPlayerSlots;
  auto empty = SpriteLibrary::Standard().Get(kEmptyIconName);
  EXPECT_EQ(slots[0].label->text, "Ana");
  EXPECT_EQ(slots[0].image->sprite, SpriteLibrary::Standard().Get("IconsButton (105"));
  EXPECT_EQ(slots[1].label->text, "Bob");
  ASSERT_TRUE(slots[1].image->sprite);
  EXPECT_EQ(slots[1].image->sprite->texture, held) << "the downloaded picture";
  EXPECT_EQ(slots[2].label->text, " ");
  EXPECT_EQ(slots[2].image->sprite, empty);
  EXPECT_TRUE(slots[2].slot->activeSelf());
  EXPECT_FALSE(slots[3].slot->activeSelf()) << "a three-seat room";

  // A third player arrives and Bob's picture is not held any more: the seats
  // follow the manager.
  nm->PlayerProfilesInfoes.push_back(PlayerProfileInfo("Cy", "OfflineSpLitFr0mH3r#IconsButton (110)", 2));
  held.reset();
  Frames(1);
  EXPECT_EQ(slots[2].label->text, "Cy");
  EXPECT_EQ(slots[2].image->sprite, SpriteLibrary::Standard().Get("IconsButton (110"));
  EXPECT_EQ(slots[1].image->sprite, empty);

  // A room reported when no search is under way is left.
  screen->CreateLobby_panel->SetActive(false);
  selection().bFindingServer = false;
  nm->PrivateMatchInvitationURL = "127.0.0.1%7001%7#ABCDEFGH";
  nm->bShowPrivateRoom = true;
  Frames(1);
  EXPECT_FALSE(screen->roomShown());
  EXPECT_TRUE(nm->PrivateMatchInvitationURL.empty());
  EXPECT_FALSE(nm->bShowReconnectButton);
}

}  // namespace
}  // namespace ludo
