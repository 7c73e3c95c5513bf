// The seat's answer to the fast clock (docs/runtime.md): whether PlayerScript::Update
// (PlayerScript_Input.cpp) would change anything in a frame that came now. It follows
// Update step by step and answers Every wherever Update would write a value other than the
// one already there; with no touch, no glide and the camera at rest, Update only returns.
#include "match/LudoGameMode.h"
#include "seats/PlayerScript.h"

namespace ludo {

FrameNeed PlayerScript::frameNeed() const {
  const LudoGameMode* gm = _ludoGameMode;
  if (!gm) return FrameNeed::None;
  // The settings panel only clears the press.
  if (gm->bSettingMenuActive) return bTouchPressed ? FrameNeed::Every : FrameNeed::None;
  // Only one controller goes on.
  if (!gm->bOnline) {
    bool onTurn = _PlayerIndex == gm->playerDataIndex;
    bool seat0Glide = _PlayerIndex == 0 && bLerpCameraFromTo;
    if (!onTurn && !seat0Glide) return FrameNeed::None;
  } else if (!IsLocalPlayersSeat()) {
    return FrameNeed::None;
  }
  // The end of the match, rocket aiming and every glide (a glide moves the camera each frame).
  if (gm->bGameEnded && !gm->bAimingRocket) return FrameNeed::None;
  if (gm->bAimingRocket || bLerpCameraFromTo) return FrameNeed::Every;
  // Before the first turn.
  if (!bHasGameStarted) return FrameNeed::None;
  // Reading input: idle only with no touch at all and nothing left of the last one.
  const bool readInput = !gm->bInitialCameraAnimationPlaying;
  if (readInput) {
    const auto& in = playerInputs;
    if (in.OnTouch != 0.0f || in.Tap || TouchValue != 0.0f || bTouchWasPressed || bTouchPressed ||
        touchDistanceTraveled != 0.0f || touchPosition != in.TouchPosition ||
        thisTouchDelta != in.TouchDelta)
      return FrameNeed::Every;
    if (gm->bNewTurn && !bIsAI) return FrameNeed::Every;  // clears the new-turn flag
  }
  // The turn: the free camera may still be turning.
  const bool freeCam = !gm->bIs2D || gm->bDynamic2D;
  const bool cameraIdle = !cameraRig || cameraRig->FreeCameraMovementIdle(*this);
  if (!isMyTurn || bIsAI) {
    bool offlineAiOnTurn = !gm->bOnline && bIsAI && isMyTurn;
    return freeCam && (gm->bOnline || offlineAiOnTurn) && !cameraIdle ? FrameNeed::Every
                                                                      : FrameNeed::None;
  }
  if (!readInput) return FrameNeed::None;
  if (freeCam && cameraRig && cameraRig->CameraStillTurning(*this) && !cameraIdle)
    return FrameNeed::Every;
  return FrameNeed::None;
}

}  // namespace ludo
