// The computer opponent: the move chooser and the throw driver.
//
// Chooser: the seat's four pieces are walked in `pieceId` order and, for a track
// piece, every other seat's piece in piece-index order; each rule that fires
// appends the piece to a candidate list and sets the current priority P; the
// answer is the list's last entry. The gates on P are what let a later rule
// override an earlier choice, so they are kept exactly, including the odd ones
// (a six downgrades chase and run to ShouldOpenPeaceIfAvailable so that a later
// home piece can still be opened).
//
// Driver: StartAiTurn -> prepare (skin, seat pose, die placed) -> one frame ->
// wait 0.7..1.5 s -> stop the turn timer (a computer seat never times out on its
// throw) -> wait while paused or while the seat camera glides -> juggle
// 0.3..0.6 s in legs of 0.25..0.4 s -> throw. The die's rest continues the turn.
#include "seats/AIBrain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "match/LudoPieceBehaviour.h"
#include "platform/routines/Time.h"
#include "seats/PlayerScript.h"

namespace ludo {

// ============================================================================
// move chooser
// ============================================================================

int AiMoveChooser::SelectAiPieceToMove(LudoGameMode& match, int diceNum) {
  using Prio = EAiMovePriority;
  lastCandidates.clear();
  lastPriority = Prio::NoMove;
  SeatController* seat = match.SeatAt(match.playerTurn);
  if (!seat) return -1;
  const int own = seat->PlayerIndex();
  if (own < 0 || own >= kSeatCount) return -1;
  LudoPieceBehaviour* first = seat->Piece(0);
  const LudoPieceData& data = first ? *first->ludoPieceData : LudoPieceData::Default();
  const auto& positions = match.ludoPiecesGlobalPositions;
  const auto& states = match.ludoPiecesStateArray;
  const auto& movable = seat->PieceNotOverlapingTemporarySafeZones;

  const int ownEnd = data.PieceEndGlobalPosition[static_cast<size_t>(own)];
  auto rel = [ownEnd](int x) { return x - ownEnd > 0 ? x - ownEnd : x - ownEnd + 52; };
  auto toEndOf = [](int e, int x) { return e > x ? e - x : e - x + 52; };
  auto wrap = [](int x) { return x >= 53 ? x - 52 : x; };
  std::vector<int> numbers = match.diceNumList.empty() ? std::vector<int>{diceNum} : match.diceNumList;

  std::vector<int>& list = lastCandidates;
  int priority = static_cast<int>(Prio::NoMove);
  int cutBest = 0, runBest = -1, chaseBest = -1, blockBest = -1;
  const int dflt = static_cast<int>(diceNum == 6 ? Prio::ShouldOpenPeaceIfAvailable : Prio::ShouldMovePeaceIfAvailable);
  const int kOpen4 = static_cast<int>(Prio::ShouldOpenPeaceIfAvailable);
  // Every seat of the match, a seat that left included (its pieces are off the board):
  // `TotalPlayers` counts down when a seat leaves, the seat list keeps its length.
  const int others = std::min(4 * static_cast<int>(match.PlayersIndex.size()),
                              static_cast<int>(std::min(positions.size(), states.size())));

  for (int pieceId = 0; pieceId < kPiecesPerSeat; ++pieceId) {
    LudoPieceBehaviour* piece = seat->Piece(pieceId);
    if (!piece) continue;
    switch (piece->pieceState) {
      case EPieceState::Closed:
        if (diceNum == 6 && priority <= kOpen4) list.push_back(pieceId), priority = static_cast<int>(Prio::OpenPiece);
        break;
      case EPieceState::EndLine: {
        const int slot = piece->PieceCurrentPosition;
        if (priority > static_cast<int>(Prio::RunningFromEnemyPiece)) break;
        if (6 - slot == diceNum) {
          list.push_back(pieceId), priority = static_cast<int>(Prio::Finishing);
        } else if (priority == static_cast<int>(Prio::NoMove) && 6 - slot > diceNum) {
          list.push_back(pieceId), priority = static_cast<int>(Prio::EndLinePieceCanMoveButNotFinishing);
        }
        break;
      }
      case EPieceState::Open:
      case EPieceState::Safe: {
        if (std::find(movable.begin(), movable.end(), pieceId) == movable.end()) break;
        const int from = piece->GlobalPosition;
        const int fromOwnEnd = rel(from);
        const int toEnd = toEndOf(ownEnd, from);
        const int landing = wrap(from + diceNum);
        const bool safe = piece->pieceState == EPieceState::Safe;
        int nearest = 0, plainFrom = -1;
        for (int other = 0; other < others; ++other) {
          if (other / kPiecesPerSeat == own) continue;
          const int otherPos = positions[static_cast<size_t>(other)];
          const int otherState = states[static_cast<size_t>(other)];
          const int otherEnd = data.PieceEndGlobalPosition[static_cast<size_t>(other / kPiecesPerSeat)];
          const int otherToEnd = toEndOf(otherEnd, otherPos);
          const int ahead = rel(otherPos) - fromOwnEnd;
          const int gapAfterMove = ahead - diceNum;
          // a cut
          if (ahead > 0 && otherState == static_cast<int>(EPieceState::Open)) {
            for (int n : numbers) {
              if (otherPos == wrap(from + n) && otherToEnd >= 0 && (cutBest == 0 || otherToEnd <= cutBest)) {
                list.push_back(pieceId), cutBest = otherToEnd, priority = static_cast<int>(Prio::Cut);
              }
            }
          }
          // a cut wins over everything below
          if (priority == static_cast<int>(Prio::Cut)) continue;
          // the nearest other piece so far
          if (nearest == 0 || std::abs(ahead) < std::abs(nearest)) nearest = ahead;
          // forming a block on an own piece
          for (int slot = 0; slot < kPiecesPerSeat; ++slot) {
            LudoPieceBehaviour* mine = slot == pieceId ? nullptr : seat->Piece(slot);
            if (mine && mine->GlobalPosition == landing && (blockBest == -1 || toEnd < blockBest)) {
              list.push_back(pieceId), priority = static_cast<int>(Prio::TemporaryProtected), blockBest = toEnd;
            }
          }
          // chase
          if (ahead <= 9 && gapAfterMove >= 1 && nearest >= 0 && priority <= static_cast<int>(Prio::ChasingEnemyPiece) &&
              (chaseBest == -1 || otherToEnd < chaseBest)) {
            if (otherState != static_cast<int>(EPieceState::Safe)) {
              list.push_back(pieceId), chaseBest = otherToEnd;
              priority = diceNum == 6 || priority == kOpen4 ? kOpen4 : static_cast<int>(Prio::ChasingEnemyPiece);
            } else {
              list.push_back(pieceId);
              priority = diceNum == 6 ? kOpen4 : static_cast<int>(Prio::ShouldMovePeaceIfAvailable);
            }
            continue;
          }
          // run
          if (nearest <= 0 && ahead >= -9 && ahead <= -1 &&
              (priority < static_cast<int>(Prio::Finishing) || priority == static_cast<int>(Prio::TemporaryProtected))) {
            if (!piece->bTemporaryProtected && (toEnd <= 12 || priority != static_cast<int>(Prio::TemporaryProtected)) &&
                (runBest == -1 || toEnd < runBest) && !(safe && priority == static_cast<int>(Prio::OpenPiece))) {
              list.push_back(pieceId), runBest = toEnd;
              priority = (diceNum == 6 && safe) || priority == kOpen4 ? kOpen4 : static_cast<int>(Prio::RunningFromEnemyPiece);
            }
            continue;
          }
          // plain move
          if (priority <= static_cast<int>(Prio::ShouldMovePeaceIfAvailable) && plainFrom == -1) {
            list.push_back(pieceId), plainFrom = fromOwnEnd, priority = dflt;
          }
        }
        break;
      }
      default:
        break;
    }
  }
  lastPriority = static_cast<Prio>(priority);
  return list.empty() ? -1 : list.back();
}

// ============================================================================
// throw driver
// ============================================================================

void AIBrain::OnCreate() {
  if (!_ludoGameMode) _ludoGameMode = gameObject()->GetComponent<LudoGameMode>();
}

void AIBrain::StartAiTurn(int inPlayerTurn, GameObject* inPawn, bool inbOnline) {
  pawn = inPawn;
  playerTurn = inPlayerTurn;
  bOnline = inbOnline;
  bThrowDice = true;
  bResetedPlayer = false;
  bJuggleStarted = false;
  playerScript = pawn ? pawn->GetComponent<PlayerScript>() : nullptr;
  StopRoutine("IStartAiTurn");
  StartRoutine(IStartAiTurn(), "IStartAiTurn");
}

void AIBrain::StopIStartAiTurnCorotine() {
  StopRoutine("IStartAiTurn");
  bThrowDice = false;
  bJuggleStarted = false;
}

Routine AIBrain::IStartAiTurn() {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm || !playerScript) co_return;
  if (!bResetedPlayer) {
    bResetedPlayer = true;
    playerScript->bAiSkipCameraRotaion = bAiSkipCameraRotaion;
    ResetPlayerAndDice(playerTurn);
    co_await NextFrame();
  }
  co_await WaitSeconds(gm->Rng().Range(0.7f, 1.5f));
  gm->StopTurnTimer();
  while (!bOnline && (gm->bSettingMenuActive || (bAiWaitForCamera && playerScript->bLerpCameraFromTo)))
    co_await NextFrame();
  while (bThrowDice) {
    if (bOnline || !gm->bSettingMenuActive) JuggleDice();
    if (!bThrowDice) break;
    co_await NextFrame();
  }
}

