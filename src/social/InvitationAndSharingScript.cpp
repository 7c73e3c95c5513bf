// Invitation messages, the share sheet, and received links.
#include "social/InvitationAndSharingScript.h"

#include "match/LudoGameModeSelectionData.h"
#include "online/CustomResourceString.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Clipboard.h"

namespace ludo {

// --- the component

void InvitationAndSharingScript::OnCreate() {
  for (auto* other : runtime().FindObjectsOfType<InvitationAndSharingScript>(true)) {
    // Only a component already marked primary_ counts as a rival, so the first one created wins.
    // The early return leaves Instance, the scene-survival mark and the manager's hooks with that
    // one.
    if (other != this && other->primary_) {
      Log::Warning("sharing: a second sharing component destroys itself");
      runtime().Destroy(this);
      return;
    }
  }
  // Must be set before the Manager() call below, which binds the hooks only for a primary
  // component.
  primary_ = true;
  Instance = this;
  runtime().DontDestroyOnLoad(gameObject());
  bwhatsappExits = CheckWhatsappInstalled();
  Manager();  // binds the manager's hooks when it is already there
}

void InvitationAndSharingScript::Start() { Manager(); }

void InvitationAndSharingScript::OnDestroy() {
  // Instance is shared by all runtimes, so it is cleared only while it still points here; another
  // runtime's component may have taken it since.
  if (Instance == this) Instance = nullptr;
}

InvitationAndSharingScript* InvitationAndSharingScript::Find(Runtime& runtime) {
  for (auto* s : runtime.FindObjectsOfType<InvitationAndSharingScript>(true)) {
    if (s->primary_) return s;
  }
  return nullptr;
}

// Looks the manager up afresh on each call and binds the hooks once per manager, so one that
// appears later or replaces another is bound at the next call. The hooks hold a Ref and do nothing
// once this component is gone. Returns null when there is no manager of this type, which callers
// must check.
NetworkManagerSvrsScript* InvitationAndSharingScript::Manager() {
  auto* nm = dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(runtime()));
  if (nm && primary_ && boundManager_.Get() != nm) {
    boundManager_ = nm;
    Ref<InvitationAndSharingScript> self(this);
    nm->resolveInvitationUrl = [self](const std::string& url) {
      if (self) self->ResolvePrivateMatchConnectionUrl(url);
    };
    nm->invitationUrlKnown = [self](const std::string& url) {
      if (self) self->CreateInvitationMessage(url);
    };
  }
  return nm;
}

InvitationLinkSettings InvitationAndSharingScript::LinkSettings() {
  NetworkManagerSvrsScript* nm = Manager();
  return nm ? nm->invitationLinks : InvitationLinkSettings{};
}

void InvitationAndSharingScript::Info(const std::string& text) {
  Log::Info("sharing: ", text);
  if (showInfo) showInfo(text);
}

// --- the message and the share sheet

void InvitationAndSharingScript::CreateInvitationMessage(const std::string& inUrl) {
  const InvitationLinkSettings settings = LinkSettings();
  const RoomLinkCheck read = ParseReceivedLink(settings, inUrl);
  // Accepts a bare invitation as well as a full link: what was read out of the link is used if
  // there is any, otherwise the text as given. Both operands outlive the reference.
  const std::string& invitation = read.invitationUrl.empty() ? inUrl : read.invitationUrl;
  dynamicLink = BuildDynamicLink(settings, invitation);
  CreateAndSendMessage(dynamicLink);
}

void InvitationAndSharingScript::CreateAndSendMessage(const std::string& link) {
  shareSubject = kShareSubject;
  shareMessage = std::string(kShareMessageHead) + "\n" + "Cheers" + "\n\n" + link;
}

bool InvitationAndSharingScript::CheckWhatsappInstalled() { return false; }

void InvitationAndSharingScript::CallGlobalShare() {
  // The phone's chooser ("Share your high score") with the subject and the
  // message, restricted to kWhatsappPackage for a WhatsApp share when it is
  // installed; the desktop's share sheet is the clipboard, which takes the message.
  if (shareMessage.empty()) {
    Info("There is no invitation to share yet");
    return;
  }
  Clipboard::Of(runtime()).SetText(shareMessage);
  Info("Invitation copied");
}

void InvitationAndSharingScript::CallWhatsappShare() {
  bwhatsappSendIntent = true;
  CallGlobalShare();
  bwhatsappSendIntent = false;
}

// --- received links

