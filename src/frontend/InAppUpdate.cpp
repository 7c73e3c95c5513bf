// Update check: probe, ask, and the blocking panel when a newer version exists.
#include "frontend/InAppUpdate.h"

#include <memory>
#include <optional>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace ludo {

// The panel is hidden before the routine starts, so it can't show while the probe and the check
// are still running.
void InAppUpdate::Start() {
  if (updatePanel) updatePanel->SetActive(false);
  state = UpdateState::Probing;
  StartRoutine(UpdateCheck(), "UpdateCheck");
}

Routine InAppUpdate::UpdateCheck() {
  bool connected = false;
  // Capturing by reference works because `connected` lives in this routine's frame, which is kept
  // while it waits.
  std::function<void(bool)> answer = [&connected](bool c) { connected = c; };  // not a temporary of the co_await
  co_await CheckInternetConnections(answer);
  if (!connected) {
    state = UpdateState::NoInternet;
    Log::Info("InAppUpdate: Internet Not Available");
    co_return;
  }
  co_await CheckForUpdate();
}

Routine InAppUpdate::CheckInternetConnections(std::function<void(bool)> action) {
  // The answer lands in shared state: the routine may be gone (its owner destroyed) by then.
  auto connected = std::make_shared<std::optional<bool>>();
  UpdateService::CheckConnectivity(runtime(), probeUrl, timeoutSeconds, [connected](bool c) { *connected = c; });
  // Trivial captures only in a co_await's temporaries (GCC 12 destroys others twice).
  const std::optional<bool>* answer = connected.get();
  // The raw pointer stays valid because this frame holds a shared_ptr to the same value until the
  // routine ends.
  co_await WaitUntil([answer] { return answer->has_value(); });
  if (action) action(**connected);
}

// Same waiting pattern as the probe. Ends in CheckFailed on an error, otherwise hands over to the
// immediate flow.
Routine InAppUpdate::CheckForUpdate() {
  state = UpdateState::Checking;
  auto info = std::make_shared<std::optional<UpdateInfo>>();
  UpdateService::CheckForUpdate(runtime(), updateUrl, currentVersion, timeoutSeconds,
                                [info](const UpdateInfo& i) { *info = i; });
  const std::optional<UpdateInfo>* answer = info.get();
  co_await WaitUntil([answer] { return answer->has_value(); });
  // Kept in the member because OpenUpdatePage needs the url after this point.
  updateInfo = **info;
  if (!updateInfo.ok()) {
    state = UpdateState::CheckFailed;
    Log::Warning("InAppUpdate: the update check failed: ", updateInfo.error);
    co_return;
  }
  Log::Info("InAppUpdate: ", updateInfo.updateAvailable ? "an update is available: " : "no update available: ",
            updateInfo.latestVersion, " (this is ", updateInfo.currentVersion, ")");
  co_await StartImmediateUpdate(updateInfo, AppUpdateOptions{});
}

Routine InAppUpdate::StartImmediateUpdate(UpdateInfo info, AppUpdateOptions options) {
  if (!info.updateAvailable || !options.immediate) {
    state = UpdateState::NoUpdate;
    Log::Info("InAppUpdate: the immediate update flow ends: no newer version");
    co_return;
  }
  // Set before the panel appears, since both button handlers ignore taps in any other state.
  state = UpdateState::Showing;
  if (versionText) versionText->text = "Pawnix " + info.latestVersion + " is here!\nYou have " + info.currentVersion + ".";
  if (whereText) whereText->text = "Get it at\n" + info.url;
  if (updatePanel) updatePanel->SetActive(true);
  // CloseUpdatePanel ends this wait by moving the state to Finished.
  co_await WaitUntil([this] { return state != UpdateState::Showing; });
  Log::Info("InAppUpdate: the immediate update flow ended (", pageOpened ? "download page opened" : "put off", ")");
}

// Leaves the state at Showing, so the panel stays up and a failed open can be tried again.
// pageOpened holds the result of the last try, and an unset openLink counts as failure.
void InAppUpdate::OpenUpdatePage() {
  if (state != UpdateState::Showing) return;
  pageOpened = openLink && openLink(updateInfo.url);
  if (!pageOpened) Log::Warning("InAppUpdate: the download page could not be opened: ", updateInfo.url);
}

// The state guard makes a second tap harmless.
void InAppUpdate::CloseUpdatePanel() {
  if (state != UpdateState::Showing) return;
  state = UpdateState::Finished;
  if (updatePanel) updatePanel->SetActive(false);
}

}  // namespace ludo
