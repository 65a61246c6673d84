/*
 * Shifts the fields of a broken-down local time into two 16-bit words, once years outside 1980 to
 * 2107 are replaced by the nearest end.
 */
#include "base/dos_time.h"

void pack_dos_time(const std::tm& local, uint16_t& date_word, uint16_t& time_word) {
  constexpr int kFirstYear = 1980;
  constexpr int kLastYear = kFirstYear + 127;
  const int year = local.tm_year + 1900;
  if (year < kFirstYear) {
    date_word = static_cast<uint16_t>((1 << 5) | 1);
    time_word = 0;
    return;
  }
  if (year > kLastYear) {
    date_word = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time_word = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date_word =
      static_cast<uint16_t>(((year - kFirstYear) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // Five bits hold the seconds only when halved: 57 is kept as 28.
  time_word =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}
