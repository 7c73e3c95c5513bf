// The rockets of an online match: the local player's messages out, the others'
// checked and applied to their seats. See OnlineRockets.h.
#include "powerups/OnlineRockets.h"

#include "match/LudoGameMode.h"
#include "online/LobyPlayerScript.h"
#include "online/NetworkManagerSvrsScript.h"
#include "online/OnlineMatchNetwork.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "powerups/RocketController.h"
#include "powerups/RocketKinds.h"
#include "powerups/SeatRockets.h"

namespace ludo {

using M = MessageId;

OnlineRockets* OnlineRockets::Of(Runtime& runtime) { return runtime.FindObjectOfType<OnlineRockets>(true); }

OnlineRockets* OnlineRockets::Install(Runtime& runtime, NetworkManagerSvrsScript& nm) {
  RocketController* controller = RocketController::Of(runtime);
  if (!controller) return nullptr;
  auto* self = controller->gameObject()->GetComponent<OnlineRockets>();
  if (!self) self = controller->gameObject()->AddComponent<OnlineRockets>();
  self->manager = &nm;
  self->controller = controller;
  controller->link = self;
  RegisterHandlers(nm.client());
  // Set now: the seats are bound in the match's first frames.
  if (OnlineMatchNetwork* network = self->Network()) {
    Ref<OnlineRockets> alive(self);
    network->onSeatBound = [alive](SeatController& seat) {
      if (OnlineRockets* r = alive.Get()) r->SeatBound(seat);
    };
  }
  return self;
}

void OnlineRockets::RegisterHandlers(NetClient& client) {
  for (MessageId id : {M::RpcSendRocketSelectionInfo, M::RpcSendRocketAimingInfo, M::RpcSendRocketLaunchInfo}) {
    client.SetHandler(id, [](const NetCall& call) {
      auto* sender = dynamic_cast<LobyPlayerScript*>(&call.object);
      OnlineRockets* self = sender ? Of(sender->runtime()) : nullptr;
      if (!self) {
        Log::Warning("rockets: ", call.message.name(), " with no online match here; dropped");
        return;
      }
      self->Receive(*sender, call.message);
    });
  }
}

OnlineMatchNetwork* OnlineRockets::Network() const {
  return manager ? dynamic_cast<OnlineMatchNetwork*>(manager->MatchNetworkLink()) : nullptr;
}

void OnlineRockets::OnDestroy() {
  // The seat-bound hook holds a weak link only, and may be the next match's by now.
  if (controller && controller->link == this) controller->link = nullptr;
}

// ---------------------------------------------------------------- out

bool OnlineRockets::Send(int seat, const NetMessage& message) {
  LobyPlayerScript* local = manager ? manager->GetOnlineLocalPlayer() : nullptr;
  if (!local) {
    Log::Warning("rockets: ", message.name(), " not sent: no connection");
    return false;
  }
  // Only an owner may send on an object: the local player's seat is the only one.
  if (local->plrIndex != seat) {
    Log::Warning("rockets: ", message.name(), " for seat ", seat, " not sent: the local player plays seat ",
                 local->plrIndex);
    return false;
  }
  return local->SendCommand(message);
}

void OnlineRockets::SelectRocket(int seat, const std::string& rkey) {
  if (Send(seat, NetMessage(M::CmdPlayerSelectRocket, {rkey}))) Tell(OnlineRocketEvent::Kind::Select, seat, true, rkey, {});
}

void OnlineRockets::AimUpdate(int seat, const Vector3& AimingPosition) {
  if (Send(seat, NetMessage(M::CmdPlayerSendRocketAimingInfo, {AimingPosition})))
    Tell(OnlineRocketEvent::Kind::Aim, seat, true, "", AimingPosition);
}

void OnlineRockets::Launch(int seat, const Vector3& AimingPosition) {
  if (Send(seat, NetMessage(M::CmdPlayerSendRocketLaunchInfo, {AimingPosition})))
    Tell(OnlineRocketEvent::Kind::Launch, seat, true, "", AimingPosition);
}

void OnlineRockets::Tell(OnlineRocketEvent::Kind kind, int seat, bool local, const std::string& key,
                         const Vector3& point) {
  if (!onEvent) return;
  OnlineRocketEvent e;
  e.kind = kind;
  e.seat = seat;
  e.local = local;
  e.key = key;
  e.point = point;
  onEvent(e);
}

// ---------------------------------------------------------------- in

const char* OnlineRockets::Receive(LobyPlayerScript& sender, const NetMessage& message) {
  const int seatIndex = sender.plrIndex;
  auto refuse = [&](const char* why) {
    Log::Warning("rockets: ", message.name(), " on the object of seat ", seatIndex, " refused: ", why);
    return why;
  };
  LudoGameMode* gm = controller ? controller->match : nullptr;
  if (!gm || !gm->bOnline) return refuse("no online match here");
  if (sender.isLocalPlayer()) return refuse("it is this client's own object");
  // The seat the object is bound to, and bound back to it: the sender's own seat.
  // Compared before it is read: the object's seat may have left the match.
  if (seatIndex < 0 || seatIndex >= static_cast<int>(gm->PlayersIndex.size())) return refuse("no seat of the match");
  SeatController* seat = gm->SeatAt(seatIndex);
  if (!seat || seat != sender.playerScript) return refuse("the object is not bound to that seat");
  if (seat->playerObject.Get() != sender.gameObject() || seat->PlayerIndex() != seatIndex)
    return refuse("the seat is bound to another object");
  if (gm->IsPlayedHere(*seat)) return refuse("the seat is played on this device");
  auto* arsenal = seat->gameObject()->GetComponent<SeatRockets>();
  if (!arsenal) return refuse("the seat has no rockets");

  switch (message.id()) {
    case M::RpcSendRocketSelectionInfo: {
      const std::string& key = message.String(0);
      if (!IsRocketKey(key)) return refuse("not a rocket");
      if (!arsenal->RpcSendRocketSelectionInfo(key)) return refuse("the selection was not taken");
      Tell(OnlineRocketEvent::Kind::Select, seatIndex, false, key, {});
      return nullptr;
    }
    case M::RpcSendRocketAimingInfo:
    case M::RpcSendRocketLaunchInfo: {
      const Vector3 p = message.Vector(0);
      if (!SeatRockets::IsBoardPoint(p)) return refuse("the point is not on the board");
      const bool aiming = message.id() == M::RpcSendRocketAimingInfo;
      if (!arsenal->RemoteLaunchRocket(p, aiming)) return refuse("the seat has no rocket ready");
      Tell(aiming ? OnlineRocketEvent::Kind::Aim : OnlineRocketEvent::Kind::Launch, seatIndex, false, "", p);
      return nullptr;
    }
    default: return refuse("not a rocket message");
  }
}

void OnlineRockets::SeatBound(SeatController& seat) {
  // A seat is built once its player is known (once only; a later binding keeps it).
  if (auto* arsenal = seat.gameObject()->GetComponent<SeatRockets>()) arsenal->InitializeRockets();
  LudoGameMode* gm = controller ? controller->match : nullptr;
  // Bound anew: on the rejoiner as every seat is given back, elsewhere as the
  // rejoiner's seat is. The local player's ready kind is told again.
  const bool anew = gm && (gm->bGameInitialised || (manager && manager->bReconnectingDisconnectedGame));
  if (!anew || !controller) return;
  for (SeatRockets* s : controller->Seats())
    if (s->PlayedHere()) s->ReannounceSelection();
}

}  // namespace ludo
