#pragma once
// The two shared interface services of the front end: the persistent info panel
// for one-line messages ("Not Enough Gold", "Invalid code", ...) and the yes/no
// confirmation pop-up.
//
// Guarded pop-ups: a caller that must not open two at once tests
// UIController::Instance->isPopIsThere, opens the pop-up, then sets it false; either
// button of the pop-up sets it true again. The guard is global.
#include <functional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class TextInfoPanelScriptPersistant : public Component {
 public:
  static inline TextInfoPanelScriptPersistant* instance = nullptr;  // the first one kept
  Text* textInfo = nullptr;
  GameObject* panelActive = nullptr;

  // Shows the panel with this text (the latest text replaces an earlier one).
  void TextInfoControl(const std::string& text);
  // The panel's close button.
  void HidePanel();

  void OnCreate() override;
  void OnDestroy() override;
};

class Popup : public Component {
 public:
  Text* popupText = nullptr;
  Button* yes_btn = nullptr;
  Button* no_btn = nullptr;
  Text* yes_btn_Text = nullptr;
  Text* no_btn_Text = nullptr;

  // Fills the texts, places the pop-up under `canvas` stretched over it at scale 1,
  // and wires the buttons: no re-opens the guard and destroys the pop-up; yes runs
  // `action`, then does the same.
  void Init(Transform* canvas, const std::string& popupMessage, const std::string& nobtntxt,
            const std::string& yesbtntxt, std::function<void()> action);

 private:
  void Close();
  bool closed_ = false;  // one answer per pop-up, even if both buttons fire in one frame
};

class UIController : public Component {
 public:
  static inline UIController* Instance = nullptr;  // the first one kept
  GameObject* mainInterfaceRoot = nullptr;
  // True: no guarded pop-up is open, a new one may be opened.
  bool isPopIsThere = true;
  // The pop-up interface resource (scene data: the app's pop-up art).
  Template popupTemplate;

  // Creates the pop-up from its resource and returns it (null without a resource).
  Popup* CreatePopup();

  void OnCreate() override;
  void OnDestroy() override;
};

}  // namespace ludo
