// Time values made from and turned into local time, the timestamp text and the
// date filter.
#include "settings/dates.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/ascii.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

// The padded date of /D: reads MM?DD?YY.
constexpr size_t kDateTextCapacity = 8;

// "05JAN92 01:02:03 PM".
constexpr size_t kTimestampLength = 19;

// A month's number is the position of its name here divided by 3.
constexpr std::string_view kMonthTable = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// Two-digit years below this belong to the twenty-first century.
constexpr int kCenturyPivot = 80;

// The value of the leading decimal digits of |text| ("1X" is 1, "X1" is 0).
int leading_digits(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The leading digits of the |count| characters at |pos|, as far as they exist.
int digits_at(std::string_view text, size_t pos, size_t count) {
  return pos < text.size() ? leading_digits(text.substr(pos, count)) : 0;
}

// Years since 1900 of a two-digit year: 80 to 99 are 1980 to 1999, 00 to 79
// are 2000 to 2079.
int years_since_1900(int two_digit_year) {
  return two_digit_year < kCenturyPivot ? two_digit_year + 100 : two_digit_year;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12), so that
// two dates differ by whole calendar days whatever daylight-saving time does.
int64_t days_from_civil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

constexpr int64_t kSecondsPerDay = 86400;

int64_t floor_divide(int64_t value, int64_t divisor) {
  int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The offsets from UTC of the local days seen so far, each day counted from
// 1970-01-01 in local time. A day whose offset does not change from its first
// to its last second converts by arithmetic alone; the library's full
// conversion (which consults the zone file on every call) is left for the
// days on which the clocks change.
struct DayOffset {
  bool constant = false;
  int64_t offset = 0;
};

// The offsets learned hold for the time zone in force when they were learned.
// The program never changes its zone, so the environment is not looked at
// again on every conversion; a caller that changes it says so through
// local_zone_changed().
struct LearnedOffsets {
  std::unordered_map<int64_t, DayOffset> days;
  // The day asked for last: a run's files and their logged times mostly fall
  // on a few days, so the next conversion most often asks for it again.
  int64_t last_day = 0;
  const DayOffset* last = nullptr;
};

LearnedOffsets& learned_offsets() {
  static auto* learned = new LearnedOffsets();
  return *learned;
}

// True when the local day |day| has one offset throughout, then given in |offset|.
bool constant_day_offset(int64_t day, int64_t& offset) {
  LearnedOffsets& learned = learned_offsets();
  if (learned.last != nullptr && learned.last_day == day) {
    offset = learned.last->offset;
    return learned.last->constant;
  }
  auto [place, added] = learned.days.try_emplace(day);
  DayOffset& known = place->second;
  if (added) {
    std::tm parts{};
    int64_t guess = 0;
    if (local_time_of(day * kSecondsPerDay, parts, guess)) {
      // The offset at midnight UTC of that date may differ from the one at
      // local midnight; the second guess is taken at local midnight itself.
      for (int attempt = 0; attempt < 2 && !known.constant; ++attempt) {
        int64_t first = day * kSecondsPerDay - guess;
        int64_t at_first = 0;
        int64_t at_last = 0;
        if (!local_time_of(first, parts, at_first) ||
            !local_time_of(first + kSecondsPerDay - 1, parts, at_last)) {
          break;
        }
        known.constant = at_first == guess && at_last == guess;
        known.offset = guess;
        guess = at_first;
      }
    }
  }
  learned.last_day = day;
  learned.last = &known;
  offset = known.offset;
  return known.constant;
}

// A local broken-down time made into a time value; daylight-saving time is
// decided as the library decides it, and out-of-range fields roll over.
int64_t local_time_value(int year_since_1900, int month, int day, int hours, int minutes,
                         int seconds) {
  int64_t year = year_since_1900 + 1900LL + floor_divide(month, 12);
  int64_t month_of_year = month - 12 * floor_divide(month, 12);
  int64_t local =
      (days_from_civil(year, static_cast<int>(month_of_year) + 1, 1) + day - 1) * kSecondsPerDay +
      hours * 3600LL + minutes * 60LL + seconds;
  int64_t offset = 0;
  if (constant_day_offset(floor_divide(local, kSecondsPerDay), offset)) return local - offset;
  std::tm parts{};
  parts.tm_year = year_since_1900;
  parts.tm_mon = month;
  parts.tm_mday = day;
  parts.tm_hour = hours;
  parts.tm_min = minutes;
  parts.tm_sec = seconds;
  parts.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&parts));
}

