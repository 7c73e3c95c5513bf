#pragma once
// What the die needs from the match. The match controller (LudoGameMode) implements
// this; each member stands for the match operation or field of the same name.
// The die never owns the match: it holds a plain pointer (`_ludoGameMode`) that the
// match sets when it creates the die and clears before it goes away.
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace ludo {

class DiceMatchHooks {
 public:
  virtual ~DiceMatchHooks() = default;

  // --- match state read by the die
  virtual bool bStationeryDice() const = 0;  // stationary-die mode
  virtual bool Get2D() const = 0;            // the 2D (top) view is shown (`bIs2D`)
  virtual bool bOnline() const = 0;          // an online match
  // The seat on turn (`playerDataIndex`) is played on this device by its local player.
  virtual bool IsLocalPlayerTurn() const = 0;
  virtual int playerDataIndex() const = 0;  // the seat on turn

  // --- board data of the seat on turn (LudoSpawnPointData)
  virtual Vector3 playerDiceResetPoints(int seat) const = 0;
  virtual Vector3 PlayerRotation(int seat) const = 0;  // Euler degrees (pitch, yaw, roll)
  // Right vector of the seat object on turn (its seat place and rotation).
  virtual Vector3 PlayerOnTurnRight() const = 0;

  // --- match operations the die calls
  // The die came to rest at the centre showing `number`: the match records it
  // (the stored numbers, the side panel) and runs the legal-move check.
  virtual void DiceCameToRest(int number) = 0;
  virtual void SetWallCollision(bool bCol) = 0;
  virtual bool bWallsDisabled() const = 0;
  // Hides `YourTurn_ThrowDiceMessageUIObject` when a throw starts.
  virtual void HideYourTurn_ThrowDiceMessageUIObject() = 0;
  virtual void StopDiceThrowHandGuesture() = 0;
  virtual void StopTurnTimer() = 0;
  // One-shot sound at a position; pitch uniform in [pitchMin, pitchMax], volume
  // `volume` plus a uniform spread in [-volumeRandomBy, volumeRandomBy].
  virtual void PlaySFXSound(const std::string& clip, const Vector3& location, float pitchMin,
                            float pitchMax, bool bSecondary, float volume,
                            float volumeRandomBy) = 0;
  // The haptic feedback set for a six (`feedBacksToTrigger_GotSix`).
  virtual void PlayGotSixHaptic() = 0;

  // --- throws computed without touch
  virtual Vector3 CalculateAi3D_DiceThrowLocation() = 0;
  // `Non2DDiceThrow` of the local player's seat controller online, of the seat on
  // turn offline (it also switches the walls off).
  virtual void Non2DDiceThrow(float& strnth, Vector3& thrDirection) = 0;
};

}  // namespace ludo
