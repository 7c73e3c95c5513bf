#pragma once
// The main menu: animated panels leading from the play button to the mode and
// seat choice.
//
//   PlayButton                the menu panel slides to height 410 (1.3 s, bounce) and
//                             the frame panel to 6.6 (1 s, elastic); the menu UI hides
//   Online/OfflineMultiPlayer the camera moves along its depth axis to 1.8 and the menu
//                             panel to 310 (1 s, bounce); 0.1 s later the sub-panel shows
//   PlayOnlinePanel           the online sub-panel gives way to the play-online panel,
//                             which scales vertically to 1 (0.1 s) and 2.4 (0.4 s)
// Heights are anchored positions of the panels' RectTransforms (canvas units).
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/Widgets.h"

namespace ludo {

// A set of effects played together (the scene data of the feedback package: a
// punch of the logo, a camera nudge, a haptic set ...). Counts its plays.
struct FeedbackSet {
  std::string name;
  std::vector<std::function<void()>> effects;
  int plays = 0;
  void PlayFeedbacks() {
    ++plays;
    for (auto& e : effects) e();
  }
};

class MainMenuManager : public Component {
 public:
  static constexpr float kMenuPanelHeightPlay = 410.0f;
  static constexpr float kFramePanelHeightPlay = 6.6f;
  static constexpr float kMenuPanelHeightMode = 310.0f;
  static constexpr float kCameraDepthMode = 1.8f;

  GameObject* mainMenuUI = nullptr;
  RectTransform* menuPanel = nullptr;
  RectTransform* framePanel = nullptr;
  Transform* cameraMain = nullptr;
  GameObject* subPlanelOnlineMultiplayer = nullptr;
  GameObject* subPlanelOfflineMultiplayer = nullptr;
  GameObject* playOnlinePanel = nullptr;
  GameObject* privateRoomReconnectButton = nullptr;  // hidden by PlayButton when due
  std::function<bool()> bShowReconnectButton;        // the client network manager's flag
  FeedbackSet feedBacksToTrigger{"feedBacksToTrigger", {}, 0};
  FeedbackSet feedBacksAlwaysOn{"feedBacksAlwaysOn", {}, 0};
  FeedbackSet feedBacksCamera{"feedBacksCamera", {}, 0};
  FeedbackSet feedBacksCameraSubMenu_1{"feedBacksCameraSubMenu_1", {}, 0};

  void OnCreate() override;

  void PlayButton();
  void OnlineMultiplayersButton();
  void OfflineMultiPlayerButton();
  void PlayOnlinePanel();
  void BackToMainMenuFromPanel();

 private:
  void ModeMoves();
  Routine IShowAfter(GameObject* panel);
};

}  // namespace ludo
