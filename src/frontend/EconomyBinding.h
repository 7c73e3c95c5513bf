#pragma once
// The economy's messages and confirmations (progression/EconomyUi.h) shown by the
// front end: a message on the persistent info panel, a confirmation as the guarded
// yes/no pop-up of UIController (one at a time; a second tap while it is open opens
// nothing).
namespace ludo {

void BindEconomyUi();

}  // namespace ludo
