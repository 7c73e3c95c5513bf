// The main menu's panel animations.
#include "frontend/MainMenuManager.h"

#include "frontend/SceneFlow.h"
#include "frontend/UiTween.h"
#include "platform/routines/Tween.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

void MainMenuManager::OnCreate() {
  feedBacksToTrigger.PlayFeedbacks();
  feedBacksAlwaysOn.PlayFeedbacks();
}

void MainMenuManager::PlayButton() {
  // Both slides, the camera effects and the hiding of the menu UI are set off in this one call;
  // none of them waits for another.
  AnchoredMove::MoveY(menuPanel, kMenuPanelHeightPlay, 1.3f, Ease::InOutBounce);
  AnchoredMove::MoveY(framePanel, kFramePanelHeightPlay, 1.0f, Ease::InOutElastic);
  feedBacksCamera.PlayFeedbacks();
  if (mainMenuUI) mainMenuUI->SetActive(false);
  // The function is tested before the call because calling an empty std::function throws.
  if (bShowReconnectButton && bShowReconnectButton() && privateRoomReconnectButton)
    privateRoomReconnectButton->SetActive(false);
}

void MainMenuManager::ModeMoves() {
  if (cameraMain) {
    // Starting from the current position leaves x and y as they are, so just the depth changes.
    Vector3 p = cameraMain->localPosition();
    p.z = kCameraDepthMode;
    Tweens::Of(runtime()).MoveLocal(cameraMain, p, 1.0f).SetEase(Ease::InOutBounce);
  }
  AnchoredMove::MoveY(menuPanel, kMenuPanelHeightMode, 1.0f, Ease::InOutBounce);
}

Routine MainMenuManager::IShowAfter(GameObject* panel) {
  // The panel may be destroyed during the wait, so it is held through a Ref and tested again
  // afterwards instead of using the raw pointer.
  Ref<GameObject> target(panel);
  co_await WaitSeconds(0.1);
  if (target) target->SetActive(true);
}

void MainMenuManager::OnlineMultiplayersButton() {
  ModeMoves();
  StartRoutine(IShowAfter(subPlanelOnlineMultiplayer), "showSubPanel");
}

void MainMenuManager::OfflineMultiPlayerButton() {
  ModeMoves();
  StartRoutine(IShowAfter(subPlanelOfflineMultiplayer), "showSubPanel");
}

void MainMenuManager::PlayOnlinePanel() {
  if (subPlanelOnlineMultiplayer) subPlanelOnlineMultiplayer->SetActive(false);
  if (!playOnlinePanel) return;
  playOnlinePanel->SetActive(true);
  Transform* t = playOnlinePanel->transform();
  // The current x and z scales go into both targets, so the animation stretches the panel in
  // height alone.
  Vector3 s = t->localScale();
  auto& tweens = Tweens::Of(runtime());
  tweens.Scale(t, Vector3{s.x, 1.0f, s.z}, 0.1f).SetEase(Ease::InOutBounce);
  tweens.Scale(t, Vector3{s.x, 2.4f, s.z}, 0.4f).SetEase(Ease::InOutBounce);
}

void MainMenuManager::BackToMainMenuFromPanel() { LoadSceneByBuildIndex(runtime(), 1); }

}  // namespace ludo
