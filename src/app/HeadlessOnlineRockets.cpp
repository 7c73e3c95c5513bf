// The rockets of a headless online client: the lines it prints and the one rocket
// it fires. See HeadlessOnlineRockets.h.
#include "app/HeadlessOnlineRockets.h"

#include <cmath>
#include <iomanip>
#include <sstream>

#include "app/GameApp.h"
#include "match/LudoGameMode.h"
#include "platform/core/Log.h"
#include "platform/input/TouchInput.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/PresentationHost.h"
#include "platform/ui/Widgets.h"
#include "powerups/OnlineRockets.h"
#include "powerups/RocketController.h"
#include "powerups/RocketsScripts.h"
#include "powerups/SeatRockets.h"
#include "seats/PlayerScript.h"
#include "world/MatchWorld.h"
#include "world/SyntheticHuman.h"

namespace ludo::app {
namespace {

constexpr int kDragFrames = 10;
constexpr double kHoldSeconds = 1.4;  // game time from the press: three aim points go out
// The third press that starts no aim ends the attempt; the count runs over the object's whole
// life.
constexpr int kMaxPresses = 3;

std::string Rounded(float v) {
  std::ostringstream s;
  // -0.04 becomes -0.0 here, which compares equal to zero and so prints as 0.0.
  const float r = std::round(v * 10.0f) / 10.0f;
  s << std::fixed << std::setprecision(1) << (r == 0.0f ? 0.0f : r);  // no "-0.0"
  return s.str();
}
std::string Xyz(const Vector3& p) { return Rounded(p.x) + " " + Rounded(p.y) + " " + Rounded(p.z); }

std::string SeatPrefix(int seat) { return "rocket: seat " + std::to_string(seat) + " "; }

}  // namespace

void HeadlessRockets::Line(const std::string& text) { out_ << text << "\n" << std::flush; }

// Watch goes before Fire, so the lines describe the scene as the last frame left it, ahead of this
// frame's touch. A null match changes no state.
bool HeadlessRockets::Drive(LudoGameMode* gm) {
  if (!gm) return false;
  if (watched_.Get() != gm) {
    // A new match scene (a rejoin builds one): everything is seen anew.
    watched_ = Ref<LudoGameMode>(gm);
    hooked_.Reset();
    ready_.clear();
    buttons_.clear();
    rockets_.clear();
    // Done survives a change of scene, so a rocket already fired or given up on is not tried again
    // in the new match.
    if (step_ != Step::Waiting && step_ != Step::Done) {
      // A gesture cut short by the scene's end starts again in the new one.
      if (app_.host().input().touching()) app_.host().input().Release();
      step_ = Step::Waiting;
      frames_ = 0;
    }
  }
  Watch(*gm);
  return Fire(*gm);
}

void HeadlessRockets::Watch(LudoGameMode& gm) {
  Runtime& rt = gm.runtime();
  // Tried each frame until Of returns an object, then hooked once for that object. The callback
  // captures this, so the HeadlessRockets has to outlive the events it prints.
  if (OnlineRockets* online = OnlineRockets::Of(rt); online && online != hooked_.Get()) {
    hooked_ = Ref<OnlineRockets>(online);
    online->onEvent = [this](const OnlineRocketEvent& e) {
      using K = OnlineRocketEvent::Kind;
      const std::string head = SeatPrefix(e.seat);
      if (e.kind == K::Select) Line(head + "selects " + e.key);
      else if (e.kind == K::Aim) Line(head + "aims " + Rounded(e.point.x) + " " + Rounded(e.point.z));
      else Line(head + "launches at " + Xyz(e.point));
    };
  }
  if (RocketController* controller = RocketController::Of(rt)) {
    for (SeatRockets* s : controller->Seats()) {
      // The buttons this device made for the seat (the local seat's: its whole stock).
      std::string keys;
      for (const auto& [index, button] : s->RocketIcons)
        if (button && s->RocketsAvailable.count(index)) keys += " " + s->RocketsAvailable.at(index).RocketKey;
      // An empty list prints nothing and keeps the last one, so buttons that vanish and return
      // unchanged add no second line.
      if (std::string& shownKeys = buttons_[s->SeatIndex()]; !keys.empty() && keys != shownKeys) {
        shownKeys = keys;
        Line(SeatPrefix(s->SeatIndex()) + "buttons" + keys);
      }
      RocketsScripts* r = s->RocketSelectedToLaunch;
      if (!r || r->state() == RocketsScripts::State::Spent) continue;
      std::string& shown = ready_[s->SeatIndex()];
      if (shown == r->RocketsKey) continue;
      shown = r->RocketsKey;
      Line(SeatPrefix(s->SeatIndex()) + "ready " + shown);
    }
  }
  for (auto it = rockets_.begin(); it != rockets_.end();) it = it->second.rocket ? std::next(it) : rockets_.erase(it);
  for (RocketsScripts* r : rt.FindObjectsOfType<RocketsScripts>()) {
    Seen& seen = rockets_[r];
    // Covers a new entry, whose reference is empty, and an old address taken by a new rocket. Both
    // start as not flying, so a rocket first seen in the air still gets its "flies to" line.
    if (seen.rocket.Get() != r) seen = Seen{Ref<RocketsScripts>(r), false};
    const bool flying = r->state() == RocketsScripts::State::Flying;
    if (flying && !seen.flying) Line(SeatPrefix(r->playerIndex) + "flies to " + Xyz(r->endPoint()));
    // Leaving Flying marks the burst, so it prints once per flight. Without an active effect to
    // give a position, the rocket's end point is used.
    if (!flying && seen.flying) {
      GameObject* blast = r->ParticleSystemAtRocketEndInstance;
      const Vector3 at = blast && blast->activeSelf() ? blast->transform()->position() : r->endPoint();
      Line(SeatPrefix(r->playerIndex) + "blast at " + Xyz(at));
    }
    seen.flying = flying;
  }
}

// Moves the gesture on by at most one step a call, from Waiting through to Done; Drag goes back to
// Press when the touch did not take. A negative fireAtTurn_ turns firing off.
bool HeadlessRockets::Fire(LudoGameMode& gm) {
  if (fireAtTurn_ < 0 || step_ == Step::Done) return false;
  TouchInput& touch = app_.host().input();
  auto* seat = dynamic_cast<PlayerScript*>(gm._PlayerScript);
  auto* arsenal = seat ? seat->gameObject()->GetComponent<SeatRockets>() : nullptr;
  RocketsScripts* rocket = arsenal ? arsenal->RocketSelectedToLaunch : nullptr;
  const int own = seat ? seat->PlayerIndex() : -1;
  // Counted before the switch and zeroed by next, so a step sees 1 in its first frame.
  ++frames_;
  auto next = [&](Step s) {
    step_ = s;
    frames_ = 0;
  };
  // Still returns true for this frame, after lifting any finger that is down; from the next call
  // Done leaves the touch to others.
  auto giveUp = [&](const std::string& why) {
    Line(SeatPrefix(own) + "not fired: " + why);
    if (touch.touching()) touch.Release();
    next(Step::Done);
    return true;
  };

  switch (step_) {
    case Step::Waiting: {
      // This seat's turn from N on, its throw awaited, no finger down, the camera still.
      if (!seat || gm.bGameEnded || gm.turnCount < fireAtTurn_ || gm.SeatAt(gm.playerTurn) != seat) return false;
      if (!seat->isMyTurn || !seat->bCanRollDice || seat->bLerpCameraFromTo || gm.bInitialCameraAnimationPlaying ||
          !gm.bTurnTimerActive || gm.bAimingRocket || touch.touching())
        return false;
      if (!rocket || !rocket->touchable() || arsenal->RocketsAvailable.empty()) return false;
      // The stock's first kind that has rockets: its button is the first one made.
      int first = -1;
      for (const auto& [index, entry] : arsenal->RocketsAvailable)
        if (entry.NumberOfRockets > 0) {
          first = index;
          break;
        }
      auto b = arsenal->RocketIcons.find(first);
      GameObject* button = b == arsenal->RocketIcons.end() ? nullptr : b->second;
      if (!button || !button->activeInHierarchy()) return false;  // its icon may still be loading
      auto* rect = button->GetComponent<RectTransform>();
      if (!rect) return giveUp("the button has no place on the screen");
      touch.Tap(rect->screenRect().center());
      next(Step::Button);
      return true;
    }
    case Step::Button:
      if (frames_ < 3) return true;  // the tap is taken and released
      next(Step::Press);
      return true;
    case Step::Press: {
      if (!rocket || !rocket->touchable()) {
        // Frames 1 to 29 wait and frame 30 gives up; a retry from Drag starts this count over.
        if (frames_ < 30) return true;  // a newly selected kind is still being loaded
        return giveUp("no rocket stands ready");
      }
      const Vector3 target = world::kGameBoard.Centre(world::kGameBoard.surface) + Vector3{-30.0f, 0.0f, -35.0f};
      if (!world::SyntheticHuman::ScreenPoint(gm, rocket->transform()->position(), from_))
        return giveUp("the rocket is off the screen");
      // The second projection runs only if the first fails, and aims at the board's centre
      // instead.
      if (!world::SyntheticHuman::ScreenPoint(gm, target, to_) &&
          !world::SyntheticHuman::ScreenPoint(gm, world::kGameBoard.Centre(world::kGameBoard.surface), to_))
        return giveUp("the board is off the screen");
      // Both screen points are known before the finger goes down, so the failures above leave no
      // touch held.
      touch.Press(from_);
      pressedAt_ = gm.runtime().clock().time();
      next(Step::Drag);
      return true;
    }
    case Step::Drag:
      if (frames_ <= 2) {
        // The press is applied at the next frame's start and the aim starts in it.
        if (frames_ == 2 && (!rocket || rocket->state() != RocketsScripts::State::Aiming)) {
          touch.Release();
          if (++attempts_ >= kMaxPresses) return giveUp("the rocket did not take the touch");
          next(Step::Press);
        }
        return true;
      }
      // Follows a straight line in equal parts: frame 3 is 1/10 of the way, frame 7 is 5/10, and
      // frame 12 reaches the target and hands over to Hold.
      touch.Move(from_ + (to_ - from_) * (static_cast<float>(std::min(frames_ - 2, kDragFrames)) / kDragFrames));
      if (frames_ - 2 >= kDragFrames) next(Step::Hold);
      return true;
    case Step::Hold:
      // Measured from the press, so the drag counts too: after a drag of 0.5 s the finger stays
      // about 0.9 s more.
      if (gm.runtime().clock().time() - pressedAt_ < kHoldSeconds) return true;
      touch.Release();
      next(Step::Done);
      return true;
    case Step::Done: return false;
  }
  return false;
}

}  // namespace ludo::app
