#pragma once
// Presentation state of the match as plain components: what the renderer and
// the UI widgets will draw, kept here so the rules can set it and tests can read
// it before those layers exist. None of these draws anything by itself.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace ludo {

// A colour-blinking, turning marker (piece marker rings, selection highlighters).
// The colour swings from StartColor to EndColor; the object turns about the
// vertical axis by RotationSpeed degrees per 1/60 s of game time.
class ColorBlinking : public Component {
 public:
  Color StartColor{1, 1, 1, 1};
  Color EndColor{0.3f, 0.3f, 0.3f, 1};
  Color MaterialColor{1, 1, 1, 1};
  float RotationSpeed = 1.0f;
  float duration = 1.0f;  // seconds of one blink swing
  Color CurrentColor() const { return current_; }
  void Update() override;
  FrameNeed frameNeed() const override { return FrameNeed::Ambient; }  // blinks and turns by itself

 private:
  float clock_ = 0.0f;
  Color current_{1, 1, 1, 1};
};

// The colour blink of a piece's own material: fast (0.2 s) while its seat is on
// turn, slow otherwise.
class MaterialBlink : public Component {
 public:
  static constexpr float kSlowDuration = 1.0f;
  float duration = kSlowDuration;
  void TurnEndBlinkSlow() { duration = kSlowDuration; }
};

// A tint on a renderer (seat colour of a piece, the centre dome).
class RendererTint : public Component {
 public:
  Color color{1, 1, 1, 1};
};

// A UI element's drawable state: image alpha, sprite index or picture key.
class UiImage : public Component {
 public:
  float alpha = 1.0f;
  int sprite = -1;        // index into the owner's sprite list; -1 none
  std::string pictureKey;  // a picture loaded by key ("WinsIcon1" ...)
  Color color{1, 1, 1, 1};
};

// The piece's mesh vertices (shrunk and restored for shared squares).
class MeshData : public Component {
 public:
  std::vector<Vector3> vertices;
  Vector3 boundsMin{0.0f}, boundsMax{0.0f};
  int normalsRecalculated = 0;
  void RecalculateBounds();
};

// Turntable rotation used by shop displays; match pieces and die skins carry it
// switched off.
class ItemRotation : public Component {
 public:
  bool isRotatingShop = true;
  float xAngle = 0.0f, yAngle = 1.0f, zAngle = 0.0f;
  void Update() override;
  FrameNeed frameNeed() const override { return isRotatingShop ? FrameNeed::Ambient : FrameNeed::None; }
};

// Keeps a stack badge readable from the match camera.
class FaceTheCamera : public Component {
 public:
  GameObject* target = nullptr;  // the main camera object, taken when it starts
  float Factor = 0.0f;
  Vector3 Position{0.0f};  // the badge's base position
  void Start() override;
  void Update() override;
  FrameNeed frameNeed() const override { return FrameNeed::Ambient; }  // follows the camera
};

// A result-screen star; the middle one bursts when awarded as the third star.
class Stars_GameEnd : public Component {
 public:
  GameObject* ParticleBursts = nullptr;
};

// A particle effect's play state (the piece-finish effect).
class ParticleEffect : public Component {
 public:
  int plays = 0;
  bool playing = false;
  void StopAndClear() { playing = false; }
  void Play() { playing = true; ++plays; }
};

// The start-of-match caption: every 0.1 s its alpha drops by 0.04; when it is no
// longer above 0 the script disables itself.
class GameStartDisplayScreen : public Component {
 public:
  UiImage* text = nullptr;  // the caption's text element (this object's when unset)
  void Start() override;
  void Fade();

 private:
  Routine IFade();
};

// The throw prompt: pictures fade in, stay and fade out in turn; after the last
// one the last keeps cycling. The child image copies the colour every frame.
class YourTurn_ThrowDice_Script : public Component {
 public:
  std::vector<std::string> MessageSprites;
  float FadeInOutCombinedDuration = 0.6f;
  float StayDuration = 0.65f;
  UiImage* image = nullptr;
  UiImage* childImage = nullptr;
  int currentSprite = 0;
  void OnEnable() override;
  void Update() override;
  FrameNeed frameNeed() const override { return FrameNeed::Ambient; }  // fades by itself

 private:
  float clock_ = 0.0f;
};

// The move prompt: alpha follows a triangle wave 0 -> 1 -> 0 over one cycle,
// restarting at 0 whenever it is shown.
class MoveYourTokenScript : public Component {
 public:
  float lerpOneCycleTime = 1.0f;
  UiImage* image = nullptr;
  UiImage* childImage = nullptr;
  void OnEnable() override;
  void Update() override;
  FrameNeed frameNeed() const override { return FrameNeed::Ambient; }  // fades by itself

 private:
  float clock_ = 0.0f;
};

// One seat's display on the match screen.
struct PlayerUIDisplay {
  std::vector<GameObject*> PlayerIconUIElementsNonInterective;  // four elements
  GameObject* Glow = nullptr;  // its images are UiImage components
  GameObject* Icon = nullptr;
};

}  // namespace ludo

namespace ludo {
// A drop-down's chosen index (the menu's computer-opponent selector).
class UiDropdown : public Component {
 public:
  int value = 0;
  std::vector<std::string> options;
};
}  // namespace ludo

namespace ludo {
// A picture asset as the UI layer registers it under a key ("WinsIcon1" ...).
struct UiPicture {
  std::string key;
};
}  // namespace ludo
