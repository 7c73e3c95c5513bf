/*
 * Takes the die from a throw request to its number shown at the centre. A throw call only stores
 * direction, strength and torque and raises bRollDice_; the next FixedUpdate then either plays the
 * stationary flips or starts a physical flight that SetDiceToServerValue steers. Both ways end in
 * ResetDefPostion, which poses the die by diceNum and tells the match. The number is therefore
 * fixed by diceNum and not by the physics, and diceNum must be set before the throw begins.
 */
#include "dice/DiceBehaviour.h"

#include <algorithm>
#include <cmath>

#include "dice/DiceThrowRules.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

namespace {
constexpr float kSteeringPull = 98.0f;       // extra downward acceleration while steering
constexpr float kTorqueScale = 10000000.0f;  // the throw torque is a velocity change, clamped
                                             // by the body's maximum angular velocity
const Vector3 kFallbackAxis{1.0f, 1.0f, 1.0f};
}  // namespace

// ============================================================================
// set-up and engine callbacks
// ============================================================================

void DiceBehaviour::OnCreate() {
  // From here on DiceSound is used without a null check. The body may still be missing after the
  // lookup, which is why later code tests rigidBody each time.
  if (!DiceSound) DiceSound = &ownSound_;
  if (!rigidBody) rigidBody = gameObject()->GetComponent<Rigidbody>();
}

void DiceBehaviour::Start() {
  if (!rigidBody) return;
  rigidBody->SetKinematic(true);
  // Kept because steering overwrites the body's angular drag; StartPhysicalThrow puts this value
  // back before each flight.
  DefaultAngularDrag = rigidBody->angularDrag;
}

// Without a match the die counts as being in the 2D view and not stationary.
bool DiceBehaviour::View2D() const { return _ludoGameMode ? _ludoGameMode->Get2D() : true; }
bool DiceBehaviour::StationeryMode() const {
  return _ludoGameMode && _ludoGameMode->bStationeryDice();
}

// Order within one physics step: stationary flips (and nothing else), or the start of
// a physical throw, the extra downward pull, steering and the end of the throw, and
// finally the waiting spin.
void DiceBehaviour::FixedUpdate() {
  // bRollDice_ stays set through all the flips and StationeryStep clears it after the last one.
  // The return keeps the steering below away from a flipping die, which also has bDiceRolled set.
  if (StationeryMode() && bRollDice_) {
    if (_ludoGameMode) _ludoGameMode->HideYourTurn_ThrowDiceMessageUIObject();
    StationeryStep();
    AutomaticRotationStep();
    return;
  }
  if (bRollDice_) StartPhysicalThrow();

  const float dt = Time::deltaTime();
  if (bApplyRotation) {
    if (rotationTimeElapsed < rotationAppliedForSeconds) {
      rotationTimeElapsed += dt;
      if (rigidBody && !rigidBody->isKinematic())
        rigidBody->AddForce(math::kDown * kSteeringPull, ForceMode::Acceleration);
    } else {
      rotationTimeElapsed = 0.0f;
      bApplyRotation = false;
    }
  } else {
    rotationTimeElapsed = 0.0f;
  }

  // Steering runs on each step of a throw and clears bDiceInMotion when the throw is over, so the
  // block below runs in that same step.
  if (bDiceRolled) {
    SetDiceToServerValue();
    if (!bDiceInMotion) {
      bCheckDiceStop = false;
      // Read before ResetDefPostion turns the die to diceNum, so onThrowEnded receives the face
      // the flight really ended on.
      faceUpAtThrowEnd = dice::FaceUp(transform()->rotation());
      if (rigidBody) rigidBody->SetKinematic(true);
      bool online = _ludoGameMode && _ludoGameMode->bOnline();
      // online can be true only when there is a match, so the second test never reaches a null
      // pointer.
      if (!online || _ludoGameMode->IsLocalPlayerTurn()) bPlayerCamCenter = true;
      if (onThrowEnded) onThrowEnded(faceUpAtThrowEnd);
      ResetDefPostion();
    }
    if (bNon2DFirstContactStrengthEvalute && rigidBody) previousVelocity = rigidBody->velocity();
  }
  AutomaticRotationStep();
}

