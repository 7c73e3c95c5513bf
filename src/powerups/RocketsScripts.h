#pragma once
// A rocket model standing ready at its seat's board corner (RocketsScripts), the
// blast it leaves (RocketBlastEffect) and the scorch mark that fades after it.
//
// States: ready (bCanLaunch, touchable) -> aiming (the arc shown) -> flying (not
// touchable, trail on) -> blast -> ready again, or spent and destroyed 0.5 s later.
// A replica of another player's rocket goes ready -> replaying the received aim ->
// flying -> blast -> ready. One timed routine (IAimAndLaunch) runs aim, flight and
// blast; it starts when the seat's touch starts aiming (AimRocket) or when a network
// point arrives (RemoteLaunchRocketInfo), and is never restarted while it runs.
//
// A rocket changes nothing in the match: no piece, die or turn. Its flight and
// blast are drawn, heard and felt, nothing else; its randomness is its own.
//
// Children of the model: "Model" (what is drawn; hidden after the blast), the trail
// instance (at StartParticleSystemOffset, pointing backwards) and "AimMarker" (the
// target ring on the board while aiming). The blast instance is a scene object of
// its own, so it stays where the rocket burst.
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderers.h"
#include "platform/scene/Runtime.h"
#include "platform/services/Haptics.h"

namespace ludo {

class PlayerScript;
class LudoGameMode;
class SeatRockets;

enum class EFeedbackEffectStrength : int { Light = 0, Medium = 1, Hard = 2 };

class RocketBlastEffect : public Component {
 public:
  bool bIsLoopingEffect = false;  // its particles loop until PlayDuration has passed
  float PlayDuration = 4.0f;
  bool bDestroyEffect = false;    // destroy itself when it is next hidden
  std::vector<AudioSource*> audio;  // its sound sources (gathered on first use when empty)
  ParticleSystem* particleSystem = nullptr;  // the root effect (its children play with it)
  // How hard the blast is felt; `feedback` is tuned to it.
  EFeedbackEffectStrength FeedbackEffectStrength = EFeedbackEffectStrength::Medium;
  // What the blast is felt as: the kind's vibration pattern and the camera shake it
  // gives, played through the runtime's haptics (the player's switch applies).
  HapticFeedbackSet feedback;
  // A mark left on the board at every blast (fades and goes by itself); empty: none.
  Template scorch;

  // Plays vibration and sounds, starts the looping routine for a looping effect, and
  // leaves a scorch mark. The caller shows the effect and plays its particles.
  void PlayMMEffectAndAudio();
  void DestroyEffect() { bDestroyEffect = true; }
  // Seconds until a played effect is over (its particles gone or its loop ended).
  float Lifetime() const;

  void OnDisable() override;

 private:
  Routine LoopDuration();
  Routine HideWhenDone();
  Random random_{0xB1A57u};
};

// A dark mark on the board that holds, then fades out and destroys itself.
class ScorchMark : public Component {
 public:
  MeshRenderer* mark = nullptr;
  float hold = 3.0f, fade = 5.0f;
  float alpha = 0.85f;
  void Start() override;

 private:
  Routine Fade();
};

class RocketsScripts : public Component {
 public:
  // ---- set when the model is loaded for a seat (SeatRockets::LoadRocket)
  PlayerScript* playerScript = nullptr;
  int playerIndex = -1;
  std::string RocketsKey;
  int RocketsAvailableIndex = -1;
  Ref<SeatRockets> arsenal;  // the seat's arsenal (counts, the online link)

  // ---- tuning (asset data)
  float Speed = 130.0f;  // board units per second along the path
  int PointsOnLine = 15;
  float ArcHeight = 90.0f;       // the control point's height above the start
  float MaxAimSeconds = 5.0f;    // aiming longer launches with the finger still down
  Template ParticleSystemAtRocketStart;  // the trail
  bool bAttachStartingParticleSystemToRocket = true;
  Vector3 StartParticleSystemOffset{0.0f};
  Template ParticleSystemAtRocketEnd;    // the blast (carries a RocketBlastEffect)
  Color lineColor{1, 1, 1, 1};           // the arc: from this colour to white

  // ---- state
  bool bCanLaunch = true;
  bool bRemoteAiming = false;
  bool bNewRemoteAimingPositionReceived = false;
  bool bRemoteAimingSwitch = false;
  Vector3 RemoteEndPoint{0.0f};
  Vector2 touchPosition{0.0f};  // the last screen touch used for aiming
  AudioSource* RocketStartSoundSource = nullptr;
  GameObject* ParticleSystemAtRocketStartInstance = nullptr;
  GameObject* ParticleSystemAtRocketEndInstance = nullptr;
  LineRenderer* lineRenderer = nullptr;
  Collider* boxCollider = nullptr;
  GameObject* model = nullptr;      // "Model"
  GameObject* aimMarker = nullptr;  // "AimMarker"

  void OnCreate() override;
  void Start() override;
  void OnDestroy() override;

  // The seat's touch starts aiming. False (nothing changes) unless the rocket is ready.
  bool AimRocket();
  // A point received from the network: an aim (`bAiming`) or the launch.
  void RemoteLaunchRocketInfo(const Vector3& AimingPosition, bool bAiming);
  // Destroys the rocket 0.5 s from now: trail first, the blast left to finish.
  void DestroyRocketObject();

  // ---- read by the arsenal, the controller, tools and tests
  enum class State { Ready, Aiming, Flying, Spent };
  State state() const { return state_; }
  // Whether the seat's touch may start aiming it now (ready, not spent).
  bool touchable() const { return state_ == State::Ready && bCanLaunch && !spentPending_; }
  // The aimed point, the sampled arc (the line's points) and the flight time they give.
  const Vector3& endPoint() const { return end_; }
  const Vector3& startPoint() const { return start_; }
  const std::vector<Vector3>& pathPoints() const { return points_; }
  float totalTime() const { return totalTime_; }
  // The point of the arc at 0..1, as it is flown.
  Vector3 PathPoint(float t) const;
  // The pose the rocket stands in at its corner.
  static Quaternion StandingRotation(int seat);

 private:
  friend class RocketController;
  Routine IAimAndLaunch();
  Routine IDestroyRocketObject();
  LudoGameMode* Match() const;
  void MakeInstances();  // the trail and blast instances, hidden (once)
  void LocalAim(float dt);
  void RemoteReplay(float dt);
  void UpdateCurve();
  void ShowAim(bool shown);
  bool Launch();
  void Blast();
  void SetTouchableCollider(bool on);  // the touch gate (RocketController) only

  State state_ = State::Ready;
  bool spentPending_ = false;
  bool remoteDriven_ = false;  // this aim came from the network (a replica)
  bool localAimed_ = false;    // this device's player is aiming it (holds bAimingRocket)
  bool hitBoard_ = false;      // a local aim reached the board at least once
  // The aiming routine's state (one aim and flight)
  Vector3 start_{0.0f}, middle_{0.0f}, end_{0.0f}, last_{0.0f}, remoteStart_{0.0f};
  std::vector<Vector3> points_;
  float timeBetweenPoints_ = 0, totalTime_ = 0, timeElapsed_ = 0, aimTime_ = 0;
  float remoteLerpTime_ = 0, remoteAlpha_ = 0, sendInterval_ = 0.5f;
  bool aiming_ = false, remoteLerp_ = false;
  Random random_{0x70CE7u};
};

}  // namespace ludo
