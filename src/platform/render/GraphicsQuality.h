#pragma once
// The renderer's quality levels, process-wide like the settings screen's choice.
//
//   Low    no specular highlight, particle systems emit half their particles
//   Medium the standard look (highlight, full particles, no anti-aliasing)
//   High   Medium plus multisample anti-aliasing where the window has
//          multisample buffers (asked for at window creation, see
//          WindowConfig::multisample), full particles
// The render system hands the level's state to its device every frame; the null
// device keeps it, so the level is readable headless.
#include <array>

namespace ludo {

enum class QualityLevel { Low = 0, Medium = 1, High = 2 };

struct QualityState {
  QualityLevel level = QualityLevel::Medium;
  bool specular = true;           // the lit shader's highlight
  float particleEmission = 1.0f;  // scale of the bursts and rates systems emit themselves
  bool antiAliasing = false;      // multisampling on (when the buffers exist)
  bool operator==(const QualityState&) const = default;
};

namespace GraphicsQuality {
inline constexpr int kLevelCount = 3;
// The state a level stands for.
QualityState StateOf(QualityLevel level);
// Clamps to Low..High.
QualityLevel FromIndex(int index);
QualityLevel Level();  // Medium until set
void SetLevel(QualityLevel level);
inline QualityState Current() { return StateOf(Level()); }
// `count` scaled by the current particle emission (at least one of a non-zero count).
int ScaledEmission(int count);
}  // namespace GraphicsQuality

}  // namespace ludo
