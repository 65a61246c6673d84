// Rounding to a whole number without the math library: the program links
// nothing of it, so a run does not load it at start (GCC inlines floor and
// ceil, clang calls the library for them).
#ifndef VESK_BASE_ROUNDING_H_
#define VESK_BASE_ROUNDING_H_

#include <cstdint>
#include <limits>

// |value| rounded to the nearest whole number, a half away from zero (as the
// C library's lround rounds); not a number gives 0, and a value beyond the
// range of int64_t the nearest end of it.
constexpr int64_t round_to_whole(double value) {
  if (value != value) return 0;
  // 2^63, exactly: the first double above the range.
  constexpr double kBeyond = 9223372036854775808.0;
  if (value >= kBeyond) return std::numeric_limits<int64_t>::max();
  if (value <= -kBeyond) return std::numeric_limits<int64_t>::min();
  const int64_t whole = static_cast<int64_t>(value);  // toward zero
  // Exact: a double below 2^52 keeps its fraction bits when the whole part
  // is taken away, and one above it has no fraction.
  const double rest = value - static_cast<double>(whole);
  if (rest >= 0.5) return whole + 1;
  if (rest <= -0.5) return whole - 1;
  return whole;
}

// The largest whole number not above |value|, as the C library's floor gives
// it; not a number, an infinity and a value too large to hold a fraction are
// their own floor. (The sign of a zero result is not kept.)
constexpr double round_down(double value) {
  // 2^52: from here on a double holds no fraction.
  constexpr double kNoFraction = 4503599627370496.0;
  if (!(value > -kNoFraction && value < kNoFraction)) return value;
  const double whole = static_cast<double>(static_cast<int64_t>(value));  // toward zero
  return whole > value ? whole - 1 : whole;
}

// The smallest whole number not below |value|, as the C library's ceil gives
// it, under the same terms as round_down.
constexpr double round_up(double value) { return -round_down(-value); }

#endif  // VESK_BASE_ROUNDING_H_