void AIBrain::ResetPlayerAndDice(int pt) {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm || !playerScript) return;
  // The die's look: the seat's own skin, else the die's own mesh.
  playerScript->PutDiceSkinOnDie();
  // The seat object at its place, so that its axes are the seat's.
  playerScript->AiSetLocationRotaion(pt);
  gm->ResetDiceToActivePlayer(pt);
}

void AIBrain::NewJuggleLeg(MatchDice& die) {
  LudoGameMode* gm = _ludoGameMode;
  Random& rng = gm->Rng();
  DiceJuggleSwitchTime_Internal = rng.Range(DiceJuggleSwitchTime.x, DiceJuggleSwitchTime.y);
  DiceJuggleSwitchTimeElapsed = 0.0f;
  const float yaw = rng.Range(-30.0f, 30.0f);
  const float pitch = rng.Range(-16.0f, 0.0f);
  Vector3 direction = math::AngleAxis(yaw, UpVec) * (math::AngleAxis(pitch, rightVector) * (forwardVec * 25.0f));
  DiceInitialPostion = die.transform()->position();
  if (!gm->bIs2D && GObj) DicePosition = GObj->transform()->position();
  JugglePosition = DicePosition + direction;
  DiceLastPosition = DiceInitialPostion;
  DiceRotationRate = math::Length(JugglePosition - DiceInitialPostion) / 25.0f * 5.5f + 0.5f;
  bJuggleSwitchDirection = false;
}

