// The turn timer. A countdown routine per phase: "10" shown at the start, one
// second per step down to "0", then expiry, which the timer reports to the match
// as a TimerExpired command; the match then asks for the automatic play
// (PlayOnTimeUp). StartTurnTimer never stops a running countdown; every path that
// ends a phase calls StopTurnTimer, which stops all of them at once. The timer
// state is the match's: it keeps the last phase on a stop.
#include "seats/TurnTimer.h"

#include <algorithm>

#include "board/GlobalPosition.h"
#include "match/LudoPieceBehaviour.h"
#include "seats/PlayerScript.h"

namespace ludo {

void TurnTimer::OnCreate() {
  if (!_ludoGameMode) _ludoGameMode = gameObject()->GetComponent<LudoGameMode>();
}

Color TurnTimer::BadgeColor(int k, const Color& yellow) {
  const Color green{0, 1, 0, 1}, red{1, 0, 0, 1};
  if (k > 5) return math::Lerp(yellow, red, std::min(static_cast<float>(k) / 10.0f, 1.0f));
  return math::Lerp(green, yellow, static_cast<float>(k) / 5.0f);
}

void TurnTimer::ShowBadge(bool shown) {
  LudoGameMode* gm = _ludoGameMode;
  if (gm && gm->TurnTimerBGImage) gm->TurnTimerBGImage->SetActive(shown);
}

void TurnTimer::SetLabel(int value) {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm || !gm->TurnTimerText) return;
  auto* label = gm->TurnTimerText->GetComponent<TurnTimerLabel>();
  if (label) label->text = std::to_string(value);
}

void TurnTimer::StartTurnTimer(LudoGameMode& match) {
  _ludoGameMode = &match;
  if (onStarted) onStarted(match.TurnTimerState);
  StartRoutine(ITurnTimer(), "TurnTimer");
}

void TurnTimer::StopTurnTimer(LudoGameMode& match) {
  if (!match.bTurnTimerActive) return;
  match.SetTurnTimerCountdown(false, match.TurnTimerCount);
  StopRoutine("TurnTimer");
  ShowBadge(false);
}

void TurnTimer::PlayOnTimeUp(LudoGameMode& match, ETurnTimerState expired) {
  _ludoGameMode = &match;
  if (onExpired) onExpired(expired);
  if (!match.bOnline) {
    AutomaticPlayerTurnOnTimeUp(expired);
  } else if (match.network && match.network->IsSudoServer()) {
    TimerTimeUpOnlineAction();
  }
}

Routine TurnTimer::ITurnTimer() {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm) co_return;
  gm->SetTurnTimerCountdown(true, 0);
  float limit = kMaxTimeToDisplay;
  if (gm->bOnline && gm->network && gm->network->IsSudoServer() &&
      (!gm->network->HasLiveConnection(gm->playerTurn) || (network && network->IsReconnecting(gm->playerTurn))))
    limit = static_cast<float>(gm->Rng().Range(1, 5));  // an absent seat is played quickly
  MaxTime = limit;
  gm->SetTurnTimerCountdown(true, 1);
  SetLabel(static_cast<int>(kMaxTimeToDisplay));
  Color yellow = gm->ludoSpawnPointData->PieceColor[3];
  if (gm->TurnTimerBGImage) {
    if (auto* img = gm->TurnTimerBGImage->GetComponent<UiImage>()) img->color = BadgeColor(0, yellow);
  }
  ShowBadge(true);
  while (limit + 1.0f > static_cast<float>(gm->TurnTimerCount)) {
    co_await WaitSeconds(1.0);
    SetLabel(static_cast<int>(std::max(kMaxTimeToDisplay, limit)) - gm->TurnTimerCount);
    gm->SetTurnTimerCountdown(true, gm->TurnTimerCount + 1);
    if (gm->TurnTimerBGImage) {
      if (auto* img = gm->TurnTimerBGImage->GetComponent<UiImage>())
        img->color = BadgeColor(gm->TurnTimerCount, yellow);
    }
  }
  // Expiry: the match checks the phase and then asks for the automatic play.
  gm->SetTurnTimerCountdown(false, gm->TurnTimerCount);
  ShowBadge(false);
  if (gm->TurnTimerState == ETurnTimerState::Dice_Throw) {
    gm->IssueTimerExpired(ETurnTimerState::Dice_Throw_Expired);
  } else if (gm->TurnTimerState == ETurnTimerState::Select_Piece) {
    gm->IssueTimerExpired(ETurnTimerState::Select_Piece_Expired);
  }
}

