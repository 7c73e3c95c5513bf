#pragma once
// The real die bound to the match and the seats. The die folder comes after
// match and seats, so the binding lives here:
//   - MatchDiceBinding: the match's MatchDice, a component on the die object that
//     forwards to the DiceBehaviour beside it, and gives the die its
//     DiceMatchHooks over LudoGameMode (walls, side panel, the move check ...).
//     It also is the turn timer's AutomaticDiceThrow.
//   - DiceSeatThrowControl: the seats' SeatThrowControl on src/dice's throw
//     rules: the juggle under the finger (2D and 3D), the release throws and the
//     3D rule `Non2DDiceThrow`, one shared instance for every seat.
// The match writes a few MatchDice fields directly (`diceNum`, the centre and
// camera flags, the skin); the binding hands them to the die at every call that
// starts or prepares a throw, and copies the die's flags back every frame.
#include <functional>

#include "dice/DiceBehaviour.h"
#include "dice/DiceMatchHooks.h"
#include "match/LudoGameMode.h"
#include "seats/PlayerScript.h"
#include "seats/SeatSeams.h"
#include "seats/TurnTimer.h"

namespace ludo {

class DiceSeatThrowControl : public SeatThrowControl {
 public:
  void JuggleDiceUnderFinger(PlayerScript& seat) override;
  void ComputeThrow(PlayerScript& seat, Vector3& direction, float& strength) override;
  void TCmdThrowDice(PlayerScript& seat, const Vector3& direction, float strength) override;
  bool TryAimRocket(PlayerScript& seat, GameObject* hit) override;  // no rockets yet: false
  // `Non2DDiceThrow(strnth, thrDirection)` of the seat: walls off, then the 3D rule
  // (a random release point for a computer seat or a remote seat online).
  void Non2DDiceThrow(PlayerScript& seat, float& strnth, Vector3& thrDirection);

  static DiceSeatThrowControl& Shared();
};

// How the throw that just ended was made (for tools): the mode and the face the
// body showed when it ended (for the stationary flips, the last flip's face).
enum class DiceRestMode { Stationary, TwoD, ThreeD };

class MatchDiceBinding : public MatchDice, public AutomaticDiceThrow {
 public:
  DiceBehaviour* die = nullptr;  // the DiceBehaviour of this object when unset

  // Observer (tools): the die arrived at the centre showing `diceNum`.
  std::function<void(int diceNum, int faceUp, DiceRestMode mode)> onRest;

  void OnCreate() override;
  void Start() override;
  void LateUpdate() override;
  // LateUpdate copies the die's flags: work only while they differ.
  FrameNeed frameNeed() const override {
    return !die || (bDiceAtCenterAfterThrow == die->bDiceAtCenterAfterThrow &&
                    diceCenterRotTimeElapsed == die->diceCenterRotTimeElapsed &&
                    bClientPlayerCenterCameraEnd == die->bClientPlayerCenterCameraEnd)
               ? FrameNeed::None
               : FrameNeed::Every;
  }
  void OnDestroy() override;

  // ---- MatchDice
  void RpcResetDiceSize() override;
  void RpcSetDicePositionAndQuat(const Vector3& position, const Quaternion& rotation) override;
  void StartAutomaticRotationBeforeThow() override;
  void StopAutomaticRotationBeforeThow() override;
  bool IsAutomaticallyRotating() const override;
  void RotateDiceToDiceNumAtCenter(int dMv, bool bStart) override;
  void StopDiceRotationToDiceNumAtCenter() override;
  bool IsRotatingToDiceNumAtCenter() const override;
  void RollDice(const Vector3& direction, float strength, const Vector3& torque,
                const Vector3& right) override;
  void StationeryDiceJuggleAndThrow() override;

  // ---- AutomaticDiceThrow (turn timer)
  void ThrowOnTimeUp(bool stationaryMatch) override;

  // ---- DiceMatchHooks over the match
  class Hooks : public DiceMatchHooks {
   public:
    MatchDiceBinding* owner = nullptr;
    LudoGameMode* gm() const { return owner ? owner->ludoGameMode : nullptr; }
    SeatController* seatOnTurn() const;

    bool bStationeryDice() const override;
    bool Get2D() const override;
    bool bOnline() const override;
    bool IsLocalPlayerTurn() const override;
    int playerDataIndex() const override;
    Vector3 playerDiceResetPoints(int seat) const override;
    Vector3 PlayerRotation(int seat) const override;
    Vector3 PlayerOnTurnRight() const override;
    void DiceCameToRest(int number) override;
    void SetWallCollision(bool bCol) override;
    bool bWallsDisabled() const override;
    void HideYourTurn_ThrowDiceMessageUIObject() override;
    void StopDiceThrowHandGuesture() override;
    void StopTurnTimer() override;
    void PlaySFXSound(const std::string& clip, const Vector3& location, float pitchMin,
                      float pitchMax, bool bSecondary, float volume, float volumeRandomBy) override;
    void PlayGotSixHaptic() override;
    Vector3 CalculateAi3D_DiceThrowLocation() override;
    void Non2DDiceThrow(float& strnth, Vector3& thrDirection) override;
  };
  Hooks hooks;

  // Another player's throw, replayed from the values it was thrown with (online).
  void ReplayThrow(EDiceThrowType type, const Vector3& diceLoc, const Quaternion& diceRot,
                   const Vector3& direction, float strength, const Vector3& torque, const Vector3& right);

 private:
  friend class Hooks;
  void Bind();         // gives the die its hooks once the match is known
  void PushToDie();    // the fields the match wrote, into the die
  void MarkThrow();    // remembers the mode of the throw now starting
  DiceRestMode throwMode_ = DiceRestMode::Stationary;
  bool physicalThrow_ = false;
};

}  // namespace ludo
