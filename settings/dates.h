// Time values (seconds since 1970-01-01 00:00:00 UTC, held in 64 bits) made
// from and turned into local time, the timestamp text "DDMMMYY HH:MM:SS AM",
// and the date filter.
#ifndef VESK_SETTINGS_DATES_H_
#define VESK_SETTINGS_DATES_H_

#include <cstdint>
#include <string>
#include <string_view>

// The conversions below learn the offsets of the local time zone day by day,
// for the zone in force when they learn them, and do not look at TZ again.
// Whoever changes the zone (tests do, with setenv and tzset) calls this after:
// what was learned for the zone before is forgotten.
void local_zone_changed();

// Local midnight at the start of the date of a /D: switch (M/D/YY with '-' or
// '/', one or two digits for month and day). Pads |text| in place to
// MM?DD?YY. Returns 1 when the text is malformed.
int64_t date_switch_time(std::string& text);

// Whole calendar days from the local date of |b| to the local date of |a|
// (negative when a's date is earlier).
int32_t day_difference(int64_t a, int64_t b);

// The time value of a packed last-write date and time.
int64_t file_time(uint16_t date_word, uint16_t time_word);

// "05JAN92 01:02:03 PM": 19 characters, upper case.
std::string format_timestamp(int64_t time);

// The time value of the three blank-separated parts of a timestamp text; 0
// when the date part is empty, or when its month is not a month name.
int64_t log_time(std::string_view date_part, std::string_view time_part,
                 std::string_view half_day_part);

// True when a file last written at |time| may be printed under the date rule
// and limit of settings.
bool passes_date_filter(int64_t time);

#endif  // VESK_SETTINGS_DATES_H_
