#pragma once
// One seat's rockets in a match: the arsenal built from the arsenal string, the
// selection buttons, the one model standing ready at the seat's board corner, and
// its stand. A component on the seat object beside the seat controller
// (PlayerScript); it goes with the seat, so a seat that leaves takes its rockets
// and buttons with it (RemoveRockets).
//
// Counting. A launch from a seat played on this device (offline every seat, online
// the local player's) spends one rocket of its kind from the device player's stock
// and saves the stock. Offline every seat holds a copy of the one stock: the copies
// follow the stock, so a kind spent by one seat is spent for all of them (its
// buttons go, its ready models go) and the stock never goes below zero. Other
// players' counts are not tracked.
//
// Aiming starts through the seat's touch: the seat's throw control is wrapped, so a
// touch that hits this seat's ready rocket starts its aim (TryAimRocket); everything
// else goes on to the die's throw control.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Runtime.h"
#include "seats/SeatSeams.h"

namespace ludo {

class LudoGameMode;
class NetworkManagerLink;
class PlayerScript;
class RocketController;
class RocketLink;
class RocketsScripts;

struct PlayersRocketObjectInfo {
  PlayersRocketObjectInfo() = default;
  PlayersRocketObjectInfo(int count, std::string key) : NumberOfRockets(count), RocketKey(std::move(key)) {}
  int NumberOfRockets = 0;  // rockets left in this match
  std::string RocketKey;
  GameObject* RocketObject = nullptr;  // the model made for this entry, or none
};

class SeatRockets : public Component {
 public:
  // ---- the arsenal (index = position in the arsenal string)
  std::map<int, PlayersRocketObjectInfo> RocketsAvailable;
  std::map<int, GameObject*> RocketIcons;  // the selection buttons
  RocketsScripts* RocketSelectedToLaunch = nullptr;  // the model standing ready, or none
  GameObject* stand = nullptr;  // the launch stand at the corner (shown under a ready rocket)
  // Offline the arsenal is built at the seat's first frame, online too when the
  // seat's player is bound by then. A seat bound later (a rejoin) is built when the
  // online set-up calls InitializeRockets; clearing this always waits for that call.
  bool bInitializeOnStart = true;

  void Start() override;  // wraps the seat's throw control and builds the arsenal
  void OnDestroy() override;

  // ---- arsenal and selection
  // Builds the arsenal from the arsenal string (offline and for the local player: the
  // stock; online for another player: its "Rockets" resource), creates the buttons
  // where this device shows them, and readies the first kind that has rockets (a
  // remote seat: its first entry). Nothing for an empty string. Once per seat.
  void InitializeRockets();
  // Loads the icon of `key` and makes the button for arsenal index `index` (once).
  void LoadRocketIcons(int index, const std::string& key);
  void LoadRocketIconsFromAvailableRockets();
  // Loads the model of `key` and stands it at the corner as the ready rocket of `indx`.
  void LoadRocket(const std::string& key, int indx);
  // Makes `key` the ready rocket: nothing when it already is; a rocket being aimed or
  // flying is not replaced. False for a key that is not a rocket.
  bool SelectRocket(const std::string& key, int indx);
  // A selection button of this seat was pressed: selects its kind when it has
  // rockets, and tells the other players (online, local seat).
  void PrepareRocket(int index);
  // Destroys the models, clears the arsenal, releases the model's load handle.
  void RemoveRockets();
  // Releases the icons' load handles (the buttons stay).
  void RemoveRocketsIcons();

  // ---- from the other players (the online client calls these; values are checked)
  // Another player selected `rkey` for this seat: the seat's arsenal index 0. False
  // (nothing changes) for a key that is not a rocket.
  bool RpcSendRocketSelectionInfo(const std::string& rkey);
  // An aim point (`bAiming`) or the launch of this seat's ready rocket. False (nothing
  // changes) for a point that is not finite or lies off the board, or without a ready
  // rocket.
  bool RemoteLaunchRocket(const Vector3& AimingPosition, bool bAiming);
  // After a rejoin: tells the others the kind standing ready, if any; a model still
  // loading is told once it stands.
  void ReannounceSelection();

  // ---- queries
  PlayerScript* seat() const;
  LudoGameMode* Match() const;
  NetworkManagerLink* Stock() const;
  RocketController* Controller() const;
  int SeatIndex() const;
  // Played on this device: offline every seat, online the local player's.
  bool PlayedHere() const;
  // Where this seat's actions go besides this device (online, local seat); null offline.
  RocketLink* Link() const;
  // Rockets left of arsenal entry `index` (0 without one).
  int CountOf(int index) const;
  // The throw control this seat's rocket aiming stands in front of (the die's), once started.
  SeatThrowControl* wrappedThrowControl() const { return throwControl_.inner; }
  // Whether the ready rocket may be aimed now: it is touchable and a rocket of its
  // kind is left (offline: left in the stock after those already on their way).
  bool MayAim(const RocketsScripts& rocket) const;
  // The point may be an aim point: finite and over the board.
  static bool IsBoardPoint(const Vector3& p);

  // ---- called by the rocket and the controller
  // A rocket of this seat burst: one of its kind is spent and the stock saved (when
  // played here). Returns the rockets left of its entry.
  int RocketBlasted(RocketsScripts& rocket);
  // The rocket's object is going.
  void RocketGone(RocketsScripts* rocket);
  // Offline: the entries of `key` take the stock's count; a kind at 0 loses its
  // buttons and its ready model.
  void FollowStock(const std::string& key, int count);

 private:
  // The seat's throw control with rocket aiming in front of it.
  class ThrowControl : public SeatThrowControl {
   public:
    SeatRockets* owner = nullptr;
    SeatThrowControl* inner = nullptr;
    void JuggleDiceUnderFinger(PlayerScript& s) override;
    void ComputeThrow(PlayerScript& s, Vector3& direction, float& strength) override;
    void TCmdThrowDice(PlayerScript& s, const Vector3& direction, float strength) override;
    bool TryAimRocket(PlayerScript& s, GameObject* hit) override;
  };
  void SetReady(RocketsScripts* rocket);
  void MakeStand();
  ThrowControl throwControl_;
  AssetHandle<Template> modelHandle_;
  std::vector<AssetHandle<Sprite>> iconHandles_;
  mutable Ref<RocketController> controller_;  // found on first use
  bool initialised_ = false;
  bool announcePending_ = false;  // ReannounceSelection came before the model
};

}  // namespace ludo