std::tm local_parts(int64_t time) {
  std::tm parts{};
  int64_t offset = 0;
  if (!local_time_of(time, parts, offset)) return std::tm{};
  return parts;
}

int64_t local_day_number(int64_t time) {
  std::tm parts = local_parts(time);
  return days_from_civil(parts.tm_year + 1900LL, parts.tm_mon + 1, parts.tm_mday);
}

bool is_date_separator(char c) { return c == '-' || c == '/'; }

// Pads the field at |start| (ended by a separator or the end of the text) to
// two characters. False when it is not one or two
// characters long, or when padding would take the text past its capacity.
bool pad_date_field(std::string& text, size_t start) {
  size_t end = start;
  while (end < text.size() && !is_date_separator(text[end])) ++end;
  const size_t length = end - start;
  if (length == 2) return true;
  if (length != 1 || text.size() + 1 > kDateTextCapacity) return false;
  text.insert(start, 1, '0');
  return true;
}

}  // namespace

void local_zone_changed() { learned_offsets() = LearnedOffsets{}; }

int64_t date_switch_time(std::string& text) {
  // The month must be ended by a separator; the day may run to the end, where
  // the length check below catches it.
  size_t separator = 0;
  while (separator < text.size() && !is_date_separator(text[separator])) ++separator;
  if (separator == text.size()) return 1;
  if (!pad_date_field(text, 0) || !pad_date_field(text, 3)) return 1;
  if (text.size() != kDateTextCapacity) return 1;
  const int month = digits_at(text, 0, 2);
  if (month < 1 || month > 12) return 1;
  const int day = digits_at(text, 3, 2);
  if (day < 1 || day > 31) return 1;
  const int year = years_since_1900(digits_at(text, 6, 2));
  return local_time_value(year, month - 1, day, 0, 0, 0);
}

int32_t day_difference(int64_t a, int64_t b) {
  return static_cast<int32_t>(local_day_number(a) - local_day_number(b));
}

int64_t file_time(uint16_t date_word, uint16_t time_word) {
  return local_time_value((date_word >> 9) + 80, ((date_word >> 5) & 0x0F) - 1, date_word & 0x1F,
                          time_word >> 11, (time_word >> 5) & 0x3F, 2 * (time_word & 0x1F));
}

std::string format_timestamp(int64_t time) {
  std::tm parts = local_parts(time);
  // Room for the terminator that strftime writes, and one character to spare.
  std::string result(kTimestampLength + 2, '\0');
  result.resize(std::strftime(result.data(), result.size(), "%d%b%y %I:%M:%S %p", &parts));
  make_upper_ascii(result);
  return result;
}

int64_t log_time(std::string_view date_part, std::string_view time_part,
                 std::string_view half_day_part) {
  if (date_part.empty()) return 0;
  const int day = digits_at(date_part, 0, 2);
  const std::string_view month_text = date_part.size() > 2 ? date_part.substr(2, 3) : "";
  const size_t month_pos = kMonthTable.find(month_text);
  if (month_pos == std::string_view::npos) return 0;
  const int month = static_cast<int>(month_pos / 3);
  const int year = years_since_1900(digits_at(date_part, 5, 2));

  int hours = digits_at(time_part, 0, 2);
  const char half_day = half_day_part.empty() ? '\0' : half_day_part[0];
  if (half_day == 'A' && hours == 12) hours = 0;
  if (half_day == 'P' && hours < 12) hours += 12;
  if (hours == 24) hours = 0;
  const int minutes = digits_at(time_part, 3, 2);
  const int seconds = digits_at(time_part, 6, 2);
  return local_time_value(year, month, day, hours, minutes, seconds);
}

bool passes_date_filter(int64_t time) {
  if (settings.date_rule == DATE_NONE) return true;
  const int32_t d = day_difference(time, settings.date_limit);
  switch (settings.date_rule) {
    case DATE_ON:
      return d == 0;
    case DATE_BEFORE:
      return d < 0;
    case DATE_AFTER:
      return d > 0;
    default:
      return true;
  }
}