// Each physics step takes one of three branches: begin a flip, finish a flip, or turn a little
// further. A throw is four flips, counted by StationeryDiceRolls from 0 to 3; the first three go
// to random faces and the fourth to diceNum.
void DiceBehaviour::StationeryStep() {
  if (bStationeryDiceRollStart) {
    // bDiceRolled is still false only at the first flip, so the counter, sound and waiting spin
    // are reset once per throw. IResetDefPostion clears it again for the next one.
    if (!bDiceRolled) {
      StationeryDiceRolls = 0;
      bDiceRolled = true;
      DiceSound->pitch = 1.0f;
      DiceSound->volume = 1.0f;
      StopAutomaticRotationBeforeThow();
      if (_ludoGameMode) _ludoGameMode->StopDiceThrowHandGuesture();
    }
    int face = StationeryDiceRolls == 3 ? diceNum : Random::Global().Range(1, 7);
    GetEndRotation(face);
    StationeryDiceRollStartRotation = transform()->rotation();
    StationeryDiceRollLerpTime = 0.0f;
    StationeryDiceRollLerpAlpha = 0.0f;
    bStationeryDiceRollStart = false;
  } else if (StationeryDiceRollLerpAlpha >= 1.0f) {
    bStationeryDiceRollStart = true;
    // Taken before the increment, because the flip just finished is the last one when the counter
    // still reads 3.
    bool last = StationeryDiceRolls == 3;
    ++StationeryDiceRolls;
    if (last) {
      bRollDice_ = false;
      ResetDefPostion();
    } else if (!HitSounds.empty()) {
      // The counter is already raised here, so the three hits get volume 0.25, 0.5 and 0.75 with
      // pitch 0.97, 0.94 and 0.91. The fourth flip plays no hit, as ResetDefPostion has its own
      // sound.
      DiceSound->pitch = math::Clamp(DiceSound->pitch - 0.03f, 0.8f, 1.0f);
      DiceSound->volume = static_cast<float>(StationeryDiceRolls) * 0.25f;
      DiceSound->PlayOneShot(HitSounds[Random::Global().Range(0, static_cast<int>(HitSounds.size()))]);
    }
  } else {
    StationeryDiceRollLerpTime += Time::deltaTime();
    StationeryDiceRollLerpAlpha = math::Clamp01(StationeryDiceRollLerpTime / kStationeryFlipSeconds);
    // Turns from the rotation saved at the start of the flip, not from the current one, so the
    // flip runs at an even speed.
    SetPose(transform()->position(), math::Slerp(StationeryDiceRollStartRotation,
                                                 DiceValueEndRotation,
                                                 StationeryDiceRollLerpAlpha));
  }
}

void DiceBehaviour::StartPhysicalThrow() {
  if (_ludoGameMode) {
    _ludoGameMode->HideYourTurn_ThrowDiceMessageUIObject();
    _ludoGameMode->StopDiceThrowHandGuesture();
  }
  StopAutomaticRotationBeforeThow();
  SetUniformScale(kThrowScale);
  // Cleared at once so that the throw starts a single time; bDiceRolled and bDiceInMotion carry it
  // from here.
  bRollDice_ = false;
  bDiceInMotion = true;
  bDiceRolled = true;
  if (rigidBody) rigidBody->angularDrag = DefaultAngularDrag;
  // The flight plays at double speed until IResetDefPostion sets the scale back to 1.
  Time::SetTimeScale(2.0f);
  DiceSound->pitch = 1.0f;
  DiceSound->volume = 1.0f;
  // Sets the face that steering will bring up. It comes before the early return so that a throw
  // without a flight has its target too.
  GetEndRotation(diceNum);
  // A die that has not been back at the centre since its last throw gets no new flight;
  // the steering timeout still ends this throw and the arrival shows the number.
  if (!bDiceHasReset || !rigidBody) return;
  bDiceHasReset = false;
  // Forces and torque have no effect on a kinematic body, so it must be made dynamic before they
  // are applied.
  rigidBody->SetKinematic(false);
  rigidBody->AddForce(throwDirection * static_cast<float>(throwStrength) * 2.0f *
                          strengthOnPlayerTouch,
                      ForceMode::Force);
  rigidBody->AddTorque(torqueOnDice * kTorqueScale, ForceMode::VelocityChange);
  bApplyRotation = true;
}

