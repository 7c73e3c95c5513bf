#pragma once
// The turn timer: one visible countdown per phase (10 s to throw, 10 s to pick a
// piece) and the automatic play when it runs out. One component on the match
// controller's object; the match reaches it through `LudoGameMode::turnTimer`.
//
// Offline the timer acts itself on expiry: the die is thrown automatically, or a
// random legal piece moves (none: the turn ends). Online only the sudo-server
// client acts; its messages go through TurnTimerNetwork (the online layer's).
// A computer seat stops the timer before it throws and never chooses through it.
#include <functional>
#include <string>

#include "match/LudoGameMode.h"
#include "platform/scene/Component.h"

namespace ludo {

// The countdown's label (on `TurnTimerText`): the number shown, "10" ... "0".
class TurnTimerLabel : public Component {
 public:
  std::string text;
};

// The die's automatic throw (`DiceThrowingInfo` with zero values), implemented by
// the die's binding to the match (src/dice), which this folder cannot include.
class AutomaticDiceThrow {
 public:
  virtual ~AutomaticDiceThrow() = default;
  // Throw type `Two_D` when `stationaryMatch`, else `Stationery`; every other value
  // zero: the die turns these into a throw from the seat's own throw point.
  virtual void ThrowOnTimeUp(bool stationaryMatch) = 0;
};

// What the timer sends online (the online layer). Absent: the online branches do nothing.
class TurnTimerNetwork {
 public:
  virtual ~TurnTimerNetwork() = default;
  virtual bool bReconnectingDisconnectedGame() const = 0;
  virtual bool IsReconnecting(int playerTurn) const = 0;  // back, but still waiting for the state
  virtual bool HasPlayerObject(int playerTurn) const = 0;  // its LobyPlayerScript exists
  virtual void CmdMoveDisconnectedPlayerTurnPiece(int pieceId) = 0;
  virtual void CmdTurnTimerEnded(ETurnTimerState state, int playerTurn) = 0;
  virtual void CmdTurnTimerEndedCallback(ETurnTimerState state) = 0;
};

class TurnTimer : public Component, public TurnTimerDriver {
 public:
  static constexpr float kMaxTimeToDisplay = 10.0f;

  LudoGameMode* _ludoGameMode = nullptr;  // the component's own object's when unset
  TurnTimerNetwork* network = nullptr;
  float MaxTime = 10.0f;  // the running countdown's real limit

  // Observers (tools): a countdown started for this state; a phase expired.
  std::function<void(ETurnTimerState)> onStarted;
  std::function<void(ETurnTimerState)> onExpired;

  void OnCreate() override;

  // ---- TurnTimerDriver (the match's StartTurnTimer / StopTurnTimer)
  void StartTurnTimer(LudoGameMode& match) override;
  void StopTurnTimer(LudoGameMode& match) override;
  void PlayOnTimeUp(LudoGameMode& match, ETurnTimerState expired) override;

  void AutomaticPlayerTurnOnTimeUp(ETurnTimerState turnTimer);
  int RandomlySelectPieceToMoveAutomatically();
  void TimerTimeUpOnlineAction();

  // Badge colour for the count k (green -> yellow by 5, -> red by 10).
  static Color BadgeColor(int k, const Color& yellow);

 private:
  Routine ITurnTimer();
  void ShowBadge(bool shown);
  void SetLabel(int value);
};

}  // namespace ludo
