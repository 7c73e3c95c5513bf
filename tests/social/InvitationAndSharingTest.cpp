// The sharing component on a headless device: the invitation message, the
// clipboard share and its buttons, and received links with their bounded
// waits. Time is stepped by hand (0.05 s a frame). No server is needed: a
// join is seen in the manager's target and room (its connection goes nowhere).
#include "social/InvitationAndSharingScript.h"

#include <gtest/gtest.h>

#include "match/LudoGameModeSelectionData.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Clipboard.h"

namespace ludo {
namespace {

constexpr double kFrame = 0.05;
const InvitationLinkSettings kLinks;

std::string Invitation(const std::string& host, int port, const std::string& room) {
  return kLinks.invitationPrefix + "%" + host + "%" + std::to_string(port) + "%" + room;
}

class InvitationAndSharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* scene : {"MainMenu", "LoginTapToStart", "LudoScene1"}) {
      rt.RegisterScene(scene, [this, scene](Runtime&) { ++loads[scene]; });
    }
    rt.LoadSceneImmediate("MainMenu");
    loads.clear();
    nm = rt.CreateObject(NetworkManagerLink::kObjectName)->AddComponent<NetworkManagerSvrsScript>();
    sharing = rt.CreateObject("InvitationAndSharing")->AddComponent<InvitationAndSharingScript>();
    sharing->showInfo = [this](const std::string& text) { infos.push_back(text); };
    Seconds(kFrame);
  }
  void Seconds(double s) {
    for (double t = 0; t < s - 1e-9; t += kFrame) rt.Tick(kFrame);
  }
  bool Joined(const std::string& room) const { return nm->PrivateMatchConnectionInfo == room; }
  std::string LastInfo() const { return infos.empty() ? std::string() : infos.back(); }

  Runtime rt;
  NetworkManagerSvrsScript* nm = nullptr;
  InvitationAndSharingScript* sharing = nullptr;
  std::vector<std::string> infos;
  std::map<std::string, int> loads;
  const std::string first = Invitation("127.0.0.1", 7001, "3#K7QM2XPA");
  const std::string second = Invitation("127.0.0.1", 7002, "4#ABCDEFGH");
};

TEST_F(InvitationAndSharingTest, TheInvitationMessageCarriesTheDynamicLink) {
  ASSERT_TRUE(nm->invitationUrlKnown);
  ASSERT_TRUE(nm->resolveInvitationUrl);
  nm->invitationUrlKnown(first);  // the room's URL became known
  EXPECT_EQ(sharing->shareSubject, "I challenge you to beat my high score in PawnixPlus");
  EXPECT_EQ(sharing->dynamicLink, BuildDynamicLink(kLinks, first));
  EXPECT_EQ(sharing->shareMessage,
            "I challenge you to beat my high score in PawnixPlus. Get the PawnixPlus app from the link below. \n"
            "Cheers\n\n" + BuildDynamicLink(kLinks, first));
  // A long link handed in gives the same message.
  sharing->CreateInvitationMessage(BuildDesktopLink(kLinks, first));
  EXPECT_EQ(sharing->dynamicLink, BuildDynamicLink(kLinks, first));
  // The manager's settings are the ones used.
  nm->invitationLinks.linkDomain = "https://links.example.org/";
  sharing->CreateInvitationMessage(first);
  EXPECT_EQ(sharing->dynamicLink.rfind("https://links.example.org/?link=", 0), 0u) << sharing->dynamicLink;
}

TEST_F(InvitationAndSharingTest, SharingCopiesTheMessageToTheClipboard) {
  Clipboard& clipboard = Clipboard::Of(rt);
  sharing->CallGlobalShare();
  EXPECT_EQ(clipboard.copies(), 0);
  EXPECT_EQ(LastInfo(), "There is no invitation to share yet");

  sharing->CreateInvitationMessage(first);
  sharing->CallGlobalShare();
  EXPECT_EQ(clipboard.text(), sharing->shareMessage);
  EXPECT_FALSE(clipboard.reachedSystem());  // headless: recorded only
  EXPECT_EQ(LastInfo(), "Invitation copied");
  sharing->CallWhatsappShare();  // no WhatsApp on desktop: the same share sheet
  EXPECT_EQ(clipboard.copies(), 2);
  EXPECT_FALSE(sharing->bwhatsappSendIntent);
  EXPECT_FALSE(sharing->bwhatsappExits);

  // The buttons bind themselves on their own objects.
  GameObject* share = rt.CreateObject("ShareButton");
  auto* shareButton = share->AddComponent<Button>();
  share->AddComponent<GlobalShareScript>();
  GameObject* whatsapp = rt.CreateObject("WhatsappButton");
  auto* whatsappButton = whatsapp->AddComponent<Button>();
  whatsapp->AddComponent<WhatsappButtonScript>();
  Seconds(kFrame);
  shareButton->Click();
  EXPECT_EQ(clipboard.copies(), 3);
  EXPECT_TRUE(whatsapp->activeSelf());
  EXPECT_TRUE(whatsappButton->IsInteractable());
  EXPECT_EQ(whatsappButton->onClick.listenerCount(), 0);
  whatsappButton->Click();  // visible, no action
  EXPECT_EQ(clipboard.copies(), 3);
}

