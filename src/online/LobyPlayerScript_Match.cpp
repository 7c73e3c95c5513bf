// The match's messages on the player objects: the arbiter role and the start-up
// handshake. A message is acted on only once this client's match scene holds a
// match controller; before that there is nothing for it to reach.
#include "match/LudoGameMode.h"
#include "online/LobyPlayerScript.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"

namespace ludo {

using M = MessageId;

const std::vector<MessageId>& LobyPlayerScript::MatchMessages() {
  static const std::vector<MessageId> ids = {M::TargetSetSudoServerMatch, M::TargetSetNonSudoServerMatch,
                                             M::TargetSetSudoServerMatchUpdates, M::RpcPlayerGameInitialized,
                                             M::TargetGameInitilised, M::TargetCheckGameInitilised};
  return ids;
}

void LobyPlayerScript::OnMatchMessage(const NetMessage& m) {
  if (!NMSvrScript) return;
  NetworkManagerSvrsScript& nm = *NMSvrScript;
  LudoGameMode* gm = LudoGameMode::instance;
  switch (m.id()) {
    case M::TargetSetSudoServerMatch:
      nm.bIsSudoServer = true;
      Log::Info("online: Is Sudo Server = True");
      // A match already placed here starts its handshake now.
      if (gm) gm->StartAllPlayersInitialisedCheck();
      return;
    case M::TargetSetNonSudoServerMatch:
      nm.bIsSudoServer = false;
      Log::Info("online: Is Sudo Server = False");
      return;
    case M::TargetSetSudoServerMatchUpdates: {
      nm.bIsSudoServer = true;
      Log::Info("online: Is Sudo Server = True (handed over)");
      if (nm.playersMatch && m.Ints(1)) nm.playersMatch->DisconnectedTime = *m.Ints(1);
      return;
    }
    case M::RpcPlayerGameInitialized:
      if (gm) gm->PlayerGameInitializedAsked();
      return;
    case M::TargetGameInitilised:
      // Sent on the answering client's object: its seat is the one ready.
      if (gm) gm->GameInitializeStart(true, plrIndex);
      return;
    case M::TargetCheckGameInitilised:
      if (gm) gm->CheckPlayerCanStartTurn();
      return;
    default: return;
  }
}

}  // namespace ludo
