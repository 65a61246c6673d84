// The date of /D:, the timestamp texts of log lines and the packed file
// times, on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "fuzz/fuzz_support.h"
#include "settings/dates.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Universal time has no daylight-saving gaps, so a time value comes back
  // from its own timestamp text exactly.
  static const bool zone_set = [] {
    if (setenv("TZ", "UTC", 1) != 0) return false;
    tzset();
    local_zone_changed();
    return true;
  }();
  fuzz::check(zone_set);

  fuzz::Input input = fuzz::input_of(data, size);
  uint16_t date_word = static_cast<uint16_t>(fuzz::take_byte(input) << 8 | fuzz::take_byte(input));
  uint16_t time_word = static_cast<uint16_t>(fuzz::take_byte(input) << 8 | fuzz::take_byte(input));
  std::string date_part = fuzz::take_text(input, 12);
  std::string time_part = fuzz::take_text(input, 12);
  std::string half_day = fuzz::take_text(input, 4);
  std::string switch_date = fuzz::take_rest(input);

  // The /D: date: padded in place, never beyond its eight characters.
  std::string padded = switch_date;
  int64_t limit = date_switch_time(padded);
  fuzz::check(limit == 1 || padded.size() == 8);
  settings = Settings{};
  settings.date_limit = limit;

  int64_t stored = log_time(date_part, time_part, half_day);
  std::string stored_text = format_timestamp(stored);

  int64_t time = file_time(date_word, time_word);
  std::string text = format_timestamp(time);
  for (int16_t rule : {DATE_NONE, DATE_ON, DATE_BEFORE, DATE_AFTER}) {
    settings.date_rule = rule;
    passes_date_filter(time);
  }
  day_difference(time, stored);

  // A file time from a well-formed date and time word of the years that a
  // two-digit year can name reads back from its text to the same value.
  int year = date_word >> 9;
  int month = (date_word >> 5) & 0x0F;
  int day = date_word & 0x1F;
  int hours = time_word >> 11;
  int minutes = (time_word >> 5) & 0x3F;
  int seconds = 2 * (time_word & 0x1F);
  if (year < 100 && month >= 1 && month <= 12 && day >= 1 && day <= 28 && hours < 24 &&
      minutes < 60 && seconds < 60) {
    fuzz::check(text.size() == 19);
    fuzz::check(log_time(text.substr(0, 7), text.substr(8, 8), text.substr(17, 2)) == time);
  }
  return 0;
}
