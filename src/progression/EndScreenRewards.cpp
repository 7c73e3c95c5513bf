// The end-screen reward offer (draw, doubling, claim) and the balance display.
#include "progression/EndScreenRewards.h"

#include <charconv>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "progression/CloudSave2.h"
#include "progression/XpManager.h"

namespace ludo {

void EndScreenRewards::Start() { instance = this; }

void EndScreenRewards::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void EndScreenRewards::RewardDrop(int32_t rewardIndex) {
  Random& random = Random::Global();
  // The upper bound is excluded, so rolls 0 to 9 are 10 of 100 values and the gems are 1 or 2. On
  // a miss gemEarned keeps its earlier value.
  if (random.Range(0, 100) <= 9) gemEarned = random.Range(1, 3);
  switch (rewardIndex) {
    case 0: goldEarned = random.Range(20, 40); break;
    case 1: goldEarned = random.Range(80, 100); break;
    case 2: goldEarned = random.Range(60, 80); break;
    case 3: goldEarned = random.Range(40, 60); break;
    case 4: goldEarned = 20; break;
    // goldEarned is left as it was, and the labels below still show it.
    default: Log::Warning("EndScreenRewards: reward index ", rewardIndex, " pays no new gold");
  }
  _gemText.text = std::to_string(gemEarned);
  _goldText.text = std::to_string(goldEarned);
}

// Only the labels are doubled here; the earned fields stay single because ClaimReward applies the
// factor. With 2 gems and 90 gold the labels read 4 and 180, and the claim pays the same.
void EndScreenRewards::ClaimRewardAfterAd() {
  isAdSeen = 1;
  _gemText.text = std::to_string(2 * gemEarned);
  _goldText.text = std::to_string(2 * goldEarned);
  _expText.text = "40";
  if (GameObject* button = _adButton.Get()) button->SetActive(false);
}

void EndScreenRewards::ClaimReward() {
  for (ParticleView* p : {&_gemParticles, &_goldParticles}) {
    ++p->stops;
    ++p->plays;
  }
  CloudSave2* manager = CloudSave2::instance;
  if (!manager || !manager->myCloudDataLudo) {
    Log::Error("EndScreenRewards: no player record; the reward is not paid");
  } else {
    CloudDataPawnix& record = *manager->myCloudDataLudo;
    const bool doubled = isAdSeen == 1;
    const int32_t factor = doubled ? 2 : 1;
    // The balances must change before the XP call, whose save stores them.
    record.gemsClient += factor * gemEarned;
    record.goldClient += factor * goldEarned;
    // Cleared once doubled has been read, so a further claim pays the single amounts and 20 XP.
    isAdSeen = 0;
    const int32_t xp = doubled ? 40 : 20;
    // The save inside AddXP writes the balances too.
    if (XpManager::instance) {
      XpManager::instance->AddXP(xp);
    } else {
      XpManager::AddXPToRecord(xp);
    }
  }
  // Runs even when nothing could be paid, so the player still leaves the screen. The name check
  // keeps a second claim during the wait from starting another return.
  if (!IsRoutineRunning("ReturnToMainMenu")) StartRoutine(ReturnToMainMenu(), "ReturnToMainMenu");
}

Routine EndScreenRewards::ReturnToMainMenu() {
  co_await WaitSeconds(1);
  SceneLoadMainMenu();
}

void EndScreenRewards::SceneLoadMainMenu() {
  if (goToMainMenu) {
    goToMainMenu();
  } else {
    runtime().LoadScene("MainMenu");
  }
}

// ------------------------------------------------------------------ balance display

std::string FormatBalance(double value) {
  if (!std::isfinite(value)) return "0";
  // Fixed notation can need over 300 characters for very large or very small doubles, which fit
  // here.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  std::string text(buffer, end);
  // A negative zero would otherwise show its sign.
  return text == "-0" ? "0" : text;
}

void GemsAndGoldText::LateUpdate() {
  CloudSave2* manager = CloudSave2::instance;
  // Without a record the labels keep their last text.
  if (!manager || !manager->myCloudDataLudo) return;
  gem_text.text = FormatBalance(manager->myCloudDataLudo->gemsClient);
  gold_text.text = FormatBalance(manager->myCloudDataLudo->goldClient);
}

}  // namespace ludo