void TurnTimer::AutomaticPlayerTurnOnTimeUp(ETurnTimerState turnTimer) {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm) return;
  // A device still rejoining its match plays nothing itself.
  if (gm->NMSvrScript && gm->NMSvrScript->bReconnectingDisconnectedGame) return;
  if (network && network->bReconnectingDisconnectedGame()) return;
  auto* seat = dynamic_cast<PlayerScript*>(gm->SeatAt(gm->playerTurn));
  if (!seat) return;
  // The choice ran out: a random legal piece, or the turn ends.
  if (turnTimer == ETurnTimerState::Select_Piece_Expired) {
    int p = RandomlySelectPieceToMoveAutomatically();
    if (!gm->bOnline) {
      if (p < 0) {
        gm->IssueEndTurn(CommandIssuer::Match, false);
      } else {
        gm->IssueChoosePiece(CommandIssuer::Match, p);
      }
      return;
    }
    if (!network) return;
    // A seat with no player, or one back but still waiting for the state, is
    // played here and its choice relayed; its own client cannot choose yet.
    if (!network->HasPlayerObject(gm->playerTurn) || network->IsReconnecting(gm->playerTurn)) {
      if (p < 0) {
        gm->IssueEndTurn(CommandIssuer::Match, false);
        return;
      }
      gm->IssueChoosePiece(CommandIssuer::Match, p);
      network->CmdMoveDisconnectedPlayerTurnPiece(p);
    } else if (seat->IsLocalPlayersSeat()) {
      // The choice made for this device's seat travels like the player's own:
      // every client moves the piece when the relay comes back.
      if (p < 0) {
        gm->IssueEndTurn(CommandIssuer::Match, false);
      } else if (gm->network) {
        gm->network->CmdMoveSelectedLudoPiece(*seat, p);
      }
    } else {
      network->CmdTurnTimerEnded(gm->TurnTimerState, gm->playerTurn);
    }
    return;
  }
  // The throw ran out: the die is thrown for the seat.
  if (turnTimer == ETurnTimerState::Dice_Throw_Expired) {
    if (!gm->IssueThrowDie(CommandIssuer::Match)) return;
    seat->bJuggingDice = false;
    seat->bTouchPressed = false;
    if (auto* thrower = dynamic_cast<AutomaticDiceThrow*>(gm->diceBehaviour))
      thrower->ThrowOnTimeUp(gm->bStationeryDice);
  }
}

int TurnTimer::RandomlySelectPieceToMoveAutomatically() {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm) return -1;
  const int n = gm->CurrentDiceNum();
  const int d = gm->playerDataIndex;
  if (d < 0 || d >= kSeatCount) return -1;
  const auto& S = gm->ludoPiecesStateArray;
  const auto& G = gm->ludoPiecesGlobalPositions;
  const LudoPieceData& data = LudoPieceData::Default();
  const int end = data.PieceEndGlobalPosition[static_cast<size_t>(d)];
  const auto& blocks = gm->TemporaryProtectedGlobalPositions;
  std::vector<int> candidates;
  for (int k = 0; k < kPiecesPerSeat; ++k) {
    const size_t idx = static_cast<size_t>(d * kPiecesPerSeat + k);
    if (idx >= S.size() || idx >= G.size()) break;
    const int g = G[idx];
    switch (static_cast<EPieceState>(S[idx])) {
      case EPieceState::Closed:
        if (n == 6) candidates.push_back(k);
        break;
      case EPieceState::Open:
      case EPieceState::Safe: {
        int landing = board::IsTrack(g) ? board::TrackLanding(g, n, end) : 0;
        bool onBlock = landing != 0 && std::find(blocks.begin(), blocks.end(), landing) != blocks.end();
        if (!onBlock) candidates.push_back(k);
        break;
      }
      case EPieceState::EndLine:
        if (g + n <= 66 + 10 * d) candidates.push_back(k);
        break;
      default:
        break;
    }
  }
  if (candidates.empty()) return -1;
  return candidates[static_cast<size_t>(gm->Rng().Range(0, static_cast<int>(candidates.size())))];
}

void TurnTimer::TimerTimeUpOnlineAction() {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm || !network) return;
  bool absent = network->IsReconnecting(gm->playerTurn) ||
                !(gm->network && gm->network->HasLiveConnection(gm->playerTurn));
  if (absent) {
    if (gm->TurnTimerState == ETurnTimerState::Dice_Throw_Expired)
      network->CmdTurnTimerEndedCallback(gm->TurnTimerState);
    AutomaticPlayerTurnOnTimeUp(gm->TurnTimerState);
    return;
  }
  network->CmdTurnTimerEnded(gm->TurnTimerState, gm->playerTurn);
}

}  // namespace ludo
