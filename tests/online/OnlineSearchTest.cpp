// The game's own online client against the real listing server and game
// servers on loopback, all in one process. Each client is its own device: its
// own runtime with its own persistent "NetworkManagerSvrs". Client time is
// stepped by hand (0.05 s a frame); every wait is bounded in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "frontend/SpriteLibrary.h"
#include "match/LudoGameModeSelectionData.h"
#include "online/LobyPlayerScript.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Runtime.h"
#include "platform/services/LocalHttpServer.h"
#include "platform/ui/Clipboard.h"
#include "server/gameserver/GameServer.h"
#include "server/listing/ListingServer.h"
#include "social/InvitationAndSharingScript.h"

namespace ludo {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr double kFrame = 0.05;

// One client. The runtime owns the manager object, so nm is a plain pointer that is valid as long
// as the runtime is.
struct Device {
  Runtime runtime;
  NetworkManagerSvrsScript* nm = nullptr;

  Device(const std::string& name, const std::string& dice, uint16_t mainPort) {
    runtime.RegisterScene(NetworkManagerSvrsScript::kMainMenuScene, [](Runtime&) {});
    // What the match scene does with the manager when it starts (its own tests cover the rest).
    runtime.RegisterScene(kMatchSceneName, [this](Runtime&) {
      nm->bInGame = true;
      nm->SelectionData()->bFindingServer = false;
    });
    runtime.LoadSceneImmediate(NetworkManagerSvrsScript::kMainMenuScene);
    nm = runtime.CreateObject(NetworkManagerLink::kObjectName)->AddComponent<NetworkManagerSvrsScript>();
    nm->MainServerIPAddress = kLoopback;
    nm->MainServerPort = mainPort;
    nm->Name = name;
    // The name goes into the picture and the piece resource too, so profiles put on the wrong seat
    // show up in ExpectSameMatch.
    nm->PictureURL = "OfflineSpLitFr0mH3r#IconsButton (" + name + ")";
    nm->playerLevel = static_cast<int>(name.size());
    nm->MyCustomResource = {{"Dice", dice}, {"LudoPieces", "Pieces/" + name}};
    nm->MyRocketsInfo = {{3, "Grenade1"}};
  }
  LudoGameModeSelectionData& selection() { return *nm->SelectionData(); }
  bool inMatchScene() const { return runtime.activeSceneName() == kMatchSceneName; }

