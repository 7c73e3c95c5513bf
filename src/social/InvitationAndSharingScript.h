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
#include <memory>
#include <string>
#include <vector>

#include "online/InvitationLink.h"
#include "platform/render/Texture.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class NetworkManagerSvrsScript;
struct GraphResult;
struct LoginStatusResult;
struct SocialLoginResult;
class SocialLoginClient;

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

  // ===== The social login: name, picture, friends, app requests
  // (InvitationAndSharingScript_Login.cpp; started by InstallSocialLogin below)
  //
  // Contract:
  // - Name and PictureUrl are the player's identity: from the player record (at
  //   start-up, after any failed login, after a logout) or from the social login
  //   (the user's name and "Online" picture). Each change is copied at once into
  //   the network manager (Name, PictureURL), which shows the others in the lobby.
  // - Every Graph answer is applied whole or not at all: an error, text that is
  //   not JSON, or a field missing or of the wrong type changes nothing of what
  //   that answer would have set. A login that fails (declined, refused, not
  //   available) falls back to the record and tells OnFbLoggedIn false.
  // - An answer that arrives after a logout (or a newer login) is dropped.
  // - Only kSocialReadPermissions are asked for (no "email": nothing reads it).
  static constexpr const char* kLoginSucceededText = "Facebook LoggedIn Successfully!";
  static constexpr const char* kLoginFailedText = "Facebook LoggedIn Failed ERROR!";
  static constexpr const char* kLoginUnavailableText = "Facebook login is not available";
  static constexpr const char* kInvitationMessage = "Come play this great game!";
  static constexpr const char* kInvitationTitle = "FB INVITATION TEST";
  static constexpr const char* kInvitationSentText = "Invitation sent";
  static constexpr const char* kInvitationFailedText = "The invitation could not be sent";
  static constexpr const char* kUserQuery = "/me";
  static constexpr const char* kPictureQuery = "/me/picture?redirect=false";
  static constexpr const char* kFriendsQuery = "/me/friends";

  // One friend of the logged-in user, as the friends answer names them.
  struct FBFriendsData {
    std::string Name;
    std::string PictureUrl;               // a web address
    std::string Id;                       // the social network's user id
    std::shared_ptr<Texture> PicTexture;  // once downloaded (a friend row asks for it)
  };

  // The outcome of every login attempt (true: logged in).
  UiEvent<bool> OnFbLoggedIn;
  std::string Name;
  std::string PictureUrl;               // picture reference
  bool bFBUserDataReceived = false;     // the social picture arrived (the link flow clears it)
  bool bUserDataReceivedFromCloudSave = false;  // taken from the record (the link flow clears it)
  Ref<GameObject> fbLoginButton;        // the title's login button, hidden once logged in
  std::vector<FBFriendsData> fBFriendsDataList;  // sorted by Name
  // The login waits this long between checks while the client initialises.
  double LoginInitCheckInterval = 2.0;
  int LoginInitChecks = 10;

  // Logs in (once the client is initialised) and fetches the user's data.
  void fbLoginCall();
  // The logged-in user's name, picture and friends; not logged in, a login.
  void GetUserAndFriendsDataFromFB();
  // Name and picture from the player record; OnFbLoggedIn(false).
  void OnFBInitOrLoginFailed();
  // Forgets the login on this device; the identity goes back to the record and
  // the friend list is emptied.
  void FBLogOut();
  // An app request to `fbIds` carrying the room's invitation URL; with no ids
  // the user picks the recipients (the request carries only the message).
  void SendFBInvitation(const std::vector<std::string>& fbIds);
  // Ascending by name (letters compared without case), equal names in the order
  // the answer listed them.
  void SortFriendList();
  // The Graph completions (public so the checks can be driven directly).
  void GetUserData(const GraphResult& result);
  void GetUserPicture(const GraphResult& result);
  void FriendsFound(const GraphResult& result);
  // Copies Name and PictureUrl into the network manager; in the main menu the
  // manager also loads the picture for the header (index -1).
  void CopyProfileToNetworkManager();
  // Drops the friends' downloaded pictures.
  void ReleaseFriendPictures();

  bool socialLoginInstalled() const { return loginInstalled_; }
  bool loginUnderWay() const { return loginUnderWay_; }
  // The identity is the social login's (its picture reference is "Online").
  bool usingSocialProfile() const { return socialProfile_; }
  int profileChanges() const { return profileChanges_; }        // grows with every new identity
  int friendListChanges() const { return friendListChanges_; }  // grows with every new list
  int invitationsSent = 0;
  int invitationsFailed = 0;

 private:
  friend void InstallSocialLogin(Runtime&, InvitationAndSharingScript&);
  SocialLoginClient& LoginClient();
  void InitCallback();
  void LoginStatusCallback(const LoginStatusResult& result, uint64_t serial);
  void AuthCallback(const SocialLoginResult& result, uint64_t serial);
  void LoginFailed(const std::string& why, const char* infoText);
  void UseRecordProfile();
  void EndLoginSceneWait();
  Routine fbLogin();
  bool loginInstalled_ = false;
  bool initFinished_ = false;
  bool loginUnderWay_ = false;
  bool socialProfile_ = false;
  bool pictureAnswered_ = false;  // the picture answer (good or not) of the current login came
  uint64_t loginSerial_ = 0;      // a logout or a new login makes older answers stale
  int profileChanges_ = 0;
  int friendListChanges_ = 0;
  // ===== end of the social login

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

// Starts the social login of `sharing` (once): the identity comes from the
// player record first; the runtime's social-login client (SocialLogin::Of) is
// initialised, and a stored login fetches the user's data at once. Binds
// `userDataReceived` for the link flow. The app calls it once, after creating
// the component (and binding its showInfo).
void InstallSocialLogin(Runtime& runtime, InvitationAndSharingScript& sharing);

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
