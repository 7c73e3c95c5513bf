/*
 * Routes messages and yes/no questions through one shared set of callbacks, which Bind replaces
 * whole and Unbind empties.
 */
#include "progression/EconomyUi.h"

#include "platform/core/Log.h"

namespace ludo::EconomyUi {
namespace {
Hooks& Current() {
  static Hooks hooks;
  return hooks;
}
}  // namespace

void Bind(Hooks hooks) { Current() = std::move(hooks); }
void Unbind() { Current() = Hooks{}; }

void Info(const std::string& text) {
  Log::Info("economy: ", text);
  if (Current().info) Current().info(text);
}

// With a hook bound, true means that the question opened, not that the player agreed; onYes is the
// only sign of that.
bool Confirm(const std::string& text, const std::string& no, const std::string& yes, std::function<void()> onYes) {
  if (Current().confirm) return Current().confirm(text, no, yes, std::move(onYes));
  if (onYes) onYes();
  return true;
}

bool ConfirmPurchase(std::function<void()> onYes) { return Confirm("Are you Sure?", "No", "Yes", std::move(onYes)); }

}  // namespace ludo::EconomyUi