  // The sharing component, as the app adds it.
  InvitationAndSharingScript* AddSharing() {
    return runtime.CreateObject("InvitationAndSharing")->AddComponent<InvitationAndSharingScript>();
  }
  // The empty-slot avatar and the loader the app binds.
  std::shared_ptr<Texture> BindAvatars() {
    // The placeholder is returned so that a test can compare pointers and tell this very texture
    // from a downloaded one.
    auto empty = std::make_shared<Texture>(4, 4);
    AssetLoader::Of(runtime).Register<AvatarIcon>(
        "Empty_BG_UI_Icon", [empty] { return std::make_shared<AvatarIcon>(AvatarIcon{"Empty_BG_UI_Icon", Sprite::Create(empty)}); });
    Runtime& rt = runtime;
    // The manager keeps this loader and itself lives in the runtime, so the reference to the
    // runtime stays valid. An address that yields no icon or no sprite reports null through done
    // instead of leaving the caller waiting.
    nm->loadAvatarPicture = [&rt](const std::string& address, std::function<void(std::shared_ptr<Texture>)> done) {
      AssetHandle<AvatarIcon> h = AssetLoader::Of(rt).LoadAsync<AvatarIcon>(address);
      h.OnComplete([done](const AssetHandle<AvatarIcon>& r) {
        done(r.Result() && r.Result()->sprite ? r.Result()->sprite->texture : nullptr);
      });
      return HeldAsset::Of(h);
    };
    return empty;
  }
};

class OnlineSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server::ListingConfig lc;
    // Port 0 lets the system pick free ports, so test runs do not collide. The real numbers are
    // read back through port() and fleetPort() once the server has started.
    lc.port = 0;
    lc.fleetPort = 0;
    listing = std::make_unique<server::ListingServer>(lc);
    listing->SetClock([this] { return now; });
    ASSERT_TRUE(listing->Start());
    AddGameServer();
    AddGameServer();
    // A search made before the game servers have reported in would find nowhere to go, so set-up
    // waits until the listing server counts both.
    ASSERT_TRUE(Until([&] { return listing->liveServers() == games.size(); }));
  }
  void TearDown() override {
    // Clients go first, then the game servers, then the listing server, so nothing outlives what
    // it is connected to. The server clocks also read this fixture, which must still exist while
    // they run.
    devices.clear();
    games.clear();
    listing.reset();
  }
  void AddGameServer() {
    server::GameServerConfig gc;
    gc.listingHost = kLoopback;
    // The fleet port is known only after the listing server has started, so SetUp has to start
    // that one first.
    gc.listingPort = listing->fleetPort();
    games.push_back(std::make_unique<server::GameServer>(gc));
    games.back()->SetClock([this] { return now; });
    EXPECT_TRUE(games.back()->Start());
  }
  Device& NewDevice(const std::string& name, const std::string& dice) {
    devices.push_back(std::make_unique<Device>(name, dice, listing->port()));
    return *devices.back();
  }
  // One frame of every device, and the servers polled.
  void Frame() {
    // The servers are polled before the clients tick, so a client sees in this frame what was
    // answered to its last one. A game server that a test has taken down leaves a null slot, which
    // is skipped.
    listing->Poll(0);
    for (auto& g : games) {
      if (g) g->Poll(0);
    }
    for (auto& d : devices) d->runtime.Tick(kFrame);
    // Gives the loopback sockets a moment to deliver. At 0.05 s of client time for at least 0.0002
    // s of real time, the clients run at most 250 times faster than the wall clock.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Runs a frame before each test of the condition. The limit is real time, while client time may
  // advance by minutes within it, so waits such as the 25 s one can run out inside a single call.
  bool Until(const std::function<bool()>& done, int realSeconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(realSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
      Frame();
      if (done()) return true;
    }
    return done();
  }
  void Frames(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) Frame();
  }
  // The play mode has to be set before the seat count, because the seat button is what starts the
  // search. Counts other than 2 and 3 select online play and start nothing.
  static void ChooseOnline(Device& d, int seats) {
    d.nm->SetOnlinePlay();
    if (seats == 2) d.nm->TWO_Players();
    if (seats == 3) d.nm->THREE_Players();
  }
  // Both devices in one started match on one game server, each knowing the other.
  void ExpectSameMatch(Device& a, Device& b) {
    for (Device* d : {&a, &b}) {
      NetworkManagerSvrsScript& nm = *d->nm;
      SCOPED_TRACE(nm.Name);
      EXPECT_TRUE(d->inMatchScene());
      ASSERT_TRUE(nm.playersMatch);
      EXPECT_TRUE(nm.playersMatch->bMatchStarted);
      EXPECT_EQ(nm.playersMatch->gameType, 2);
      // Equal ports show that both clients sit on one game server, and the next check that they
      // have left the main server for it.
      EXPECT_EQ(nm.transportPort, a.nm->transportPort);  // the same game server
      EXPECT_NE(nm.transportPort, listing->port());
      ASSERT_EQ(nm.PlayerProfilesInfoes.size(), 2u);
      for (Device* seat : {&a, &b}) {
        const int s = seat->nm->plrIndex;
        // The seat number indexes two-entry lists below, so it must be proved to be 0 or 1 first.
        // A client that was never seated has -1.
        ASSERT_TRUE(s == 0 || s == 1) << s;
        EXPECT_EQ(nm.PlayerProfilesInfoes[s].Name, seat->nm->Name);
        EXPECT_EQ(nm.PlayerProfilesInfoes[s].PictureURL, seat->nm->PictureURL);
        EXPECT_EQ(nm.PlayerProfilesInfoes[s].playerLevel, seat->nm->playerLevel);
        std::map<std::string, std::string> want = seat->nm->MyCustomResource;
        // The stock of 3 Grenade1 set in Device arrives as one more resource entry in its text
        // form, which the sender's own map does not contain.
        want["Rockets"] = "3#Grenade1;";
        EXPECT_EQ(nm.playersCustomResources[s], want);
      }
      LobyPlayerScript* local = nm.GetOnlineLocalPlayer();
      ASSERT_NE(local, nullptr);
      EXPECT_EQ(local->plrIndex, nm.plrIndex);
      EXPECT_FALSE(local->isWaitingForMatchStart());
    }
    EXPECT_NE(a.nm->plrIndex, b.nm->plrIndex);
  }

  // The time the servers see. No test advances it, so time limits on the server side do not run
  // out, however many client seconds pass.
  double now = 1000;
  std::unique_ptr<server::ListingServer> listing;
  // A test takes a server down by resetting its slot. The slot stays in the list as null, so loops
  // over games have to check for it.
  std::vector<std::unique_ptr<server::GameServer>> games;
  std::vector<std::unique_ptr<Device>> devices;
};

