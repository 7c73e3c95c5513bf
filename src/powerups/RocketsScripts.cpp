// The rocket's aim, flight and blast (RocketsScripts), the blast effect and the
// scorch mark. See RocketsScripts.h for the states.
//
// Aiming reads the seat's touch: while it is held (at most MaxAimSeconds) the end
// point follows the board under the finger; a replica glides its end point to each
// received point over the send interval (half of it once the launch has come). The
// arc is a quadratic Bezier curve from the rocket over a control point ArcHeight
// above it, halfway to the target; it is sampled at PointsOnLine points, and the
// flight takes the sampled length divided by Speed.
#include "powerups/RocketsScripts.h"

#include <algorithm>
#include <cmath>

#include "match/LudoGameMode.h"
#include "platform/core/Log.h"
#include "platform/routines/Time.h"
#include "platform/scene/GameObject.h"
#include "powerups/RocketController.h"
#include "powerups/RocketLink.h"
#include "powerups/SeatRockets.h"
#include "seats/PlayerScript.h"

namespace ludo {

// ============================================================================
// the blast effect
// ============================================================================

void RocketBlastEffect::PlayMMEffectAndAudio() {
  if (bIsLoopingEffect) {
    StopRoutine("LoopDuration");
    StartRoutine(LoopDuration(), "LoopDuration");
  } else {
    StopRoutine("HideWhenDone");
    StartRoutine(HideWhenDone(), "HideWhenDone");
  }
  if (!feedback.vibration.timingsMs.empty()) Haptics::Of(runtime()).Play(feedback);
  if (audio.empty()) audio = gameObject()->GetComponentsInChildren<AudioSource>(true);
  for (AudioSource* a : audio) {
    a->pitch = random_.Range(0.92f, 1.06f);
    a->Play();
  }
  if (scorch) {
    Vector3 at = transform()->position();
    GameObject* mark = runtime().Instantiate(scorch, at + Vector3{0, 0.12f, 0},
                                             math::Euler(0, random_.Range(0.0f, 360.0f), 0));
    float s = random_.Range(0.9f, 1.1f);
    mark->transform()->SetLocalScale(Vector3{s, 1, s});
  }
}

float RocketBlastEffect::Lifetime() const {
  float longest = 0;
  for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) {
    float emitting = ps->loop ? PlayDuration : ps->duration;
    longest = std::max(longest, (ps->rateOverTime > 0 || ps->loop ? emitting : 0.0f) + ps->startLifetime);
  }
  return bIsLoopingEffect ? std::max(longest, PlayDuration) : longest;
}

Routine RocketBlastEffect::LoopDuration() {
  co_await WaitSeconds(PlayDuration);
  for (AudioSource* a : audio) a->Stop();
  for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) ps->Stop(false, true);
  gameObject()->SetActive(false);  // ends this routine
}

Routine RocketBlastEffect::HideWhenDone() {
  co_await WaitSeconds(0.1);
  co_await WaitUntil([this] {
    for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
      if (ps->IsAlive()) return false;
    for (AudioSource* a : audio)
      if (a->isPlaying()) return false;
    return true;
  });
  gameObject()->SetActive(false);  // ends this routine
}

void RocketBlastEffect::OnDisable() {
  if (bDestroyEffect && !gameObject()->destroyed()) runtime().Destroy(gameObject());
}

// ============================================================================
// the scorch mark
// ============================================================================

void ScorchMark::Start() {
  if (!mark) mark = gameObject()->GetComponentInChildren<MeshRenderer>(true);
  StartRoutine(Fade(), "Fade");
}

Routine ScorchMark::Fade() {
  auto paint = [this](float a) {
    if (mark) mark->material.color.a = a;
  };
  paint(alpha);
  co_await WaitSeconds(hold);
  for (float t = 0; t < fade; t += Time::deltaTime()) {
    paint(alpha * (1.0f - t / fade));
    co_await NextFrame();
  }
  runtime().Destroy(gameObject());
}