void AIBrain::JuggleDice() {
  LudoGameMode* gm = _ludoGameMode;
  MatchDice* die = gm ? gm->diceBehaviour : nullptr;
  if (!die || !playerScript) return;
  if (die->IsAutomaticallyRotating()) die->StopAutomaticRotationBeforeThow();
  // Stationary die: the seat's tap-throw instead of a juggle.
  if (gm->bStationeryDice) {
    bThrowDice = false;
    bJuggleStarted = false;
    if (gm->IssueThrowDie(CommandIssuer::SeatOnTurn)) die->StationeryDiceJuggleAndThrow();
    return;
  }
  const float dt = Time::deltaTime();
  // First frame of the juggle.
  if (!bJuggleStarted) {
    bJuggleStarted = true;
    DiceJuggleTime_Internal = gm->Rng().Range(DiceJuggleTime.x, DiceJuggleTime.y);
    DiceJuggleTimeElapsed = 0.0f;
    bJuggleSwitchDirection = true;
    const int seat = std::clamp(playerTurn, 0, kSeatCount - 1);
    if (gm->bIs2D) {
      const auto& data = *gm->ludoSpawnPointData;
      Vector3 r = data.PlayerRotation[static_cast<size_t>(seat)];
      GObj = pawn;
      forwardVec = math::Euler(r.x, r.y + 45.0f, r.z) * math::kForward;
      rightVector = math::Cross(math::kUp, forwardVec);
      DicePosition = data.playerDiceResetPoints[static_cast<size_t>(seat)];
      UpVec = math::kUp;
    } else {
      GObj = die->gameObject();
      forwardVec = die->transform()->forward();
      rightVector = die->transform()->right();
      UpVec = die->transform()->up();
      DicePosition = die->transform()->position();
    }
  }
  if (bJuggleSwitchDirection) NewJuggleLeg(*die);
  // One frame of a leg.
  if (DiceJuggleTimeElapsed + dt < DiceJuggleTime_Internal) {
    DiceJuggleTimeElapsed += dt;
    DiceJuggleSwitchTimeElapsed += dt;
    const float s = DiceJuggleSwitchTime_Internal > 0.0f
                        ? math::Clamp01(DiceJuggleSwitchTimeElapsed / DiceJuggleSwitchTime_Internal) : 1.0f;
    Vector3 p = DiceInitialPostion + (JugglePosition - DiceInitialPostion) * s;
    MoveDirectionDelta = p - DiceLastPosition;
    DiceRotationRate = math::Clamp(DiceRotationRate * (2.0f - DiceJuggleSwitchTime_Internal / DiceJuggleSwitchTime.y),
                                   DiceRotationRate, 6.0f);
    Vector3 axis = math::Cross(forwardVec, MoveDirectionDelta);
    Quaternion spin = math::Length(axis) > 1e-6f ? math::AngleAxis(DiceRotationRate, math::Normalize(axis))
                                                 : math::Identity();
    TorqueOnDice = axis * math::Clamp(DiceRotationRate * 6.4f, 20.0f, 50.0f);
    die->RpcSetDicePositionAndQuat(p, spin);  // the seat's JuggleDice(p, spin) offline
    DiceLastPosition = p;
    if (s >= 1.0f) bJuggleSwitchDirection = true;
    return;
  }
  // The juggle is over: throw.
  if (bThrowDice) ThrowJuggledDice(*die);
}

