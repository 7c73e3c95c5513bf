#pragma once
// A headless offline match with real seats, pieces and physics, driven frame by
// frame. The die is a scripted stand-in (the real one is another folder's): a
// throw settles at once on the number the match drew and hands it to the seat
// on turn as the die does at rest (a six or any number after stored ones is
// stored, the side panel shows it, then the legal-move check runs).
#include <functional>
#include <memory>
#include <vector>

#include "board/GlobalPosition.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "match/MatchTemplates.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Headless.h"
#include "seats/PlayerScript.h"

namespace ludo::testing {

class ScriptedDice : public MatchDice {
 public:
  int resets = 0, centreTurns = 0;
  bool spinning = false, centring = false;
  void RpcResetDiceSize() override { ++resets; }
  void RpcSetDicePositionAndQuat(const Vector3& p, const Quaternion& q) override {
    transform()->SetPositionAndRotation(p, q);
  }
  void StartAutomaticRotationBeforeThow() override { spinning = true; }
  void StopAutomaticRotationBeforeThow() override { spinning = false; }
  bool IsAutomaticallyRotating() const override { return spinning; }
  void RotateDiceToDiceNumAtCenter(int, bool) override { centring = true, ++centreTurns; }
  void StopDiceRotationToDiceNumAtCenter() override { centring = false; }
  bool IsRotatingToDiceNumAtCenter() const override { return centring; }
  void RollDice(const Vector3&, float, const Vector3&, const Vector3&) override {}
  void StationeryDiceJuggleAndThrow() override {}
};

// The computer opponent's throw driver stand-in: records that a throw is owed.
class ScriptedAiBrain : public AiTurnDriver {
 public:
  bool throwOwed = false;
  int starts = 0;
  void StartAiTurn(int, GameObject*, bool) override { throwOwed = true, ++starts; }
  void StopIStartAiTurnCorotine() override { throwOwed = false; }
  Vector3 CalculateAi3D_DiceThrowLocation() override { return Vector3{0, 90, 0}; }
};

// Edits the match's turn state the way a restored record puts it.
template <class Edit>
void EditTurn(LudoGameMode& gm, Edit&& edit) {
  MatchTurnState state = gm.TurnStateCopy();
  edit(state);
  gm.RestoreTurnState(state);
}

// Picks the first movable piece: a track piece in M, else a closed piece on a
// six, else an end-line piece that fits.
int FirstMovablePiece(PlayerScript& seat, int dMv);

class FirstMovableChooser : public AiPieceChooser {
 public:
  int SelectAiPieceToMove(LudoGameMode& match, int diceNum) override;
};

struct MatchOptions {
  int humans = 4;
  int aiSelector = 0;
  uint32_t seed = 7;
  double frameDelta = 1.0 / 30.0;
  float timeScale = 4.0f;
};

class MatchHarness {
 public:
  explicit MatchHarness(MatchOptions options = {});
  ~MatchHarness();

  Runtime rt;
  HeadlessLoop loop{rt, 1.0 / 30.0};
  Random random;
  NetworkManagerLink* nm = nullptr;
  LudoGameModeSelectionData* selection = nullptr;
  LudoGameMode* gm = nullptr;
  ScriptedAiBrain* ai = nullptr;
  FirstMovableChooser chooser;
  Template pieceTemplate;

  PlayerScript* Seat(int playersIndexEntry) const;
  LudoPieceBehaviour* Piece(int seat, int pieceId) const;
  ScriptedDice* Die() const;
  // Runs until every seat has its pieces and the first throw is awaited.
  void StartMatch();
  // The seat whose throw is awaited, or null.
  PlayerScript* AwaitingThrow() const;
  // The seat whose human piece choice is awaited, or null.
  PlayerScript* AwaitingChoice() const;
  // Plays the throw the match drew (or `forced`, with the six bonus fixed as the
  // draw would have set it) for the seat on turn, as the die at rest does.
  void Throw(int forced = 0);
  // Runs frames until a throw or a choice is awaited, or the match has ended.
  bool RunUntilDecision(double realSeconds = 60.0);
  // Runs frames until `p` has finished its move.
  void RunUntilIdle(LudoPieceBehaviour* p);
  // Puts a piece on a global position with the restore placement.
  void Place(int seat, int pieceId, int globalPosition);
};

}  // namespace ludo::testing
