/*
 * Builds the start of a count text, filling the digits from last to first; the do loop gives 0 its
 * one digit.
 */
#include "base/progress_count.h"

void set_count_prefix(CountPrefix& prefix, uint32_t high) {
  prefix.high = high;
  std::array<char, 8> digits{};
  size_t at = digits.size();
  do {
    digits[--at] = static_cast<char>('0' + high % 10u);
    high /= 10u;
  } while (high != 0);
  prefix.text.fill('\0');
  prefix.text[0] = '\r';
  std::memcpy(prefix.text.data() + 1, digits.data() + at, digits.size() - at);
  prefix.length = 1 + digits.size() - at;
}