TEST_F(InvitationAndSharingTest, AReceivedLinkJoinsItsRoomAndASecondOneMeanwhileIsIgnored) {
  EXPECT_TRUE(sharing->OnDynamicLinkReceived(BuildDesktopLink(kLinks, first)));
  EXPECT_TRUE(sharing->bDynamicLinkProcessing);
  EXPECT_EQ(sharing->dynamicLink, BuildDynamicLink(kLinks, first));  // ready to pass on
  EXPECT_FALSE(sharing->OnDynamicLinkReceived(BuildDynamicLink(kLinks, second)));
  EXPECT_EQ(sharing->linksIgnored, 1);
  EXPECT_EQ(sharing->dynamicLink, BuildDynamicLink(kLinks, first));
  Seconds(1.9);
  EXPECT_EQ(loads["MainMenu"], 0);  // the main menu comes afresh after 2 s
  Seconds(0.2);
  EXPECT_EQ(loads["MainMenu"], 1);
  Seconds(3);
  EXPECT_FALSE(sharing->bDynamicLinkProcessing);
  ASSERT_TRUE(Joined("3#K7QM2XPA"));
  EXPECT_EQ(nm->networkAddress, "127.0.0.1");
  EXPECT_EQ(nm->transportPort, 7001);
  EXPECT_TRUE(nm->bPrivateMatch);
  EXPECT_EQ(nm->PrivateMatchInvitationURL, first);
  EXPECT_TRUE(nm->SelectionData()->bFindingServer);
  EXPECT_EQ(nm->SelectionData()->PlayingPlayer, 2);
  EXPECT_TRUE(nm->bShowPrivateRoom);
  EXPECT_TRUE(nm->isNetworkActive());
  // Once the first is through, a new link is taken.
  nm->ResetGameToNew();
  EXPECT_TRUE(sharing->OnDynamicLinkReceived(second));
  Seconds(6);
  EXPECT_TRUE(Joined("4#ABCDEFGH"));
  EXPECT_EQ(nm->transportPort, 7002);
  EXPECT_EQ(sharing->linksIgnored, 1);
}

TEST_F(InvitationAndSharingTest, BadLinksShowWhyAndChangeNothing) {
  for (const std::string& bad :
       {Invitation("127.0.0.1", 7001, "3#K7QM2XP"), Invitation("127.0.0.1", 7001, "3#K7QM2XPAB"),
        Invitation("127.0.0.1", 0, "3#K7QM2XPA"), Invitation("bad host", 7001, "3#K7QM2XPA"),
        Invitation("127.0.0.1", 7001, "x#K7QM2XPA"), std::string("pawnix://join"), std::string("hello")}) {
    SCOPED_TRACE(bad);
    infos.clear();
    EXPECT_FALSE(sharing->OnDynamicLinkReceived(bad));
    EXPECT_FALSE(sharing->bDynamicLinkProcessing);
    EXPECT_FALSE(sharing->isJoinWaiting());
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].rfind("This invitation cannot be opened: ", 0), 0u) << infos[0];
  }
  Seconds(4);
  EXPECT_EQ(loads["MainMenu"], 0);
  EXPECT_TRUE(nm->PrivateMatchConnectionInfo.empty());
  EXPECT_FALSE(nm->isNetworkActive());
  EXPECT_TRUE(sharing->shareMessage.empty());
}

TEST_F(InvitationAndSharingTest, ALinkReceivedInAMatchWaitsForTheMainMenu) {
  rt.LoadSceneImmediate("LudoScene1");
  nm->bInGame = true;
  const std::string addressBefore = nm->networkAddress;
  EXPECT_TRUE(sharing->OnDynamicLinkReceived(BuildDynamicLink(kLinks, first)));
  EXPECT_EQ(sharing->dynamicLink, BuildDynamicLink(kLinks, first));  // resolved: the message is rebuilt
  Seconds(120);  // far past the wait limit outside a match
  EXPECT_EQ(rt.activeSceneName(), "LudoScene1");  // the match is not left
  EXPECT_EQ(loads["MainMenu"], 0);
  EXPECT_EQ(nm->networkAddress, addressBefore);
  EXPECT_TRUE(sharing->isJoinWaiting());
  EXPECT_TRUE(infos.empty());
  // The match ends: back in the main menu the room is joined.
  nm->ResetGameToNew();
  rt.LoadSceneImmediate("MainMenu");
  Seconds(3);
  EXPECT_TRUE(Joined("3#K7QM2XPA"));
  EXPECT_FALSE(sharing->bDynamicLinkProcessing);
}