void DiceBehaviour::OnContactBegin(const Contact& contact) {
  // DiceThrowingInfo switches the walls off for throws outside the 2D view; the first contact
  // switches them on again.
  if (_ludoGameMode && _ludoGameMode->bWallsDisabled()) _ludoGameMode->SetWallCollision(true);

  const bool dynamic = rigidBody && !rigidBody->isKinematic();
  const Vector3 velocity = rigidBody ? rigidBody->velocity() : Vector3(0.0f);
  Vector3 n(0.0f);
  for (const ContactPoint& p : contact.points) {
    n += p.normal;
    if (math::Angle(p.normal, velocity) > 90.0f) CollisionDirection = p.normal;
  }
  const Vector3 m = transform()->position() - LastLocation;

  float a = 1.0f;
  // A slow die, under 100 units per second, is handed to the steering at its first contact:
  // bSetDiceToServerValue lets SetDiceToServerValue act whether or not there is ground close
  // below.
  if (bDiceRolled && math::Length(velocity) < 100.0f) {
    Vector3 mDir = math::Normalize(m);
    for (const ContactPoint& p : contact.points) {
      if (math::Angle(p.normal, mDir) > 90.0f) bCanChangeDirection = true;
    }
    bSetDiceToServerValue = true;
    Vector3 face = transform()->rotation() * DiceValueDirection;
    a = math::Angle(face, math::kUp);
    // The cross product has no part along the face's own axis, so spin that could not bring the
    // face up is dropped.
    if (dynamic) rigidBody->SetAngularVelocity(math::Cross(rigidBody->angularVelocity(), face));
  }

  const Vector3 nHat = math::Normalize(n);
  if (bNon2DFirstContactStrengthEvalute) {
    bNon2DFirstContactStrengthEvalute = false;
    Vector3 u = math::Normalize(velocity);
    // Removes the part of the motion that points into the surface, leaving the direction along it.
    // Moving along (0.6, -0.8, 0) onto a floor with normal (0, 1, 0) gives (1, 0, 0). The flag
    // cleared above makes this push happen once per throw.
    Vector3 along = math::Normalize(u - nHat * math::Dot(u, nHat));
    if (dynamic)
      rigidBody->AddForce(along * strengthOnPlayerTouch * static_cast<float>(throwStrength));
  } else if (a > 90.0f || !bCanChangeDirection) {
    // The push away from the surface grows with the angle the wanted face is off: 120 degrees
    // gives 400. When the block above was skipped, a is still 1 and the push is about 3.3.
    if (dynamic) rigidBody->AddForce(nHat * a / 3.0f * 10.0f);
  }

  float stepTime = Time::fixedDeltaTime();
  PlayHitSound(std::max(math::Length(m) / stepTime, math::Length(velocity)));

  if (onBaseDiceCollision) onBaseDiceCollision(contact);
}

// At most one contact sound per 0.15 s of game time; each one at least 0.3 quieter than
// the previous, never below 0.1.
void DiceBehaviour::PlayHitSound(float speed) {
  if (HitSounds.empty()) return;
  float now = static_cast<float>(Time::time());
  if (now - LastHitTime < kHitSoundInterval) return;
  const std::string& clip =
      HitSounds[Random::Global().Range(0, static_cast<int>(HitSounds.size()))];
  DiceSound->pitch = math::Clamp(DiceSound->pitch - 0.03f, 0.8f, 1.0f);
  // The source's volume doubles as the memory of the last hit, starting at 1 for each throw.
  // Speeds of 200 and then 50 give 0.7 and 0.4; the next hit falls to the floor of 0.1.
  float volume = std::min(math::Clamp(speed / 100.0f, 0.1f, 1.0f), DiceSound->volume - 0.3f);
  DiceSound->volume = math::Clamp(volume, 0.1f, 1.0f);
  DiceSound->PlayOneShot(clip);
  LastHitTime = now;
}

// ============================================================================
// throws
// ============================================================================

void DiceBehaviour::RollDice(const Vector3& throwDir, float thrStrength,
                             const Vector3& torqueToApply, const Vector3& right) {
  // Passes on the die's present diceNum, so the number has to be in place before this call.
  RpcRollDice(throwDir, thrStrength, torqueToApply, diceNum, right);
  rotDirection = right;
}

void DiceBehaviour::RpcRollDice(const Vector3& throwDir, float thrStrength,
                                const Vector3& torqueToApply, int svrDiceVal,
                                const Vector3& right) {
  throwDirection = throwDir;
  strengthOnPlayerTouch = thrStrength;
  torqueOnDice = torqueToApply;
  diceNum = svrDiceVal;
  // Asks OnContactBegin for the one-time push along the surface at the first contact.
  if (!View2D()) bNon2DFirstContactStrengthEvalute = true;
  bRollDice_ = true;
  rotDirection = right;
}

