// The progress count of the bytes still to read, as the console shows it:
// "\r%05u\r", or "\r%05u \r" for a later count, whose blank clears a digit
// left by a larger count before it. Made once for every printed line, so
// made without the C library's formatting.
#ifndef VESK_BASE_PROGRESS_COUNT_H_
#define VESK_BASE_PROGRESS_COUNT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The longest count text: a carriage return, ten digits, a blank and a
// carriage return.
constexpr size_t kCountText = 13;

// The start of the count texts of one ten thousand: "\r" and the digits
// before the last four; |text| is copied whole, |length| bytes count.
struct CountPrefix {
  uint32_t high = UINT32_MAX;  // none yet
  std::array<char, 8> text{};
  size_t length = 0;
};

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Sets |prefix| to the count text's start for the counts of |high| ten
// thousands: the carriage return and the digits before the last four, at
// least one ("%05u" pads a count below 10000 to five digits).
[[gnu::noinline]] void set_count_prefix(CountPrefix& prefix, uint32_t high);

// The count text of |value|, later or not, at |text|, which has room for
// kCountText bytes; returns the length. Counts follow one another closely,
// so the digits before the last four are mostly those of the count before:
// |prefix| keeps them.
inline size_t format_count(char* text, uint32_t value, bool later, CountPrefix& prefix) {
  uint32_t high = value / 10000u;
  uint32_t low = value - high * 10000u;
  if (high != prefix.high) set_count_prefix(prefix, high);
  std::memcpy(text, prefix.text.data(), prefix.text.size());
  char* at = text + prefix.length;
  std::memcpy(at, kDigitPairs + 2 * (low / 100u), 2);
  std::memcpy(at + 2, kDigitPairs + 2 * (low % 100u), 2);
  at += 4;
  if (later) *at++ = ' ';
  *at++ = '\r';
  return static_cast<size_t>(at - text);
}

#endif  // VESK_BASE_PROGRESS_COUNT_H_
