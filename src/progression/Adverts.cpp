// The gold advert with its block, the after-game advert, the banner and the
// interstitial.
#include "progression/Adverts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/services/AdvertService.h"
#include "progression/CloudSave2.h"
#include "progression/EconomyUi.h"

namespace ludo {

// Runs the game's adverts through the runtime's shared advert service: a component's Start
// initialises the service and loads its placement, and a show needs that load to have finished.
// The gold advert adds a wall-clock block on top. Its Start rebuilds the end time blockEnds_ from
// the local files, Update derives timeForBlock from it, and both the caption and the tap rely on
// that value. A successful show sets watching_, and the close event clears it, pays if the advert
// was completed and loads the next one.
std::string FormatAdBlock(float seconds) {
  // NaN and infinity become 0 here because converting them to int is undefined. For 3725.4 the
  // floor gives 3724, which prints as 01:02:04.
  const double shown = std::isfinite(seconds) ? std::max(0.0, std::floor(static_cast<double>(seconds) - 1.0)) : 0.0;
  const int total = static_cast<int>(std::min(shown, 359999.0));  // 99:59:59 at most
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600, (total / 60) % 60, total % 60);
  return text;
}

// ------------------------------------------------------------------ the gold advert

void RewarededVidAdsLudo::Start() {
  AdvertService& ads = AdvertService::Of(runtime());
  ads.Initialize();
  ads.Load(placement);
  closedListener_ = ads.AddClosedListener([this](const AdvertClosed& c) { OnClosed(c); });
  failedListener_ = ads.AddFailedToLoadListener([this](const std::string& p) {
    // The service reports failures for other placements too. A failed load the player did not ask
    // for, such as the one from Start, stays silent.
    if (p != placement || !asked_) return;
    asked_ = false;
    EconomyUi::Info("Ad not Loaded, try Later");
  });
  const WallTime now = WallClock::Current().Now();
  auto stored = files().LoadMainMenuADBlocktime();
  auto stamp = files().LoadDateTimeMMADs();
  if (stored) {
    // The stored seconds were true at the stamp, so the time since then comes off: 5000 stored
    // 2000 seconds ago leaves 3000. With nothing stored, timeForBlock keeps its field value, by
    // default a whole block.
    float left = *stored;
    if (stamp) {
      // Elapsed wall-clock time; a clock that went backwards takes nothing off.
      const double elapsed = std::chrono::duration<double>(now - stamp->ToWallTime()).count();
      left -= static_cast<float>(std::max(0.0, elapsed));
    }
    timeForBlock = left;
  }
  timeForBlock = std::clamp(timeForBlock, 0.0f, kBlockSeconds);
  blockEnds_ = now + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(timeForBlock));
  // Set before the call below, since Update returns at once while it is false.
  started_ = true;
  Update();
}

void RewarededVidAdsLudo::Update() {
  // Before Start, blockEnds_ is still the clock's epoch, which would read as a finished block.
  if (!started_) return;
  // The block runs on the wall clock (moved forward or back, it is never longer
  // than a whole block).
  const double left = std::chrono::duration<double>(blockEnds_ - WallClock::Current().Now()).count();
  timeForBlock = static_cast<float>(std::clamp(left, 0.0, static_cast<double>(kBlockSeconds)));
  // Below two seconds the caption reads 00:00:00 while the advert is still blocked; it empties
  // only at 0.
  timeSpan.text = timeForBlock > 0 ? FormatAdBlock(timeForBlock) : std::string();
}

void RewarededVidAdsLudo::ShowRewardedADLudo() {
  // Refreshes timeForBlock so that blocked() judges this moment and not the last frame.
  Update();
  if (blocked() || watching_) return;
  AdvertService& ads = AdvertService::Of(runtime());
  if (!ads.IsLoaded(placement)) {
    asked_ = true;
    EconomyUi::Info("Ad not Loaded, try Later");
    ads.Load(placement);
    return;
  }
  // A refused show leaves watching_ false, so the button keeps working.
  watching_ = ads.Show(placement);
}

void RewarededVidAdsLudo::OnClosed(const AdvertClosed& closed) {
  // watching_ ties the payment to a show started here; a close event for the same placement from
  // elsewhere pays nothing.
  if (closed.placement != placement || !watching_) return;
  watching_ = false;
  if (closed.completed) GiveRewardAfterWatchAD();
  AdvertService::Of(runtime()).Load(placement);  // the next one
}

