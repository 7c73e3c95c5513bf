#pragma once
// The rockets of an online match. What the local player does with its seat's
// rockets goes out on its own networked player object (CmdPlayerSelectRocket,
// CmdPlayerSendRocketAimingInfo, CmdPlayerSendRocketLaunchInfo); what the others
// send comes back relayed on the sender's object (RpcSendRocketSelectionInfo,
// RpcSendRocketAimingInfo, RpcSendRocketLaunchInfo) and goes to the arsenal of the
// seat that object is bound to, once it passes the checks (Receive).
//
// Seats are built when they are bound to their players (SeatRockets waits for its
// binding when it starts without one); every binding after the match has begun
// (a rejoin, on every client) has the local player's ready kind told again, so the
// rejoiner and the others show every seat's ready rocket.
//
// A component beside the match's RocketController, for the match scene's life:
// it is the controller's link and the online match network's seat-bound hook
// while it lives.
#include <functional>
#include <string>

#include "platform/core/Math.h"
#include "platform/net/NetEndpoint.h"
#include "platform/scene/Runtime.h"
#include "powerups/RocketLink.h"

namespace ludo {

class LobyPlayerScript;
class NetworkManagerSvrsScript;
class OnlineMatchNetwork;
class RocketController;
class SeatController;

// A rocket message this client sent (local) or accepted from another player.
struct OnlineRocketEvent {
  enum class Kind { Select, Aim, Launch };
  Kind kind = Kind::Select;
  int seat = -1;
  bool local = false;
  std::string key;         // Select
  Vector3 point{0.0f};     // Aim, Launch
};

class OnlineRockets : public Component, public RocketLink {
 public:
  NetworkManagerSvrsScript* manager = nullptr;
  RocketController* controller = nullptr;
  // Every message sent or accepted, after it is applied here (tools print them).
  std::function<void(const OnlineRocketEvent&)> onEvent;

  // Adds the component to the match's RocketController (when the scene has one)
  // for an online match on `nm`. Null without a controller.
  static OnlineRockets* Install(Runtime& runtime, NetworkManagerSvrsScript& nm);
  static OnlineRockets* Of(Runtime& runtime);
  // Sets the handlers of the relayed rocket messages on the client.
  static void RegisterHandlers(NetClient& client);

  void OnDestroy() override;

  // RocketLink: sent on the local player's object, for the local player's seat only.
  void SelectRocket(int seat, const std::string& rkey) override;
  void AimUpdate(int seat, const Vector3& AimingPosition) override;
  void Launch(int seat, const Vector3& AimingPosition) override;

  // A relayed rocket message on `sender`'s object: applied to the seat that object
  // is bound to. Refused (logged, nothing applied) unless the match is placed, the
  // object is another player's and bound both ways to a seat still in the match,
  // the key is one of the six kinds and a point is finite and over the board.
  // Returns the reason of a refusal, or null when applied.
  const char* Receive(LobyPlayerScript& sender, const NetMessage& message);

  // A seat was bound to its player object (the online match network's hook).
  void SeatBound(SeatController& seat);

 private:
  bool Send(int seat, const NetMessage& message);
  void Tell(OnlineRocketEvent::Kind kind, int seat, bool local, const std::string& key, const Vector3& point);
  OnlineMatchNetwork* Network() const;
};

}  // namespace ludo
