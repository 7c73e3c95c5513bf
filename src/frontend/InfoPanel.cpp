// The info panel and the confirmation pop-up.
#include "frontend/InfoPanel.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace ludo {

// The first panel created stays the shared one; a later copy doesn't replace it.
void TextInfoPanelScriptPersistant::OnCreate() {
  if (!instance) instance = this;
}

void TextInfoPanelScriptPersistant::OnDestroy() {
  // Only the registered panel clears the pointer, so destroying a spare copy leaves the shared one
  // in place.
  if (instance == this) instance = nullptr;
}

void TextInfoPanelScriptPersistant::TextInfoControl(const std::string& text) {
  if (textInfo) textInfo->text = text;
  if (panelActive) panelActive->SetActive(true);
}

void TextInfoPanelScriptPersistant::HidePanel() {
  if (panelActive) panelActive->SetActive(false);
}

void UIController::OnCreate() {
  if (!Instance) Instance = this;
}

void UIController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// Returns null when the template is unset or carries no Popup; in the second case the new object
// is destroyed first, so nothing stray stays in the scene.
Popup* UIController::CreatePopup() {
  if (!popupTemplate) {
    Log::Error("UIController: no pop-up resource");
    return nullptr;
  }
  GameObject* o = runtime().Instantiate(popupTemplate);
  auto* popup = o->GetComponent<Popup>();
  if (!popup) {
    Log::Error("UIController: the pop-up resource has no Popup");
    runtime().Destroy(o);
  }
  return popup;
}

void Popup::Init(Transform* canvas, const std::string& popupMessage, const std::string& nobtntxt,
                 const std::string& yesbtntxt, std::function<void()> action) {
  if (popupText) popupText->text = popupMessage;
  if (no_btn_Text) no_btn_Text->text = nobtntxt;
  if (yes_btn_Text) yes_btn_Text->text = yesbtntxt;
  if (canvas) transform()->SetParent(canvas, false);
  // Scale and stretch are set after parenting, so they apply relative to the canvas.
  transform()->SetLocalScale(Vector3{1.0f});
  if (auto* rect = gameObject()->GetComponent<RectTransform>()) rect->Stretch();
  Ref<Popup> self(this);
  if (no_btn) {
    // Clears earlier listeners, so a repeated Init can't make one tap run two actions.
    no_btn->onClick.RemoveAllListeners();
    no_btn->onClick.AddListener([self] {
      if (self && !self->closed_) self->Close();
    });
  }
  if (yes_btn) {
    yes_btn->onClick.RemoveAllListeners();
    yes_btn->onClick.AddListener([self, action = std::move(action)] {
      if (!self || self->closed_) return;
      if (action) action();
      // The action may have destroyed this pop-up, so the reference is tested again. Until Close
      // runs, isPopIsThere is still false, so a confirmation asked from inside the action is
      // refused.
      if (self) self->Close();
    });
  }
}

void Popup::Close() {
  // Makes both buttons ignore taps that arrive after closing.
  closed_ = true;
  if (UIController::Instance) UIController::Instance->isPopIsThere = true;
  runtime().Destroy(gameObject());
}

}  // namespace ludo
