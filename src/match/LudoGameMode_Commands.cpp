// The dispatcher and the apply step of every match command, and the turn-state
// writes the seats, the pieces and the timer ask for. Rules held here:
//   - A command is applied only when its fields fit its row, its issuer may send
//     it, the phase accepts it, it is about the seat on turn and it carries the
//     current turn count. Anything else is refused, logged and changes nothing.
//   - The phase changes in SetPhase only; the seats' turn flags follow it.
//   - ThrowDie leaves the physical throw to the issuer (its values are the
//     issuer's); the die reports the end with DieAtRest.
//   - DieAtRest stores the number (a six always, any number while sixes are stored)
//     and runs the seat's legal-move check `legalMoveCheckDelay` later.
//   - ChoosePiece starts the piece's move; EndTurn spends the next stored number or
//     ends the turn (the bonus throws owed keep the seat).
#include <algorithm>

#include "board/GlobalPosition.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/core/Log.h"

namespace ludo {

// ---------------------------------------------------------------- issuing

MatchCommand LudoGameMode::Command(MatchCommandKind kind, CommandIssuer issuer, int value) const {
  MatchCommand c;
  c.kind = kind;
  c.issuer = issuer;
  c.seat = turn_.playerDataIndex;
  c.turnCount = turn_.turnCount;
  c.value = value;
  return c;
}

bool LudoGameMode::Issue(const MatchCommand& command) {
  if (bOnline && commandLink) {
    if (std::string why = CheckMatchCommandFields(command); !why.empty()) {
      Log::Warning("match: not sent ", DescribeMatchCommand(command), ": ", why);
      return false;
    }
    // The local player's choice goes to every device: one this match would refuse
    // goes nowhere (elsewhere it would be refused the same way, after the wait).
    if (command.kind == MatchCommandKind::ChoosePiece && command.issuer == CommandIssuer::SeatOnTurn) {
      if (std::string why = CheckAgainstState(command); !why.empty()) {
        ++refusedCommands_;
        Log::Warning("match: refused ", DescribeMatchCommand(command), ": ", why, " (not sent)");
        return false;
      }
    }
    commandLink->Send(command);
    return true;
  }
  return Dispatch(command);
}

bool LudoGameMode::IssueThrowDie(CommandIssuer issuer) { return Issue(Command(MatchCommandKind::ThrowDie, issuer)); }
bool LudoGameMode::IssueDieAtRest(int number) {
  return Issue(Command(MatchCommandKind::DieAtRest, CommandIssuer::Match, number));
}
bool LudoGameMode::IssueChoosePiece(CommandIssuer issuer, int pieceId) {
  return Issue(Command(MatchCommandKind::ChoosePiece, issuer, pieceId));
}
bool LudoGameMode::IssueEndTurn(CommandIssuer issuer, bool moved) {
  return Issue(Command(MatchCommandKind::EndTurn, issuer, moved ? 1 : 0));
}
bool LudoGameMode::IssueTimerExpired(ETurnTimerState expired) {
  return Issue(Command(MatchCommandKind::TimerExpired, CommandIssuer::Match, static_cast<int>(expired)));
}

// ---------------------------------------------------------------- dispatch

std::string LudoGameMode::CheckAgainstState(const MatchCommand& c) const {
  const MatchCommandRow* row = FindMatchCommandRow(c.kind);
  if (!(row->phases & PhaseBit(turn_.phase))) return std::string("out of phase (") + TurnPhaseName(turn_.phase) + ")";
  if (c.kind == MatchCommandKind::RemoveSeat) {
    if (!SeatAt(c.value)) return "seat " + std::to_string(c.value) + " is not in the match";
    return {};
  }
  if (c.turnCount != turn_.turnCount) return "stale: the match is at turn " + std::to_string(turn_.turnCount);
  if (c.seat != turn_.playerDataIndex) return "seat " + std::to_string(turn_.playerDataIndex) + " is on turn";
  SeatController* seat = SeatAt(turn_.playerTurn);
  if (!seat || seat->PlayerIndex() != c.seat) return "the seat on turn is gone";
  switch (c.kind) {
    case MatchCommandKind::ChoosePiece: {
      // A human choice while the choice is awaited and not yet expired; the match's
      // own choice (a single or automatic move) during the check or on expiry.
      bool human = c.issuer != CommandIssuer::Match;
      if (human && (turn_.phase != TurnPhase::AwaitingChoice || turn_.TurnTimerState == ETurnTimerState::Select_Piece_Expired))
        return "no choice is awaited";
      if (!PieceCanMove(*seat, c.value, turn_.moveNumber))
        return "piece cannot move " + std::to_string(turn_.moveNumber);
      break;
    }
    case MatchCommandKind::TimerExpired: {
      auto want = turn_.phase == TurnPhase::AwaitingThrow ? ETurnTimerState::Dice_Throw_Expired
                                                           : ETurnTimerState::Select_Piece_Expired;
      if (c.value != static_cast<int>(want)) return "timer state does not match the phase";
      break;
    }
    default:
      break;
  }
  return {};
}

bool LudoGameMode::Dispatch(const MatchCommand& command) {
  std::string why = CheckMatchCommandFields(command);
  if (why.empty()) why = CheckAgainstState(command);
  if (!why.empty()) {
    ++refusedCommands_;
    Log::Warning("match: refused ", DescribeMatchCommand(command), ": ", why);
    return false;
  }
  switch (command.kind) {
    case MatchCommandKind::ThrowDie: ApplyThrowDie(command); break;
    case MatchCommandKind::DieAtRest: ApplyDieAtRest(command); break;
    case MatchCommandKind::ChoosePiece: ApplyChoosePiece(command); break;
    case MatchCommandKind::EndTurn: ApplyEndTurn(command); break;
    case MatchCommandKind::TimerExpired: ApplyTimerExpired(command); break;
    case MatchCommandKind::RemoveSeat: QueueSeatRemoval(command.value); break;
  }
  if (onCommandApplied) onCommandApplied(command);
  return true;
}

// ---------------------------------------------------------------- the phase

void LudoGameMode::SetPhase(TurnPhase next) {
  turn_.phase = next;
  if (next == TurnPhase::AwaitingThrow) turn_.TurnTimerState = ETurnTimerState::Dice_Throw;
  if (next == TurnPhase::AwaitingChoice) turn_.TurnTimerState = ETurnTimerState::Select_Piece;
  SyncSeatTurnFlags();
}

void LudoGameMode::SyncSeatTurnFlags() {
  const TurnPhase p = turn_.phase;
  const bool playing = p == TurnPhase::AwaitingThrow || p == TurnPhase::DieRolling || p == TurnPhase::Deciding ||
                       p == TurnPhase::AwaitingChoice || p == TurnPhase::PieceMoving;
  for (size_t i = 0; i < PlayersIndex.size(); ++i) {
    SeatController* seat = SeatAt(static_cast<int>(i));
    if (!seat) continue;
    bool onTurn = static_cast<int>(i) == turn_.playerTurn;
    auto& f = seat->turnFlags_;
    // Offline a computer seat is driven by its brain and never told "my turn".
    f.isMyTurn = onTurn && playing && (bOnline || !seat->bIsAI);
    f.canRollDice = onTurn && p == TurnPhase::AwaitingThrow;
    f.canSelectPiece = onTurn && p == TurnPhase::AwaitingChoice;
  }
}

// ---------------------------------------------------------------- apply steps

void LudoGameMode::ApplyThrowDie(const MatchCommand&) {
  SetPhase(TurnPhase::DieRolling);
  StopTurnTimer();
}

void LudoGameMode::ApplyDieAtRest(const MatchCommand& c) {
  const int n = c.value;
  if (n == 6) {
    turn_.diceNumList.push_back(6);
    turn_.bPlayTurnContinously = false;
  } else if (!turn_.diceNumList.empty()) {
    turn_.diceNumList.push_back(n);
  }
  SetDiceSidePannelDisplay(n);
  SetPhase(TurnPhase::Deciding);
  if (legalMoveCheckDelay <= 0.0) {
    if (SeatController* seat = SeatAt(turn_.playerTurn)) seat->CheckPlayerCanSelectPieceForAction(n);
    return;
  }
  StartRoutine(ILegalMoveCheck(n, turn_.turnCount), "LegalMoveCheck");
}

Routine LudoGameMode::ILegalMoveCheck(int number, int turn) {
  co_await WaitSeconds(legalMoveCheckDelay);
  if (turn != turn_.turnCount || turn_.phase != TurnPhase::Deciding) co_return;
  if (SeatController* seat = SeatAt(turn_.playerTurn)) seat->CheckPlayerCanSelectPieceForAction(number);
}

void LudoGameMode::ApplyChoosePiece(const MatchCommand& c) {
  SeatController* seat = SeatAt(turn_.playerTurn);
  StopTurnTimer();
  SetPhase(TurnPhase::PieceMoving);
  if (LudoPieceBehaviour* piece = seat->Piece(c.value)) piece->MovePiece(turn_.moveNumber);
}

void LudoGameMode::ApplyEndTurn(const MatchCommand& c) {
  SeatController& seat = *SeatAt(turn_.playerTurn);
  auto& list = turn_.diceNumList;
  if (c.value == 1) {  // a move landed: the next stored number while spending
    if (turn_.bPlayTurnContinously && !list.empty()) {
      SpendNextStoredNumber(seat, true);
      return;
    }
    FinishTurn(seat);
    return;
  }
  if (!turn_.b3SixEnd && seat.piecesFinished != 4) {
    if (list.empty() || !turn_.bPlayTurnContinously) {
      FinishTurn(seat);
      return;
    }
    SpendNextStoredNumber(seat, false);
    return;
  }
  // Three sixes, or the seat has nothing left to move: the stored numbers go.
  list.clear();
  turn_.bPlayTurnContinously = false;
  turn_.b3SixEnd = false;
  turn_.bRepeatPlayerTurn = false;
  turn_.repeatTurn = 0;
  ClearSidePannel();
  FinishTurn(seat);
}

void LudoGameMode::SpendNextStoredNumber(SeatController& seat, bool removeFromPanel) {
  turn_.currentDiceNum = turn_.diceNumList.front();
  turn_.diceNumList.erase(turn_.diceNumList.begin());
  if (removeFromPanel) RemoveDiceNumFromSidePannel();
  SetPhase(TurnPhase::Deciding);
  seat.CheckPlayerCanSelectPieceForAction(turn_.currentDiceNum);
}

void LudoGameMode::FinishTurn(SeatController& seat) {
  SetPhase(TurnPhase::TurnOver);
  if (bOnline) {
    seat.RpcMyTurnIsOver();  // online the removals come with the turn-end report
    return;
  }
  seat.MyTurnIsOver();
  if (PlayersToRemove && !PlayersToRemove->empty()) RemoveTimedUpPlayers();
}

void LudoGameMode::ScheduleNextPlayerTurn() {
  StopRoutine("NextPlayerTurn");
  StartRoutine(IWaitThenNextPlayerTurn(), "NextPlayerTurn");
}

Routine LudoGameMode::IWaitThenNextPlayerTurn() {
  if (bOnline) {
    co_await NextFrame();
  } else {
    co_await WaitSeconds(0.2);
  }
  if (diceBehaviour) diceBehaviour->bClientPlayerCenterCameraEnd = false;
  NextPlayerTurn();
}

// ---------------------------------------------------------------- seats leaving

void LudoGameMode::QueueSeatRemoval(int seat) {
  if (!PlayersToRemove) PlayersToRemove = std::make_unique<std::vector<int>>();
  if (std::find(PlayersToRemove->begin(), PlayersToRemove->end(), seat) == PlayersToRemove->end())
    PlayersToRemove->push_back(seat);
}

void LudoGameMode::RemoveTimedUpPlayers() {
  if (!PlayersToRemove) return;
  const std::vector<int> leaving = *PlayersToRemove;
  PlayersToRemove->clear();
  for (int p : leaving) {
    if (p < 0 || p >= static_cast<int>(playingPlayerInfos.size())) continue;
    auto& info = playingPlayerInfos[static_cast<size_t>(p)];
    info.Connected = false;
    info.Abandoned = true;
    SeatController* seat = SeatAt(p);
    if (seat && (seat->isMyTurn || p == turn_.playerTurn)) {
      OnPlayerTurnEndUI();
      RemovePlayer(p);
      ClearSidePannel();
      StopTurnTimer();
      DisableSelectionHeighLighters();
      turn_.diceNumList.clear();
      turn_.bPlayTurnContinously = false;
      turn_.b3SixEnd = false;
      // A bonus throw owed to the leaving seat would hand the next turn to nobody.
      turn_.bRepeatPlayerTurn = false;
      turn_.repeatTurn = 0;
    } else {
      RemovePlayer(p);
    }
    if (seat) seat->RemoveLudoPieces();  // the pieces take their leaving values; the seat object goes
  }
}

void LudoGameMode::RemovePlayer(int p) {
  if (p < 0 || p >= static_cast<int>(PlayersIndex.size())) return;
  if (p < static_cast<int>(turn_.playersSixChances.size())) turn_.playersSixChances[static_cast<size_t>(p)] = -1;
  if (p < static_cast<int>(turn_.playersOneChances.size())) turn_.playersOneChances[static_cast<size_t>(p)] = -1;
  if (p < static_cast<int>(ConnectionIndex.size())) ConnectionIndex[static_cast<size_t>(p)] = nullptr;
  PlayersIndex[static_cast<size_t>(p)] = nullptr;  // the other seats keep their indices
  if (chatDisplay) chatDisplay->ClearSeat(p);       // its line and emoji go with it
  TotalPlayers--;
  SyncSeatTurnFlags();
  if (RemainingPlayingPlayer() <= 1) GameEnd(true);
}

void LudoGameMode::ApplyTimerExpired(const MatchCommand& c) {
  turn_.bTurnTimerActive = false;
  turn_.TurnTimerState = static_cast<ETurnTimerState>(c.value);
  if (turnTimer) turnTimer->PlayOnTimeUp(*this, turn_.TurnTimerState);
}

// ---------------------------------------------------------------- writes asked for

bool LudoGameMode::PieceCanMove(const SeatController& seat, int pieceId, int number) const {
  LudoPieceBehaviour* p = seat.Piece(pieceId);
  if (!p || number < 1 || number > 6 || p->IsMoving()) return false;
  switch (p->pieceState) {
    case EPieceState::Closed: return number == 6;
    case EPieceState::EndLine: return 6 - p->PieceCurrentPosition >= number;
    case EPieceState::Open:
    case EPieceState::Safe: {
      const auto& M = seat.PieceNotOverlapingTemporarySafeZones;
      return std::find(M.begin(), M.end(), pieceId) != M.end();
    }
    default: return false;
  }
}

int LudoGameMode::NumberForMove(int dMv) {
  auto& list = turn_.diceNumList;
  const bool wasSpending = turn_.bPlayTurnContinously;
  if (!turn_.bPlayTurnContinously && list.size() >= 2) {
    int run = 0;
    for (int n : list) {
      run = n == 6 ? run + 1 : 0;
      if (run >= 3) {
        turn_.b3SixEnd = true;
        return 0;
      }
    }
  }
  if (!turn_.bPlayTurnContinously && dMv != 6 && !list.empty()) {
    turn_.bPlayTurnContinously = true;
    dMv = list.front();
    list.erase(list.begin());
    turn_.currentDiceNum = dMv;
    if (diceBehaviour) diceBehaviour->RotateDiceToDiceNumAtCenter(dMv, true);
  }
  if (!turn_.bPlayTurnContinously && !list.empty()) return 0;  // a stored six: throw again
  if (wasSpending && diceBehaviour) diceBehaviour->RotateDiceToDiceNumAtCenter(dMv, false);
  turn_.moveNumber = dMv;
  return dMv;
}

void LudoGameMode::AwaitPieceChoice(SeatController& seat, int number) {
  seat.turnFlags_.diceMoves = number;
  choiceSerial_ = ++lastChoiceSerial_;
  SetPhase(TurnPhase::AwaitingChoice);
  StartTurnTimer();
  // Online a choice relayed before this client came to it is applied now.
  if (bOnline && relayedChoicesTurn_ == turn_.turnCount && !relayedChoices_.empty()) {
    const int pieceId = relayedChoices_.front();
    relayedChoices_.pop_front();
    ReceivePieceChoice(pieceId);
  }
}

void LudoGameMode::GrantBonusThrow(bool bFinished, bool bLastCut) {
  turn_.bPlayTurnContinously = false;
  // Offline every cut piece owes a throw; online one per landing. Every client
  // counts (the arbiter's count decides; the others' is there for a hand-over).
  if (bFinished || !bOnline || bLastCut) RepeatPlayerTurn();
}

int LudoGameMode::SeatFinishedAllPieces(int seat, int rank) {
  if (seat < 0 || seat >= static_cast<int>(playingPlayerInfos.size())) return 0;
  auto& info = playingPlayerInfos[static_cast<size_t>(seat)];
  info.Finished = true;
  finishedPlayers++;
  info.Rank = rank > 0 ? rank : finishedPlayers;
  return info.Rank;
}

void LudoGameMode::RepeatPlayerTurn() {
  turn_.bRepeatPlayerTurn = true;
  turn_.repeatTurn++;
}

void LudoGameMode::SetTurnTimerCountdown(bool active, int count) {
  turn_.bTurnTimerActive = active;
  turn_.TurnTimerCount = count;
}

void LudoGameMode::ReplaceDrawnNumber(int number) {
  number = std::clamp(number, 1, 6);
  const int drawn = turn_.lastDrawnDiceNum;
  if (drawn == number) return;
  if (drawn == 6 && --turn_.repeatTurn <= 0) turn_.repeatTurn = 0, turn_.bRepeatPlayerTurn = false;
  if (number == 6) RepeatPlayerTurn();
  const int t = turn_.playerTurn;
  if (t >= 0 && t < static_cast<int>(turn_.DiceSumTotalOffline.size()))
    turn_.DiceSumTotalOffline[static_cast<size_t>(t)] += number - drawn;
  turn_.lastDrawnDiceNum = number;
  if (diceBehaviour) diceBehaviour->diceNum = number;
}

void LudoGameMode::RestoreTurnState(const MatchTurnState& state) {
  turn_ = state;
  SyncSeatTurnFlags();
}

}  // namespace ludo