void RewarededVidAdsLudo::GiveRewardAfterWatchAD() {
  CloudSave2* manager = CloudSave2::instance;
  // Returns before the block is set, so an unpaid reward does not cost the player a wait.
  if (!manager || !manager->myCloudDataLudo) {
    Log::Error("RewarededVidAdsLudo: no player record; the reward is not paid");
    return;
  }
  manager->myCloudDataLudo->goldClient += kRewardGold;
  // Set by hand because StoreBlock writes this field, and Update runs only at the end.
  timeForBlock = kBlockSeconds;
  blockEnds_ = WallClock::Current().Now() + std::chrono::seconds(static_cast<int>(kBlockSeconds));
  // Stored now, not only at the next pause: a game ended from another scene would
  // otherwise start without the block.
  StoreBlock();
  manager->SaveLiveRecord();
  manager->Synchronize();
  // The amount is fixed text, so a change to kRewardGold needs one here too.
  EconomyUi::Info("You got 100 gold");
  Update();
}

// The two values are a pair: Start subtracts the time since the stamp from the seconds. Callers
// bring timeForBlock up to date first, or the block would come back too long.
void RewarededVidAdsLudo::StoreBlock() {
  files().SaveMainMenuADBlocktime(timeForBlock);
  files().SaveDateTimeMMADs();
}

void RewarededVidAdsLudo::OnApplicationPause(bool /*paused: either way*/) {
  Update();
  StoreBlock();
}

void RewarededVidAdsLudo::OnApplicationQuit() {
  Update();
  StoreBlock();
}

void RewarededVidAdsLudo::OnDestroy() {
  if (!started_) return;
  // Leaving the menu keeps the block where it is.
  Update();
  StoreBlock();
  AdvertService& ads = AdvertService::Of(runtime());
  // The listeners capture this, so they must be gone before the component is.
  ads.RemoveListener(closedListener_);
  ads.RemoveListener(failedListener_);
}

// ------------------------------------------------------------------ the after-game advert

void RewardedVidAdNormal::Start() {
  // The first component to start keeps the slot; a later one still loads and listens.
  if (!instance) instance = this;
  AdvertService& ads = AdvertService::Of(runtime());
  ads.Initialize();
  ads.Load(placement);
  closedListener_ = ads.AddClosedListener([this](const AdvertClosed& c) {
    if (c.placement == placement) AdvertService::Of(runtime()).Load(placement);
  });
  failedListener_ = ads.AddFailedToLoadListener([](const std::string&) {});
}

void RewardedVidAdNormal::OnDestroy() {
  // A duplicate being destroyed must not clear the slot of the registered one.
  if (instance == this) instance = nullptr;
  AdvertService& ads = AdvertService::Of(runtime());
  ads.RemoveListener(closedListener_);
  ads.RemoveListener(failedListener_);
}

bool RewardedVidAdNormal::ShowRewardedADLudo() {
  AdvertService& ads = AdvertService::Of(runtime());
  // True means the advert was shown, not that it was watched to the end. On failure a new load is
  // requested, so a later call may succeed.
  if (ads.Show(placement)) return true;
  NotLoadedAdError();
  ads.Load(placement);
  return false;
}

void RewardedVidAdNormal::NotLoadedAdError() { EconomyUi::Info("Ad not loaded"); }

// ------------------------------------------------------------------ banner, interstitial

void BannerAdsLudo::Start() {
  AdvertService& ads = AdvertService::Of(runtime());
  ads.Initialize();
  ads.Load(placement);
}

void BannerAdsLudo::Update() {
  // Tried every frame until Show succeeds; after that shown_ ends the polling.
  if (shown_ || !showAutomatically) return;
  AdvertService& ads = AdvertService::Of(runtime());
  if (ads.IsLoaded(placement)) shown_ = ads.Show(placement);
}

void BannerAdsLudo::OnDestroy() { AdvertService::Of(runtime()).HideBanner(placement); }

void InterstisialAdsLudo::Start() {
  AdvertService& ads = AdvertService::Of(runtime());
  ads.Initialize();
  ads.Load(placement);
  closedListener_ = ads.AddClosedListener([this](const AdvertClosed& c) {
    if (c.placement == placement) AdvertService::Of(runtime()).Load(placement);
  });
}

void InterstisialAdsLudo::OnDestroy() { AdvertService::Of(runtime()).RemoveListener(closedListener_); }

// Unlike the after-game advert, a failure shows no message; the caller learns of it from the
// result.
bool InterstisialAdsLudo::ShowInterstitial() { return AdvertService::Of(runtime()).Show(placement); }

}  // namespace ludo