// Places the die and arms a throw that was described elsewhere. The number is not among the
// parameters, so diceNum must already hold it when the next physics step starts the throw.
void DiceBehaviour::DiceThrowingInfo(EDiceThrowType DiceThrowType, const Vector3& diceLoc,
                                     const Quaternion& diceRot, const Vector3& thrDirection,
                                     float thrStrength, const Vector3& torqueToApply,
                                     const Vector3& right) {
  if (!_ludoGameMode) return;
  _ludoGameMode->StopTurnTimer();
  StopAutomaticRotationBeforeThow();

  enum class StartFrom { Received, Stationery, Computed2D, Computed3D };
  const bool stationery = StationeryMode();
  const bool view2D = View2D();
  // The sent values are used as received only when the throw was made in the view shown here.
  // Otherwise a start is worked out locally: a Two_D throw shown in the 3D view becomes
  // Computed3D. Stationary mode here overrides all three types.
  StartFrom from = StartFrom::Received;
  switch (DiceThrowType) {
    case EDiceThrowType::Two_D:
      from = stationery ? StartFrom::Stationery : view2D ? StartFrom::Received : StartFrom::Computed3D;
      break;
    case EDiceThrowType::Three_D:
      from = stationery ? StartFrom::Stationery : view2D ? StartFrom::Computed2D : StartFrom::Received;
      break;
    case EDiceThrowType::Stationery:
      from = stationery ? StartFrom::Stationery
                        : view2D ? StartFrom::Computed2D : StartFrom::Computed3D;
      break;
  }

  Vector3 loc = diceLoc, dir = thrDirection, torque = torqueToApply, rgt = right;
  Quaternion rot = diceRot;
  float strength = thrStrength;
  if (from == StartFrom::Stationery) {
    int seat = _ludoGameMode->playerDataIndex();
    // Only the place is replaced; the flips read no direction, strength or torque.
    loc = _ludoGameMode->playerDiceResetPoints(seat) +
          dice::SeatDiagonal(_ludoGameMode->PlayerRotation(seat)) * dice::kJuggleRadius;
  } else if (from == StartFrom::Computed2D) {
    rot = dice::RandomPlus45Minus45Rotation();
    CalculationOthersOnlineDiceThrowStatesValues(loc, dir, strength, torque, rgt);
  } else if (from == StartFrom::Computed3D) {
    Vector3 start = _ludoGameMode->CalculateAi3D_DiceThrowLocation();
    rot = dice::RandomPlus45Minus45Rotation();
    // The pose has to be set first, because outside the 2D view the calculation reads the die's
    // position, forward and right from its transform.
    SetPose(start, rot);
    CalculationOthersOnlineDiceThrowStatesValues(loc, dir, strength, torque, rgt);
  }

  PlayerDiceThrowLocation = loc;
  PlayerDiceThrowRotation = rot;
  SetPose(loc, rot);
  strengthOnPlayerTouch = strength;
  throwDirection = dir;
  torqueOnDice = torque;
  if (!view2D) {
    bNon2DFirstContactStrengthEvalute = true;
    _ludoGameMode->SetWallCollision(false);
  }
  bRollDice_ = true;
  rotDirection = rgt;
}

// Overwrites all five arguments with a throw computed without a touch; with no match they keep the
// caller's values. The 2D view works from the seat's reset point and diagonal, the 3D view from
// the die's own pose.
void DiceBehaviour::CalculationOthersOnlineDiceThrowStatesValues(Vector3& JugglePosition,
                                                                 Vector3& thrDirection,
                                                                 float& strength,
                                                                 Vector3& TorqueOnDice,
                                                                 Vector3& right) {
  if (!_ludoGameMode) return;
  const bool view2D = View2D();
  const Vector3 position = transform()->position();
  Vector3 base = position, forward = transform()->forward(), side = transform()->right();
  if (view2D) {
    int seat = _ludoGameMode->playerDataIndex();
    base = _ludoGameMode->playerDiceResetPoints(seat);
    forward = dice::SeatDiagonal(_ludoGameMode->PlayerRotation(seat));
    side = math::Cross(math::kUp, forward);
  }
  dice::ComputedThrow t = dice::ComputeThrowWithoutTouch(view2D, base, forward, side, position);
  if (!view2D) _ludoGameMode->Non2DDiceThrow(t.strength, t.thrDirection);
  JugglePosition = t.JugglePosition;
  // Unit length, so that the size of the force comes from the strength values alone.
  thrDirection = math::Normalize(t.thrDirection);
  strength = t.strength;
  TorqueOnDice = t.TorqueOnDice;
  right = _ludoGameMode->PlayerOnTurnRight();
}