TEST_F(OnlineSearchTest, TwoClientsChoosingOnlineMeetInOneMatch) {
  Device& a = NewDevice("Ana", "Dices/default");
  Device& b = NewDevice("Bob", "Dices/gold");
  ChooseOnline(a, 2);
  EXPECT_TRUE(a.nm->bShowingOnlineSearching);
  ChooseOnline(b, 2);
  ASSERT_TRUE(Until([&] { return a.inMatchScene() && b.inMatchScene(); }));
  ExpectSameMatch(a, b);
  EXPECT_EQ(a.nm->searchesOnMainServer, 1);
  EXPECT_EQ(b.nm->searchesOnMainServer, 1);

  // Back to idle: no connection, the main server's address, no match record.
  a.nm->ResetGameToNew();
  Frames(0.2);
  EXPECT_FALSE(a.nm->isNetworkActive());
  EXPECT_EQ(a.nm->transportPort, listing->port());
  EXPECT_FALSE(a.nm->playersMatch);
  EXPECT_EQ(a.nm->plrIndex, -1);
  EXPECT_TRUE(a.nm->playersCustomResources.empty());
  EXPECT_TRUE(a.nm->PlayerProfilesInfoes.empty());
  // Longer than the client needs to begin a search again by itself, so a restart by mistake would
  // show in the count below.
  Frames(6);  // a stop we asked for starts no new search
  EXPECT_FALSE(a.nm->isNetworkActive());
  EXPECT_EQ(a.nm->searchesOnMainServer, 1);
}

TEST_F(OnlineSearchTest, ALostGameServerStartsANewSearchOnTheMainServer) {
  Device& a = NewDevice("Ana", "Dices/default");
  ChooseOnline(a, 2);
  // Waits until Ana sits on a game server without an opponent. From then on transportPort names
  // that server, which is how the loop below finds the one to take down.
  ASSERT_TRUE(Until([&] { return a.nm->GetOnlineLocalPlayer() && a.nm->GetOnlineLocalPlayer()->isWaitingForMatchStart(); }));
  const uint16_t first = a.nm->transportPort;
  for (auto& g : games) {
    if (g && g->port() == first) g.reset();  // the server goes away mid-search
  }
  ASSERT_TRUE(Until([&] { return a.nm->searchesOnMainServer == 2 && a.nm->isNetworkActive(); }));
  // The wait above proved a second search on the main server; this one proves that the search led
  // on to a game server. Bob can then be matched with her there.
  ASSERT_TRUE(Until([&] { return a.nm->GetOnlineLocalPlayer() && a.nm->transportPort != listing->port(); }));
  EXPECT_NE(a.nm->transportPort, first);  // the server that is left
  Device& b = NewDevice("Bob", "Dices/gold");
  ChooseOnline(b, 2);
  ASSERT_TRUE(Until([&] { return a.inMatchScene() && b.inMatchScene(); }));
  ExpectSameMatch(a, b);
}

TEST_F(OnlineSearchTest, AMatchThatDoesNotBeginIn25SecondsIsSearchedAgain) {
  Device& a = NewDevice("Ana", "Dices/default");
  // Three seats with one player can never fill, so the wait for the match to begin is sure to run
  // out.
  ChooseOnline(a, 3);
  ASSERT_TRUE(Until([&] { return a.nm->GetOnlineLocalPlayer() && a.nm->GetOnlineLocalPlayer()->isWaitingForMatchStart(); }));
  // 20 s is short of the 25 s limit, so the count must still be 1; the wait that follows crosses
  // the limit.
  Frames(20);
  EXPECT_EQ(a.nm->searchesOnMainServer, 1);
  ASSERT_TRUE(Until([&] { return a.nm->searchesOnMainServer == 2; }));
  // The stop button ends the search for good.
  a.nm->PlayerDisconnectClientFromServer(true);
  Frames(8);
  EXPECT_FALSE(a.nm->isNetworkActive());
  EXPECT_FALSE(a.selection().bFindingServer);
  EXPECT_EQ(a.nm->searchesOnMainServer, 2);
}

