/*
 * Refreshes a ping label, hides it in offline matches, pulses an object's scale and keeps a short
 * log for the screen. The first three run from lifecycle calls and routines. The log stands apart:
 * Add rebuilds the whole display text under the mutex, so Text only has to copy a finished string.
 */
#include "online/OnlineCompanions.h"

#include <cmath>

#include "match/LudoGameMode.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/routines/Tween.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"

namespace ludo {

// --- ping

std::string PingDisplay::PingText(double roundTripMs) {
  // 42.5 gives "Ping : 42" and 43.5 gives "Ping : 44".
  return "Ping : " + std::to_string(static_cast<long long>(std::nearbyint(roundTripMs)));  // FE_TONEAREST: half to even
}

void PingDisplay::LateUpdate() {
  if (!_pingText) return;
  auto* nm = dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(runtime()));
  const double rtt = nm && nm->isNetworkActive() ? nm->client().RoundTripTimeMs() : 0.0;
  _pingText->text = PingText(rtt);
}

void OfflineModeSetting::Start() { StartRoutine(IHideWhenOffline(), "HideWhenOffline"); }

Routine OfflineModeSetting::IHideWhenOffline() {
  co_await WaitSeconds(2.0);
  // The mode is read once, after the wait, so a later change of bOnline does not touch the label.
  if (_ping && LudoGameMode::instance && !LudoGameMode::instance->bOnline) _ping->SetActive(false);
}

void PingPongScript::Start() { StartRoutine(IPulse(), "Pulse"); }

// The running punch targets this transform, so it must not outlive it.
void PingPongScript::OnDestroy() { Tweens::Of(runtime()).CancelAll(transform()); }

Routine PingPongScript::IPulse() {
  const Vector3 rest = transform()->localScale();
  const float period = 0.5f * _scaleAmount;
  for (;;) {
    // The punch takes an offset from rest, not a target: rest.x 2 and _scaleAmount 1 give 0.2.
    const Vector3 amount{rest.x * (1.1f * _scaleAmount - 1.0f), rest.y * (1.1f * _scaleAmount - 1.0f), 0.0f};
    Tweens::Of(runtime()).PunchScale(transform(), amount, period).SetEase(Ease::InOutElastic);
    co_await WaitSeconds(period);
    // Restoring rest each round keeps leftover scale from building up.
    transform()->SetLocalScale(rest);
  }
}

// --- on-screen log

void OnScreenLog::Add(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (line.find("Is Sudo Server") != std::string::npos) {
    const bool nowTrue = line.find("Is Sudo Server = True") != std::string::npos;
    const bool nowFalse = line.find("Is Sudo Server = False") != std::string::npos;
    // Shown only when it changes the remembered role.
    if ((nowTrue && sudodServerCk_) || (nowFalse && !sudodServerCk_)) return;
    // The flag starts true, so a first "True" line is dropped, while a first "False" line flips it
    // and is shown.
    if (nowTrue || nowFalse) sudodServerCk_ = !sudodServerCk_;
  }
  lines_.push_back(line);
  if (lines_.size() > kMaxLines) lines_.erase(lines_.begin());
  text_ = "<size=16><color=black>";
  for (const std::string& l : lines_) text_ += "\n" + l;
  text_ += "</color></size>";
}

std::string OnScreenLog::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

std::vector<std::string> OnScreenLog::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

}  // namespace ludo
