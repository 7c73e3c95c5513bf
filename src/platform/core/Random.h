#pragma once
// The one seedable random source of the game.
//   Range(int min, int max)     -> integer in [min, max)  (max excluded)
//   Range(float min, float max) -> float in [min, max]    (both included)
// Equal integer bounds yield the bound. Crossed bounds (min > max) are read the
// other way round: integers come from (max, min], floats from [max, min].
// The sequence for a seed is the same on every platform (own conversion of the
// 32-bit Mersenne Twister output, no std distributions).
#include <cstdint>
#include <random>

namespace ludo {

class Random {
 public:
  explicit Random(uint32_t seed = 1) : engine_(seed) {}

  void Seed(uint32_t seed) { engine_.seed(seed); }
  int Range(int min, int max);
  float Range(float min, float max);
  float Value() { return Range(0.0f, 1.0f); }  // [0, 1]
  uint32_t NextU32() { return static_cast<uint32_t>(engine_()); }

  // The game's shared source. Seeded from the command line (default 1).
  static Random& Global();

 private:
  uint32_t Below(uint32_t bound);  // uniform in [0, bound), bound > 0
  std::mt19937 engine_;
};

}  // namespace ludo