// The wait for a match to begin is real time: a faster game clock (a tool's time
// scale) leaves a slow network just as long to seat everyone.
TEST_F(OnlineSearchTest, TheWaitForAMatchToBeginIsRealTimeWhateverTheTimeScale) {
  Device& a = NewDevice("Ana", "Dices/default");
  // If the wait followed the scaled game clock, 25 s would be over after 6.25 s and the lower
  // bound below would fail.
  a.runtime.clock().SetUserTimeScale(4.0f);
  ChooseOnline(a, 3);
  ASSERT_TRUE(Until([&] { return a.nm->GetOnlineLocalPlayer() && a.nm->GetOnlineLocalPlayer()->isWaitingForMatchStart(); }));
  const double waitingSince = a.runtime.clock().realTime();
  ASSERT_TRUE(Until([&] { return a.nm->searchesOnMainServer == 2; }));
  const double waited = a.runtime.clock().realTime() - waitingSince;
  // Slightly under 25 because the start was read up to a few frames after the wait began, and a
  // frame is 0.05 s.
  EXPECT_GT(waited, 24.9);
  EXPECT_LT(waited, 28.0);  // then the new search reaches the main server
}

// A lobby that is filling is not given up: the wait counts from the latest seat's arrival.
TEST_F(OnlineSearchTest, TheWaitForAMatchToBeginStartsAgainWhenAnotherSeatArrives) {
  Device& a = NewDevice("Ana", "Dices/default");
  ChooseOnline(a, 3);
  ASSERT_TRUE(Until([&] { return a.nm->GetOnlineLocalPlayer() && a.nm->GetOnlineLocalPlayer()->isWaitingForMatchStart(); }));
  Frames(20);
  Device& b = NewDevice("Ben", "Dices/default");
  ChooseOnline(b, 3);
  // Counts seats whose name has arrived. The length of the list is not enough, since an entry can
  // exist before its name is filled in.
  auto named = [](const Device& d) {
    int n = 0;
    for (const auto& p : d.nm->PlayerProfilesInfoes) n += !p.Name.empty();
    return n;
  };
  ASSERT_TRUE(Until([&] { return named(a) == 2; })) << named(a);
  // Counted from Ana's own arrival the limit would have passed at 25 s, and she would have
  // searched again by now.
  Frames(15);  // 35 s after Ana began to wait, 15 s after Ben came
  EXPECT_EQ(a.nm->searchesOnMainServer, 1);
  EXPECT_EQ(b.nm->searchesOnMainServer, 1);
  ASSERT_TRUE(Until([&] { return a.nm->searchesOnMainServer == 2; }));  // the lobby stays short of a seat
}

TEST_F(OnlineSearchTest, APrivateRoomIsJoinedByItsCode) {
  Device& a = NewDevice("Ana", "Dices/default");
  Device& b = NewDevice("Bob", "Dices/gold");
  a.nm->StartPrivateRoom();
  a.nm->TWO_Players();
  ASSERT_TRUE(Until([&] { return a.nm->bShowPrivateRoom; }));
  // The code exists once the room is shown, so it must not be read before the wait above has
  // ended.
  const std::string code = a.nm->PrivateLobbyPass;
  EXPECT_EQ(code.size(), 8u);
  b.selection().PlayingPlayer = 2;
  b.nm->JoinLobbyEnterPass(code);
  ASSERT_TRUE(Until([&] { return a.inMatchScene() && b.inMatchScene(); }));
  ExpectSameMatch(a, b);
  EXPECT_TRUE(a.nm->playersMatch->bPrivateMatch);
  EXPECT_EQ(b.nm->PrivateLobbyPass, code);
}