void AIBrain::ThrowJuggledDice(MatchDice& die) {
  LudoGameMode* gm = _ludoGameMode;
  bThrowDice = false;
  bJuggleStarted = false;
  if (!gm->IssueThrowDie(CommandIssuer::SeatOnTurn)) return;
  Vector3 direction{0.0f};
  float strength = 1.0f;
  auto rule2D = [&] {
    Vector3 dir = math::Normalize(JugglePosition - DicePosition);
    float q = math::Clamp((math::Dot(forwardVec, dir) - 0.7f) * 3.33f, 0.2f, 1.0f);
    float w = std::min(1.0f - math::Dot(UpVec, dir), 1.4f - q);
    strength = math::Clamp(q * 10.0f * (q + w < 1.0f ? 1.0f - q : w), 5.0f, 20.0f);
    direction = dir;
  };
  if (gm->bIs2D) {
    die.transform()->SetLocalScale(Vector3{400.0f});
    rule2D();
  } else if (playerScript->throwControl) {
    // The seat's 3D rule (`Non2DDiceThrow`: random release point for a computer seat,
    // walls off until the die's first contact).
    playerScript->throwControl->ComputeThrow(*playerScript, direction, strength);
  } else {
    rule2D();  // no throw rules bound: a plain juggle-direction throw
  }
  Vector3 right = pawn ? pawn->transform()->right() : math::kRight;
  die.RollDice(math::Normalize(direction), strength, TorqueOnDice, right);
}

Vector3 AIBrain::CalculateAi3D_DiceThrowLocation() {
  LudoGameMode* gm = _ludoGameMode;
  Random& rng = gm ? gm->Rng() : Random::Global();
  auto* local = gm ? dynamic_cast<PlayerScript*>(gm->_PlayerScript) : nullptr;
  float camHeight = local && local->CamHeight > 0.0f ? local->CamHeight : FallbackCamHeight;
  float pitchMax = local ? local->RotationClampOnPitch.y : RotationClampOnPitchY;
  float orbit = local ? local->CameraRotationOrbitDistance : CameraRotationOrbitDistance;
  float a = rng.Range(35.0f, 75.0f);
  float t = pitchMax > 0.0f ? math::Clamp01(a / pitchMax) : 1.0f;
  float d = math::LerpUnclamped(orbit, camHeight, t);
  float b = rng.Range(0.0f, 360.0f);
  return math::AngleAxis(b, math::kUp) * (math::AngleAxis(a, math::kForward) * Vector3(d, 0.0f, 0.0f));
}

}  // namespace ludo
