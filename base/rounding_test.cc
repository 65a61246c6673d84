/*
 * Holds the rounding functions against the C library's own results, on values picked for their
 * edges and on even sweeps of small numbers. Beyond the range of int64_t, and for not a number,
 * the expected results of round_to_whole are written out instead, because llround promises no
 * particular value there.
 */
#include "base/rounding.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "gtest/gtest.h"

namespace {

// Some of these values catch a rounding done by adding a half and cutting off the fraction:
// 0.49999999999999994 + 0.5 is 1.0 in a double, though the nearest whole number is 0.
TEST(RoundToWhole, AsTheLibraryRoundsWithinRange) {
  const double values[] = {0.0,
                           -0.0,
                           0.4,
                           0.5,
                           -0.5,
                           1.5,
                           2.5,
                           -2.5,
                           0.49999999999999994,  // the largest double below a half
                           -0.49999999999999994,
                           4503599627370495.5,  // 2^52 - 0.5: the last half a double holds
                           -4503599627370495.5,
                           4503599627370497.0,
                           9007199254740993.0,
                           1e6,
                           -1e6,
                           792.0 * 11.0 / 11.0,
                           0.333 * 72000,
                           8.5 * 72000,
                           9223372036854774784.0,  // the largest double below 2^63
                           -9223372036854775808.0};
  for (double value : values) {
    EXPECT_EQ(round_to_whole(value), std::llround(value)) << value;
  }
  // Every hundredth from -100 to 100, and the halves between them.
  for (int i = -20000; i <= 20000; ++i) {
    // Halves are exact in binary, so the sweep meets true ties on both sides of zero: i = 100
    // gives 0.5, which rounds to 1, and i = -300 gives -1.5, which rounds to -2.
    const double value = i / 200.0;
    EXPECT_EQ(round_to_whole(value), std::llround(value)) << value;
  }
}

TEST(RoundToWhole, OutsideTheRange) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // 2^63 is the first value too large, one more than the greatest int64_t.
  EXPECT_EQ(round_to_whole(9223372036854775808.0), kMax);
  EXPECT_EQ(round_to_whole(1e300), kMax);
  EXPECT_EQ(round_to_whole(std::numeric_limits<double>::infinity()), kMax);
  EXPECT_EQ(round_to_whole(-1e300), kMin);
  EXPECT_EQ(round_to_whole(-std::numeric_limits<double>::infinity()), kMin);
  EXPECT_EQ(round_to_whole(std::numeric_limits<double>::quiet_NaN()), 0);
}

// EXPECT_EQ takes 0.0 and -0.0 as equal, so a zero of the other sign passes: round_up(0.0) gives
// -0.0 where ceil gives 0.0.
TEST(RoundDownAndUp, AsTheLibraryRounds) {
  const double values[] = {0.0,
                           0.25,
                           -0.25,
                           1.0,
                           -1.0,
                           1.5,
                           -1.5,
                           0.49999999999999994,
                           -0.49999999999999994,
                           4503599627370495.5,  // 2^52 - 0.5
                           -4503599627370495.5,
                           4503599627370497.0,
                           -4503599627370497.0,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           80.0 / 8.0,
                           132.0 / 7.0,
                           8.0 * 7.2 / 72.0};
  for (double value : values) {
    EXPECT_EQ(round_down(value), std::floor(value)) << value;
    EXPECT_EQ(round_up(value), std::ceil(value)) << value;
  }
  for (int i = -20000; i <= 20000; ++i) {
    // Multiples of 300 give whole numbers, which both functions must leave alone; between them the
    // two differ by one, as for i = -1, with -1 below and 0 above.
    const double value = i / 300.0;
    EXPECT_EQ(round_down(value), std::floor(value)) << value;
    EXPECT_EQ(round_up(value), std::ceil(value)) << value;
  }
  // Not a number is unequal even to itself, so it cannot go through the comparisons above.
  EXPECT_TRUE(std::isnan(round_down(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(round_up(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
