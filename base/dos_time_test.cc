/*
 * Checks the packed date and time words against a table with an ordinary moment, both ends of the
 * range and a year beyond each.
 */
#include "base/dos_time.h"

#include <gtest/gtest.h>

namespace {

TEST(PackDosTime, FieldsAndTheEndsOfTheRange) {
  struct Case {
    int year, month, day, hour, minute, second;
    uint16_t date_word, time_word;
  } const cases[] = {
      {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
      {1979, 12, 31, 23, 59, 59, 0x0021, 0x0000},  // before 1980: its first moment
      {2021, 7, 1, 12, 34, 57, (41 << 9) | (7 << 5) | 1, (12 << 11) | (34 << 5) | 28},
      {2107, 12, 31, 23, 59, 59, 0xFF9F, 0xBF7D},
      {2108, 1, 1, 0, 0, 0, 0xFF9F, 0xBF7D},  // after 2107: the last time the words hold
  };
  // std::tm counts years from 1900 and months from 0, so the table's calendar values are shifted
  // before the call; 2021 and 7 go in as 121 and 6.
  for (const Case& c : cases) {
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    uint16_t date_word = 0;
    uint16_t time_word = 0;
    pack_dos_time(local, date_word, time_word);
    EXPECT_EQ(date_word, c.date_word) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(time_word, c.time_word) << c.hour << ":" << c.minute << ":" << c.second;
  }
}

}  // namespace
