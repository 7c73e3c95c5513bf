/*
 * Builds bounded integers and floats from raw 32-bit draws, so the order and number of calls
 * decide what each caller gets.
 */
#include "platform/core/Random.h"

namespace ludo {

Random& Random::Global() {
  static Random global(1);
  return global;
}

uint32_t Random::Below(uint32_t bound) {
  // Rejection sampling keeps the draw unbiased.
  uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
  // For bound 6, limit is 4294967292, a multiple of 6; the few draws from there up are repeated.
  uint32_t x;
  do {
    x = NextU32();
  } while (x >= limit);
  return x % bound;
}

int Random::Range(int min, int max) {
  // Returns without drawing, so the sequence does not advance.
  if (min == max) return min;
  if (min < max) {
    // The 64-bit subtraction cannot overflow, even from INT_MIN to INT_MAX.
    auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(Below(span)));
  }
  // crossed: (max, min]
  auto span = static_cast<uint32_t>(static_cast<int64_t>(min) - max);
  return static_cast<int>(min - static_cast<int64_t>(Below(span)));
}

float Random::Range(float min, float max) {
  // 24 random bits map onto [0, 1] with both ends reachable.
  float u = static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1);
  float v = min + (max - min) * u;
  // Rounding in the line above may step just past a bound.
  if (min <= max) return v < min ? min : (v > max ? max : v);
  return v > min ? min : (v < max ? max : v);
}

}  // namespace ludo