// ============================================================================
// the rocket: lifecycle
// ============================================================================

Quaternion RocketsScripts::StandingRotation(int seat) {
  const auto& data = LudoSpawnPointData::Default();
  const Vector3 e = data.PlayerRotation[static_cast<size_t>(std::clamp(seat, 0, kSeatCount - 1))];
  return math::Euler(e + Vector3{0, 45, 0});
}

void RocketsScripts::OnCreate() {
  if (!lineRenderer) lineRenderer = gameObject()->GetComponent<LineRenderer>();
  if (!boxCollider) boxCollider = gameObject()->GetComponent<Collider>();
  if (!RocketStartSoundSource) RocketStartSoundSource = gameObject()->GetComponent<AudioSource>();
  if (!model) {
    if (Transform* m = transform()->Find("Model")) model = m->gameObject();
  }
  if (!aimMarker) {
    if (Transform* m = transform()->Find("AimMarker")) aimMarker = m->gameObject();
  }
  // The touch gate puts the collider in the world only for the seat's cast.
  if (boxCollider) boxCollider->SetEnabled(false);
}

void RocketsScripts::Start() {
  if (lineRenderer) {
    lineRenderer->SetEnabled(false);
    lineRenderer->startWidth = lineRenderer->endWidth = 2.0f;
  }
  if (aimMarker) {
    aimMarker->SetActive(false);
    // The target ring in the seat's colour (its white centre stays).
    for (auto* r : aimMarker->GetComponentsInChildren<MeshRenderer>(true)) {
      if (r->gameObject()->name == "Inner") continue;
      r->material.color = lineColor;
      r->material.emission = Color{lineColor.r * 0.9f, lineColor.g * 0.9f, lineColor.b * 0.9f, 1};
    }
  }
  MakeInstances();
}

void RocketsScripts::MakeInstances() {
  if (ParticleSystemAtRocketStart && !ParticleSystemAtRocketStartInstance) {
    GameObject* trail = runtime().Instantiate(ParticleSystemAtRocketStart,
                                              bAttachStartingParticleSystemToRocket ? transform() : nullptr);
    if (bAttachStartingParticleSystemToRocket) {
      trail->transform()->SetLocalPosition(StartParticleSystemOffset);
      trail->transform()->SetLocalRotation(math::Euler(180, 0, 0));  // it sprays backwards
    }
    trail->SetActive(false);
    ParticleSystemAtRocketStartInstance = trail;
  }
  if (ParticleSystemAtRocketEnd && !ParticleSystemAtRocketEndInstance) {
    GameObject* blast = runtime().Instantiate(ParticleSystemAtRocketEnd);
    blast->SetActive(false);
    ParticleSystemAtRocketEndInstance = blast;
  }
}

void RocketsScripts::OnDestroy() {
  Runtime& rt = runtime();
  if (GameObject* trail = ParticleSystemAtRocketStartInstance; trail && !trail->destroyed()) rt.Destroy(trail);
  if (GameObject* blast = ParticleSystemAtRocketEndInstance; blast && !blast->destroyed()) {
    auto* effect = blast->GetComponent<RocketBlastEffect>();
    // A blast still playing finishes first and then goes; a hidden one goes with the rocket.
    if (effect && blast->activeSelf()) effect->DestroyEffect();
    else rt.Destroy(blast);
  }
  ParticleSystemAtRocketStartInstance = ParticleSystemAtRocketEndInstance = nullptr;
  // The seat's objects may be going in the same frame: reached through the arsenal.
  if (SeatRockets* a = arsenal.Get()) {
    if (LudoGameMode* gm = a->Match(); gm && localAimed_) gm->bAimingRocket = false;
    a->RocketGone(this);
  }
}

LudoGameMode* RocketsScripts::Match() const {
  return playerScript ? playerScript->_ludoGameMode : nullptr;
}

void RocketsScripts::SetTouchableCollider(bool on) {
  if (boxCollider) boxCollider->SetEnabled(on && touchable());
}