bool InvitationAndSharingScript::ResolvePrivateMatchConnectionUrl(const std::string& inUrl) {
  if (!bwhatsappExits) bwhatsappExits = CheckWhatsappInstalled();
  const RoomLinkCheck read = ParseReceivedLink(LinkSettings(), inUrl);
  if (!read) {
    Log::Warning("sharing: an invitation is refused: ", read.error);
    Info("This invitation cannot be opened: " + read.error);
    return false;
  }
  CreateInvitationMessage(read.invitationUrl);  // so the receiver can pass it on
  // The join routine is keyed by name, so a newer invitation replaces one still waiting instead of
  // both joining.
  StopRoutine("JoinPrivateGameOnLvlLoad");
  StartRoutine(JoinPrivateGameOnLvlLoad(read.invitationUrl), "JoinPrivateGameOnLvlLoad");
  return true;
}

bool InvitationAndSharingScript::OnDynamicLinkReceived(const std::string& url) {
  if (TabToLoginButton) {
    TabToLoginButton->interactable = false;
    if (LoadingRing) LoadingRing->SetActive(true);
  }
  if (bDynamicLinkProcessing) {
    ++linksIgnored;
    Log::Info("sharing: a link arrived while another is being opened; it is ignored");
    return false;
  }
  // Set before resolving, because the join routine started there takes a clear flag as leave to go
  // on. The frame and scene noted next let JoinConditionsMet tell a menu loaded for this link from
  // one that was already up.
  bDynamicLinkProcessing = true;
  linkFrame_ = runtime().frameCount();
  sawOtherScene_ = runtime().activeSceneName() != kMainMenuSceneName;
  if (!ResolvePrivateMatchConnectionUrl(url)) {
    // A refused link has to release the flag, or every later link would be ignored.
    EndLinkProcessing();
    return false;
  }
  NetworkManagerSvrsScript* nm = Manager();
  // Outside the login scene a missing manager is treated like a match. The flag stays set on this
  // path, which keeps the join waiting.
  if (runtime().activeSceneName() != kLoginSceneName && (!nm || nm->bInGame)) {
    return true;  // in a match: the join waits for the main menu
  }
  if (nm && nm->isNetworkActive()) nm->StopClient();
  StopRoutine("LoadPrivateLobby");
  StartRoutine(LoadPrivateLobby(), "LoadPrivateLobby");
  return true;
}

void InvitationAndSharingScript::EndLinkProcessing() {
  bDynamicLinkProcessing = false;
  if (TabToLoginButton) TabToLoginButton->interactable = true;
  if (LoadingRing) LoadingRing->SetActive(false);
}

// More than a query: it records that another scene was seen and, with no room screen hook, clears
// bDynamicLinkProcessing itself. Example: a link arrives in the main menu at frame 500 and the
// menu is reloaded at frame 620. The old menu fails the test since menuLoadFrame_ is below 500;
// from frame 621, with LoadPrivateLobby finished, the menu counts as fresh.
bool InvitationAndSharingScript::JoinConditionsMet() {
  NetworkManagerSvrsScript* nm = Manager();
  if (!nm || nm->bInGame) return false;
  const bool inMenu = runtime().activeSceneName() == kMainMenuSceneName;
  if (!inMenu) sawOtherScene_ = true;
  // Without a room screen, a main menu that came up after the link (ours, or
  // the one a match returns to) stands in for it.
  const bool freshMenu = inMenu && !IsRoutineRunning("LoadPrivateLobby") &&
                         (sawOtherScene_ || menuLoadFrame_ >= linkFrame_) && runtime().frameCount() > menuLoadFrame_;
  if (!roomScreenExists && bDynamicLinkProcessing && freshMenu) bDynamicLinkProcessing = false;
  const bool screen = roomScreenExists ? roomScreenExists() : true;
  return screen && !bDynamicLinkProcessing;
}

