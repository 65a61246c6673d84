#include "settings/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "settings/settings.h"

namespace {

// |value| with a leading zero below 10, built without adding a literal to a
// temporary, which GCC 12 at -O2 takes for an overlapping copy.
std::string two_digits(int value) {
  std::string text;
  if (value < 10) text.push_back('0');
  text += std::to_string(value);
  return text;
}

// Makes |zone| the local time zone, for the library and for the conversions.
void use_zone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
  local_zone_changed();
}

// Every case runs in New York time, whose daylight-saving changes the tests
// cross; the rule is spelled out so no time zone database is needed. The
// caller's TZ is put back afterwards.
class DatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) {
      had_tz_ = true;
      old_tz_ = tz;
    }
    use_zone("EST5EDT,M3.2.0,M11.1.0");
    settings = Settings{};
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    local_zone_changed();
  }

  bool had_tz_ = false;
  std::string old_tz_;
};

// The time value of a local date and clock time (month 1 to 12).
int64_t local(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hours;
  parts.tm_min = minutes;
  parts.tm_sec = seconds;
  parts.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&parts));
}

TEST_F(DatesTest, DateSwitchTime) {
  struct {
    std::string text;
    std::string padded;
    int64_t expected;
  } const cases[] = {
      {"1/5/92", "01/05/92", local(1992, 1, 5)},
      {"01/5/92", "01/05/92", local(1992, 1, 5)},
      {"1/05/92", "01/05/92", local(1992, 1, 5)},
      {"01/05/92", "01/05/92", local(1992, 1, 5)},
      {"01-05-92", "01-05-92", local(1992, 1, 5)},
      {"1-5/92", "01-05/92", local(1992, 1, 5)},
      {"1/5/05", "01/05/05", local(2005, 1, 5)},
      {"1/5/80", "01/05/80", local(1980, 1, 5)},
      {"12/31/79", "12/31/79", local(2079, 12, 31)},
      {"02/31/92", "02/31/92", local(1992, 3, 2)},
      // Leading digits only: "1X" reads as 1.
      {"1X/05/92", "1X/05/92", local(1992, 1, 5)},
      {"00/10/92", "00/10/92", 1},
      {"13/10/92", "13/10/92", 1},
      {"10/00/92", "10/00/92", 1},
      {"10/32/92", "10/32/92", 1},
      {"X1/05/92", "X1/05/92", 1},
      {"123/1/92", "123/1/92", 1},
      {"12.31.92", "12.31.92", 1},
      {"12/31/9", "12/31/9", 1},
      {"1/123/9", "01/123/9", 1},
      {"/5/92", "/5/92", 1},
      {"", "", 1},
      // Padding would take the text past its 8 characters: refused untouched.
      {"1/5/1992", "1/5/1992", 1},
      {"12/5/1992", "12/5/1992", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(date_switch_time(text), c.expected);
    EXPECT_EQ(text, c.padded);
  }
}

TEST_F(DatesTest, DayDifferenceCountsCalendarDays) {
  struct {
    int64_t a;
    int64_t b;
    int32_t days;
  } const cases[] = {
      {local(1992, 1, 5, 0, 0), local(1992, 1, 5, 23, 59), 0},
      {local(1992, 1, 6, 0, 0), local(1992, 1, 5, 23, 59), 1},
      {local(1992, 1, 5, 23, 59), local(1992, 1, 6, 0, 0), -1},
      {local(1993, 1, 1, 12), local(1992, 1, 1, 12), 366},
      // 10 March 2024 has 23 hours: midnight to midnight is still one day.
      {local(2024, 3, 11, 0, 30), local(2024, 3, 10, 0, 0), 1},
      {local(2024, 3, 11), local(2024, 3, 10), 1},
      {local(2024, 4, 1), local(2024, 3, 1), 31},
      {local(2024, 3, 1), local(2024, 4, 1), -31},
      // 3 November 2024 has 25 hours.
      {local(2024, 11, 4, 0, 0), local(2024, 11, 3, 23, 59), 1},
      {local(2024, 11, 3, 23, 59), local(2024, 11, 3, 0, 0), 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(day_difference(cases[i].a, cases[i].b), cases[i].days);
  }
}

TEST_F(DatesTest, FileTimeUnpacksTheTwoWords) {
  // Year count 12, month 1, day 5; 13 hours, 2 minutes, two-second count 1.
  EXPECT_EQ(file_time((12 << 9) | (1 << 5) | 5, (13 << 11) | (2 << 5) | 1),
            local(1992, 1, 5, 13, 2, 2));
  // Month 0 is December of the year before.
  EXPECT_EQ(file_time((12 << 9) | (0 << 5) | 5, 0), local(1991, 12, 5));
  EXPECT_EQ(file_time((99 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29),
            local(2079, 12, 31, 23, 59, 58));
}

TEST_F(DatesTest, FormatTimestamp) {
  EXPECT_EQ(format_timestamp(local(1992, 1, 5, 13, 2, 3)), "05JAN92 01:02:03 PM");
  EXPECT_EQ(format_timestamp(local(1992, 1, 5, 0, 30)), "05JAN92 12:30:00 AM");
  EXPECT_EQ(format_timestamp(local(2005, 12, 31, 12, 0, 59)), "31DEC05 12:00:59 PM");
}

TEST_F(DatesTest, LogTime) {
  struct {
    std::string date;
    std::string time;
    std::string half_day;
    int64_t expected;
  } const cases[] = {
      {"05JAN92", "01:02:03", "PM", local(1992, 1, 5, 13, 2, 3)},
      {"05JAN92", "12:30:00", "AM", local(1992, 1, 5, 0, 30)},
      {"05JAN92", "12:30:00", "PM", local(1992, 1, 5, 12, 30)},
      {"05JAN92", "01:00:00", "AM", local(1992, 1, 5, 1, 0)},
      {"05JAN92", "13:00:00", "X", local(1992, 1, 5, 13, 0)},
      {"05JAN92", "24:00:00", "", local(1992, 1, 5, 0, 0)},
      {"31DEC05", "11:59:59", "PM", local(2005, 12, 31, 23, 59, 59)},
      {"05ANF92", "01:00:00", "AM", local(1992, 1, 5, 1, 0)},
      {"05XYZ92", "01:00:00", "AM", 0},
      {"", "01:00:00", "AM", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date + " " + c.time + " " + c.half_day);
    EXPECT_EQ(log_time(c.date, c.time, c.half_day), c.expected);
  }
}

// The text of a time in the repeated hour at the end of daylight-saving time
// also names the time an hour away, so it cannot read back as itself.
bool in_repeated_hour(int64_t t) {
  const std::string text = format_timestamp(t);
  return text == format_timestamp(t - 3600) || text == format_timestamp(t + 3600);
}

TEST_F(DatesTest, TimestampReadsBackAcrossDaylightSavingChanges) {
  constexpr int64_t kSpringForward = 1710054000;  // 2024-03-10 07:00 UTC
  constexpr int64_t kFallBack = 1730610000;       // 2024-11-03 05:00 UTC
  int checked = 0;
  for (int64_t change : {kSpringForward, kFallBack}) {
    for (int64_t t = change - 4 * 3600; t <= change + 4 * 3600; t += 7 * 60 + 1) {
      if (in_repeated_hour(t)) continue;
      const std::string text = format_timestamp(t);
      ASSERT_EQ(log_time(text.substr(0, 7), text.substr(8, 8), text.substr(17, 2)), t) << text;
      ++checked;
    }
  }
  // A coarse walk over every year a two-digit year names.
  for (int64_t t = local(1980, 1, 1); t < local(2079, 12, 31); t += 1000003) {
    if (in_repeated_hour(t)) continue;
    const std::string text = format_timestamp(t);
    ASSERT_EQ(log_time(text.substr(0, 7), text.substr(8, 8), text.substr(17, 2)), t) << text;
    ++checked;
  }
  EXPECT_GT(checked, 3000);
}

// Times made from local fields agree with the library's own conversion in
// zones with and without daylight-saving time, on and around the days the
// clocks change, including fields that roll over (31 April, 25 o'clock, 61
// minutes).
TEST_F(DatesTest, LocalTimesAgreeWithTheLibraryAroundEveryChange) {
  const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (const char* zone : {"EST5EDT,M3.2.0,M11.1.0", "UTC0", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                           "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    SCOPED_TRACE(zone);
    use_zone(zone);
    for (int month = 0; month < 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        for (int hour = 0; hour <= 25; ++hour) {
          for (int minute : {0, 29, 59, 61}) {
            std::string date = two_digits(day);
            date += months[month];
            date += "21";
            std::string time = two_digits(hour);
            time += ':';
            time += two_digits(minute);
            time += ":07";
            std::tm parts{};
            parts.tm_year = 121;
            parts.tm_mon = month;
            parts.tm_mday = day;
            parts.tm_hour = hour == 24 ? 0 : hour;
            parts.tm_min = minute;
            parts.tm_sec = 7;
            parts.tm_isdst = -1;
            ASSERT_EQ(log_time(date, time, ""), static_cast<int64_t>(std::mktime(&parts)))
                << date << " " << time;
          }
        }
      }
    }
  }
}

// The offsets learned for one zone are not used for the next once the change
// is told: the same dates, winter and summer, go back and forth between zones.
TEST_F(DatesTest, ConversionsFollowAZoneChangeOnceTold) {
  for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "UTC0",
                           "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "EST5EDT,M3.2.0,M11.1.0"}) {
    SCOPED_TRACE(zone);
    use_zone(zone);
    for (int month : {1, 7}) {
      SCOPED_TRACE(month);
      std::string limit_text = std::to_string(month) + "/5/92";
      EXPECT_EQ(date_switch_time(limit_text), local(1992, month, 5));
      const std::string date = month == 1 ? "05JAN92" : "05JUL92";
      EXPECT_EQ(log_time(date, "01:02:03", "PM"), local(1992, month, 5, 13, 2, 3));
      EXPECT_EQ(file_time((12 << 9) | (month << 5) | 5, (13 << 11) | (2 << 5) | 1),
                local(1992, month, 5, 13, 2, 2));
      EXPECT_EQ(format_timestamp(local(1992, month, 5, 13, 2, 3)), date + " 01:02:03 PM");
    }
  }
}

TEST_F(DatesTest, DateFilter) {
  std::string limit_text = "1/5/92";
  settings.date_limit = date_switch_time(limit_text);
  struct {
    int16_t rule;
    int64_t time;
    bool passes;
  } const cases[] = {
      {DATE_NONE, local(1980, 1, 1), true},
      {DATE_ON, local(1992, 1, 5, 0, 0), true},
      {DATE_ON, local(1992, 1, 5, 23, 59), true},
      {DATE_ON, local(1992, 1, 6, 0, 0), false},
      {DATE_ON, local(1992, 1, 4, 23, 59), false},
      {DATE_BEFORE, local(1992, 1, 4, 23, 59), true},
      {DATE_BEFORE, local(1992, 1, 5, 0, 0), false},
      {DATE_AFTER, local(1992, 1, 6, 0, 0), true},
      {DATE_AFTER, local(1992, 1, 5, 23, 59), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    settings.date_rule = cases[i].rule;
    EXPECT_EQ(passes_date_filter(cases[i].time), cases[i].passes);
  }
}

}  // namespace
