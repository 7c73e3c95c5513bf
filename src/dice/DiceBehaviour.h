#pragma once
// The one die of a match. The die never decides a number: the turn rules store the
// drawn number in `diceNum` before the throw. The throw is a physical flight for show,
// steered every physics step so that the drawn face tends to end on top; when the die
// rests (or, at the latest, when the steering clock runs out) it is lifted to the centre
// spot, turned to show `diceNum` exactly, and the number goes to the move decision.
// In stationary-die mode there is no flight: four 0.15-second flips in place, the last
// landing on `diceNum`.
//
// Sections (the .cpp follows the same order):
//   set-up and engine callbacks   - OnCreate, Start, FixedUpdate, OnContactBegin
//   throws                        - RollDice, RpcRollDice, DiceThrowingInfo, computed throws
//   placement and spin            - positions, sizes, the waiting spin
//   steering                      - SetDiceToServerValue (one step)
//   arrival and the centre        - ResetDefPostion, RotateDiceToDiceNumAtCenter
#include <functional>
#include <string>
#include <vector>

#include "dice/DiceMatchHooks.h"
#include "dice/DiceTypes.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"

namespace ludo {

// The die's own sound source: pitch and volume persist between plays, as on an audio
// source. `play` is bound by the audio layer (or a test) and receives each one-shot.
struct DiceSoundSource {
  float pitch = 1.0f;
  float volume = 1.0f;
  std::function<void(const std::string& clip, float pitch, float volume)> play;
  void PlayOneShot(const std::string& clip) const {
    if (play) play(clip, pitch, volume);
  }
};

class DiceBehaviour : public Component {
 public:
  // ---- fixed spots and sizes
  static inline const Vector3 kCenterSpot{1.5f, 80.0f, -4.0f};
  static constexpr float kThrowScale = 400.0f;
  static constexpr float kCenterScale3D = 700.0f;
  static constexpr float kCenterScale2D = 900.0f;
  static constexpr float kStationeryFlipSeconds = 0.15f;
  static constexpr float kHitSoundInterval = 0.15f;

  // ---- fields (scene data and state)
  std::function<void(const Contact&)> onBaseDiceCollision;  // the current skin's contact callback
  Rigidbody* rigidBody = nullptr;  // taken from the object when not set
  int throwStrength = 2700;
  float rotationAppliedForSeconds = 0.75f;
  Vector3 DiceValueDirection{0.0f};
  float DiceValueDirectionTime = 0.0f;
  float DiceValueDirectionEndTime = 0.0f;
  Quaternion DiceValueEndRotation{1, 0, 0, 0};
  float diceCenterRotTimeElapsed = 0.0f;
  Vector3 throwDirection{0.0f};
  float strengthOnPlayerTouch = 1.0f;
  Vector3 torqueOnDice{0.0f};
  float cameraHalfFOV = 0.0f;
  float camHeight = 0.0f;
  bool bAutomaticRotaionBeforeThrow = false;
  bool bAutomaticRotaionBeforeThrowStarted = false;
  Vector3 AutomaticRotaionBeforeThrow_axis{0.0f};
  Quaternion AutomaticRotaionBeforeThrow_RotationRate{1, 0, 0, 0};
  Vector3 CollisionDirection{0.0f};
  DiceMatchHooks* _ludoGameMode = nullptr;
  bool bDiceAtCenterAfterThrow = false;
  bool bDiceHasReset = true;
  bool bApplyRotation = false;
  bool bCheckDiceStop = false;
  float GravityTime = 0.0f;
  bool bClientPlayerCenterCameraEnd = false;
  bool bPlayerCamCenter = false;
  Component* LocalPlayerScript = nullptr;  // the local seat controller (set by the match)
  Ref<GameObject> CurrentDiceSkin;
  float rotationTimeElapsed = 0.0f;
  int diceNum = 1;
  bool bDiceInMotion = false;
  bool bDiceRolled = false;
  bool bSetDiceToServerValue = false;
  Vector3 LastLocation{0.0f};
  Vector3 rotDirection{0.0f};
  bool bNon2DFirstContactStrengthEvalute = false;
  Vector3 PlayerDiceThrowLocation{0.0f};
  Quaternion PlayerDiceThrowRotation{1, 0, 0, 0};
  bool bRotatingDiceAtCenterToDiceNum = false;
  bool bOppositeDirection = false;
  bool bCanChangeDirection = false;
  bool bChangingDirection = false;
  Vector3 LastRotation{0.0f};
  Vector3 LastRotDelta{0.0f};
  Vector3 previousVelocity{0.0f};
  float DefaultAngularDrag = 0.05f;
  std::vector<std::string> HitSounds;
  DiceSoundSource* DiceSound = nullptr;  // its own source unless the scene sets one
  float LastHitTime = -1.0e9f;           // no contact sound yet
  std::string OnDiceCenterSoundClip;
  bool bStationeryDiceRollStart = true;
  Quaternion StationeryDiceRollStartRotation{1, 0, 0, 0};
  float StationeryDiceRollLerpTime = 0.0f;
  float StationeryDiceRollLerpAlpha = 0.0f;
  int StationeryDiceRolls = 0;