TEST_F(OnlineSearchTest, ALostConnectionInAMatchKeepsTheReconnectButtonFor90Seconds) {
  Device& a = NewDevice("Ana", "Dices/default");
  Device& b = NewDevice("Bob", "Dices/gold");
  ChooseOnline(a, 2);
  ChooseOnline(b, 2);
  ASSERT_TRUE(Until([&] { return a.inMatchScene() && b.inMatchScene(); }));
  for (auto& g : games) {
    // Taking down the server that hosts the match drops both clients at once. Unlike a loss in the
    // lobby, this must not lead to a new search but to the main menu with a way back.
    if (g && g->port() == a.nm->transportPort) g.reset();
  }
  ASSERT_TRUE(Until([&] { return !a.nm->isNetworkActive(); }));
  EXPECT_TRUE(a.nm->bShowReconnectButton);
  EXPECT_EQ(a.runtime.activeSceneName(), NetworkManagerSvrsScript::kMainMenuScene);
  Frames(80);  // the match record and the game server's address are kept meanwhile
  EXPECT_TRUE(a.nm->playersMatch);
  EXPECT_NE(a.nm->transportPort, listing->port());
  EXPECT_EQ(a.nm->searchesOnMainServer, 1);  // no new search
  // 80 s and 11 s make 91 s, just past the limit of 90. The record, the button and the game
  // server's address must then go together, so that the next search starts from the main server.
  Frames(11);
  EXPECT_FALSE(a.nm->playersMatch);
  EXPECT_FALSE(a.nm->bShowReconnectButton);
  EXPECT_EQ(a.nm->transportPort, listing->port());
}

TEST_F(OnlineSearchTest, AnUnknownRoomCodeEndsTheSearchAtTheMainMenu) {
  Device& a = NewDevice("Ana", "Dices/default");
  a.selection().PlayingPlayer = 2;
  a.selection().bFindingServer = true;
  a.nm->JoinLobbyEnterPass("NOSUCHPW");
  // The count shows that a search did begin and the other two that it is over. An inactive network
  // alone would also be true before the client had connected.
  ASSERT_TRUE(Until([&] { return a.nm->searchesOnMainServer == 1 && !a.nm->isNetworkActive() && !a.selection().bFindingServer; }));
  Frames(8);
  EXPECT_FALSE(a.nm->isNetworkActive());
  EXPECT_EQ(a.nm->searchesOnMainServer, 1);
  EXPECT_EQ(a.runtime.activeSceneName(), NetworkManagerSvrsScript::kMainMenuScene);
}

TEST_F(OnlineSearchTest, ARoomIsJoinedFromItsLinkAndBadLinksAreRefused) {
  Device& a = NewDevice("Ana", "Dices/default");
  Device& b = NewDevice("Bob", "Dices/gold");
  a.nm->StartPrivateRoom();
  a.nm->TWO_Players();
  ASSERT_TRUE(Until([&] { return a.nm->bShowPrivateRoom; }));
  // prefix % ip % port % index # password
  const std::string url = a.nm->PrivateMatchInvitationURL;
  // Cuts at the first three % signs: prefix, address and port lie between them, and all that
  // follows the third is index#password.
  const size_t p0 = url.find('%'), p1 = url.find('%', p0 + 1), p2 = url.find('%', p1 + 1);
  EXPECT_EQ(url.substr(0, p0), a.nm->invitationLinks.invitationPrefix);
  const std::string ip = url.substr(p0 + 1, p1 - p0 - 1), port = url.substr(p1 + 1, p2 - p1 - 1),
                    room = url.substr(p2 + 1);
  struct Bad {
    const char* what;
    std::vector<std::string> parts;
  } bad[] = {
      {"too few parts", {"link", ip, port}},
      {"no address", {"link", "", port, room}},
      {"port not a number", {"link", ip, "51x21", room}},
      {"port out of range", {"link", ip, "70000", room}},
      {"port zero", {"link", ip, "0", room}},
      {"room without password", {"link", ip, port, room.substr(0, room.find('#'))}},
      {"room without index", {"link", ip, port, room.substr(room.find('#'))}},
      {"index not a number", {"link", ip, port, "x" + room.substr(room.find('#'))}},
      {"password of 7", {"link", ip, port, room.substr(0, room.size() - 1)}},
      {"password of 9", {"link", ip, port, room + "A"}},
      {"password out of the alphabet", {"link", ip, port, room.substr(0, room.size() - 1) + "0"}},
      {"not a host", {"link", "bad_host", port, room}},
      {"a host the listing server never named", {"link", "game.example.invalid", port, room}},
  };
  // All bad links go to the same client before the good one. A refusal must leave no connection
  // info and no private flag behind, or the join at the end would start from leftovers.
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(b.nm->JoinGameRoom(c.parts));
    EXPECT_TRUE(b.nm->PrivateMatchConnectionInfo.empty());
    EXPECT_FALSE(b.nm->bPrivateMatch);
  }
  b.selection().PlayingPlayer = 2;
  // The good parts differ from the bad rows in nothing but the faulty piece, which shows that the
  // refusals above did not come from the rest of the link.
  ASSERT_TRUE(b.nm->JoinGameRoom({"link", ip, port, room}));
  EXPECT_EQ(b.nm->PrivateMatchConnectionInfo, room);
  ASSERT_TRUE(Until([&] { return a.inMatchScene() && b.inMatchScene(); }));
  ExpectSameMatch(a, b);
  EXPECT_EQ(b.nm->searchesOnMainServer, 0);  // straight to the room's game server
}

}  // namespace
}  // namespace ludo

