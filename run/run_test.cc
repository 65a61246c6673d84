#include "run/run.h"
#include "run/log_run.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramBaseName, TakesTheNameAfterTheLastSeparatorUpToTheFirstDot) {
  struct Case {
    const char* path;
    const char* base;
  } cases[] = {
      {"./build/vesk", "vesk"},
      {"/usr/local/bin/vesk", "vesk"},
      {"C:\\TOOLS\\VESK.EXE", "VESK"},
      {"C:\\V1.0\\VESK.EXE", "VESK"},
      {"VESK", "VESK"},
      {"D:VESK.EXE", "D:VESK"},
      {"laser.exe", "laser"},
      {"dir.d/vesk.old.exe", "vesk"},
  };
  for (const Case& c : cases) EXPECT_EQ(program_base_name(c.path), c.base) << c.path;
}

TEST(ParseLogLine, ReadsUpToFourFieldsAndKeepsTheDefaultsOfMissingOnes) {
  struct Case {
    const char* line;
    LogLineFields want;
  } cases[] = {
      {"A.C 05JAN92 01:02:03 PM\n", {"A.C", "05JAN92", "01:02:03", "PM"}},
      {"FOO.C\n", {"FOO.C", "01JAN80", "01:00:00", "AM"}},
      {"\n", {"", "01JAN80", "01:00:00", "AM"}},
      {"  X\t01FEB93 \r\n", {"X", "01FEB93", "01:00:00", "AM"}},
      {"A B C D E F", {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    LogLineFields got = parse_log_line(c.line);
    EXPECT_EQ(got.name, c.want.name) << c.line;
    EXPECT_EQ(got.date, c.want.date) << c.line;
    EXPECT_EQ(got.time, c.want.time) << c.line;
    EXPECT_EQ(got.half_day, c.want.half_day) << c.line;
  }
}

}  // namespace
