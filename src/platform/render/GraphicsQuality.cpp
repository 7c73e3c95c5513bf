/*
 * Keeps one process-wide quality level in an atomic and works out the quality figures from a level
 * through StateOf, so nothing derived is stored and a new level counts from the next call.
 */
#include "platform/render/GraphicsQuality.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ludo::GraphicsQuality {
namespace {
std::atomic<int> current{static_cast<int>(QualityLevel::Medium)};
}

QualityState StateOf(QualityLevel level) {
  switch (level) {
    case QualityLevel::Low: return {level, false, 0.5f, false, false, 0.4f};
    case QualityLevel::Medium: return {level, true, 1.0f, false, true, 1.0f};
    case QualityLevel::High: return {level, true, 1.0f, true, true, 1.0f};
  }
  return {};
}

QualityLevel FromIndex(int index) { return static_cast<QualityLevel>(std::clamp(index, 0, kLevelCount - 1)); }

QualityLevel Level() { return static_cast<QualityLevel>(current.load()); }

void SetLevel(QualityLevel level) { current.store(static_cast<int>(FromIndex(static_cast<int>(level)))); }

int ScaledEmission(int count) {
  if (count <= 0) return count;
  float scale = StateOf(Level()).particleEmission;
  // At Low, 5 particles become 2.5, rounded to 3.
  return std::max(1, static_cast<int>(std::lround(static_cast<float>(count) * scale)));
}

int RoundSegmentsAt(QualityLevel level, int full) {
  float detail = StateOf(level).meshDetail;
  // At Low, 32 segments give 12.8, so 13, while 10 give 4 and are raised to 6.
  return std::max(6, static_cast<int>(std::lround(static_cast<float>(full) * detail)));
}

}  // namespace ludo::GraphicsQuality
