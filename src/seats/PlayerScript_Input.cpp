// The per-frame touch handling. Only one controller acts: offline the seat on
// turn, online the local player's. Input is dropped, never queued: a touch in a
// landscape side strip, during the settings menu, during the initial camera
// animation or while a new turn's latch is set does nothing. On release: a short
// tap on the stationary die throws it; a swipe throws the moving die; otherwise
// a tap on one of this seat's pieces chooses it when a choice is awaited.
#include <algorithm>

#include "seats/PlayerScript.h"

namespace ludo {

bool PlayerScript::CastFromTouch(float extra, LayerMask mask, RaycastHit& hit) const {
  if (!cameraRig) return false;
  Vector3 origin, direction;
  if (!cameraRig->ScreenPointToRay(*this, touchPosition, origin, direction)) return false;
  // The cast reaches the camera height past the board, and at least as far as the
  // board along a slanted ray (the far squares of a side view lie farther than that).
  float reach = CamHeight + extra;
  if (direction.y < -1e-3f) {
    const auto& data = _ludoGameMode ? *_ludoGameMode->ludoSpawnPointData : LudoSpawnPointData::Default();
    const float boardY = data.ludoPiecesSpawnPoints[static_cast<size_t>(std::clamp(_PlayerIndex, 0, 3))][0].y;
    reach = std::max(reach, (origin.y - boardY) / -direction.y + extra);
  }
  auto h = Physics::BoxCast(origin, Vector3{5.0f}, direction, math::LookRotation(direction), reach, mask);
  if (!h) return false;
  hit = *h;
  return true;
}

void PlayerScript::Update() {
  LudoGameMode* gm = _ludoGameMode;
  if (!gm) return;
  // The settings panel swallows touches.
  if (gm->bSettingMenuActive) {
    bTouchPressed = false;
    return;
  }
  // Only one controller goes on.
  if (!gm->bOnline) {
    bool onTurn = _PlayerIndex == gm->playerDataIndex;
    bool seat0Glide = _PlayerIndex == 0 && bLerpCameraFromTo;
    if (!onTurn && !seat0Glide) return;
  } else if (!IsLocalPlayersSeat()) {
    return;
  }
  if (gm->bGameEnded && !gm->bAimingRocket) return;
  // Rocket aiming reads the touch only.
  if (gm->bAimingRocket) {
    TouchValue = playerInputs.OnTouch;
    touchPosition = playerInputs.TouchPosition;
    thisTouchDelta = playerInputs.TouchDelta;
    if (bTouchWasPressed && TouchValue == 0.0f) {
      bTouchWasPressed = false;
      gm->bAimingRocket = false;
    }
    return;
  }
  // Before the first turn only the opening glide runs.
  if (!bHasGameStarted) {
    if (bLerpCameraFromTo && gm->initialCameraSetUp && cameraRig) cameraRig->LerpCameraFromTo(*this);
    return;
  }
  bool readInput = true;
  if (bLerpCameraFromTo) {
    if (cameraRig) cameraRig->LerpCameraFromTo(*this);
    readInput = false;
  } else if (gm->bInitialCameraAnimationPlaying) {
    readInput = false;
  }
  // Reading input.
  if (readInput) {
    TouchValue = playerInputs.OnTouch;
    if (gm->bNewTurn && !bIsAI) {
      if (TouchValue != 0.0f) return;
      gm->bNewTurn = false;
    }
    touchPosition = playerInputs.TouchPosition;
    Vector2 screen = cameraRig ? cameraRig->ScreenSize() : gm->screenSize;
    float W = screen.x, H = screen.y;
    float a = W > 0.0f ? (W - H) * 0.5f / W * 0.5f : 0.0f;
    if ((touchPosition.x < a * W || touchPosition.x > (1.0f - a) * W) && touchPosition.y > 0.4f * H &&
        touchPosition.y < 0.6f * H)
      return;
    thisTouchDelta = playerInputs.TouchDelta;
    if (TouchValue != 0.0f) {
      if (!bTouchWasPressed) {
        bTouchWasPressed = true;
        PreviousTouch = touchPosition;
        lastTouchDelta = thisTouchDelta;
        if ((gm->bOnline || isMyTurn) && throwControl) {
          RaycastHit hit;
          if (CastFromTouch(80.0f, Layers::Mask({"Rocket", "Dice"}), hit) &&
              throwControl->TryAimRocket(*this, hit.gameObject)) {
            gm->bAimingRocket = true;
            return;
          }
        }
      }
      touchDistanceTraveled += math::Length(Vector3{touchPosition - PreviousTouch, 0.0f});
    } else if (touchDistanceTraveled != 0.0f) {
      if (bTouchWasPressed) {
        bTouchWasPressed = false;  // keep the measure for this frame's release
      } else {
        touchDistanceTraveled = 0.0f;
      }
    } else {
      bTouchWasPressed = false;
    }
  }
  // The turn: juggle and throw the die, or choose a piece.
  bool freeCam = !gm->bIs2D || gm->bDynamic2D;
  if (!isMyTurn || bIsAI || bLerpCameraFromTo) {
    bool offlineAiOnTurn = !gm->bOnline && bIsAI && isMyTurn;
    if (!bLerpCameraFromTo && freeCam && (gm->bOnline || offlineAiOnTurn) && cameraRig)
      cameraRig->FreeCameraMovementOnTouch(*this);
    return;
  }
  if (!readInput) return;
  MatchDice* die = gm->diceBehaviour;
  if (TouchValue > 0.0f) {
    bTouchPressed = true;
    if (bCanRollDice && !gm->bStationeryDice) {
      if (die && die->IsAutomaticallyRotating()) {
        die->StopAutomaticRotationBeforeThow();
        if (gm->haptics) gm->haptics->Pulse(HapticPulse::Light);
      }
      if (gm->NMSvrScript && gm->NMSvrScript->bShowHelperHint_HandGuestures) gm->StopDiceThrowHandGuesture();
      if (IsLocalPlayersSeat()) bJuggingDice = true;
      if (throwControl) throwControl->JuggleDiceUnderFinger(*this);
    } else if (freeCam && cameraRig) {
      cameraRig->FreeCameraMovementOnTouch(*this);
    }
    return;
  }
  if (freeCam && cameraRig && cameraRig->CameraStillTurning(*this)) cameraRig->FreeCameraMovementOnTouch(*this);
  if (!bTouchPressed) return;
  bTouchPressed = false;
  if (bCanRollDice && gm->bStationeryDice) {
    StationaryDieTap();
  } else if (bCanRollDice) {
    bJuggingDice = false;
    Vector3 direction{0.0f};
    float strength = 0.0f;
    if (throwControl) throwControl->ComputeThrow(*this, direction, strength);
    if (!gm->IssueThrowDie(CommandIssuer::SeatOnTurn)) return;
    if (throwControl) {
      throwControl->TCmdThrowDice(*this, direction, strength);
    } else if (die) {
      die->RollDice(direction, strength, TorqueOnDice, transform()->right());
    }
  } else if (bPlayerCanSelectPieceForAction) {
    SelectPieceByTouch();
  }
}

void PlayerScript::StationaryDieTap() {
  LudoGameMode* gm = _ludoGameMode;
  Vector2 screen = cameraRig ? cameraRig->ScreenSize() : gm->screenSize;
  if (touchDistanceTraveled > 0.3f * screen.y) return;
  RaycastHit hit;
  if (!CastFromTouch(50.0f, Layers::Mask({"Dice"}), hit)) return;
  if (!gm->IssueThrowDie(CommandIssuer::SeatOnTurn)) return;
  bJuggingDice = false;
  MatchDice* die = gm->diceBehaviour;
  if (die) {
    die->StopAutomaticRotationBeforeThow();
    if (gm->haptics) gm->haptics->Pulse(HapticPulse::Light);
    // Online the tap travels as a stationary throw with no direction or strength.
    if (gm->bOnline && gm->network && IsLocalPlayersSeat())
      gm->network->CmdPlrsThrowDice(*this, 2, die->transform()->position(), die->transform()->rotation(),
                                    Vector3{0.0f}, 0.0f, Vector3{0.0f}, Vector3{0.0f});
    die->StationeryDiceJuggleAndThrow();
  }
}

void PlayerScript::SelectPieceByTouch() {
  LudoGameMode* gm = _ludoGameMode;
  if (static_cast<int>(gm->TurnTimerState) > static_cast<int>(ETurnTimerState::Select_Piece)) return;
  if (gm->bOnline && !IsLocalPlayersSeat()) return;
  const auto& data = *gm->ludoSpawnPointData;
  RaycastHit hit;
  if (!CastFromTouch(50.0f, Layers::Mask({data.playerLayer[static_cast<size_t>(std::clamp(_PlayerIndex, 0, 3))]}), hit))
    return;
  auto* piece = hit.gameObject ? hit.gameObject->GetComponentInParent<LudoPieceBehaviour>() : nullptr;
  if (!piece || piece->playerScript != this) return;
  // A piece that cannot use the number is refused by the match: the choice stays
  // open and its countdown runs on, so the automatic move still comes.
  gm->IssueChoosePiece(CommandIssuer::SeatOnTurn, piece->pieceId);
}

}  // namespace ludo