TEST_F(InvitationAndSharingTest, EveryWaitIsBounded) {
  // The room screen never comes: the join gives up with a message.
  sharing->roomScreenExists = [] { return false; };
  EXPECT_TRUE(sharing->OnDynamicLinkReceived(first));
  Seconds(sharing->JoinWaitLimit - 2);
  EXPECT_TRUE(sharing->isJoinWaiting());
  Seconds(4);
  EXPECT_FALSE(sharing->isJoinWaiting());
  EXPECT_FALSE(sharing->bDynamicLinkProcessing);
  EXPECT_EQ(LastInfo(), "The invitation could not be opened; try the link again");
  EXPECT_FALSE(Joined("3#K7QM2XPA"));
  // A room screen that starts (and clears the flag, as it does) lets the next link through.
  bool screen = false;
  sharing->roomScreenExists = [&] { return screen; };
  // The player's data never arrives: the main menu comes anyway, after the limit.
  sharing->userDataReceived = [] { return false; };
  loads.clear();
  EXPECT_TRUE(sharing->OnDynamicLinkReceived(second));
  Seconds(sharing->LoadLobbyDelay + sharing->UserDataWaitLimit - 1);
  EXPECT_EQ(loads["MainMenu"], 0);
  Seconds(2.5);
  EXPECT_EQ(loads["MainMenu"], 1);
  screen = true;
  sharing->bDynamicLinkProcessing = false;
  Seconds(3);
  EXPECT_TRUE(Joined("4#ABCDEFGH"));
}

TEST_F(InvitationAndSharingTest, TheLoginScreenWaitsBehindItsRing) {
  rt.LoadSceneImmediate("LoginTapToStart");
  GameObject* tap = rt.CreateObject("TapToLogin");
  auto* button = tap->AddComponent<Button>();
  GameObject* ring = rt.CreateObject("LoadingRing");
  ring->SetActive(false);
  sharing->TabToLoginButton = button;
  sharing->LoadingRing = ring;
  EXPECT_FALSE(sharing->OnDynamicLinkReceived(Invitation("127.0.0.1", 7001, "3#K7QM2XPAB")));
  EXPECT_TRUE(button->interactable);  // a refused link gives the screen back
  EXPECT_FALSE(ring->activeSelf());
  EXPECT_TRUE(sharing->OnDynamicLinkReceived(first));
  EXPECT_FALSE(button->interactable);
  EXPECT_TRUE(ring->activeSelf());
  Seconds(2.1);
  EXPECT_EQ(rt.activeSceneName(), "MainMenu");
  Seconds(3);
  EXPECT_TRUE(Joined("3#K7QM2XPA"));
}

TEST_F(InvitationAndSharingTest, AGameServerTheListingServerNeverNamedIsNotConnectedTo) {
  EXPECT_TRUE(sharing->OnDynamicLinkReceived(Invitation("game.example.invalid", 7001, "3#K7QM2XPA")));
  Seconds(5);
  // The room is looked up by its password on the main server instead.
  EXPECT_TRUE(nm->bGetPrivateLobbyInfoFromPass);
  EXPECT_EQ(nm->PrivateLobbyPass, "K7QM2XPA");
  EXPECT_EQ(nm->networkAddress, nm->MainServerIPAddress);
  EXPECT_EQ(nm->transportPort, nm->MainServerPort);
  EXPECT_FALSE(nm->lastRoomLinkError.empty());
  EXPECT_TRUE(nm->SelectionData()->bFindingServer);
  // The manager refuses such a room link on its own too.
  EXPECT_FALSE(nm->JoinGameRoom({"p", "game.example.invalid", "7001", "3#K7QM2XPA"}));
  nm->NoteListedHost("game.example.invalid");
  EXPECT_TRUE(nm->IsAllowedRoomHost("game.example.invalid"));
}

TEST_F(InvitationAndSharingTest, OneSharingComponentPerRuntime) {
  auto* extra = rt.CreateObject("Another")->AddComponent<InvitationAndSharingScript>();
  Seconds(kFrame);
  EXPECT_EQ(InvitationAndSharingScript::Find(rt), sharing);
  (void)extra;
  EXPECT_EQ(rt.FindObjectsOfType<InvitationAndSharingScript>(true).size(), 1u);
}

}  // namespace
}  // namespace ludo
