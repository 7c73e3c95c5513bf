// The simulated adverts: loading, the full-screen overlay with its countdown and
// close button, and the banner strip.
#include "platform/services/AdvertService.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/services/ServiceOverlay.h"
#include "platform/ui/Widgets.h"

namespace ludo {
namespace {
const Color kInk{0.1f, 0.11f, 0.16f, 1};
const Color kWhite{1, 1, 1, 1};
}  // namespace

AdvertService& AdvertService::Of(Runtime& runtime) {
  // The service is created on first use and then found again, so every caller of one runtime
  // shares the same placements, listeners and current advert.
  if (auto* s = runtime.GetSystem<AdvertService>()) return *s;
  return *runtime.AddSystem<AdvertService>();
}

void AdvertService::RegisterPlacement(const std::string& placement, AdvertFormat format) {
  // Registering a name again changes only its format; its load state and any banner on screen stay
  // as they were.
  placements_[placement].format = format;
}

void AdvertService::Load(const std::string& placement) {
  auto it = placements_.find(placement);
  if (it == placements_.end()) {
    Log::Warning("adverts: no placement '", placement, "'");
    // The failure is queued, not raised here, so listeners hear of it from the next FrameBegin,
    // just like a scripted failure, and never from inside Load.
    failedNotices_.push_back(placement);
    return;
  }
  if (it->second.state != Placement::State::Empty) return;
  it->second.state = Placement::State::Loading;
  // One frame of delay: the next FrameBegin counts this from 1 to 0 and settles the load, so a
  // placement is never loaded in the call that asked for it.
  it->second.loadFrames = 1;
}

bool AdvertService::IsLoaded(const std::string& placement) const {
  auto it = placements_.find(placement);
  return it != placements_.end() && it->second.state == Placement::State::Loaded;
}

bool AdvertService::bannerShown(const std::string& placement) const {
  auto it = placements_.find(placement);
  return it != placements_.end() && it->second.banner.Get() != nullptr;
}

bool AdvertService::Show(const std::string& placement) {
  auto it = placements_.find(placement);
  if (it == placements_.end() || it->second.state != Placement::State::Loaded) return false;
  Runtime* rt = Runtime::Current();
  if (!rt) return false;
  Placement& p = it->second;
  // Banners are handled before the showing() test, so one can appear while a full-screen advert is
  // open. Asking for a banner that is already up succeeds without building a second one.
  if (p.format == AdvertFormat::Banner) {
    if (!p.banner) BuildBanner(*rt, placement, p);
    return true;
  }
  if (showing()) return false;
  p.state = Placement::State::Empty;  // one show per load
  current_ = Showing{};
  current_.placement = placement;
  current_.format = p.format;
  // The duration is copied when the advert starts, so changing the public seconds fields affects
  // the next show, not this one.
  current_.left = p.format == AdvertFormat::Rewarded ? rewardedSeconds : interstitialSeconds;
  BuildOverlay(*rt);
  // The countdown label is built empty, so it is filled here, together with the button state,
  // instead of waiting for the next FrameBegin.
  RefreshOverlay();
  return true;
}

// Hiding a banner raises no closed event; the banner's own close button raises it after calling
// this.
void AdvertService::HideBanner(const std::string& placement) {
  auto it = placements_.find(placement);
  if (it == placements_.end()) return;
  if (GameObject* o = it->second.banner.Get()) o->runtime().Destroy(o);
  it->second.banner.Reset();
}

void AdvertService::Close() {
  if (!showing()) return;
  if (current_.format == AdvertFormat::Interstitial && current_.left > 0) return;  // not yet
  // The event is copied out of current_ before the reset below wipes it. A rewarded advert closed
  // with 2 seconds left gives completed = false; an interstitial gets this far only at 0, so it
  // gives true.
  AdvertClosed closed{current_.placement, current_.format, current_.left <= 0};
  if (GameObject* o = current_.overlay.Get()) o->runtime().Destroy(o);
  // Cleared before Raise, so that a listener sees showing() as false and may start another loaded
  // advert from its handler.
  current_ = Showing{};
  Raise(closed);
}

void AdvertService::Raise(const AdvertClosed& closed) {
  Log::Info("adverts: '", closed.placement, "' closed", closed.completed ? " (watched)" : " (skipped)");
  // The loop runs over a copy because a handler may add or remove listeners, which would
  // invalidate iterators into listeners_. A listener removed during the loop is still called this
  // once.
  auto copy = listeners_;
  for (auto& l : copy)
    if (l.closed) l.closed(closed);
}

int AdvertService::AddFailedToLoadListener(std::function<void(const std::string&)> h) {
  listeners_.push_back({nextId_, std::move(h), nullptr});
  // The listener was stored under the current number and the increment comes after the return
  // value is taken, so both agree. Both kinds of listener draw from this counter, which lets
  // RemoveListener work from the id alone.
  return nextId_++;
}
int AdvertService::AddClosedListener(std::function<void(const AdvertClosed&)> h) {
  listeners_.push_back({nextId_, nullptr, std::move(h)});
  return nextId_++;
}
void AdvertService::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void AdvertService::FrameBegin(Runtime& rt) {
  for (auto& [name, p] : placements_) {
    if (p.state != Placement::State::Loading || --p.loadFrames > 0) continue;
    auto f = failures_.find(name);
    // Each settled load uses up one scripted failure: with a count of 2, two loads fail and the
    // third succeeds.
    if (f != failures_.end() && f->second > 0) {
      --f->second;
      p.state = Placement::State::Empty;
      failedNotices_.push_back(name);
    } else {
      p.state = Placement::State::Loaded;
    }
  }
  // The queue is taken over before any handler runs. A handler that calls Load with an unknown
  // name then adds to the next frame's queue instead of growing the vector being walked.
  auto notices = std::move(failedNotices_);
  failedNotices_.clear();
  for (const auto& name : notices) {
    auto copy = listeners_;
    for (auto& l : copy)
      if (l.failed) l.failed(name);
  }
  if (showing()) {
    if (!current_.overlay) {  // removed by someone else: it closes unwatched
      AdvertClosed closed{current_.placement, current_.format, false};
      current_ = Showing{};
      Raise(closed);
      // A listener may have started a new advert during Raise; returning here leaves its countdown
      // untouched until the next frame.
      return;
    }
    // Unscaled time keeps the countdown in real seconds, even when the game slows or pauses its
    // own clock.
    current_.left -= rt.clock().unscaledDeltaTime();
    if (current_.left < 1e-3f) current_.left = 0;  // summed frame times fall a hair short
    RefreshOverlay();
  }
}

// Frames are needed while a countdown runs, a failure waits to be delivered or a load is
// unsettled, since FrameBegin is what moves all three forward.
bool AdvertService::WantsFrame(Runtime&) const {
  if (showing() || !failedNotices_.empty()) return true;
  return std::any_of(placements_.begin(), placements_.end(),
                     [](const auto& p) { return p.second.state == Placement::State::Loading; });
}

// ------------------------------------------------------------------ drawing

void AdvertService::BuildOverlay(Runtime& rt) {
  GameObject* canvas = overlay::Canvas(rt, "AdvertOverlay", overlay::kSheetOrder);
  // Keeps the overlay through scene loads. Without it the reference would empty and FrameBegin
  // would close the advert as unwatched.
  rt.DontDestroyOnLoad(canvas);
  current_.overlay = canvas;
  Transform* shade = overlay::Shade(rt, "AdvertShade", canvas->transform(), Color{0.03f, 0.04f, 0.1f, 1})->transform();
  // The advert itself: a poster for a made-up game, clearly an advert.
  Transform* poster =
      overlay::Panel(rt, "AdvertPoster", shade, {0.5f, 0.5f}, {0, 40}, {980, 1360}, Color{0.98f, 0.55f, 0.2f, 1}, 60)
          ->transform();
  overlay::Panel(rt, "AdvertGlow", poster, {0.5f, 0.62f}, {0, 0}, {620, 620}, Color{1.0f, 0.8f, 0.3f, 1}, 310);
  overlay::Panel(rt, "AdvertDie", poster, {0.5f, 0.62f}, {0, 0}, {340, 340}, kWhite, 60);
  for (int k = 0; k < 5; ++k) {  // a five on the die
    // Offsets from the die's own anchor: a pip reaches 90 + 32 = 122 from the centre, inside the
    // die's half width of 170.
    const Vector2 at[5] = {{-90, 90}, {90, 90}, {0, 0}, {-90, -90}, {90, -90}};
    overlay::Panel(rt, "AdvertPip", poster, {0.5f, 0.62f}, at[k], {64, 64}, kInk, 32);
  }
  overlay::Label(rt, "AdvertHeadline", poster, {0.5f, 0.28f}, {0, 40}, {900, 120}, "DICE DASH", 96, kWhite, true);
  overlay::Label(rt, "AdvertTagline", poster, {0.5f, 0.28f}, {0, -60}, {900, 80}, "Roll faster than your friends!", 46,
                 kWhite);
  // Only a panel and a label with no handler, so tapping it installs nothing.
  overlay::Panel(rt, "AdvertFakeInstall", poster, {0.5f, 0.1f}, {0, 0}, {520, 120}, Color{0.16f, 0.62f, 0.3f, 1}, 36);
  overlay::Label(rt, "AdvertFakeInstallText", poster, {0.5f, 0.1f}, {0, 0}, {520, 120}, "Install", 50, kWhite, true);
  overlay::Panel(rt, "AdvertBadge", shade, {0, 1}, {150, -80}, {240, 70}, Color{1, 0.85f, 0.2f, 1}, 14);
  overlay::Label(rt, "AdvertBadgeText", shade, {0, 1}, {150, -80}, {240, 70}, "Advert", 38, kInk, true);
  current_.countdown =
      overlay::Label(rt, "AdvertCountdown", shade, {0.5f, 0}, {0, 110}, {1000, 80}, "", 44, kWhite, true);
  Button* close = overlay::TextButton(
      rt, "AdvertCloseButton", shade, {1, 1}, {-110, -80}, {150, 110}, "x", Color{0.3f, 0.32f, 0.4f, 1},
      [this] { Close(); }, 52);
  current_.closeButton = close;
  // Find searches direct children only, so this relies on the button's caption being a direct
  // child named "Text".
  current_.closeCaption = close->gameObject()->transform()->Find("Text")->gameObject()->GetComponent<Text>();
}

void AdvertService::RefreshOverlay() {
  // Rounds up so the last second reads 1, not 0. The small subtraction absorbs summing error:
  // 4.0005 left shows 4, where a plain ceil would show 5.
  const int seconds = static_cast<int>(std::ceil(current_.left - 1e-3f));
  if (Text* t = current_.countdown.Get()) {
    if (current_.format == AdvertFormat::Rewarded) {
      t->text = seconds > 0 ? "Reward in " + std::to_string(seconds) + " s - closing now gives no reward"
                            : "Reward earned! Close the advert to collect it.";
    } else {
      t->text = seconds > 0 ? "You can close this advert in " + std::to_string(seconds) + " s" : "";
    }
  }
  // Uses the same 1e-3 margin as FrameBegin's snap to zero, so the button opens in the frame from
  // which Close accepts an interstitial.
  const bool closable = current_.format == AdvertFormat::Rewarded || seconds <= 0;
  if (Button* b = current_.closeButton.Get()) b->interactable = closable;
  if (Text* c = current_.closeCaption.Get()) c->text = closable ? "x" : std::to_string(seconds);
}

void AdvertService::BuildBanner(Runtime& rt, const std::string& placement, Placement& p) {
  // It belongs to the scene that shows it: it ends with that scene.
  GameObject* canvas = overlay::Canvas(rt, "AdvertBanner", overlay::kBannerOrder);
  p.banner = canvas;
  Transform* strip = overlay::Panel(rt, "AdvertBannerStrip", canvas->transform(), {0.5f, 0}, {0, 75}, {1080, 150},
                                    Color{0.13f, 0.15f, 0.22f, 1}, 0)
                         ->transform();
  overlay::Panel(rt, "AdvertBannerBadge", strip, {0, 0.5f}, {70, 0}, {90, 54}, Color{1, 0.85f, 0.2f, 1}, 10);
  overlay::Label(rt, "AdvertBannerBadgeText", strip, {0, 0.5f}, {70, 0}, {90, 54}, "Ad", 32, kInk, true);
  overlay::Label(rt, "AdvertBannerText", strip, {0.5f, 0.5f}, {-10, 0}, {760, 120},
                 "DICE DASH - roll faster than your friends!", 38, kWhite, true);
  overlay::TextButton(
      rt, "AdvertBannerCloseButton", strip, {1, 0.5f}, {-70, 0}, {90, 90}, "x", Color{0.35f, 0.38f, 0.48f, 1},
      [this, placement] {
        HideBanner(placement);
        Raise(AdvertClosed{placement, AdvertFormat::Banner, true});
      },
      44);
}

}  // namespace ludo