// ============================================================================
// placement, size and the waiting spin
// ============================================================================

void DiceBehaviour::SetPose(const Vector3& position, const Quaternion& rotation) {
  transform()->SetPositionAndRotation(position, rotation);
  // The body gets the same pose as the transform; otherwise physics would carry on from the old
  // place.
  if (rigidBody) rigidBody->SetPose(position, transform()->rotation());
}

void DiceBehaviour::SetUniformScale(float s) { transform()->SetLocalScale(Vector3(s)); }

void DiceBehaviour::SetLocalDicePostionAndRotation(const Vector3& loc, const Quaternion& quat) {
  float degrees = 0.0f;
  Vector3 axis(0.0f);
  // The position is absolute, but the rotation is a turn added to the present one: an identity
  // quaternion leaves the die as it is. A turn of nearly zero has no usable axis and is skipped.
  math::ToAngleAxis(glm::normalize(quat), degrees, axis);
  Quaternion rotation = transform()->rotation();
  if (std::fabs(degrees) > 1e-6f && math::Length(axis) > 1e-6f)
    rotation = math::AngleAxis(degrees, axis) * rotation;
  SetPose(loc, rotation);
}

void DiceBehaviour::RpcSetDicePositionAndQuat(const Vector3& loc, const Quaternion& quat) {
  SetLocalDicePostionAndRotation(loc, quat);
}

void DiceBehaviour::RpcResetDiceSize() {
  const bool view2D = View2D();
  float s;
  if (StationeryMode()) {
    s = view2D ? 1200.0f : 1000.0f;
  } else {
    // Offline turns never count as remote, so in the 3D view they get kThrowScale like the local
    // player's online turn.
    bool remoteTurn = _ludoGameMode && _ludoGameMode->bOnline() &&
                      !_ludoGameMode->IsLocalPlayerTurn();
    s = view2D || remoteTurn ? 1000.0f : kThrowScale;
  }
  SetUniformScale(s);
}

void DiceBehaviour::StartAutomaticRotationBeforeThow() {
  bAutomaticRotaionBeforeThrow = true;
  // Makes the next AutomaticRotationStep draw a new random axis instead of going on with the old
  // one.
  bAutomaticRotaionBeforeThrowStarted = false;
}

void DiceBehaviour::StopAutomaticRotationBeforeThow() {
  bAutomaticRotaionBeforeThrow = false;
  bAutomaticRotaionBeforeThrowStarted = false;
}

void DiceBehaviour::AutomaticRotationStep() {
  if (!bAutomaticRotaionBeforeThrow) return;
  if (!bAutomaticRotaionBeforeThrowStarted) {
    Random& rng = Random::Global();
    float x = rng.Value(), y = rng.Value(), z = rng.Value();
    AutomaticRotaionBeforeThrow_axis = math::Normalize(Vector3(x, y, z));
    if (math::Length(AutomaticRotaionBeforeThrow_axis) < 1e-6f)
      AutomaticRotaionBeforeThrow_axis = math::Normalize(kFallbackAxis);
    // Three degrees per physics step, so a full turn takes 120 steps.
    AutomaticRotaionBeforeThrow_RotationRate =
        math::AngleAxis(3.0f, AutomaticRotaionBeforeThrow_axis);
    bAutomaticRotaionBeforeThrowStarted = true;
  }
  SetPose(transform()->position(),
          transform()->rotation() * AutomaticRotaionBeforeThrow_RotationRate);
}

// ============================================================================
// steering
// ============================================================================

// A surface between 2 units and `maxDistance` below the centre, on any layer but the die's.
bool DiceBehaviour::GroundBelow(float maxDistance) const {
  // With its own layer left in, the ray could report the die itself as ground.
  LayerMask mask = ~Layers::MaskOf(gameObject()->layer());
  Vector3 origin = transform()->position() + math::kDown * 2.0f;
  return PhysicsWorld::Of(runtime())
      .Raycast(origin, math::kDown, maxDistance - 2.0f, mask)
      .has_value();
}

