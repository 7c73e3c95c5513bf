#pragma once
// The link and share side of the sharing component: the message that carries a
// private room's invitation, the share sheet (the clipboard on desktop), and
// the handling of a received invitation link.
//
// Contract:
// - One per runtime, on an object that survives scene loads (it marks its own);
//   a second one in the same runtime destroys itself. Find(runtime) or Instance.
// - A received link (OnDynamicLinkReceived) is read with every part checked; a
//   bad link shows why on the info panel and changes nothing. While one link is
//   being processed (bDynamicLinkProcessing), further links are ignored.
// - A link received during a match is resolved (the message is rebuilt and the
//   join waits) but the match is not left; the join goes on once the player is
//   back in the main menu.
// - Every wait is bounded: the join gives up with a message after
//   JoinWaitLimit seconds outside a match (LinkInMatchWaitLimit in all), the
//   wait for the player's data goes on to the main menu after UserDataWaitLimit.
// - A link whose game server is not one the listing server named is not
//   connected to: the room is looked up by its password on the main server.
// - The layers after this one (the front end, the app) reach in through the
//   hooks below; unbound, each does what its comment says.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "online/InvitationLink.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class NetworkManagerSvrsScript;

class InvitationAndSharingScript : public Component {
 public:
  static inline InvitationAndSharingScript* Instance = nullptr;  // the latest first-of-its-runtime
  static constexpr const char* kLoginSceneName = "LoginTapToStart";
  static constexpr const char* kMainMenuSceneName = "MainMenu";
  static constexpr const char* kShareSubject = "I challenge you to beat my high score in PawnixPlus";
  static constexpr const char* kShareMessageHead =
      "I challenge you to beat my high score in PawnixPlus. Get the PawnixPlus app from the link below. ";
  static constexpr const char* kShareChooserTitle = "Share your high score";
  static constexpr const char* kWhatsappPackage = "com.whatsapp";

  bool bwhatsappExits = false;  // WhatsApp is installed (never, on desktop)
  bool bwhatsappSendIntent = false;
  bool bDynamicLinkProcessing = false;
  std::string shareSubject;
  std::string shareMessage;
  std::string dynamicLink;  // the last link built for a message
  Ref<GameObject> LoadingRing;
  Ref<Button> TabToLoginButton;

  // --- timings (seconds of real time: links are handled whatever the time scale)
  double JoinCheckInterval = 1.0;
  double JoinDelay = 1.0;
  double JoinWaitLimit = 30.0;           // outside a match
  double LinkInMatchWaitLimit = 3600.0;  // in all, matches included
  double LoadLobbyDelay = 2.0;
  double UserDataCheckInterval = 2.0;
  double UserDataWaitLimit = 20.0;

  // --- hooks
  // Shows one line on the info panel. Unbound: the line is only logged.
  std::function<void(const std::string&)> showInfo;
  // Whether the room screen is there (it clears bDynamicLinkProcessing when it
  // starts). Unbound: there is no room screen, and the main menu stands in for
  // it (the flag clears once the main menu is up outside a match).
  std::function<bool()> roomScreenExists;
  // The room screen's part of a join: hide its play button, show the room
  // (ShouldShowPrivateRoom). Unbound: only the manager's bShowPrivateRoom is set.
  std::function<void()> showPrivateRoom;
  // Whether the player's name and picture have arrived (from the social login
  // or the cloud save); the flag is cleared by whoever reads it. Unbound: ready.
  std::function<bool()> userDataReceived;

  void OnCreate() override;
  void Start() override;
  void OnDestroy() override;
  static InvitationAndSharingScript* Find(Runtime& runtime);

  // Builds the dynamic link of an invitation URL and the share texts from it.
  void CreateInvitationMessage(const std::string& inUrl);
  void CreateAndSendMessage(const std::string& link);
  // The share sheet: on desktop, the clipboard gets shareMessage and the info
  // panel says so.
  void CallGlobalShare();
  void CallWhatsappShare();
  // Desktop has no installed-package query: WhatsApp is never found.
  bool CheckWhatsappInstalled();

  // Joins the room an invitation names (any received form): checks it, builds
  // the message, then waits for the manager, the room screen and the end of
  // link processing before JoinGameRoom. False (and a message) for a bad link.
  bool ResolvePrivateMatchConnectionUrl(const std::string& inUrl);
  // A link from outside (`ludo --link`, the link scheme): ignored while another
  // is being processed; otherwise resolved, then (outside a match) the client
  // stops and the main menu is loaded afresh once the player's data is in.
  // False when ignored or refused.
  bool OnDynamicLinkReceived(const std::string& url);

  // The settings links are built and read with: the manager's, or the defaults.
  InvitationLinkSettings LinkSettings();
  bool isJoinWaiting() const { return IsRoutineRunning("JoinPrivateGameOnLvlLoad"); }
  int linksIgnored = 0;  // received while another was being processed

 private:
  // The manager of this runtime, its hooks bound to this component on first sight.
  NetworkManagerSvrsScript* Manager();
  void Info(const std::string& text);
  void EndLinkProcessing();
  bool JoinConditionsMet();
  void JoinRoom(const std::string& invitationUrl);
  Routine JoinPrivateGameOnLvlLoad(std::string invitationUrl);
  Routine LoadPrivateLobby();

  bool primary_ = false;  // the one of its runtime
  Ref<NetworkManagerSvrsScript> boundManager_;
  int64_t menuLoadFrame_ = -1;  // the frame the main menu was last asked for
  int64_t linkFrame_ = 0;       // the frame the link being processed arrived
  bool sawOtherScene_ = false;  // a scene other than the main menu since then
};

// Keeps its button (on its own object) visible; binds it to CallWhatsappShare
// only when WhatsApp is installed, so on desktop it has no action.
class WhatsappButtonScript : public Component {
 public:
  void Start() override;
};

// Binds the button on its own object to CallGlobalShare.
class GlobalShareScript : public Component {
 public:
  void Start() override;
};

}  // namespace ludo
