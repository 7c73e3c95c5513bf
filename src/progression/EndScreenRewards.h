#pragma once
// The end-of-match reward offer and the balance display.
//
// After the result screen's stars the match controller calls RewardDrop(index):
// 0 no finishing place, 1..3 first to third place (online), 4 an offline match.
// The offer is gold by index (offline always 20), 1 or 2 gems one time in ten, and
// 20 XP; watching the doubling advert doubles gold and gems and makes the XP 40.
// ClaimReward pays the offer into the record (saved by AddXP) and returns to the
// main menu one second later. Claiming twice pays twice.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "progression/ProgressionViews.h"

namespace ludo {

class GameObject;

class EndScreenRewards : public Component {
 public:
  static inline EndScreenRewards* instance = nullptr;  // set when its scene starts

  int32_t gemEarned = 0;
  int32_t goldEarned = 0;
  int32_t isAdSeen = 0;  // 1 after the doubling advert was watched

  // Scene data.
  Ref<GameObject> _adButton;  // hidden once the advert was watched
  ParticleView _gemParticles, _goldParticles;
  TextView _gemText, _goldText;
  TextView _expText{"20"};
  // Leaves the end screen: the match scene binds the match controller's
  // GameEnd_GoToMainMenuFromEndScreen. Unbound, "MainMenu" is loaded directly.
  std::function<void()> goToMainMenu;

  void RewardDrop(int32_t rewardIndex);
  void ClaimRewardAfterAd();
  void ClaimReward();
  void SceneLoadMainMenu();

  void Start() override;
  void OnDestroy() override;

 private:
  Routine ReturnToMainMenu();
};

// Gems and gold of the live record, refreshed after every frame's updates.
class GemsAndGoldText : public Component {
 public:
  TextView gem_text, gold_text;
  void LateUpdate() override;
};

// A balance as shown to the player: plain decimal, no thousands separator, no
// decimals for whole values ("1500", "12.5").
std::string FormatBalance(double value);

}  // namespace ludo