namespace ludo {
namespace {

TEST_F(OnlineSearchTest, ARoomIsJoinedThroughItsSharedInvitationLink) {
  Device& a = NewDevice("Ana", "Dices/default");
  Device& b = NewDevice("Bob", "Dices/gold");
  InvitationAndSharingScript* aShare = a.AddSharing();
  InvitationAndSharingScript* bShare = b.AddSharing();
  a.nm->StartPrivateRoom();
  a.nm->TWO_Players();
  ASSERT_TRUE(Until([&] { return a.nm->bShowPrivateRoom; }));
  // The room's URL made the message; sharing puts it on the clipboard.
  EXPECT_EQ(aShare->dynamicLink, BuildDynamicLink(a.nm->invitationLinks, a.nm->PrivateMatchInvitationURL));
  aShare->CallGlobalShare();
  const std::string copied = Clipboard::Of(a.runtime).text();
  // The link is the last line of the shared message. If there were no line break, rfind would give
  // npos, and adding 1 wraps to 0, so the whole text would be taken.
  const std::string link = copied.substr(copied.rfind('\n') + 1);
  EXPECT_EQ(link, aShare->dynamicLink);
  // Bob opens the link (ludo --link).
  ASSERT_TRUE(bShare->OnDynamicLinkReceived(link));
  // Allows 20 s of real time instead of the usual 10 for the longer way from the link to the
  // match.
  ASSERT_TRUE(Until([&] { return a.inMatchScene() && b.inMatchScene(); }, 20));
  ExpectSameMatch(a, b);
  EXPECT_TRUE(a.nm->playersMatch->bPrivateMatch);
  EXPECT_EQ(b.nm->searchesOnMainServer, 0);  // straight to the room's game server
  EXPECT_EQ(b.nm->PrivateMatchInvitationURL, a.nm->PrivateMatchInvitationURL);
  EXPECT_EQ(bShare->dynamicLink, link);  // Bob can pass it on
}

TEST_F(OnlineSearchTest, ALinkToAServerTheListingServerNeverNamedJoinsThroughThePassword) {
  Device& a = NewDevice("Ana", "Dices/default");
  Device& b = NewDevice("Bob", "Dices/gold");
  InvitationAndSharingScript* bShare = b.AddSharing();
  a.nm->StartPrivateRoom();
  a.nm->TWO_Players();
  ASSERT_TRUE(Until([&] { return a.nm->bShowPrivateRoom; }));
  // Takes the real link apart and puts it together again with another address. Port, index and
  // password stay true, so the room can still be found by its password.
  RoomLinkCheck room = ParseInvitationUrl(a.nm->PrivateMatchInvitationURL);
  ASSERT_TRUE(room) << room.error;
  const std::string bad = BuildInvitationUrl(a.nm->invitationLinks.invitationPrefix, "game.example.invalid",
                                             room.room->port, room.room->matchIndex, room.room->password);
  // The link is accepted although JoinGameRoom refuses such a host when it gets the parts
  // directly. Here the client falls back to asking the main server for the password.
  ASSERT_TRUE(bShare->OnDynamicLinkReceived(BuildDesktopLink(b.nm->invitationLinks, bad)));
  bool targetedBadHost = false;
  ASSERT_TRUE(Until([&] {
    // Sampled in each frame, because the address could be set for a moment and then replaced; a
    // look at the end would miss that.
    targetedBadHost |= b.nm->networkAddress == "game.example.invalid";
    return a.inMatchScene() && b.inMatchScene();
  }, 20));
  EXPECT_FALSE(targetedBadHost);
  ExpectSameMatch(a, b);
  EXPECT_EQ(b.nm->searchesOnMainServer, 1);  // the room was looked up by its password
  EXPECT_EQ(b.nm->PrivateLobbyPass, room.room->password);
}

TEST_F(OnlineSearchTest, ARoomsCreatorWhoseConnectionDropsComesBackToTheSameRoom) {
  Device& a = NewDevice("Ana", "Dices/default");
  Device& b = NewDevice("Bob", "Dices/gold");
  Device& c = NewDevice("Cara", "Dices/default");
  a.AddSharing();  // joins the room again from its invitation URL
  a.nm->StartPrivateRoom();
  a.nm->THREE_Players();
  ASSERT_TRUE(Until([&] { return a.nm->bShowPrivateRoom; }));
  const std::string code = a.nm->PrivateLobbyPass;
  const uint16_t roomServer = a.nm->transportPort;
  b.selection().PlayingPlayer = 3;
  b.nm->JoinLobbyEnterPass(code);
  // Two of three seats are taken, so the match cannot begin and the room is still open when the
  // connection drops.
  ASSERT_TRUE(Until([&] { return a.nm->PlayerProfilesInfoes.size() == 2 && b.nm->PlayerProfilesInfoes.size() == 2; }));
  a.nm->StopClient(false);  // the connection is lost
  // The drop has to be seen first. Without this wait the next one could pass at once on the old
  // player and the old profiles, before any reconnect.
  ASSERT_TRUE(Until([&] { return !a.nm->isNetworkActive(); }));
  ASSERT_TRUE(Until([&] { return a.nm->GetOnlineLocalPlayer() && a.nm->PlayerProfilesInfoes.size() == 2; }));
  EXPECT_EQ(a.nm->transportPort, roomServer);
  EXPECT_EQ(a.nm->searchesOnMainServer, 1);  // no new room made
  c.selection().PlayingPlayer = 3;
  // Cara uses the code from before the drop, so her arrival fills the last seat only if Ana came
  // back to that same room.
  c.nm->JoinLobbyEnterPass(code);
  ASSERT_TRUE(Until([&] { return a.inMatchScene() && b.inMatchScene() && c.inMatchScene(); }));
  for (Device* d : {&a, &b, &c}) {
    SCOPED_TRACE(d->nm->Name);
    ASSERT_TRUE(d->nm->playersMatch);
    EXPECT_EQ(d->nm->playersMatch->gameType, 3);
    EXPECT_EQ(d->nm->transportPort, roomServer);
    EXPECT_EQ(d->nm->PlayerProfilesInfoes.size(), 3u);
  }
}

TEST_F(OnlineSearchTest, AFailedPictureStillLetsTheMatchBegin) {
  testing::LocalHttpServer http;
  ASSERT_TRUE(http.ok());
  // The picture is 5 by 3 and the placeholder 4 by 4, so the width alone tells which of them a
  // seat ended up with.
  http.Serve("/ana.png", testing::LocalHttpServer::Answer::Body(testing::PngBytes(5, 3), "image/png"));
  Device& a = NewDevice("Ana", "Dices/default");
  Device& b = NewDevice("Bob", "Dices/gold");
  // Set before the search starts, so the new address is part of the profile that the other client
  // receives.
  a.nm->PictureURL = "OnlineSpLitFr0mH3r#" + http.Url("/ana.png");
  b.nm->PictureURL = "OnlineSpLitFr0mH3r#" + http.Url("/no-such-picture.png");  // 404
  std::shared_ptr<Texture> aEmpty = a.BindAvatars(), bEmpty = b.BindAvatars();
  ChooseOnline(a, 2);
  ChooseOnline(b, 2);
  ASSERT_TRUE(Until([&] { return a.inMatchScene() && b.inMatchScene(); }));
  ExpectSameMatch(a, b);
  for (auto [d, empty] : {std::pair{&a, aEmpty}, std::pair{&b, bEmpty}}) {
    SCOPED_TRACE(d->nm->Name);
    const auto& pictures = d->nm->OtherPlayersProfileTexture;
    ASSERT_EQ(pictures.size(), 2u);
    // Pictures are stored by seat number, and a device's own seat is among them, so both devices
    // must hold the same layout.
    ASSERT_NE(pictures[a.nm->plrIndex], nullptr);
    EXPECT_EQ(pictures[a.nm->plrIndex]->width(), 5);
    // Each device has its own placeholder, so this compares with the one bound to the device being
    // checked.
    EXPECT_EQ(pictures[b.nm->plrIndex], empty);
    // A failed download counts as loaded too. If it did not, the count would stop at 1 of 2 for
    // the missing picture.
    EXPECT_EQ(d->nm->PlayerProfilesDataLoadedCount, 2);
  }
  EXPECT_GE(http.requests("/ana.png"), 2);  // each device downloads it
}

}  // namespace
}  // namespace ludo
