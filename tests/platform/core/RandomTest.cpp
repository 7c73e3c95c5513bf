/*
 * Pins down the bounds and the repeatability of the random generator by drawing many values from
 * fixed seeds.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Random.h"

using ludo::Random;

TEST(Random, IntegerRangeExcludesMax) {
  Random r(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = r.Range(1, 7);
    ASSERT_GE(v, 1);
    ASSERT_LT(v, 7);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);  // every value of [1, 7) turns up
}

TEST(Random, EdgeBounds) {
  Random r(3);
  // Equal bounds return that bound instead of failing.
  EXPECT_EQ(r.Range(4, 4), 4);
  std::set<int> crossed;
  for (int i = 0; i < 500; ++i) crossed.insert(r.Range(6, 4));  // crossed: (4, 6]
  EXPECT_EQ(crossed, (std::set<int>{5, 6}));
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
  float lo = 1, hi = 0;
  for (int i = 0; i < 5000; ++i) {
    float f = r.Range(0.7f, 1.5f);
    ASSERT_GE(f, 0.7f);
    // The float upper bound itself is admitted here, unlike the integer one above.
    ASSERT_LE(f, 1.5f);
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
  EXPECT_LT(lo, 0.71f);
  EXPECT_GT(hi, 1.49f);
}

TEST(Random, SeedReproduces) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 50; ++i) {
    int x = a.Range(0, 1000);
    EXPECT_EQ(x, b.Range(0, 1000));
    // Two seeds may agree on single draws, so one difference in 50 is enough.
    differs |= x != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
}
