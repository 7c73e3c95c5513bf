// The die bound to the match (MatchDiceBinding) and the seats' throw handling
// (DiceSeatThrowControl). See the header for the field hand-over.
#include "dice/MatchDiceBinding.h"

#include "dice/DiceThrowRules.h"
#include "platform/audio/AudioClip.h"
#include "platform/physics/Physics.h"
#include "platform/services/Haptics.h"

namespace ludo {

// ============================================================================
// seat throw control
// ============================================================================

DiceSeatThrowControl& DiceSeatThrowControl::Shared() {
  static DiceSeatThrowControl control;
  return control;
}

namespace {
// The match holds its die as a MatchDice; the DiceBehaviour is looked up on the same object. Null
// when there is no match, no die or no such component, so callers must check.
DiceBehaviour* DieOf(const LudoGameMode* gm) {
  return gm && gm->diceBehaviour ? gm->diceBehaviour->gameObject()->GetComponent<DiceBehaviour>() : nullptr;
}
// Without a camera rig the size comes from the match, and without a match from a fixed 540 by 960,
// so the throw rule still gets a non-zero size.
Vector2 ScreenOf(const PlayerScript& seat) {
  if (seat.cameraRig) return seat.cameraRig->ScreenSize();
  return seat._ludoGameMode ? seat._ludoGameMode->screenSize : Vector2{540.0f, 960.0f};
}
}  // namespace

// Casts a ray through the finger and lets the 2D or 3D juggle rule turn it into a die position and
// turn. What it leaves on the seat is used at release: Non3DThrDirection by ComputeThrow in 2D,
// TorqueOnDice by TCmdThrowDice. Nothing changes when the die, the rig or the ray is missing.
void DiceSeatThrowControl::JuggleDiceUnderFinger(PlayerScript& seat) {
  LudoGameMode* gm = seat._ludoGameMode;
  DiceBehaviour* die = DieOf(gm);
  if (!gm || !die || !seat.cameraRig) return;
  Vector3 origin, direction;
  if (!seat.cameraRig->ScreenPointToRay(seat, seat.touchPosition, origin, direction)) return;
  dice::JuggleFrame f;
  if (gm->bIs2D) {
    // Keeps the index inside the spawn tables: -1 reads seat 0, and kSeatCount reads the last
    // seat.
    const int s = std::clamp(seat._PlayerIndex, 0, kSeatCount - 1);
    const auto& data = *gm->ludoSpawnPointData;
    Vector3 camForward = seat.cam ? seat.cam->transform()->forward() : direction;
    f = dice::Juggle2D(origin, direction, camForward, seat.CamHeight, data.playerDiceResetPoints[s],
                       dice::SeatDiagonal(data.PlayerRotation[s]), seat.thisTouchDelta);
    // Stored in 2D only; the 3D release works its direction out again from the touch point and the
    // die's position.
    seat.Non3DThrDirection = f.Non3DThrDirection;
  } else {
    f = dice::Juggle3D(origin, direction, seat.thisTouchDelta);
  }
  seat.TorqueOnDice = f.TorqueOnDice;
  seat.lastTouchDelta = f.lastTouchDelta;
  // Offline the die is put at the target and turned further. Online the same is done
  // once more through TCmdJuggleDice (no message is sent for juggling).
  die->SetLocalDicePostionAndRotation(f.target, f.turn);
  if (gm->bOnline && seat.IsLocalPlayersSeat()) die->RpcSetDicePositionAndQuat(f.target, f.turn);
}

// The outputs are written only when both match and die exist, so the caller must set defaults
// first, as ComputeThrow does.
void DiceSeatThrowControl::Non2DDiceThrow(PlayerScript& seat, float& strnth, Vector3& thrDirection) {
  LudoGameMode* gm = seat._ludoGameMode;
  DiceBehaviour* die = DieOf(gm);
  if (!gm || !die) return;
  if (auto* binding = die->gameObject()->GetComponent<MatchDiceBinding>()) binding->hooks.SetWallCollision(false);
  // A computer seat, or a seat played on another device, has no finger on this screen, so its
  // touchPosition can't serve as the release point.
  bool randomPoint = seat.bIsAI || (gm->bOnline && !seat.IsLocalPlayersSeat());
  dice::ThrowValues v = dice::Non2DDiceThrow(randomPoint, seat.touchPosition, ScreenOf(seat), die->transform()->position());
  strnth = v.strength;
  thrDirection = v.direction;
}

void DiceSeatThrowControl::ComputeThrow(PlayerScript& seat, Vector3& direction, float& strength) {
  LudoGameMode* gm = seat._ludoGameMode;
  // Defaults that stand when there is no match, or when the 3D rule finds no die: no direction,
  // strength 1.
  direction = Vector3{0.0f};
  strength = 1.0f;
  if (!gm) return;
  if (gm->bIs2D) {
    dice::ThrowValues v = dice::ThrowOnRelease2D(seat.Non3DThrDirection, seat.transform()->forward());
    direction = v.direction;
    strength = v.strength;
  } else {
    Non2DDiceThrow(seat, strength, direction);
  }
}

void DiceSeatThrowControl::TCmdThrowDice(PlayerScript& seat, const Vector3& direction, float strength) {
  // Online the throw goes to the other clients first (they replay it from these
  // values); the local throw is the same as offline.
  LudoGameMode* gm = seat._ludoGameMode;
  if (!gm || !gm->diceBehaviour) return;
  MatchDice* die = gm->diceBehaviour;
  // Only the seat played on this device sends its throw; sending for a remote seat would echo a
  // throw that came from elsewhere.
  if (gm->bOnline && gm->network && seat.IsLocalPlayersSeat()) {
    // The stationary flag is tested first, so a match with both bStationeryDice and bIs2D set
    // sends Stationery. MarkThrow picks its mode in the same order.
    const EDiceThrowType type = gm->bStationeryDice ? EDiceThrowType::Stationery
                                : gm->bIs2D         ? EDiceThrowType::Two_D
                                                    : EDiceThrowType::Three_D;
    // Sent before RollDice below, so the position and rotation in the message are those the die
    // had at release, not those after the throw has begun to act on it.
    gm->network->CmdPlrsThrowDice(seat, static_cast<int>(type), die->transform()->position(),
                                  die->transform()->rotation(), direction, strength, seat.TorqueOnDice,
                                  seat.transform()->right());
  }
  die->RollDice(direction, strength, seat.TorqueOnDice, seat.transform()->right());
}

bool DiceSeatThrowControl::TryAimRocket(PlayerScript&, GameObject*) { return false; }

// ============================================================================
// the die binding: lifecycle and field hand-over
// ============================================================================

void MatchDiceBinding::OnCreate() {
  // The hooks reach the match through owner and answer as if there were no match while it is null,
  // so this is set before Bind hands them to the die.
  hooks.owner = this;
  if (!die) die = gameObject()->GetComponent<DiceBehaviour>();
}

void MatchDiceBinding::Start() { Bind(); }

// May be called repeatedly. Without a match the die gets null rather than hooks that lead nowhere;
// PushToDie calls this again, so a match or local player set after Start still reaches the die.
void MatchDiceBinding::Bind() {
  if (!die) return;
  die->_ludoGameMode = ludoGameMode ? &hooks : nullptr;
  die->LocalPlayerScript = LocalPlayerScript;
}

void MatchDiceBinding::OnDestroy() {
  // The hooks are a member of this component, so the die would be left with a dangling pointer
  // once the component is gone.
  if (die) die->_ludoGameMode = nullptr;
}

// Copies the match's fields into the die. It must run before the die's own call, which would
// otherwise work with the number and skin of an earlier turn.
void MatchDiceBinding::PushToDie() {
  if (!die) return;
  Bind();
  die->diceNum = diceNum;
  die->bClientPlayerCenterCameraEnd = bClientPlayerCenterCameraEnd;
  // Goes one way: a false written by the match clears the die's flag, but true is not pushed. The
  // die's true comes back through LateUpdate.
  if (!bDiceAtCenterAfterThrow) die->bDiceAtCenterAfterThrow = false;
  die->CurrentDiceSkin = Ref<GameObject>(CurrentDiceSkin);
  die->onBaseDiceCollision = skinContactCallback;
  // Zero or less counts as unset for the height and the field of view, and the die then keeps its
  // own value.
  if (camHeight > 0.0f) die->camHeight = camHeight;
  if (cameraHalfFOV > 0.0f) die->cameraHalfFOV = cameraHalfFOV;
}

// The copy back from the die. Once the three fields match, frameNeed returns None and no frames
// are asked for until the die changes one again. A field added here must be added to that
// comparison too, or its changes may go unnoticed.
void MatchDiceBinding::LateUpdate() {
  if (!die) return;
  bDiceAtCenterAfterThrow = die->bDiceAtCenterAfterThrow;
  diceCenterRotTimeElapsed = die->diceCenterRotTimeElapsed;
  bClientPlayerCenterCameraEnd = die->bClientPlayerCenterCameraEnd;
}

// Must run before the die starts the throw: it clears faceUpAtThrowEnd, and DiceCameToRest later
// reads the mode and physicalThrow_ stored here. With no match the throw counts as 2D and
// physical, in line with Hooks::Get2D.
void MatchDiceBinding::MarkThrow() {
  LudoGameMode* gm = ludoGameMode;
  bool stationary = gm && gm->bStationeryDice;
  throwMode_ = stationary ? DiceRestMode::Stationary
                          : (!gm || gm->bIs2D ? DiceRestMode::TwoD : DiceRestMode::ThreeD);
  physicalThrow_ = !stationary;
  if (die) die->faceUpAtThrowEnd = 0;
}

// ============================================================================
// MatchDice
// ============================================================================

void MatchDiceBinding::RpcResetDiceSize() {
  PushToDie();
  if (die) die->RpcResetDiceSize();
}

void MatchDiceBinding::RpcSetDicePositionAndQuat(const Vector3& position, const Quaternion& rotation) {
  PushToDie();
  if (die) die->RpcSetDicePositionAndQuat(position, rotation);
}

void MatchDiceBinding::StartAutomaticRotationBeforeThow() {
  if (die) die->StartAutomaticRotationBeforeThow();
}

void MatchDiceBinding::StopAutomaticRotationBeforeThow() {
  if (die) die->StopAutomaticRotationBeforeThow();
}

bool MatchDiceBinding::IsAutomaticallyRotating() const { return die && die->bAutomaticRotaionBeforeThrow; }

// Takes the number as an argument and pushes no fields, so the die's diceNum stays as the last
// push left it.
void MatchDiceBinding::RotateDiceToDiceNumAtCenter(int dMv, bool bStart) {
  if (die) die->RotateDiceToDiceNumAtCenter(dMv, bStart);
}

void MatchDiceBinding::StopDiceRotationToDiceNumAtCenter() {
  if (die) die->StopDiceRotationToDiceNumAtCenter();
  // Cleared at once instead of waiting for LateUpdate, so the match reads zero straight after the
  // stop.
  diceCenterRotTimeElapsed = 0.0f;
}

bool MatchDiceBinding::IsRotatingToDiceNumAtCenter() const { return die && die->bRotatingDiceAtCenterToDiceNum; }

void MatchDiceBinding::RollDice(const Vector3& direction, float strength, const Vector3& torque,
                                const Vector3& right) {
  PushToDie();
  MarkThrow();
  if (die) die->RollDice(direction, strength, torque, right);
}

void MatchDiceBinding::ReplayThrow(EDiceThrowType type, const Vector3& diceLoc, const Quaternion& diceRot,
                                   const Vector3& direction, float strength, const Vector3& torque,
                                   const Vector3& right) {
  PushToDie();  // the number drawn for this turn
  // The mode recorded for onRest comes from this match's own flags, not from `type`, which goes to
  // the die only.
  MarkThrow();
  if (die) die->DiceThrowingInfo(type, diceLoc, diceRot, direction, strength, torque, right);
}

void MatchDiceBinding::StationeryDiceJuggleAndThrow() {
  // Offline the die's RollDice with zero values; its physics step plays the flips.
  // (Online the throw message goes first; that is the online layer's.)
  RollDice(Vector3{0.0f}, 0.0f, Vector3{0.0f}, Vector3{0.0f});
}

void MatchDiceBinding::ThrowOnTimeUp(bool stationaryMatch) {
  PushToDie();
  MarkThrow();
  if (die)
    die->DiceThrowingInfo(stationaryMatch ? EDiceThrowType::Two_D : EDiceThrowType::Stationery,
                          Vector3{0.0f}, math::Identity(), Vector3{0.0f}, 0.0f, Vector3{0.0f},
                          Vector3{0.0f});
}

// ============================================================================
// DiceMatchHooks over LudoGameMode
// ============================================================================

SeatController* MatchDiceBinding::Hooks::seatOnTurn() const {
  LudoGameMode* m = gm();
  return m ? m->SeatAt(m->playerTurn) : nullptr;
}

bool MatchDiceBinding::Hooks::bStationeryDice() const { return gm() && gm()->bStationeryDice; }
// Without a match the die is treated as 2D, while the stationary and online flags read false.
bool MatchDiceBinding::Hooks::Get2D() const { return !gm() || gm()->bIs2D; }
bool MatchDiceBinding::Hooks::bOnline() const { return gm() && gm()->bOnline; }

// Offline every turn counts as local, computer seats included. Online a turn with no seat counts
// as not local.
bool MatchDiceBinding::Hooks::IsLocalPlayerTurn() const {
  LudoGameMode* m = gm();
  if (!m || !m->bOnline) return true;
  SeatController* seat = seatOnTurn();
  return seat && m->IsPlayedHere(*seat);
}

int MatchDiceBinding::Hooks::playerDataIndex() const { return gm() ? gm()->playerDataIndex : 0; }

// Falls back to the default spawn data without a match and clamps the seat, so a bad index gives
// the nearest valid seat's point instead of reading outside the table.
Vector3 MatchDiceBinding::Hooks::playerDiceResetPoints(int seat) const {
  const auto& d = gm() ? *gm()->ludoSpawnPointData : LudoSpawnPointData::Default();
  return d.playerDiceResetPoints[static_cast<size_t>(std::clamp(seat, 0, kSeatCount - 1))];
}

Vector3 MatchDiceBinding::Hooks::PlayerRotation(int seat) const {
  const auto& d = gm() ? *gm()->ludoSpawnPointData : LudoSpawnPointData::Default();
  return d.PlayerRotation[static_cast<size_t>(std::clamp(seat, 0, kSeatCount - 1))];
}

Vector3 MatchDiceBinding::Hooks::PlayerOnTurnRight() const {
  SeatController* seat = seatOnTurn();
  // World right stands in when no seat is on turn, so the die still gets a usable axis.
  return seat ? seat->transform()->right() : math::kRight;
}

// Tells the observer first, then the match, so onRest sees the result before the match acts on it.
void MatchDiceBinding::Hooks::DiceCameToRest(int number) {
  if (owner && owner->onRest) {
    // A physical throw reports the face the body showed when it ended, which may differ from the
    // drawn number. Stationary flips have no such reading, so the number itself is passed as the
    // face.
    int face = owner->physicalThrow_ && owner->die ? owner->die->faceUpAtThrowEnd : number;
    owner->onRest(number, face, owner->throwMode_);
  }
  if (gm()) gm()->IssueDieAtRest(number);
}

void MatchDiceBinding::Hooks::SetWallCollision(bool bCol) {
  LudoGameMode* m = gm();
  if (!m) return;
  if (m->cameraDirector) {  // the walls belong to the match camera when there is one
    m->cameraDirector->SetWallCollision(*m, bCol);
    return;
  }
  // Without a camera director the colliders are switched here, all of them on each wall, and
  // bWallsDisabled is updated to match. On the director's path above this function leaves that
  // flag alone.
  for (GameObject* wall : m->Walls) {
    if (!wall) continue;
    for (Collider* c : wall->GetComponents<Collider>()) c->SetEnabled(bCol);
  }
  m->bWallsDisabled = !bCol;
}

bool MatchDiceBinding::Hooks::bWallsDisabled() const { return gm() && gm()->bWallsDisabled; }

void MatchDiceBinding::Hooks::HideYourTurn_ThrowDiceMessageUIObject() {
  if (gm() && gm()->YourTurn_ThrowDiceMessageUIObject) gm()->YourTurn_ThrowDiceMessageUIObject->SetActive(false);
}

void MatchDiceBinding::Hooks::StopDiceThrowHandGuesture() {
  if (gm()) gm()->StopDiceThrowHandGuesture();
}

void MatchDiceBinding::Hooks::StopTurnTimer() {
  if (gm()) gm()->StopTurnTimer();
}

void MatchDiceBinding::Hooks::PlaySFXSound(const std::string& clip, const Vector3& location, float pitchMin,
                                           float pitchMax, bool bSecondary, float volume, float volumeRandomBy) {
  // An empty name or one the library doesn't have is skipped silently, so a missing sound can't
  // interrupt a throw.
  if (!gm() || clip.empty() || !AudioClipLibrary::Standard().Has(clip)) return;
  gm()->PlaySFXSound(AudioClipLibrary::Standard().Get(clip), location, Vector2{pitchMin, pitchMax}, bSecondary,
                     volume, volumeRandomBy);
}

void MatchDiceBinding::Hooks::PlayGotSixHaptic() {
  // The six has a set of its own (the haptic manager's GotSix), not one of the match's
  // pulses; as with every haptic, only when the match has a haptic manager.
  if (gm() && gm()->haptics) Haptics::Of(gm()->runtime()).Play(HapticPreset::GotSix);
}

// Without an AI brain the die's present position is used, and the origin if there is no die
// either.
Vector3 MatchDiceBinding::Hooks::CalculateAi3D_DiceThrowLocation() {
  LudoGameMode* m = gm();
  if (m && m->aiBrain) return m->aiBrain->CalculateAi3D_DiceThrowLocation();
  return owner && owner->die ? owner->die->transform()->position() : Vector3{0.0f};
}

void MatchDiceBinding::Hooks::Non2DDiceThrow(float& strnth, Vector3& thrDirection) {
  LudoGameMode* m = gm();
  if (!m) return;
  // Online the throw is worked out for the match's _PlayerScript, offline for the seat on turn. If
  // that is not a PlayerScript, both outputs stay as the caller set them.
  SeatController* s = m->bOnline ? m->_PlayerScript : seatOnTurn();
  if (auto* seat = dynamic_cast<PlayerScript*>(s)) DiceSeatThrowControl::Shared().Non2DDiceThrow(*seat, strnth, thrDirection);
}

}  // namespace ludo