  // `bRollDice` property: a throw is requested and not yet started.
  bool bRollDice() const { return bRollDice_; }
  void SetbRollDice(bool b) { bRollDice_ = b; }

  // ---- observation for tools (not game state): the face the body showed when the
  // throw ended, before it was carried to the centre; called with it at that moment.
  int faceUpAtThrowEnd = 0;
  std::function<void(int faceUp)> onThrowEnded;

  // ---- engine callbacks
  void OnCreate() override;
  void Start() override;
  void FixedUpdate() override;
  // FixedUpdate has work while a throw is asked for or goes on or the steering pull runs;
  // the waiting spin alone turns the (kinematic) die by itself.
  FrameNeed frameNeed() const override {
    if (bRollDice_ || bApplyRotation || rotationTimeElapsed != 0.0f || bDiceRolled)
      return FrameNeed::Every;
    return bAutomaticRotaionBeforeThrow && rigidBody && rigidBody->isKinematic() ? FrameNeed::Ambient
                                                                               : FrameNeed::None;
  }
  void OnContactBegin(const Contact& contact) override;

  // ---- throws
  void RollDice(const Vector3& throwDir, float thrStrength, const Vector3& torqueToApply,
                const Vector3& right);
  void RpcRollDice(const Vector3& throwDir, float thrStrength, const Vector3& torqueToApply,
                   int svrDiceVal, const Vector3& right);
  void DiceThrowingInfo(EDiceThrowType DiceThrowType, const Vector3& diceLoc,
                        const Quaternion& diceRot, const Vector3& thrDirection, float thrStrength,
                        const Vector3& torqueToApply, const Vector3& right);
  void CalculationOthersOnlineDiceThrowStatesValues(Vector3& JugglePosition,
                                                    Vector3& thrDirection, float& strength,
                                                    Vector3& TorqueOnDice, Vector3& right);

  // ---- placement, size and the waiting spin
  void SetLocalDicePostionAndRotation(const Vector3& loc, const Quaternion& quat);
  void RpcSetDicePositionAndQuat(const Vector3& loc, const Quaternion& quat);
  void RpcResetDiceSize();
  void StartAutomaticRotationBeforeThow();
  void StopAutomaticRotationBeforeThow();

  // ---- steering, faces, arrival
  void SetDiceToServerValue();
  void GetEndRotation(int dnum);
  void ResetDefPostion();  // starts the arrival routine
  void RotateDiceToDiceNumAtCenter(int dnum, bool bFirst);
  void StopDiceRotationToDiceNumAtCenter();

  // ---- camera flags read by the turn end
  void playerCamCenterFalse();
  void RpcPlayerCamCenterFalse();

 private:
  bool View2D() const;
  bool StationeryMode() const;
  bool GroundBelow(float maxDistance) const;
  void SetPose(const Vector3& position, const Quaternion& rotation);
  void SetUniformScale(float s);
  void StationeryStep();
  void StartPhysicalThrow();
  void AutomaticRotationStep();
  void PlayHitSound(float speed);
  Routine IResetDefPostion();
  Routine IRotateDiceToDiceNumAtCenter(bool bFirst);

  bool bRollDice_ = false;
  DiceSoundSource ownSound_;
};

}  // namespace ludo
