// The sharing component's social login: the login with its waits for the
// client, the user's name and picture, the friend list, app requests, and the
// fall-back to the player record.
//
// Rules held here:
// - The identity (Name, PictureUrl) is the record's until the social login's
//   answers replace it; a failed login or a logout brings the record's back.
//   Every change reaches the network manager at once.
// - A Graph answer is read from its text and checked here, whatever the client
//   checked before: one fault (not JSON, a field missing or of the wrong type,
//   an empty name, a picture address that is not http(s)) and nothing of that
//   answer is applied. The friend list is replaced only by a list read whole.
// - Completions carry the login serial they were asked under; a logout or a
//   newer login makes them stale and they are dropped.
// - Asked permissions: kSocialReadPermissions (the name, the picture, friends).
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/net/Records.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "platform/services/PictureDownloads.h"
#include "platform/services/SocialLogin.h"
#include "progression/CloudSave2.h"
#include "social/InvitationAndSharingScript.h"

namespace ludo {
namespace {

using nlohmann::json;
using FBFriendsData = InvitationAndSharingScript::FBFriendsData;

constexpr std::string_view kPictureSeparator = "SpLitFr0mH3r#";
constexpr std::string_view kOnlinePicture = "Online";
constexpr std::string_view kOfflinePicture = "Offline";

// The answer's text as a JSON object, or null with `fault` set.
json ReadAnswer(const GraphResult& result, std::string& fault) {
  json answer = json::parse(result.rawResult, nullptr, false);
  if (answer.is_discarded()) {
    fault = "the answer is not JSON";
    return json();
  }
  if (!answer.is_object()) {
    fault = "the answer is not a JSON object";
    return json();
  }
  return answer;
}

// The value at `path` under `node` (named `where` in faults), or null with `fault` set.
const json* At(const json& node, const std::string& where, std::initializer_list<const char*> path,
               std::string& fault) {
  const json* at = &node;
  std::string name = where;
  for (const char* key : path) {
    name += name.empty() ? key : std::string(".") + key;
    if (!at->is_object() || !at->contains(key)) {
      fault = name + " is missing";
      return nullptr;
    }
    at = &(*at)[key];
  }
  return at;
}

bool ReadString(const json& node, const std::string& where, std::initializer_list<const char*> path,
                std::string& out, std::string& fault) {
  const json* at = At(node, where, path, fault);
  if (!at) return false;
  if (!at->is_string()) {
    std::string name = where;
    for (const char* key : path) name += name.empty() ? key : std::string(".") + key;
    fault = name + " is not a string";
    return false;
  }
  out = at->get<std::string>();
  return true;
}

// The friends of a friends answer, read whole, or none with `fault` set.
std::optional<std::vector<FBFriendsData>> ReadFriends(const json& answer, int64_t& totalCount, std::string& fault) {
  const json* total = At(answer, "", {"summary", "total_count"}, fault);
  if (!total) return std::nullopt;
  if (!total->is_number_integer()) {
    fault = "summary.total_count is not an integer";
    return std::nullopt;
  }
  totalCount = total->get<int64_t>();
  const json* data = At(answer, "", {"data"}, fault);
  if (!data) return std::nullopt;
  if (!data->is_array()) {
    fault = "data is not a list";
    return std::nullopt;
  }
  std::vector<FBFriendsData> friends;
  friends.reserve(data->size());
  for (size_t i = 0; i < data->size(); ++i) {
    const std::string where = "data[" + std::to_string(i) + "]";
    FBFriendsData f;
    if (!ReadString((*data)[i], where, {"name"}, f.Name, fault) || !ReadString((*data)[i], where, {"id"}, f.Id, fault) ||
        !ReadString((*data)[i], where, {"picture", "data", "url"}, f.PictureUrl, fault))
      return std::nullopt;
    friends.push_back(std::move(f));
  }
  return friends;
}

// A picture address the game can use inside a picture reference.
bool UsablePictureAddress(const std::string& url) {
  return IsPictureAddress(url) && url.find(kPictureSeparator) == std::string::npos;
}

// A name the lobby's records can carry: cut at a character boundary to their byte cap.
std::string LobbyName(const std::string& name) {
  if (name.size() <= netcaps::kNameBytes) return name;
  size_t end = netcaps::kNameBytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

std::string Folded(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// --- installing

void InstallSocialLogin(Runtime& runtime, InvitationAndSharingScript& sharing) {
  if (sharing.loginInstalled_) return;
  if (&sharing.runtime() != &runtime) {
    Log::Error("social: the sharing component belongs to another runtime");
    return;
  }
  sharing.loginInstalled_ = true;
  Ref<InvitationAndSharingScript> self(&sharing);
  // The link flow waits for the player's data: the social login's once a user is
  // logged in (its picture answer, good or not), else the record's. Read, it clears.
  sharing.userDataReceived = [self]() -> bool {
    if (!self) return true;
    InvitationAndSharingScript& s = *self;
    if (s.LoginClient().IsLoggedIn()) {
      if (!s.bFBUserDataReceived && !s.pictureAnswered_) return false;
      s.bFBUserDataReceived = false;
      return true;
    }
    if (!s.bUserDataReceivedFromCloudSave) return false;
    s.bUserDataReceivedFromCloudSave = false;
    return true;
  };
  sharing.OnFBInitOrLoginFailed();  // the record's identity until the login's arrives
  sharing.LoginClient().Init([self] {
    if (self) self->InitCallback();
  });
}

SocialLoginClient& InvitationAndSharingScript::LoginClient() { return SocialLogin::Of(runtime()); }

void InvitationAndSharingScript::InitCallback() {
  initFinished_ = true;
  SocialLoginClient& client = LoginClient();
  if (!client.IsInitialized()) {
    Log::Info("social: the social login is not available; the player record's name and picture are used");
    OnFBInitOrLoginFailed();
    return;
  }
  client.ActivateApp();
  // A login kept from an earlier run: the user's data at once (the title's
  // login button, when there is one, is not needed).
  if (client.IsLoggedIn()) {
    if (fbLoginButton && runtime().activeSceneName() == kLoginSceneName) fbLoginButton->SetActive(false);
    GetUserAndFriendsDataFromFB();
  }
}

// --- the login

void InvitationAndSharingScript::fbLoginCall() {
  if (loginUnderWay_ || IsRoutineRunning("fbLogin")) {
    Log::Info("social: a login is already under way");
    return;
  }
  if (!loginInstalled_) Log::Warning("social: a login was asked for before InstallSocialLogin");
  StartRoutine(fbLogin(), "fbLogin");
}

Routine InvitationAndSharingScript::fbLogin() {
  loginUnderWay_ = true;
  for (int waits = 0;; ++waits) {
    if (LoginClient().IsInitialized()) {
      loginUnderWay_ = false;
      GetUserAndFriendsDataFromFB();
      co_return;
    }
    // Initialisation finished and failed (no provider): waiting would change nothing.
    if (initFinished_ || waits == LoginInitChecks) break;
    co_await WaitRealSeconds(LoginInitCheckInterval);
  }
  LoginFailed(initFinished_ ? "the social login is not available" : "the social login did not initialise in time",
              kLoginUnavailableText);
}

void InvitationAndSharingScript::GetUserAndFriendsDataFromFB() {
  SocialLoginClient& client = LoginClient();
  if (!client.IsInitialized()) {
    Log::Info("social: the social login is not initialised; no user data");
    return;
  }
  Ref<InvitationAndSharingScript> self(this);
  if (!client.IsLoggedIn()) {
    loginUnderWay_ = true;
    const uint64_t serial = ++loginSerial_;
    client.RetrieveLoginStatus([self, serial](const LoginStatusResult& r) {
      if (self) self->LoginStatusCallback(r, serial);
    });
    return;
  }
  loginUnderWay_ = false;
  if (fbLoginButton && runtime().activeSceneName() == kLoginSceneName) fbLoginButton->SetActive(false);
  Info(kLoginSucceededText);
  const uint64_t serial = loginSerial_;
  pictureAnswered_ = false;
  client.API(kUserQuery, [self, serial](const GraphResult& r) {
    if (self && self->loginSerial_ == serial) self->GetUserData(r);
  });
  client.API(kPictureQuery, [self, serial](const GraphResult& r) {
    if (self && self->loginSerial_ == serial) self->GetUserPicture(r);
  });
  OnFbLoggedIn.Invoke(true);
}

void InvitationAndSharingScript::LoginStatusCallback(const LoginStatusResult& result, uint64_t serial) {
  if (serial != loginSerial_) return;
  if (!result.error.empty()) {
    LoginFailed("the login status could not be read: " + result.error, kLoginFailedText);
    return;
  }
  // A usable status with no user logged in would send us round again: ask for a
  // login instead.
  if (!result.failed && LoginClient().IsLoggedIn()) {
    GetUserAndFriendsDataFromFB();
    return;
  }
  Ref<InvitationAndSharingScript> self(this);
  LoginClient().LogInWithReadPermissions(kSocialReadPermissions, [self, serial](const SocialLoginResult& r) {
    if (self) self->AuthCallback(r, serial);
  });
}

void InvitationAndSharingScript::AuthCallback(const SocialLoginResult& result, uint64_t serial) {
  if (serial != loginSerial_) return;
  if (result.ok() && LoginClient().IsLoggedIn()) {
    GetUserAndFriendsDataFromFB();
    return;
  }
  LoginFailed(result.cancelled ? std::string("the user declined the login")
                               : result.error.empty() ? std::string("no user is logged in") : result.error,
              kLoginFailedText);
}

void InvitationAndSharingScript::LoginFailed(const std::string& why, const char* infoText) {
  loginUnderWay_ = false;
  Log::Warning("social: the login failed: ", why);
  Info(infoText);
  OnFBInitOrLoginFailed();
}

void InvitationAndSharingScript::OnFBInitOrLoginFailed() {
  if (runtime().activeSceneName() == kLoginSceneName && !bDynamicLinkProcessing) EndLoginSceneWait();
  UseRecordProfile();
  bUserDataReceivedFromCloudSave = true;
  OnFbLoggedIn.Invoke(false);
}

void InvitationAndSharingScript::UseRecordProfile() {
  CloudSave2* save = CloudSave2::instance;
  if (!save || !save->myCloudDataLudo) {
    Log::Warning("social: no player record to take the name and picture from");
    return;
  }
  Name = save->myCloudDataLudo->nameClient;
  PictureUrl = std::string(kOfflinePicture) + std::string(kPictureSeparator) + save->myCloudDataLudo->playerIcon;
  socialProfile_ = false;
  ++profileChanges_;
  CopyProfileToNetworkManager();
}

void InvitationAndSharingScript::FBLogOut() {
  ++loginSerial_;  // answers still under way are stale
  StopRoutine("fbLogin");
  loginUnderWay_ = false;
  pictureAnswered_ = false;
  bFBUserDataReceived = false;
  LoginClient().LogOut();
  fBFriendsDataList.clear();
  ++friendListChanges_;
  UseRecordProfile();
  bUserDataReceivedFromCloudSave = true;
}

void InvitationAndSharingScript::EndLoginSceneWait() {
  if (TabToLoginButton) TabToLoginButton->interactable = true;
  if (LoadingRing) LoadingRing->SetActive(false);
}

// --- the Graph answers

void InvitationAndSharingScript::GetUserData(const GraphResult& result) {
  if (!result.ok()) {
    Log::Warning("social: the user's data did not arrive: ", result.error);
    return;
  }
  std::string fault, name;
  const json answer = ReadAnswer(result, fault);
  if (fault.empty() && ReadString(answer, "", {"name"}, name, fault) && name.empty()) fault = "name is empty";
  name = LobbyName(name);
  if (!fault.empty()) {
    Log::Warning("social: the user's data is refused: ", fault);
    return;
  }
  Name = name;
  ++profileChanges_;
  CloudSave2* save = CloudSave2::instance;
  if (save && save->myCloudDataLudo && save->myCloudDataLudo->nameClient != Name) {
    save->myCloudDataLudo->nameClient = Name;
    save->SaveLiveRecord();
    save->Synchronize();
  }
  CopyProfileToNetworkManager();
}

void InvitationAndSharingScript::GetUserPicture(const GraphResult& result) {
  std::string fault, url;
  if (!result.ok()) {
    fault = result.error;
  } else {
    const json answer = ReadAnswer(result, fault);
    if (fault.empty() && ReadString(answer, "", {"data", "url"}, url, fault) && !UsablePictureAddress(url))
      fault = "data.url is not an http(s) picture address";
    else if (fault.empty() && kOnlinePicture.size() + kPictureSeparator.size() + url.size() > netcaps::kPictureBytes)
      fault = "data.url is longer than the lobby can carry";
  }
  if (fault.empty()) {
    PictureUrl = std::string(kOnlinePicture) + std::string(kPictureSeparator) + url;
    bFBUserDataReceived = true;
    socialProfile_ = true;
    ++profileChanges_;
    CopyProfileToNetworkManager();
  } else {
    Log::Warning("social: the user's picture is not used: ", fault);
  }
  pictureAnswered_ = true;
  // The friends follow the picture's answer, whatever it was.
  Ref<InvitationAndSharingScript> self(this);
  const uint64_t serial = loginSerial_;
  LoginClient().API(kFriendsQuery, [self, serial](const GraphResult& r) {
    if (self && self->loginSerial_ == serial) self->FriendsFound(r);
  });
}

void InvitationAndSharingScript::FriendsFound(const GraphResult& result) {
  std::string fault;
  std::optional<std::vector<FBFriendsData>> friends;
  int64_t total = 0;
  if (!result.ok()) {
    fault = result.error;
  } else {
    const json answer = ReadAnswer(result, fault);
    if (fault.empty()) friends = ReadFriends(answer, total, fault);
  }
  if (friends) {
    // Pictures already downloaded for the same friend and address are kept.
    for (FBFriendsData& f : *friends) {
      for (const FBFriendsData& old : fBFriendsDataList) {
        if (old.Id == f.Id && old.PictureUrl == f.PictureUrl && old.PicTexture) f.PicTexture = old.PicTexture;
      }
    }
    fBFriendsDataList = std::move(*friends);
    SortFriendList();
    ++friendListChanges_;
    Log::Info("social: ", fBFriendsDataList.size(), " friends play the game (", total, " in all)");
  } else {
    Log::Warning("social: the friend list is not used: ", fault);
  }
  if (!bDynamicLinkProcessing && runtime().activeSceneName() == kLoginSceneName) EndLoginSceneWait();
}

void InvitationAndSharingScript::SortFriendList() {
  std::stable_sort(fBFriendsDataList.begin(), fBFriendsDataList.end(),
                   [](const FBFriendsData& a, const FBFriendsData& b) { return Folded(a.Name) < Folded(b.Name); });
}

void InvitationAndSharingScript::ReleaseFriendPictures() {
  for (FBFriendsData& f : fBFriendsDataList) f.PicTexture.reset();
}

// --- the identity in the network manager, app requests

void InvitationAndSharingScript::CopyProfileToNetworkManager() {
  NetworkManagerSvrsScript* nm = Manager();
  if (!nm) return;
  nm->Name = Name;
  nm->PictureURL = PictureUrl;
  // The header shows the manager's own picture (index -1); a record's avatar is
  // the menu's own to show.
  if (socialProfile_ && runtime().activeSceneName() == kMainMenuSceneName) nm->CallRemotePlayerPic(PictureUrl, -1);
}

void InvitationAndSharingScript::SendFBInvitation(const std::vector<std::string>& fbIds) {
  NetworkManagerSvrsScript* nm = Manager();
  const std::string url = nm ? nm->PrivateMatchInvitationURL : std::string();
  Ref<InvitationAndSharingScript> self(this);
  auto done = [self](const AppRequestResult& r) {
    if (!self) return;
    if (r.ok()) {
      ++self->invitationsSent;
      Log::Info("social: app request ", r.requestId, " sent to ", r.to.size(), " friends");
      self->Info(kInvitationSentText);
    } else {
      ++self->invitationsFailed;
      Log::Warning("social: the app request failed: ", r.cancelled ? std::string("cancelled") : r.error);
      self->Info(kInvitationFailedText);
    }
  };
  if (fbIds.empty()) {
    LoginClient().AppRequest(kInvitationMessage, {}, "", "", done);  // the user picks the friends
  } else {
    LoginClient().AppRequest(kInvitationMessage, fbIds, url, kInvitationTitle, done);
  }
}

}  // namespace ludo
