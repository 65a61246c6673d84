#include "run/run.h"
#include "run/log_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "logtable/log_table.h"
#include "platform/platform.h"
#include "run/run_state.h"
#include "settings/dates.h"
#include "settings/settings.h"
#include "test_support/scratch_test.h"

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
    std::string line;
    LogLineFields want;
  } cases[] = {
      {"A.C 05JAN92 01:02:03 PM\n", {"A.C", "05JAN92", "01:02:03", "PM"}},
      {"FOO.C\n", {"FOO.C", "01JAN80", "01:00:00", "AM"}},
      {"\n", {"", "01JAN80", "01:00:00", "AM"}},
      {"", {"", "01JAN80", "01:00:00", "AM"}},
      {"  X\t01FEB93 \r\n", {"X", "01FEB93", "01:00:00", "AM"}},
      {"A B C D E F", {"A", "B", "C", "D"}},
      {"A\v05JAN92\f01:02:03\r\rPM", {"A", "05JAN92", "01:02:03", "PM"}},  // every separator
      // Other bytes below the blank, and bytes above 127, belong to a field.
      {std::string("A\0B \x1a\x01\x1f \xa0\x85 \x7f", 12),
       {std::string("A\0B", 3), "\x1a\x01\x1f", "\xa0\x85", "\x7f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    LogLineFields got = parse_log_line(c.line);
    EXPECT_EQ(got.name, c.want.name);
    EXPECT_EQ(got.date, c.want.date);
    EXPECT_EQ(got.time, c.want.time);
    EXPECT_EQ(got.half_day, c.want.half_day);
  }
}

// The lines of a loaded log, in chain order, joined.
std::string joined_lines(const LogTable& table) {
  std::string all;
  for (LogEntry* entry = log_head(table); entry != nullptr; entry = log_next(table, entry)) {
    all += log_text(table, entry);
  }
  return all;
}

class LoadLogTest : public InScratchTest {
 protected:
  void TearDown() override {
    close_text_file(run_.log_file);
    settings = Settings{};
    InScratchTest::TearDown();
  }

  // Loads |content| as the log run loads its log.
  void load(const std::string& content) {
    close_text_file(run_.log_file);
    run_ = RunState{};
    write("print.log", content);
    settings.log_path = "print.log";
    load_log(run_);
    ASSERT_TRUE(run_.log_loaded);
  }

  RunState run_;
};

// Every byte of the file comes back in its place, lines longer than the read
// buffer too (a carriage return at a piece's end included); only a last line
// without its line end gets the one that the first line has.
TEST_F(LoadLogTest, KeepsEveryByteAndEndsTheLastLineAsTheFirstEnds) {
  std::string long_line(70000, 'x');
  for (size_t at : {size_t{4095}, size_t{4096}, size_t{65535}, size_t{65536}}) long_line[at] = '\r';
  struct Case {
    std::string content;
    std::string lines;
    std::string line_end;
  } cases[] = {
      {"", "", "\n"},
      {"a\nb\n", "a\nb\n", "\n"},
      {"a\r\nb", "a\r\nb\r\n", "\r\n"},
      {"a\nb\r\nc", "a\nb\r\nc\n", "\n"},  // the first line decides
      {"x\r", "x\r\n", "\n"},              // a lone carriage return ends no line
      {"\r\n\r\n", "\r\n\r\n", "\r\n"},
      {std::string("a\0b\x1a\nz", 6), std::string("a\0b\x1a\nz\n", 7), "\n"},
      {long_line + "\r\n" + long_line, long_line + "\r\n" + long_line + "\r\n", "\r\n"},
      {"a.c 1\r\n" + long_line, "a.c 1\r\n" + long_line + "\r\n", "\r\n"},
      {long_line + "\nb", long_line + "\nb\n", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content.substr(0, 40)));
    load(c.content);
    EXPECT_EQ(joined_lines(run_.log), c.lines);
    EXPECT_EQ(run_.log_line_end, c.line_end);
  }
}

// The time logged for a name is read from the first line of that name, with
// the defaults of the fields it lacks; a name without a line has none.
TEST_F(LoadLogTest, LoggedTimeReadsTheFirstLineOfTheName) {
  load(
      "a.c 05JAN92 01:02:03 PM\n"
      "b.c\t06FEB93\t11:12:13\tAM\r\n"
      "a.c 01JAN99 01:00:00 AM\n"
      "c.c\n"
      "d.c 07MAR94\n"
      "v.c\v05JAN92 01:02:03 PM\n"
      "e.c  \f 08APR95 \v 02:03:04 \r PM");
  struct Case {
    std::string name;
    int64_t time;
  } cases[] = {
      {"a.c", log_time("05JAN92", "01:02:03", "PM")},
      {"b.c", log_time("06FEB93", "11:12:13", "AM")},
      {"c.c", log_time("01JAN80", "01:00:00", "AM")},
      {"d.c", log_time("07MAR94", "01:00:00", "AM")},
      {"e.c", log_time("08APR95", "02:03:04", "PM")},
      {"v.c", 0},  // a vertical tab does not end a name
      {"x.c", 0},
      {"a", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool lost = true;
    EXPECT_EQ(logged_time(run_, c.name, lost), c.time);
    EXPECT_FALSE(lost);
  }
  EXPECT_NE(log_time("05JAN92", "01:02:03", "PM"), 0);

  RunState no_table;
  bool lost = false;
  EXPECT_EQ(logged_time(no_table, "a.c", lost), 0);
  EXPECT_TRUE(lost);
}

}  // namespace
