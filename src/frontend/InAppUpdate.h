#pragma once
// The update check at start-up and the immediate update flow, on the desktop: probe the
// internet, ask the update address for the latest version, and when a newer one exists
// show a blocking full-screen panel with the new version and where to get it, until the
// player opens the download page or puts it off. Outcomes are logged only.
//
// Scene data fills the panel's widgets and the addresses (ServiceSettings); the panel's
// buttons call OpenUpdatePage and CloseUpdatePanel.
#include <functional>
#include <string>

#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/services/UpdateService.h"
#include "platform/ui/Widgets.h"

namespace ludo {

struct AppUpdateOptions {
  bool immediate = true;  // the full-screen, blocking flow
};

class InAppUpdate : public Component {
 public:
  // --- scene data
  GameObject* updatePanel = nullptr;  // full screen; hidden until an update is shown
  Text* versionText = nullptr;
  Text* whereText = nullptr;
  std::string probeUrl;
  std::string updateUrl;
  double timeoutSeconds = 10.0;
  std::string currentVersion = UpdateService::CurrentVersion();
  // Opens where to get the update (the system browser; tests record it).
  std::function<bool(const std::string& url)> openLink;

  // --- what the check found
  enum class UpdateState { NotStarted, Probing, NoInternet, Checking, CheckFailed, NoUpdate, Showing, Finished };
  UpdateState state = UpdateState::NotStarted;
  UpdateInfo updateInfo;
  bool pageOpened = false;

  // Starts UpdateCheck: the probe, then (connected) CheckForUpdate.
  void Start() override;
  Routine UpdateCheck();
  // Timed routine: probes the internet and calls action(connected).
  Routine CheckInternetConnections(std::function<void(bool)> action);
  // Timed routine: asks for the update information, then the immediate flow.
  Routine CheckForUpdate();
  // Timed routine: the immediate flow; ends when the player has answered the panel (at
  // once when no update is available, as a store's flow ends).
  Routine StartImmediateUpdate(UpdateInfo info, AppUpdateOptions options);

  // The panel's buttons.
  void OpenUpdatePage();
  void CloseUpdatePanel();
};

}  // namespace ludo
