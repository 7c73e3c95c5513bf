#pragma once
// The sound set of one seat (a component on the seat object).
#include <vector>

#include "match/MatchSound.h"
#include "platform/scene/Component.h"

namespace ludo {

class PlayerSounds : public Component {
 public:
  AudioClipPtr LudoPieceMoveOpenSoundClip;
  AudioClipPtr LudoPieceMoveStartSoundClip;
  AudioClipPtr LudoPieceMoveEndSoundClip;
  AudioClipPtr LudoPieceMoveFinishedSoundClip;
  AudioClipPtr LudoPieceMoveFinishedAllSoundClip;
  std::vector<AudioClipPtr> LudoPieceMoveSoundClips;
  AudioClipPtr OnMyTurnStartSoundClip;
  AudioClipPtr OnOthersTurnStartSoundClip;
  AudioClipPtr LudoPieceMoveCutSoundClip;
  AudioClipPtr LudoPieceMoveMyCutSoundClip;
  AudioClipPtr LudoPieceMoveICutSoundClip;

  // A full set of named clips ("Open", "Start", ...), for scenes without audio assets.
  void FillWithNamedClips();
};

// Touch input actions of the match, read in play from the "ScreenTouch" map:
// "OnTouch" (press value), "TouchPosition", "TouchDelta", "Tap". The input layer
// (or a test) writes the values every frame.
struct InputActionLudoTouch {
  static constexpr const char* kName = "InputActionLudoTouch";
  float OnTouch = 0.0f;
  Vector2 TouchPosition{0.0f};
  Vector2 TouchDelta{0.0f};
  bool Tap = false;
};

}  // namespace ludo