Routine InvitationAndSharingScript::JoinPrivateGameOnLvlLoad(std::string invitationUrl) {
  double waited = 0, waitedOutsideMatch = 0;
  while (!JoinConditionsMet()) {
    // Two clocks run here. With the default limits, 600 s spent in a match leave
    // waitedOutsideMatch at 0; 30 more one-second waits outside it then end the join, with waited
    // at 630. Time without a manager counts as outside a match.
    if (waitedOutsideMatch >= JoinWaitLimit || waited >= LinkInMatchWaitLimit) {
      Log::Warning("sharing: the invitation's room did not open within ", waitedOutsideMatch, " s (", waited,
                   " s in all)");
      Info("The invitation could not be opened; try the link again");
      EndLinkProcessing();
      co_return;
    }
    co_await WaitRealSeconds(JoinCheckInterval);
    waited += JoinCheckInterval;
    NetworkManagerSvrsScript* nm = Manager();
    if (!nm || !nm->bInGame) waitedOutsideMatch += JoinCheckInterval;
  }
  // Not null here: JoinConditionsMet has just required a manager and nothing has suspended since.
  // After the wait below that no longer holds, so it is fetched and checked again.
  NetworkManagerSvrsScript* nm = Manager();
  if (showPrivateRoom) showPrivateRoom();
  nm->bPrivateMatch = true;
  nm->PrivateMatchInvitationURL = invitationUrl;
  if (LudoGameModeSelectionData* sel = nm->SelectionData()) {
    sel->OnlineMultiplayer();  // online, and a search under way
    // A room link does not say how many seats the room has; the request needs a valid count.
    if (sel->PlayingPlayer < 2 || sel->PlayingPlayer > 4) sel->PlayingPlayer = 2;
  }
  nm->bShowPrivateRoom = true;
  co_await WaitRealSeconds(JoinDelay);
  nm = Manager();
  if (!nm) co_return;
  JoinRoom(invitationUrl);
}

void InvitationAndSharingScript::JoinRoom(const std::string& invitationUrl) {
  NetworkManagerSvrsScript* nm = Manager();
  const std::vector<std::string> parts = SplitDroppingEmpty(invitationUrl, '%');
  if (nm->JoinGameRoom(parts)) return;
  // JoinGameRoom has failed; the parts are checked again to tell a well-formed link with an
  // unlisted host, which can still be looked up by password, from one that cannot be used.
  const RoomLinkCheck read = CheckRoomLinkParts(parts);
  if (read && !nm->IsAllowedRoomHost(read.room->address)) {
    // Not a server the listing server named: the room is looked up by its
    // password there, which names the room's real game server.
    Log::Warning("sharing: ", nm->lastRoomLinkError, "; looking the room up by its password");
    nm->JoinLobbyEnterPass(read.room->password);
    if (LudoGameModeSelectionData* sel = nm->SelectionData()) sel->bFindingServer = true;
    return;
  }
  Info("This invitation cannot be opened: " + nm->lastRoomLinkError);
}

Routine InvitationAndSharingScript::LoadPrivateLobby() {
  co_await WaitRealSeconds(LoadLobbyDelay);
  double waited = 0;
  // Reading the hook may consume its flag, so it is called just once per round. With the defaults
  // it is asked at 0, 2, up to 20 s, and the eleventh refusal ends the wait.
  while (userDataReceived && !userDataReceived()) {
    if (waited >= UserDataWaitLimit) {
      Log::Warning("sharing: the player's data did not arrive within ", UserDataWaitLimit, " s; opening the room anyway");
      break;
    }
    co_await WaitRealSeconds(UserDataCheckInterval);
    waited += UserDataCheckInterval;
  }
  // Noted before the load, so JoinConditionsMet accepts the menu only from a later frame.
  menuLoadFrame_ = runtime().frameCount();
  runtime().LoadScene(kMainMenuSceneName);
}

// --- the share buttons

void WhatsappButtonScript::Start() {
  auto* button = gameObject()->GetComponent<Button>();
  if (!button) return;
  button->SetEnabled(true);
  InvitationAndSharingScript* sharing = InvitationAndSharingScript::Find(runtime());
  if (!sharing || !sharing->bwhatsappExits) return;  // visible, without an action
  Ref<WhatsappButtonScript> self(this);
  // The sharing component is looked up at each click rather than captured, so the button never
  // holds on to a destroyed one.
  button->onClick.AddListener([self] {
    if (!self) return;
    if (auto* s = InvitationAndSharingScript::Find(self->runtime())) s->CallWhatsappShare();
  });
}

void GlobalShareScript::Start() {
  auto* button = gameObject()->GetComponent<Button>();
  if (!button) return;
  Ref<GlobalShareScript> self(this);
  // Bound even when no sharing component exists yet; a click without one does nothing.
  button->onClick.AddListener([self] {
    if (!self) return;
    if (auto* s = InvitationAndSharingScript::Find(self->runtime())) s->CallGlobalShare();
  });
}

}  // namespace ludo
