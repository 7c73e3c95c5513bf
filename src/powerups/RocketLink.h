#pragma once
// Where the local player's rocket actions go besides this device: the online
// client implements it over the networked player object (CmdPlayerSelectRocket,
// CmdPlayerSendRocketAimingInfo, CmdPlayerSendRocketLaunchInfo). Offline there is
// no one to tell and the controller has no link: every action is applied here,
// and only here.
//
// What comes back from the other players goes straight into the seat's arsenal
// (SeatRockets::RpcSendRocketSelectionInfo, SeatRockets::RemoteLaunchRocket), which
// checks every value before a replica acts on it.
#include <string>

#include "platform/core/Math.h"

namespace ludo {

class RocketLink {
 public:
  virtual ~RocketLink() = default;
  // The local player selected kind `rkey` on its seat (already selected here); also
  // sent again when the seat is bound anew after a rejoin (SeatRockets::ReannounceSelection).
  virtual void SelectRocket(int seat, const std::string& rkey) = 0;
  // The aimed point on the board while the local player drags: at the first board hit,
  // then at most once per LudoGameMode::RocketRemoteLaunchInfoSendInterval.
  virtual void AimUpdate(int seat, const Vector3& AimingPosition) = 0;
  // The rocket was released towards `AimingPosition`.
  virtual void Launch(int seat, const Vector3& AimingPosition) = 0;
};

}  // namespace ludo
