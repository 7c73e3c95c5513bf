#pragma once
// The phone's advertising service, as this desktop build has it: simulated adverts
// drawn as a visible overlay over the game.
//
// Placements are registered by name with a format (the advert units behind them
// are service configuration). A placement is loaded (Load: ready on a later frame,
// or "failed to load" when a test scripted it), shown once (Show), then must be
// loaded again.
//   Rewarded      full screen, a countdown of `rewardedSeconds` real seconds; the
//                 close button works at any time, but only an advert watched to
//                 the end closes `completed` (the reward is earned).
//   Interstitial  full screen; the close button counts down `interstitialSeconds`
//                 and works once it reaches 0; it always closes completed.
//   Banner        a strip at the bottom of the screen of the scene that showed it,
//                 until hidden or closed; no countdown.
// One full-screen advert at a time; it survives scene loads while shown. Events are
// delivered on the main thread, in the frame the change happens.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/scene/Runtime.h"

namespace ludo {

class GameObject;
class Text;
class Button;

enum class AdvertFormat { Rewarded, Interstitial, Banner };

struct AdvertClosed {
  std::string placement;
  AdvertFormat format = AdvertFormat::Rewarded;
  bool completed = false;  // watched to the end (a rewarded advert's reward is earned)
};

class AdvertService final : public RuntimeSystem {
 public:
  static AdvertService& Of(Runtime& runtime);

  float rewardedSeconds = 5.0f;
  float interstitialSeconds = 5.0f;

  void Initialize() { ++initializeCalls_; }
  int initializeCalls() const { return initializeCalls_; }

  void RegisterPlacement(const std::string& placement, AdvertFormat format);
  bool HasPlacement(const std::string& placement) const { return placements_.count(placement) != 0; }

  // Starts loading (nothing when loaded or loading already). Unknown placements fail.
  void Load(const std::string& placement);
  bool IsLoaded(const std::string& placement) const;
  // The next `count` loads of the placement fail (tests: no advert inventory).
  void ScriptLoadFailures(const std::string& placement, int count) { failures_[placement] += count; }

  // Shows a loaded advert: false (nothing shown) when it is not loaded, or when a
  // full-screen advert is showing already.
  bool Show(const std::string& placement);
  void HideBanner(const std::string& placement);

  // The overlay as the player meets it.
  bool showing() const { return !current_.placement.empty(); }
  const std::string& showingPlacement() const { return current_.placement; }
  float secondsLeft() const { return current_.left; }
  bool bannerShown(const std::string& placement) const;
  // The close button (as tapped).
  void Close();

  // --- events (ids for RemoveListener)
  int AddFailedToLoadListener(std::function<void(const std::string& placement)> h);
  int AddClosedListener(std::function<void(const AdvertClosed&)> h);
  void RemoveListener(int id);

  void FrameBegin(Runtime& runtime) override;
  bool WantsFrame(Runtime&) const override;

 private:
  struct Placement {
    AdvertFormat format = AdvertFormat::Rewarded;
    enum class State { Empty, Loading, Loaded } state = State::Empty;
    int loadFrames = 0;
    Ref<GameObject> banner;
  };
  struct Showing {
    std::string placement;
    AdvertFormat format = AdvertFormat::Rewarded;
    float left = 0;
    Ref<GameObject> overlay;
    Ref<Text> countdown;
    Ref<Text> closeCaption;
    Ref<Button> closeButton;
  };
  void BuildOverlay(Runtime& rt);
  void BuildBanner(Runtime& rt, const std::string& placement, Placement& p);
  void RefreshOverlay();
  void Raise(const AdvertClosed& closed);

  std::map<std::string, Placement> placements_;
  std::map<std::string, int> failures_;
  std::vector<std::string> failedNotices_;
  Showing current_;
  bool closeRequested_ = false;
  int initializeCalls_ = 0;
  struct Listener {
    int id;
    std::function<void(const std::string&)> failed;
    std::function<void(const AdvertClosed&)> closed;
  };
  std::vector<Listener> listeners_;
  int nextId_ = 1;
};

}  // namespace ludo