// Turns the die during a throw until the face of diceNum points up, then declares the throw over.
// Both clocks run from the start of the throw and are cleared at its end.
void DiceBehaviour::SetDiceToServerValue() {
  const float dt = Time::deltaTime();
  DiceValueDirectionTime += dt;
  DiceValueDirectionEndTime += dt;
  // Nothing is steered until a slow contact, ground within 8 units, or 2 seconds. A die that meets
  // none of the first two therefore ends just after 2 seconds, not at the 1.2 second limit below.
  if (!bSetDiceToServerValue && !GroundBelow(8.0f) && DiceValueDirectionEndTime <= 2.0f) return;

  // A kinematic die (a throw that started no flight) is only timed out, never pushed.
  const bool dynamic = rigidBody && !rigidBody->isKinematic();
  if (dynamic) rigidBody->SetVelocity(rigidBody->velocity() + math::kDown * kSteeringPull * dt);
  if (DiceValueDirectionEndTime > 2.0f) bSetDiceToServerValue = true;

  const Quaternion rotation = transform()->rotation();
  const Vector3 v = rotation * DiceValueDirection;
  const float a = math::Angle(v, math::kUp);
  const Vector3 omega = rigidBody ? rigidBody->angularVelocity() : Vector3(0.0f);
  float k = math::Length(omega);
  // Turning about this axis brings the wanted face up by the shortest way. It shrinks to nothing
  // when the face points straight down, hence the fallback axis; k of at least 1 gets a die moving
  // that has stopped spinning.
  Vector3 axis = math::Cross(math::Normalize(v), math::kUp);
  const float upDot = math::Dot(v, math::kUp);
  if (upDot < 0.0f) {
    // Blocks the resting test below. The mark is lifted only in a step that finds the face between
    // 45 and 90 degrees from up.
    bOppositeDirection = true;
    k = std::max(k, 1.0f);
    if (math::Length(axis) < 0.01f) axis = kFallbackAxis;
  } else if (a > 45.0f) {
    if (math::Length(axis) < 0.01f) axis = kFallbackAxis;
    k = std::max(k, 1.0f);
    if (upDot > 0.0f) bOppositeDirection = false;
  }
  const Vector3 proposed = omega + axis * k * 6.0f;

  // Direction-change guard: the Euler change the proposed spin would make, compared
  // component by component with the change of the previous step.
  float turn = math::Length(proposed);
  Quaternion after = turn > 1e-6f ? math::AngleAxis(turn, proposed) * rotation : rotation;
  const Vector3 d = math::EulerAngles(after) - LastRotation;
  float s = 1.0f;
  // bChangingDirection stays set until the throw ends, so the spin is reversed at most once per
  // throw. A change of 4 after one of -3 on the same component has a negative product and triggers
  // it.
  if (LastRotDelta != LastRotation && !bChangingDirection) {
    for (int i = 0; i < 3; ++i) {
      if (d[i] * LastRotDelta[i] < 0.0f) {
        bChangingDirection = true;
        s = -1.0f;
        break;
      }
    }
  }

  const bool g = GroundBelow(10.0f);
  if (dynamic) {
    // Far from upright and near the ground, the die takes the proposed spin with almost no drag.
    // In other cases it keeps its own spin, and within 45 degrees the drag grows by 10 per second
    // until the turning dies out.
    if (a > 45.0f && g) {
      rigidBody->angularDrag = 0.00001f;
      rigidBody->SetAngularVelocity(proposed * s);
    } else {
      if (a < 45.0f && bSetDiceToServerValue) rigidBody->angularDrag += 10.0f * dt;
      rigidBody->SetAngularVelocity(rigidBody->angularVelocity() * s);
    }
  }

  LastLocation = transform()->position();
  LastRotation = math::EulerAngles(rotation);
  LastRotDelta = d;

  const float spin = rigidBody ? math::Length(rigidBody->angularVelocity()) : 0.0f;
  const float speed = rigidBody ? math::Length(rigidBody->velocity()) : 0.0f;
  // A tilt of up to 30 degrees is accepted, since the arrival sets the exact rotation anyway.
  const bool resting = a <= 30.0f && DiceValueDirectionTime > 0.5f && !bOppositeDirection &&
                       spin < 0.1f && speed < 1.0f;
  // The time limit ends a throw that never comes to rest, including one without a flight, so a
  // turn cannot hang on the die.
  if ((g && resting) || DiceValueDirectionEndTime > 1.2f) {
    bChangingDirection = false;
    bDiceInMotion = false;
    bSetDiceToServerValue = false;
    DiceValueDirectionTime = 0.0f;
    DiceValueDirectionEndTime = 0.0f;
    LastLocation = Vector3(0.0f);
  }
}

