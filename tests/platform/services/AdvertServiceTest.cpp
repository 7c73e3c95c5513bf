// The simulated adverts: loading, the overlay's countdown and close button, what
// counts as watched, load failures, and the banner.
#include <gtest/gtest.h>

#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "platform/services/AdvertService.h"
#include "platform/ui/Widgets.h"

namespace ludo {
namespace {

// Registers one placement of each format and records closed and failed events in the order they
// arrive. The listeners capture this, so a Stage has to stay where it was built. rt comes first
// because ads is initialised from it.
struct Stage {
  Runtime rt;
  AdvertService& ads = AdvertService::Of(rt);
  std::vector<AdvertClosed> closed;
  std::vector<std::string> failed;
  Stage() {
    ads.RegisterPlacement("Rewarded Ad", AdvertFormat::Rewarded);
    ads.RegisterPlacement("Interstitial Ad", AdvertFormat::Interstitial);
    ads.RegisterPlacement("Banner Ad", AdvertFormat::Banner);
    ads.AddClosedListener([this](const AdvertClosed& c) { closed.push_back(c); });
    ads.AddFailedToLoadListener([this](const std::string& p) { failed.push_back(p); });
  }
  // Advances in ticks of 0.1 s. The 1e-9 slack absorbs rounding: ten additions of 0.1 come to just
  // under 1.0, which would otherwise cost Seconds(1) an eleventh tick.
  void Seconds(double s) {
    for (double t = 0; t < s - 1e-9; t += 0.1) rt.Tick(0.1);
  }
  // Looks the button up afresh on each call, since every show builds its own overlay; null when
  // none is up.
  Button* CloseButton() {
    GameObject* o = rt.Find("AdvertCloseButton");
    return o ? o->GetComponent<Button>() : nullptr;
  }
  // Gives an empty string when no countdown object exists.
  std::string Countdown() {
    GameObject* o = rt.Find("AdvertCountdown");
    return o ? o->GetComponent<Text>()->text : "";
  }
};

TEST(AdvertService, ARewardedAdvertCountsAsWatchedOnlyToTheEnd) {
  Stage s;
  EXPECT_FALSE(s.ads.Show("Rewarded Ad")) << "not loaded";
  s.ads.Load("Rewarded Ad");
  // Loading finishes in a later tick, never inside Load here; one tick of 0.1 s is enough.
  EXPECT_FALSE(s.ads.IsLoaded("Rewarded Ad"));
  s.Seconds(0.1);
  ASSERT_TRUE(s.ads.Show("Rewarded Ad"));
  EXPECT_FALSE(s.ads.IsLoaded("Rewarded Ad")) << "one show per load";
  EXPECT_NE(s.rt.Find("AdvertOverlay"), nullptr);
  EXPECT_EQ(s.Countdown(), "Reward in 5 s - closing now gives no reward");
  s.Seconds(2);
  EXPECT_EQ(s.Countdown(), "Reward in 3 s - closing now gives no reward");
  ASSERT_NE(s.CloseButton(), nullptr);
  // A rewarded advert may be closed during its countdown, but then reports completed as false.
  s.CloseButton()->Click();
  s.Seconds(0.1);
  EXPECT_EQ(s.rt.Find("AdvertOverlay"), nullptr);
  ASSERT_EQ(s.closed.size(), 1u);
  EXPECT_FALSE(s.closed[0].completed);

  s.ads.Load("Rewarded Ad");
  s.Seconds(0.1);
  s.ads.Show("Rewarded Ad");
  EXPECT_FALSE(s.ads.Show("Rewarded Ad")) << "one full-screen advert at a time";
  s.Seconds(5);
  EXPECT_EQ(s.Countdown(), "Reward earned! Close the advert to collect it.");
  s.CloseButton()->Click();
  // No tick runs between the click and this check, so the closed event has to arrive from within
  // Click.
  ASSERT_EQ(s.closed.size(), 2u);
  EXPECT_TRUE(s.closed[1].completed);
  EXPECT_EQ(s.closed[1].placement, "Rewarded Ad");
}

TEST(AdvertService, AnInterstitialClosesOnlyAfterItsCountdown) {
  Stage s;
  s.ads.Load("Interstitial Ad");
  s.Seconds(0.1);
  ASSERT_TRUE(s.ads.Show("Interstitial Ad"));
  EXPECT_FALSE(s.CloseButton()->interactable);
  // An interstitial ignores Close during its countdown; the single closed event counted below
  // confirms that this call sent none.
  s.ads.Close();
  EXPECT_TRUE(s.ads.showing());
  s.Seconds(5);
  EXPECT_TRUE(s.CloseButton()->interactable);
  s.CloseButton()->Click();
  ASSERT_EQ(s.closed.size(), 1u);
  EXPECT_TRUE(s.closed[0].completed);
  EXPECT_EQ(s.closed[0].format, AdvertFormat::Interstitial);
}

TEST(AdvertService, LoadFailuresAndTheBanner) {
  Stage s;
  // Only the next load of this placement fails, so the second Load further down succeeds.
  s.ads.ScriptLoadFailures("Rewarded Ad", 1);
  s.ads.Load("Rewarded Ad");
  s.ads.Load("Nowhere");
  s.Seconds(0.2);
  // Nowhere was requested second but is reported first: the unregistered name fails ahead of the
  // scripted failure.
  EXPECT_EQ(s.failed, (std::vector<std::string>{"Nowhere", "Rewarded Ad"}));
  EXPECT_FALSE(s.ads.IsLoaded("Rewarded Ad"));
  s.ads.Load("Rewarded Ad");
  s.Seconds(0.1);
  EXPECT_TRUE(s.ads.IsLoaded("Rewarded Ad"));

  s.ads.Load("Banner Ad");
  s.Seconds(0.1);
  ASSERT_TRUE(s.ads.Show("Banner Ad"));
  EXPECT_TRUE(s.ads.bannerShown("Banner Ad"));
  EXPECT_FALSE(s.ads.showing()) << "a banner is not a full-screen advert";
  // The banner has a close button of its own, apart from the overlay's, and is gone after the
  // following tick.
  s.rt.Find("AdvertBannerCloseButton")->GetComponent<Button>()->Click();
  s.Seconds(0.1);
  EXPECT_FALSE(s.ads.bannerShown("Banner Ad"));
  EXPECT_EQ(s.rt.Find("AdvertBanner"), nullptr);
}

}  // namespace
}  // namespace ludo
