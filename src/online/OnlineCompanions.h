#pragma once
// Small components around online play: the match screen's ping label, the
// setting that hides it offline, a pulsing object, and the on-screen log.
#include <mutex>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/Widgets.h"

namespace ludo {

// "Ping : <ms>" from the client's round-trip time, after each frame's updates.
class PingDisplay : public Component {
 public:
  Text* _pingText = nullptr;
  void LateUpdate() override;
  // Milliseconds rounded to the nearest integer, a half to the even neighbour.
  static std::string PingText(double roundTripMs);
};

// Hides `_ping` 2 s after it starts when the match is offline.
class OfflineModeSetting : public Component {
 public:
  GameObject* _ping = nullptr;
  void Start() override;

 private:
  Routine IHideWhenOffline();
};

// Pulses its object: x and y grow to 1.1 x `_scaleAmount` and back, over and over.
class PingPongScript : public Component {
 public:
  float _scaleAmount = 1.0f;
  void Start() override;
  void OnDestroy() override;

 private:
  Routine IPulse();
};

// The last 50 log lines for the on-screen overlay. Lines may come from any
// thread (the log calls its listeners where the line is written); the text is
// read on the main thread for drawing.
class OnScreenLog {
 public:
  static constexpr size_t kMaxLines = 50;
  void Add(const std::string& line);
  std::string Text() const;
  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  // Lines about the arbiter role are shown only when they change it.
  bool sudodServerCk_ = true;
  std::string text_;
};

}  // namespace ludo
