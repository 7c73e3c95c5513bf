/*
 * Plugs two front-end callbacks into EconomyUi, so economy code can show messages and ask yes/no
 * questions without knowing the widgets. The confirm callback returns true only when a pop-up was
 * really opened.
 */
#include "frontend/EconomyBinding.h"

#include "frontend/InfoPanel.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "progression/EconomyUi.h"

namespace ludo {

void BindEconomyUi() {
  EconomyUi::Hooks hooks;
  hooks.info = [](const std::string& text) {
    if (auto* panel = TextInfoPanelScriptPersistant::instance) panel->TextInfoControl(text);
  };
  hooks.confirm = [](const std::string& text, const std::string& no, const std::string& yes,
                     std::function<void()> onYes) {
    UIController* ui = UIController::Instance;
    if (!ui) {
      Log::Error("economy: no pop-up controller; nothing asked");
      return false;
    }
    if (!ui->isPopIsThere) return false;  // another guarded pop-up is open
    Popup* popup = ui->CreatePopup();
    if (!popup) return false;
    popup->Init(ui->transform(), text, no, yes, std::move(onYes));
    // False means a pop-up is open. It is set only once one exists; Popup::Close sets it back.
    ui->isPopIsThere = false;
    return true;
  };
  EconomyUi::Bind(std::move(hooks));
}

}  // namespace ludo