Vector3 RocketsScripts::PathPoint(float t) const {
  const float u = 1.0f - t;
  return u * u * start_ + 2.0f * t * u * middle_ + t * t * end_;
}

// ============================================================================
// aiming
// ============================================================================

bool RocketsScripts::AimRocket() {
  if (!bCanLaunch || state_ != State::Ready || spentPending_) return false;
  if (playerScript) playerScript->RocketAimingOnlineInfoSendDuration = 0.0f;
  remoteDriven_ = false;
  localAimed_ = true;
  StartRoutine(IAimAndLaunch(), "IAimAndLaunch");
  return true;
}

void RocketsScripts::RemoteLaunchRocketInfo(const Vector3& AimingPosition, bool bAiming) {
  RemoteEndPoint = AimingPosition;
  bNewRemoteAimingPositionReceived = true;
  if (!bRemoteAiming && bAiming) {
    bRemoteAiming = true;
  } else if (!bAiming) {
    bRemoteAimingSwitch = true;
  }
  if (bCanLaunch && state_ == State::Ready && !spentPending_) {
    remoteDriven_ = true;
    localAimed_ = false;
    StartRoutine(IAimAndLaunch(), "IAimAndLaunch");
  }
}

void RocketsScripts::ShowAim(bool shown) {
  if (lineRenderer) {
    lineRenderer->SetEnabled(shown);
    lineRenderer->startColor = lineColor;
    lineRenderer->endColor = Color{1, 1, 1, 0.9f};
  }
  if (aimMarker) aimMarker->SetActive(shown && (hitBoard_ || remoteDriven_));
}

void RocketsScripts::LocalAim(float dt) {
  LudoGameMode* gm = Match();
  PlayerScript* seat = playerScript;
  // Offline the turn may pass while the finger is down: the rocket goes next frame.
  if (gm && !gm->bOnline && (gm->playerTurn != playerIndex || gm->bGameEnded)) {
    seat->SetTouchWasPressedToFalse();
    if (localAimed_) gm->bAimingRocket = false;
  }
  aimTime_ += dt;
  touchPosition = seat->GetTouchPosition();
  if (!seat->cameraRig) return;
  Vector3 origin, direction;
  if (!seat->cameraRig->ScreenPointToRay(*seat, touchPosition, origin, direction)) return;
  // Up to the camera height past the board, and at least as far as the board along a
  // slanted ray (the far side of the board in a side view lies farther than that).
  float reach = seat->CamHeight + 80.0f;
  if (direction.y < -1e-3f) reach = std::max(reach, (origin.y - start_.y) / -direction.y + 80.0f);
  auto hit = Physics::Raycast(origin, direction, reach, Layers::Mask({"BoardFloor"}));
  if (!hit) return;
  end_ = hit->point;
  hitBoard_ = true;
  if (aimMarker) aimMarker->SetActive(true);
  RocketLink* link = arsenal ? arsenal->Link() : nullptr;
  if (link) {
    seat->RocketAimingOnlineInfoSendDuration += dt;
    if (seat->RocketAimingOnlineInfoSendDuration > sendInterval_) {
      seat->RocketAimingOnlineInfoSendDuration = 0.0f;
      link->AimUpdate(playerIndex, end_);
    }
  }
}

void RocketsScripts::RemoteReplay(float dt) {
  if (bNewRemoteAimingPositionReceived) {
    if (remoteAlpha_ > 0.0f) remoteStart_ = end_;
    remoteLerpTime_ = remoteAlpha_ = 0.0f;
    bNewRemoteAimingPositionReceived = false;
    remoteLerp_ = true;
    if (bRemoteAimingSwitch) sendInterval_ *= 0.5f;
  }
  if (!remoteLerp_) return;
  remoteLerpTime_ += dt;
  remoteAlpha_ = math::Clamp01(sendInterval_ > 0 ? remoteLerpTime_ / sendInterval_ : 1.0f);
  end_ = remoteStart_ + (RemoteEndPoint - remoteStart_) * remoteAlpha_;
  if (remoteAlpha_ >= 1.0f) {
    remoteLerp_ = false;
    remoteAlpha_ = 0.0f;
    remoteStart_ = end_;
    if (bRemoteAimingSwitch) {
      // The last point is reached: the launch follows on the next frame.
      bRemoteAiming = false;
      bRemoteAimingSwitch = false;
    }
  }
}