// ============================================================================
// faces, arrival and the centre
// ============================================================================

void DiceBehaviour::GetEndRotation(int dnum) {
  Vector3 direction;
  Quaternion rotation;
  // Both lookups must succeed before either field is written, so direction and rotation always
  // belong to the same face. A number without a face keeps the previous pair.
  if (!dice::FaceDirection(dnum, direction) || !dice::RestingRotation(dnum, rotation)) return;
  DiceValueDirection = direction;
  DiceValueEndRotation = rotation;
}

void DiceBehaviour::ResetDefPostion() {
  // Stops an arrival still under way, so that two never run side by side.
  StopRoutine("ResetDefPostion");
  StartRoutine(IResetDefPostion(), "ResetDefPostion");
}

Routine DiceBehaviour::IResetDefPostion() {
  Time::SetTimeScale(1.0f);
  GravityTime = 0.0f;
  bDiceRolled = false;
  bDiceAtCenterAfterThrow = true;

  if (rigidBody) rigidBody->SetKinematic(true);
  SetUniformScale(View2D() ? kCenterScale2D : kCenterScale3D);
  GetEndRotation(diceNum);
  SetPose(kCenterSpot, DiceValueEndRotation);
  if (_ludoGameMode)
    _ludoGameMode->PlaySFXSound(OnDiceCenterSoundClip, kCenterSpot, 0.93f, 1.05f, false, 1.0f,
                                0.1f);
  // Allows the next throw to fly; StartPhysicalThrow gives no flight while this is false.
  bDiceHasReset = true;

  if (_ludoGameMode) {
    if (diceNum == 6) _ludoGameMode->PlayGotSixHaptic();
    // Called last, so the match finds the die already placed at the centre and ready for another
    // throw.
    _ludoGameMode->DiceCameToRest(diceNum);
  }
  co_return;
}

void DiceBehaviour::RotateDiceToDiceNumAtCenter(int dnum, bool bFirst) {
  // Also sets the elapsed time back to zero, which the new turn counts from.
  StopDiceRotationToDiceNumAtCenter();
  GetEndRotation(dnum);
  StartRoutine(IRotateDiceToDiceNumAtCenter(bFirst), "RotateDiceToDiceNumAtCenter");
}

Routine DiceBehaviour::IRotateDiceToDiceNumAtCenter(bool bFirst) {
  bRotatingDiceAtCenterToDiceNum = true;
  if (bFirst) co_await WaitSeconds(0.3);
  for (;;) {
    // Each frame blends from the current rotation with a growing alpha, so the turn is quicker
    // than an even one. With frames of 0.1 s the first covers a third of the angle, the second two
    // thirds of the rest, and the third lands exactly.
    diceCenterRotTimeElapsed += Time::deltaTime();
    float alpha = math::Clamp01(diceCenterRotTimeElapsed / 0.3f);
    SetPose(transform()->position(),
            math::Slerp(transform()->rotation(), DiceValueEndRotation, alpha));
    if (alpha >= 1.0f) break;
    co_await NextFrame();
  }
  diceCenterRotTimeElapsed = 0.0f;
  bRotatingDiceAtCenterToDiceNum = false;
}

void DiceBehaviour::StopDiceRotationToDiceNumAtCenter() {
  StopRoutine("RotateDiceToDiceNumAtCenter");
  // A stopped routine does not reach its own closing lines, so its time and flag are reset here.
  diceCenterRotTimeElapsed = 0.0f;
  bRotatingDiceAtCenterToDiceNum = false;
}

void DiceBehaviour::playerCamCenterFalse() {
  // Records that the centre camera has ended as well as clearing the request FixedUpdate raised;
  // RpcPlayerCamCenterFalse only clears the request.
  bClientPlayerCenterCameraEnd = true;
  bPlayerCamCenter = false;
}

void DiceBehaviour::RpcPlayerCamCenterFalse() { bPlayerCamCenter = false; }

}  // namespace ludo
