#pragma once
// The renderer's quality levels, process-wide like the settings screen's choice.
//
//   Low    no specular highlight, particle systems emit half their particles,
//          no contact shadows, round meshes with 40% of the segments (visibly
//          faceted, far fewer triangles)
//   Medium the standard look (highlight, full particles, contact shadows, full
//          mesh detail, no anti-aliasing)
//   High   Medium plus multisample anti-aliasing where the window has
//          multisample buffers (asked for at window creation, see
//          WindowConfig::multisample)
// Shadows and mesh detail are honoured by the scenes that make them (the soft
// shadows and lathe meshes the menus build read Current()).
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
  bool shadows = true;            // soft contact shadows under objects
  float meshDetail = 1.0f;        // scale of the segments round meshes are built with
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
// The segments of a round mesh whose full-detail count is `full`, at a level or at the
// current one (at least 6).
int RoundSegmentsAt(QualityLevel level, int full);
inline int RoundSegments(int full) { return RoundSegmentsAt(Level(), full); }
}  // namespace GraphicsQuality

}  // namespace ludo