void RocketsScripts::UpdateCurve() {
  middle_ = Vector3{start_.x + (end_.x - start_.x) * 0.5f, start_.y + ArcHeight,
                    start_.z + (end_.z - start_.z) * 0.5f};
  points_.clear();
  totalTime_ = 0.0f;
  for (float t = 0.0f; t < 1.0f; t += timeBetweenPoints_) {
    points_.push_back(PathPoint(t));
    if (points_.size() >= 2) totalTime_ += math::Distance(points_[points_.size() - 2], points_.back());
  }
  totalTime_ /= Speed;
  if (lineRenderer) lineRenderer->SetPositions(points_);
  if (aimMarker && aimMarker->activeSelf()) {
    aimMarker->transform()->SetPositionAndRotation(end_ + Vector3{0, 0.25f, 0}, math::Identity());
    const float pulse = 1.0f + 0.12f * std::sin(aimTime_ * 9.0f + remoteLerpTime_ * 9.0f);
    aimMarker->transform()->SetLocalScale(Vector3{pulse, 1.0f, pulse});
  }
}

Routine RocketsScripts::IAimAndLaunch() {
  LudoGameMode* gm = Match();
  MakeInstances();  // a network point may come before the model's first frame
  // First step, in the frame the aim starts.
  bCanLaunch = false;
  state_ = State::Aiming;
  start_ = transform()->position();
  middle_ = Vector3{0.0f};
  end_ = Vector3{0.0f, start_.y, 0.0f};
  hitBoard_ = false;
  // A launch that comes before any aim flies to where it was launched.
  if (remoteDriven_ && !bRemoteAiming && bRemoteAimingSwitch) {
    end_ = RemoteEndPoint;
    bRemoteAimingSwitch = false;
    bNewRemoteAimingPositionReceived = false;
  }
  points_.clear();
  timeBetweenPoints_ = 1.0f / static_cast<float>(std::max(1, PointsOnLine));
  totalTime_ = timeElapsed_ = aimTime_ = remoteLerpTime_ = remoteAlpha_ = 0.0f;
  aiming_ = remoteLerp_ = true;
  last_ = remoteStart_ = start_;
  sendInterval_ = gm ? gm->RocketRemoteLaunchInfoSendInterval : 0.5f;
  if (playerScript) playerScript->RocketAimingOnlineInfoSendDuration = sendInterval_;
  ShowAim(true);
  UpdateCurve();

  // Aiming, once a frame; no time has passed yet in the step the aim begins with.
  for (bool first = true;; first = false) {
    const float dt = first ? 0.0f : Time::deltaTime();
    const bool held = !remoteDriven_ && playerScript && playerScript->GetTouchWasPressed();
    if (held && aimTime_ < MaxAimSeconds) {
      if (bRemoteAiming) RemoteReplay(dt); else LocalAim(dt);
    } else if (bRemoteAiming) {
      RemoteReplay(dt);
    } else {
      break;
    }
    UpdateCurve();
    co_await NextFrame();
  }
  if (!Launch()) co_return;

  // Flight, once a frame from the launch frame on.
  for (;;) {
    timeElapsed_ += Time::deltaTime();
    const float alpha = math::Clamp01(totalTime_ > 0 ? timeElapsed_ / totalTime_ : 1.0f);
    const Vector3 at = PathPoint(alpha);
    const Vector3 dir = at - last_;
    if (math::Length(dir) > 1e-4f) transform()->SetPositionAndRotation(at, math::FromToRotation(math::kUp, dir));
    else transform()->SetPosition(at);
    last_ = at;
    if (alpha >= 1.0f) break;
    co_await NextFrame();
  }
  Blast();
}

