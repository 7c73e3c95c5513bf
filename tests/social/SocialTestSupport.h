#pragma once
// Shared by the social-login tests: a device (the record manager, the network
// manager and the sharing component in one runtime, on the main menu) over a
// fresh data folder, with the outcomes of its logins and its info lines kept.
#include <memory>
#include <string>
#include <vector>

#include "online/NetworkManagerSvrsScript.h"
#include "platform/services/ServiceTestSupport.h"
#include "platform/services/SocialLogin.h"
#include "progression/CloudSave2.h"
#include "social/InvitationAndSharingScript.h"

namespace ludo::testing {

inline const std::string kPictureSeparator = "SpLitFr0mH3r#";

class SocialDeviceTest : public ServiceTest {
 protected:
  // A new runtime on the main menu with the three components; `client` (when
  // given) is the runtime's social-login client. InstallSocialLogin is left to the test.
  void NewDevice(std::unique_ptr<SocialLoginClient> client) {
    for (const char* scene : {"MainMenu", "LoginTapToStart", "LudoScene1"}) rt->RegisterScene(scene, [](Runtime&) {});
    rt->LoadSceneImmediate("MainMenu");
    if (client) SocialLogin::Install(*rt, std::move(client));
    save = rt->CreateObject("CloudSave2")->AddComponent<CloudSave2>();
    nm = rt->CreateObject(NetworkManagerLink::kObjectName)->AddComponent<NetworkManagerSvrsScript>();
    sharing = rt->CreateObject("InvitationAndSharing")->AddComponent<InvitationAndSharingScript>();
    sharing->showInfo = [this](const std::string& text) { infos.push_back(text); };
    outcomes.clear();
    infos.clear();
  }
  void Install() {
    InstallSocialLogin(*rt, *sharing);
    sharing->OnFbLoggedIn.AddListener([this](bool ok) { outcomes.push_back(ok); });
  }
  // Frames of `dt` for `seconds` of game (and real) time, as the runtime counts them.
  void Seconds(double seconds, double dt = 0.05) {
    for (double t = 0; t < seconds - 1e-9; t += dt) rt->Tick(dt);
  }
  CloudDataPawnix& Record() { return *CloudSave2::instance->myCloudDataLudo; }
  // Changes the record and saves it (the manager's first synchronisation reloads it).
  void SaveRecord(const std::string& name, const std::string& icon = "IconsButton (150") {
    Record().nameClient = name;
    Record().playerIcon = icon;
    CloudSave2::instance->SaveLiveRecord();
  }
  std::string RecordPicture() { return "Offline" + kPictureSeparator + Record().playerIcon; }
  bool Has(const std::string& info) const {
    for (const auto& i : infos)
      if (i == info) return true;
    return false;
  }
  std::vector<std::string> FriendIds() const {
    std::vector<std::string> ids;
    for (const auto& f : sharing->fBFriendsDataList) ids.push_back(f.Id);
    return ids;
  }

  CloudSave2* save = nullptr;
  NetworkManagerSvrsScript* nm = nullptr;
  InvitationAndSharingScript* sharing = nullptr;
  std::vector<bool> outcomes;  // OnFbLoggedIn, in order (after Install)
  std::vector<std::string> infos;
};

}  // namespace ludo::testing
