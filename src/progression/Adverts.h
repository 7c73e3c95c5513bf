#pragma once
// The game's adverts, on the advertising service (platform/services/AdvertService.h):
//   RewarededVidAdsLudo   the main menu's gold advert: 100 gold for an advert watched
//                         to the end, then blocked for 7200 seconds of wall-clock time
//                         (the caption counts down "01:59:59" ...), stored in the local
//                         timer files so closing the game does not end the block early;
//   RewardedVidAdNormal   the advert shown after some games (no reward);
//   BannerAdsLudo, InterstisialAdsLudo  the banner and the interstitial.
// Each watched advert pays once: one payment per show, only for a show watched to
// the end, whatever else listens to the service.
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "progression/LocalTimers.h"
#include "progression/ProgressionViews.h"

namespace ludo {

struct AdvertClosed;

namespace AdvertPlacements {
inline constexpr const char* Rewarded = "Rewarded Ad";
inline constexpr const char* RewardedNoReward = "RewardedAd_NoReward";
inline constexpr const char* Banner = "Banner Ad";
inline constexpr const char* Interstitial = "Interstitial Ad";
}  // namespace AdvertPlacements

// "HH:MM:SS" of (seconds - 1), two digits each, never below 00:00:00 (7200 shows 01:59:59).
std::string FormatAdBlock(float seconds);

class RewarededVidAdsLudo : public Component {
 public:
  static constexpr float kBlockSeconds = 7200.0f;
  static constexpr int kRewardGold = 100;
  std::string placement = AdvertPlacements::Rewarded;
  TextView timeSpan;  // the countdown caption (empty once the advert may be watched)
  float timeForBlock = kBlockSeconds;
  SaveManagerB* saveManagerB = nullptr;  // null: one of its own

  bool blocked() const { return timeForBlock > 0; }
  // The button: shows the advert when the block is over and one is loaded.
  void ShowRewardedADLudo();
  // A watched advert: 100 gold, the block starts again (stored at once).
  void GiveRewardAfterWatchAD();
  void OnApplicationPause(bool paused);
  void OnApplicationQuit();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnClosed(const AdvertClosed& closed);
  void StoreBlock();
  SaveManagerB& files() { return saveManagerB ? *saveManagerB : own_; }
  WallTime blockEnds_{};
  bool started_ = false;
  bool watching_ = false;
  bool asked_ = false;  // the player tapped while none was loaded
  int closedListener_ = 0, failedListener_ = 0;
  SaveManagerB own_;
};

// The after-game advert (the network manager's showRewardedAdvert). One for the
// whole run.
class RewardedVidAdNormal : public Component {
 public:
  static inline RewardedVidAdNormal* instance = nullptr;
  std::string placement = AdvertPlacements::RewardedNoReward;
  // Shows it when loaded, else "Ad not loaded".
  bool ShowRewardedADLudo();
  void NotLoadedAdError();

  void Start() override;
  void OnDestroy() override;

 private:
  int closedListener_ = 0, failedListener_ = 0;
};

// A banner at the bottom of its scene, shown as soon as it loads.
class BannerAdsLudo : public Component {
 public:
  std::string placement = AdvertPlacements::Banner;
  bool showAutomatically = true;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool shown_ = false;
};

class InterstisialAdsLudo : public Component {
 public:
  std::string placement = AdvertPlacements::Interstitial;
  // Shows it when loaded (true); loads the next one after it closes.
  bool ShowInterstitial();
  void Start() override;
  void OnDestroy() override;

 private:
  int closedListener_ = 0;
};

}  // namespace ludo
