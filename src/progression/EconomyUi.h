#pragma once
// How the economy's components talk to the player: one line on the info panel
// ("Not Enough Gold", "Invalid code", ...) and the guarded yes/no confirmation.
// The front end binds both (frontend/EconomyBinding.h); unbound, a message is only
// logged and a confirmation answers yes at once (tests of the rules alone).
#include <functional>
#include <string>

namespace ludo::EconomyUi {

struct Hooks {
  std::function<void(const std::string& text)> info;
  // Opens a guarded confirmation; false when another guarded pop-up is open (nothing
  // opened, `onYes` never runs).
  std::function<bool(const std::string& text, const std::string& no, const std::string& yes,
                     std::function<void()> onYes)>
      confirm;
};

void Bind(Hooks hooks);
void Unbind();

void Info(const std::string& text);
bool Confirm(const std::string& text, const std::string& no, const std::string& yes, std::function<void()> onYes);
// "Are you Sure?" with "No" and "Yes": the shop's and the gold packs' question.
bool ConfirmPurchase(std::function<void()> onYes);

}  // namespace ludo::EconomyUi