bool RocketsScripts::Launch() {
  LudoGameMode* gm = Match();
  aiming_ = false;
  ShowAim(false);
  if (localAimed_ && gm) gm->bAimingRocket = false;
  if (!remoteDriven_ && !hitBoard_) {
    // Released without ever pointing at the board: nothing to fly to, nothing spent.
    state_ = State::Ready;
    bCanLaunch = true;
    localAimed_ = false;
    return false;
  }
  state_ = State::Flying;
  SetTouchableCollider(false);
  if (!remoteDriven_) {
    if (RocketLink* link = arsenal ? arsenal->Link() : nullptr) {
      if (playerScript) playerScript->RocketAimingOnlineInfoSendDuration = 0.0f;
      link->Launch(playerIndex, end_);
    }
  }
  if (GameObject* trail = ParticleSystemAtRocketStartInstance) {
    trail->SetActive(true);
    for (auto* ps : trail->GetComponentsInChildren<ParticleSystem>(true)) ps->Play(false);
  }
  if (RocketStartSoundSource) {
    RocketStartSoundSource->pitch = random_.Range(0.95f, 1.05f);
    RocketStartSoundSource->Play();
  }
  return true;
}

// ============================================================================
// the blast
// ============================================================================

void RocketsScripts::Blast() {
  const Vector3 at = transform()->position();
  if (GameObject* blast = ParticleSystemAtRocketEndInstance) {
    blast->transform()->SetPositionAndRotation(at, math::Identity());
    blast->SetActive(true);
    auto* effect = blast->GetComponent<RocketBlastEffect>();
    if (effect) effect->PlayMMEffectAndAudio();
    ParticleSystem* root = effect && effect->particleSystem ? effect->particleSystem : blast->GetComponent<ParticleSystem>();
    if (root) {
      root->Play(true);
    } else {
      for (auto* ps : blast->GetComponentsInChildren<ParticleSystem>(true)) ps->Play(false);
    }
  }
  if (RocketStartSoundSource) RocketStartSoundSource->Stop();
  if (GameObject* trail = ParticleSystemAtRocketStartInstance) {
    for (auto* ps : trail->GetComponentsInChildren<ParticleSystem>(true)) ps->Stop(false, true);
    trail->SetActive(false);
  }
  if (model) model->SetActive(false);
  transform()->SetPositionAndRotation(start_, StandingRotation(playerIndex));
  const int left = arsenal ? arsenal->RocketBlasted(*this) : 1;
  localAimed_ = false;
  remoteDriven_ = false;
  if (left <= 0) {
    // The last of its kind: it does not come back to the corner.
    state_ = State::Spent;
    spentPending_ = true;
    DestroyRocketObject();
    return;
  }
  if (model) model->SetActive(true);
  state_ = State::Ready;
  bCanLaunch = true;
}

void RocketsScripts::DestroyRocketObject() {
  spentPending_ = true;
  state_ = State::Spent;
  if (!IsRoutineRunning("IDestroyRocketObject")) StartRoutine(IDestroyRocketObject(), "IDestroyRocketObject");
}

Routine RocketsScripts::IDestroyRocketObject() {
  co_await WaitSeconds(0.5);
  if (GameObject* trail = ParticleSystemAtRocketStartInstance; trail && !trail->destroyed()) runtime().Destroy(trail);
  ParticleSystemAtRocketStartInstance = nullptr;
  if (GameObject* blast = ParticleSystemAtRocketEndInstance) {
    if (auto* effect = blast->GetComponent<RocketBlastEffect>()) {
      effect->DestroyEffect();
      if (!blast->activeSelf()) runtime().Destroy(blast);
    } else {
      runtime().Destroy(blast);
    }
  }
  runtime().Destroy(gameObject());
}

}  // namespace ludo
