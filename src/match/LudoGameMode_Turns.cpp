// Turn rotation and the dice-number draw.
// Rotation: two seats play 0, 1; three or four play along the track, rotation
// positions 0, 1, 2, 3 giving seats 0, 2, 1, 3; removed seats (null entries) are
// skipped, finished seats are passed over, and the match ends when fewer than two
// seats still play. A bonus throw (a six, a cut, a finished piece) keeps the seat.
// Draw: lo/hi from the running totals (a seat lagging by 11-15 draws at least 4,
// by more than 15 a six; leading by ten or more at most 3), then the per-seat six
// chance (+10 with pieces on the track, +25 with all at home) and one chance (+10).
#include <algorithm>

#include "match/LudoGameMode.h"
#include "platform/core/Log.h"

namespace ludo {

bool LudoGameMode::UsesTrackRotation() const {
  // Online the seat list keeps one entry per seat of the match's game type.
  return bOnline ? PlayersIndex.size() > 2 : TotalPlayers > 2;
}

void LudoGameMode::PlayerCanStartTurn() { StartRoutine(PlayerTurnStart(), "PlayerTurnStart"); }

Routine LudoGameMode::PlayerTurnStart() {
  co_await WaitSeconds(0.6);
  while (bInitialCameraAnimationPlaying) co_await WaitSeconds(1.0);
  turn_.playerTurn = 0;
  turn_.NewplayerTurn = 0;
  SeatController* seat = SeatAt(0);
  turn_.playerDataIndex = bOnline && seat ? seat->PlayerIndex() : 0;
  StartGlowOnPlayerTurn();
  UpdatePlayerTurnAndDiceNum();
  if (!bOnline && seat) {
    if (_PlayerScript) _PlayerScript->bFreeCamOfflineOnAI = seat->bIsAI;
    if (seat->bIsAI) {
      if (aiBrain) aiBrain->StartAiTurn(playerDataIndex, PlayersIndex[0], bOnline);
    } else {
      seat->SetMyTurn();
    }
  } else if (seat) {
    seat->SetMyTurn();  // online the arbiter's first turn, as every later one
  }
  ResetDiceToActivePlayer(playerTurn);
}

void LudoGameMode::ClampNewPlayerTurnInValidRange() {
  int count = static_cast<int>(PlayersIndex.size());
  int& next = turn_.NewplayerTurn;
  if (next == count) next = 0;
  if (next < 0) next = count - 1;
}

void LudoGameMode::IncrementPlayerTurn() {
  turn_.NewplayerTurn++;
  ClampNewPlayerTurnInValidRange();
  bool mappedLater = UsesTrackRotation() && (NewplayerTurn == 1 || NewplayerTurn == 2);
  if (mappedLater) return;
  for (size_t guard = 0; guard <= PlayersIndex.size(); ++guard) {
    if (NewplayerTurn < 0 || NewplayerTurn >= static_cast<int>(PlayersIndex.size())) break;
    if (PlayersIndex[static_cast<size_t>(NewplayerTurn)]) break;
    turn_.NewplayerTurn++;
    ClampNewPlayerTurnInValidRange();
  }
}

void LudoGameMode::MapRotationToPlayerTurn() {
  if (!UsesTrackRotation()) {
    turn_.playerTurn = NewplayerTurn;
    return;
  }
  for (size_t guard = 0; guard <= PlayersIndex.size() + 1; ++guard) {
    int pos = NewplayerTurn;
    int mapped = pos == 2 ? 1 : pos == 1 ? 2 : pos;
    turn_.playerTurn = mapped;
    if ((pos == 1 || pos == 2) && mapped < static_cast<int>(PlayersIndex.size()) &&
        !PlayersIndex[static_cast<size_t>(mapped)]) {
      IncrementPlayerTurn();
      continue;
    }
    return;
  }
}

void LudoGameMode::NextPlayerTurn() {
  // Online, a client whose match ended here (its player finished) draws no turn
  // for the others: the move that finished it tidies its turn up and stops.
  if (bOnline && bGameEnded) return;
  for (int pass = 0; pass < 16; ++pass) {  // one pass per finished seat passed over
    turn_.bPlayerTurnEndedThisTurn = false;
    if (RemainingPlayingPlayer() <= 1) {
      if (!bGameEnded) GameEnd(false);
      return;
    }
    if (bRepeatPlayerTurn) {
      turn_.repeatTurn--;
      if (repeatTurn <= 0) {
        turn_.bRepeatPlayerTurn = false;
        turn_.repeatTurn = 0;
      }
    } else {
      IncrementPlayerTurn();
    }
    MapRotationToPlayerTurn();
    SeatController* seat = SeatAt(playerTurn);
    if (bOnline && network && network->HasLiveConnection(playerTurn)) {
      turn_.playerDataIndex = network->ConnectionPlrIndex(playerTurn);
    } else if (seat) {
      turn_.playerDataIndex = seat->PlayerIndex();
    }
    if (playerDataIndex >= 0 && playerDataIndex < static_cast<int>(playingPlayerInfos.size()) &&
        playingPlayerInfos[static_cast<size_t>(playerDataIndex)].Finished) {
      continue;
    }
    if (bSwitchToThrowingDiceIn3DOnNextTurn) {
      bStationeryDice = !bStationeryDice;
      bSwitchToThrowingDiceIn3DOnNextTurn = false;
    }
    OverlapPiecesNumberDisplay();
    if (diceNumList.empty()) StartGlowOnPlayerTurn();
    if (!bOnline && seat) {
      seat->bFreeCamOfflineOnAI = seat->bIsAI;
      if (seat->bIsAI) {
        if (aiBrain) aiBrain->StartAiTurn(playerDataIndex, PlayersIndex[static_cast<size_t>(playerTurn)], bOnline);
        UpdatePlayerTurnAndDiceNum();
        return;
      }
    }
    SetNextTurn();
    UpdatePlayerTurnAndDiceNum();
    return;
  }
  Log::Error("match: no seat found to play");
}

void LudoGameMode::SetNextTurn() {
  if (SeatController* seat = SeatAt(playerTurn)) seat->SetMyTurn();
  ResetDiceToActivePlayer(playerTurn);
}

bool LudoGameMode::ShouldRollOneDiceNum() {
  const int seat = playerTurn;
  if (seat < 0 || seat >= static_cast<int>(playersOneChances.size())) return false;
  int roll = Rng().Range(0, 100);
  if (roll < playersOneChances[static_cast<size_t>(seat)]) return true;
  turn_.playersOneChances[static_cast<size_t>(seat)] += 10;
  return false;
}

void LudoGameMode::UpdatePlayerTurnAndDiceNum() {
  std::vector<int>& totals = turn_.DiceSumTotalOffline;
  const int onTurn = playerTurn;
  if (onTurn < 0 || onTurn >= static_cast<int>(totals.size())) return;
  int lo = 1, hi = 7;
  for (int other = 0; other < static_cast<int>(totals.size()); ++other) {
    if (other == onTurn || other >= static_cast<int>(PlayersIndex.size()) || !PlayersIndex[static_cast<size_t>(other)])
      continue;
    int lead = totals[static_cast<size_t>(other)] - totals[static_cast<size_t>(onTurn)];
    if (lead < -9) {
      hi = 4;
      break;
    }
    if (lead > 15) {
      lo = 6;
    } else if (lead >= 11) {
      lo = 4;
    }
  }
  int number = Rng().Range(lo, hi);
  int sixRoll = Rng().Range(1, 100);

  SeatController* seat = SeatAt(onTurn);
  if (!bOnline && seat && bIs2D) {
    if (!seat->bIsAI) {
      seat->SetCamaeraToViews(true, true);
    } else {
      SeatController* last = lastPlayerTurn >= 0 ? SeatAt(lastPlayerTurn) : nullptr;
      if (lastPlayerTurn < 0 || (last && !last->bIsAI)) seat->SetCamaeraToViews(true, true);
    }
  }

  int& six = turn_.playersSixChances[static_cast<size_t>(onTurn)];
  if (number == 6) {
    six = 0;
  } else if (sixRoll < six) {
    number = 6;
    six = 0;
  } else {
    if (seat && seat->piecesOnField > 0) {
      six += 10;
    } else if (seat && seat->piecesOnHold > 0) {
      six += 25;
    }
    bool forcedOne = ShouldRollOneDiceNum();
    if (number == 1 || forcedOne) {
      number = 1;
      turn_.playersOneChances[static_cast<size_t>(onTurn)] = 0;
    }
  }

  if (drawnNumberOverride) number = std::clamp(drawnNumberOverride(number), 1, 6);
  turn_.lastDrawnDiceNum = number;
  if (diceBehaviour) diceBehaviour->diceNum = number;
  SetLudoPiecesBlinking(true);
  if (number == 6 && ArbiterHere()) RepeatPlayerTurn();
  turn_.lastPlayerTurn = playerDataIndex;
  if (NMSvrScript) NMSvrScript->PlayerTurnCount++;
  turn_.turnCount++;
  totals[static_cast<size_t>(onTurn)] += number;
  if (bOnline && network) network->CmdUpdatePlayerTurn(playerTurn, number);
  SetPhase(TurnPhase::AwaitingThrow);
  StartTurnTimer();
}

void LudoGameMode::ResetDiceToActivePlayer(int lIndex) {
  Vector3 e;
  for (int i = 0; i < 3; ++i) e[i] = Rng().Value() > 0.5f ? 45.0f : -45.0f;
  Quaternion q = math::Euler(e);
  SeatController* seat = SeatAt(lIndex);
  bool localSeat = seat && IsPlayedHere(*seat);
  const auto& data = *ludoSpawnPointData;
  int idx = std::clamp(playerDataIndex, 0, kSeatCount - 1);
  Vector3 pos;
  // A stationary die that a human seat played here taps waits where every throw
  // ends, over the board's centre, drawn at the size it has there: at its seat's
  // reset point it lies on the seat's own yard (2D) or outside a portrait
  // picture (3D), and in front of the camera it hid the middle of the board.
  bool humanHere = seat && !seat->bIsAI && localSeat;
  bool waitsAtCentre = bStationeryDice && humanHere;
  if (waitsAtCentre) {
    pos = kStationaryDieWaitSpot;
  } else if (bStationeryDice || (bOnline && !localSeat) || bIs2D) {
    Vector3 r = data.PlayerRotation[idx];
    pos = data.playerDiceResetPoints[idx] + 25.0f * (math::Euler(r.x, r.y + 45.0f, r.z) * math::kForward);
  } else if (seat && seat->bIsAI && aiBrain) {
    pos = aiBrain->CalculateAi3D_DiceThrowLocation();
  } else if (seat && seat->cam) {
    pos = seat->cam->transform()->position() + 25.0f * seat->cam->transform()->forward();
  } else {
    pos = data.playerDiceResetPoints[idx];
  }
  if (diceBehaviour) {
    diceBehaviour->bDiceAtCenterAfterThrow = false;
    diceBehaviour->RpcResetDiceSize();
    if (waitsAtCentre)
      diceBehaviour->transform()->SetLocalScale(Vector3{bIs2D ? kDieScaleAtCentre2D : kDieScaleAtCentre3D});
    diceBehaviour->RpcSetDicePositionAndQuat(pos, q);
    diceBehaviour->StartAutomaticRotationBeforeThow();
  }
  bool hints = seat && (bOnline ? seat->PlayerIndex() == playerDataIndex && localSeat : !seat->bIsAI);
  if (hints && NMSvrScript) {
    if (NMSvrScript->bShowHelperHint_HandGuestures) ShowDiceThrowHandGuesture();
    if (NMSvrScript->bShowHelperHint_FancyMessages && YourTurn_ThrowDiceMessageUIObject)
      YourTurn_ThrowDiceMessageUIObject->SetActive(true);
  }
}

int LudoGameMode::CurrentDiceNum() const {
  if (!diceNumList.empty()) return currentDiceNum;
  return diceBehaviour ? diceBehaviour->diceNum : lastDrawnDiceNum;
}

void LudoGameMode::StartTurnTimer() {
  if (turnTimer) turnTimer->StartTurnTimer(*this);
}

void LudoGameMode::StopTurnTimer() {
  if (turnTimer) {
    turnTimer->StopTurnTimer(*this);
  } else {
    turn_.bTurnTimerActive = false;
  }
}

int LudoGameMode::SelectAiPieceToMove(int diceNum) {
  return aiPieceChooser ? aiPieceChooser->SelectAiPieceToMove(*this, diceNum) : -1;
}

void LudoGameMode::StopIStartAiTurnCorotine() {
  if (aiBrain) aiBrain->StopIStartAiTurnCorotine();
}

}  // namespace ludo
