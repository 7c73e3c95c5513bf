/*
 * Per-frame state behind the match's visual components: Update methods turn elapsed time into
 * colours, alphas and rotations that can be read afterwards. The blinking and prompt components
 * derive the current value from a clock of their own, and the prompts zero theirs in OnEnable so
 * each showing starts dark. Image references left unset are filled from the component's own object
 * when it starts or is enabled, and the prompts do nothing while one is missing. The caption fade
 * runs as a routine instead.
 */
#include "match/Presentation.h"

#include <algorithm>
#include <cmath>

#include "platform/routines/Time.h"
#include "platform/scene/Runtime.h"

namespace ludo {

void ColorBlinking::Update() {
  float dt = Time::deltaTime();
  clock_ += dt;
  float period = duration > 1e-4f ? duration : 1e-4f;
  // Folds two periods into a triangle wave: with duration 1 and a clock of 1.5 the phase is 1.5
  // and t is 0.5, heading back to StartColor. The floor on period avoids dividing by zero.
  float phase = std::fmod(clock_, 2.0f * period) / period;  // 0..2
  float t = phase <= 1.0f ? phase : 2.0f - phase;
  current_ = math::Lerp(StartColor, EndColor, t);
  transform()->Rotate(math::kUp, RotationSpeed * dt * 60.0f, Space::World);
}

void MeshData::RecalculateBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = Vector3{0.0f};
    return;
  }
  // Starts from a real vertex, because starting from zero would stretch the box to the origin.
  boundsMin = boundsMax = vertices.front();
  for (const auto& v : vertices) {
    boundsMin = glm::min(boundsMin, v);
    boundsMax = glm::max(boundsMax, v);
  }
}

void ItemRotation::Update() {
  if (!isRotatingShop) return;
  transform()->Rotate(Vector3{xAngle, yAngle, zAngle}, Space::World);
}

void FaceTheCamera::Start() {
  if (!target) target = runtime().Find("Main Camera");
}

void FaceTheCamera::Update() {
  if (!target) return;
  // The badge turns with the camera and reads upright in both views. (A roll of
  // Factor x 32 degrees about the view, as for a tilted badge picture, turned an
  // upright number sideways in the 2D view.)
  Vector3 camForward = target->transform()->forward();
  // 1 when the camera looks straight down, 0 when it looks level, so the badge shifts by 2.5 along
  // local x only in the top view.
  Factor = math::Dot(camForward, math::kDown);
  transform()->SetRotation(target->transform()->rotation());
  transform()->SetLocalPosition(Position + Vector3{Factor * 2.5f, 0, 0});
}

void GameStartDisplayScreen::Start() {
  if (!text) text = gameObject()->GetComponent<UiImage>();
}

void GameStartDisplayScreen::Fade() { StartRoutine(IFade(), "fade"); }

// From alpha 1 the fade takes about 25 steps, roughly 2.5 s. Without a text the component is
// disabled at once.
Routine GameStartDisplayScreen::IFade() {
  while (text && text->alpha > 0.0f) {
    co_await WaitSeconds(0.1);
    text->alpha -= 0.04f;
  }
  SetEnabled(false);
}

void YourTurn_ThrowDice_Script::OnEnable() {
  currentSprite = 0;
  clock_ = 0.0f;
  if (!image) image = gameObject()->GetComponent<UiImage>();
}

void YourTurn_ThrowDice_Script::Update() {
  if (!image) return;
  float half = FadeInOutCombinedDuration * 0.5f;
  float cycle = FadeInOutCombinedDuration + StayDuration;
  clock_ += Time::deltaTime();
  // A loop, so that a long frame can pass several cycles. With the default durations a cycle is
  // 1.25 s: 0.3 in, 0.65 stay, 0.3 out.
  while (clock_ >= cycle) {
    clock_ -= cycle;
    if (currentSprite + 1 < static_cast<int>(MessageSprites.size())) ++currentSprite;
  }
  if (clock_ < half) {
    image->alpha = clock_ / half;
  } else if (clock_ < half + StayDuration) {
    image->alpha = 1.0f;
  } else {
    image->alpha = 1.0f - (clock_ - half - StayDuration) / half;
  }
  image->sprite = currentSprite;
  if (childImage) childImage->color = image->color, childImage->alpha = image->alpha;
}

void MoveYourTokenScript::OnEnable() {
  clock_ = 0.0f;
  if (!image) image = gameObject()->GetComponent<UiImage>();
  if (image) image->alpha = 0.0f;
}

void MoveYourTokenScript::Update() {
  if (!image) return;
  clock_ += Time::deltaTime();
  float t = std::fmod(clock_, lerpOneCycleTime) / lerpOneCycleTime;
  image->alpha = t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t;
  if (childImage) childImage->color = image->color, childImage->alpha = image->alpha;
}

}  // namespace ludo
