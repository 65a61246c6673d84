/*
 * Checks how typed switches change the shared settings, what they return and what they print.
 * Table-driven cases feed single switches to parse_switch; later tests call apply_switches with
 * whole argument lists, where first_pass_done decides between the asking first pass and the
 * silent, scaling second one. The prompt reads standard input, so those cases run in a child
 * process that reports its outcome through standard error and its exit code. The code under test
 * works on globals, so the fixture and several loops put them back to a known state first.
 */
#include "settings/switches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/dates.h"
#include "settings/settings.h"
#include "test_support/scratch_directory.h"

namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class SwitchTest : public ::testing::Test {
 protected:
  // These three globals outlive a test. A first_pass_done left true would turn the next test's
  // first apply_switches call into a second pass, which asks nothing and may scale the pitch.
  void SetUp() override {
    settings = Settings{};
    first_pass_done = false;
    date_switch_text.clear();
  }
};

// Text fields hold "keep" before each case, so an unchanged field shows.
struct TextCase {
  std::string text;
  int result;
  std::string Settings::*field;
  std::string expected;
};

// Every text is kept whole, measurements as names: a measurement cut short
// would be another length.
TEST_F(SwitchTest, TextsKeptWholeInTheTypedCase) {
  // Lengths far above ordinary names and paths, so a limit on the stored text would show as a
  // mismatch.
  const std::string long_name(90, 'q');
  const std::string long_log(300, 'L');
  // The margin /BM needs only some fourth character, so /BMX1i stores 1i just as /BM:1i does,
  // while the other text switches insist on a colon. A bare /BM: is accepted and empties the
  // field, since nothing follows the fourth character. Rejection comes before the store, which is
  // why the rejected rows still show "keep".
  const TextCase cases[] = {
      {"/BM:1i", 0, &Settings::bottom_margin, "1i"},
      {"/BMX1i", 0, &Settings::bottom_margin, "1i"},
      {"/BM", 1, &Settings::bottom_margin, "keep"},
      {"/BM:", 0, &Settings::bottom_margin, ""},
      {"/BX:1i", 1, &Settings::bottom_margin, "keep"},
      {"/PL:11.25i", 0, &Settings::page_length, "11.25i"},
      {"/PL:11.69i", 0, &Settings::page_length, "11.69i"},
      {"/TM:0.3333i", 0, &Settings::top_margin, "0.3333i"},
      {"/BM:0.125i", 0, &Settings::bottom_margin, "0.125i"},
      {"/LM:0.750i", 0, &Settings::left_margin, "0.750i"},
      {"/LL:100000", 0, &Settings::line_length, "100000"},
      {"/pl:66", 0, &Settings::page_length, "66"},
      {"/PLX66", 1, &Settings::page_length, "keep"},
      {"/TL:1234567890", 0, &Settings::tab_width, "1234567890"},
      {"/TL:00000004", 0, &Settings::tab_width, "00000004"},
      {"/TM:.5i", 0, &Settings::top_margin, ".5i"},
      {"/LL:7i", 0, &Settings::line_length, "7i"},
      {"/LLX7i", 1, &Settings::line_length, "keep"},
      {"-lm:5", 0, &Settings::left_margin, "5"},
      {"/PD:" + long_name, 0, &Settings::destination, long_name},
      {"/pd:Out.Prn", 0, &Settings::destination, "Out.Prn"},
      {"/PD", 1, &Settings::destination, "keep"},
      {"/PF:" + long_name, 0, &Settings::definition_path, long_name},
      {"/pf:My.Def", 0, &Settings::definition_path, "My.Def"},
      {"/LF:" + long_log, 0, &Settings::log_path, long_log},
      {"/lf:Printed.Log", 0, &Settings::log_path, "Printed.Log"},
      {"/LFX", 1, &Settings::log_path, "keep"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    settings.*c.field = "keep";
    EXPECT_EQ(parse_switch(c.text), c.result);
    EXPECT_EQ(settings.*c.field, c.expected);
  }
}

// The colon is checked before anything is stored, so /LFX must not leave RUN_LOG set without a
// path to go with it.
TEST_F(SwitchTest, LogSwitchSetsLogMode) {
  EXPECT_EQ(parse_switch("/LFX"), 1);
  EXPECT_EQ(settings.run_flags, 0);
  EXPECT_EQ(parse_switch("/LF:a.log"), 0);
  EXPECT_EQ(settings.run_flags, RUN_LOG);
}

// Every case starts from the numeric defaults and empty flag sets.
struct FlagCase {
  std::string text;
  int result;
  uint8_t run_flags;
  uint8_t style_flags;
  int pitch;
  int lines_per_inch;
  int font_number;
};

// Table order and wildcards decide several rows. /N matches N* although it has no third character,
// and /F0 falls past F#, which takes 1 to 9 only, to F*, which accepts it and stores nothing. /0
// matches no row, so it cannot set a pitch of 0. /12ABC stops at the A and gives 12; /99999999
// reaches 9999, is capped at 32767 by the fifth digit and stays there.
TEST_F(SwitchTest, FlagAndNumberSwitches) {
  const FlagCase cases[] = {
      {"/N", 0, 0, STYLE_LINE_NUMBERS, 10, 6, 0},
      {"-n", 0, 0, STYLE_LINE_NUMBERS, 10, 6, 0},
      {"XN", 0, 0, STYLE_LINE_NUMBERS, 10, 6, 0},
      {"/NUMBERS", 0, 0, STYLE_LINE_NUMBERS, 10, 6, 0},
      {"/hc", 0, 0, STYLE_HIGHLIGHT_COMMENTS, 10, 6, 0},
      {"/RN", 0, 0, STYLE_NUMBERS_PER_FILE, 10, 6, 0},
      {"-rn", 0, 0, STYLE_NUMBERS_PER_FILE, 10, 6, 0},
      {"/RNX", 0, 0, STYLE_NUMBERS_PER_FILE, 10, 6, 0},
      {"/R", 1, 0, 0, 10, 6, 0},
      {"/RX", 1, 0, 0, 10, 6, 0},
      {"/R:N", 1, 0, 0, 10, 6, 0},
      {"/HD", 0, RUN_HEADER, 0, 10, 6, 0},
      {"/HX", 1, 0, 0, 10, 6, 0},
      {"/CP", 0, 0, STYLE_COMPRESSED, 10, 6, 0},
      {"/CPX", 0, 0, STYLE_COMPRESSED, 10, 6, 0},
      {"/CX", 1, 0, 0, 10, 6, 0},
      {"/DB", 0, 0, STYLE_DOUBLE_STRIKE, 10, 6, 0},
      {"/DX", 1, 0, 0, 10, 6, 0},
      {"/WS", 0, 0, STYLE_CONTROL_CODES, 10, 6, 0},
      {"/WX", 1, 0, 0, 10, 6, 0},
      {"/FT", 0, RUN_FOOTER, 0, 10, 6, 0},
      {"/F3", 0, 0, 0, 10, 6, 3},
      {"/F", 0, 0, 0, 10, 6, 0},
      {"/FX", 0, 0, 0, 10, 6, 0},
      {"/FZ", 0, 0, 0, 10, 6, 0},
      {"/F0", 0, 0, 0, 10, 6, 0},
      {"/S8", 0, 0, 0, 10, 8, 0},
      {"/SO", 0, 0, 0, 10, 6, 0},
      {"/S7", 1, 0, 0, 10, 6, 0},
      {"/PA", 0, 0, 0, 10, 6, 0},
      {"/PX", 1, 0, 0, 10, 6, 0},
      {"/TR", 0, 0, 0, 10, 6, 0},
      {"/TX", 1, 0, 0, 10, 6, 0},
      {"/LX", 1, 0, 0, 10, 6, 0},
      {"/5", 0, 0, 0, 5, 6, 0},
      {"/12ABC", 0, 0, 0, 12, 6, 0},
      {"/17", 0, 0, 0, 17, 6, 0},
      {"/99999999", 0, 0, 0, 32767, 6, 0},
      {"/0", 1, 0, 0, 10, 6, 0},
      {"/Z", 1, 0, 0, 10, 6, 0},
      {"/A", 1, 0, 0, 10, 6, 0},
      {"/", 1, 0, 0, 10, 6, 0},
      {"", 1, 0, 0, 10, 6, 0},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Flag switches only add bits, so without a fresh record a case would also show the flags of
    // the cases before it.
    settings = Settings{};
    EXPECT_EQ(parse_switch(c.text), c.result);
    EXPECT_EQ(settings.run_flags, c.run_flags);
    EXPECT_EQ(settings.style_flags, c.style_flags);
    EXPECT_EQ(settings.pitch, c.pitch);
    EXPECT_EQ(settings.lines_per_inch, c.lines_per_inch);
    EXPECT_EQ(settings.font_number, c.font_number);
  }
}

// The F: row has to stand before F* in the switch table; the other way round, /f:list would be
// accepted silently.
TEST_F(SwitchTest, ListSwitchIsAlwaysRejectedWithItsTwoLines) {
  CaptureStdout();
  EXPECT_EQ(parse_switch("/f:list"), 1);
  EXPECT_EQ(GetCapturedStdout(), "/F used incorrectly.  See manual.\nAbandoning print!\n");
}

// Differs from the default 0 and from 1, the value a failed conversion leaves in date_limit, so a
// case can tell whether the switch was rejected before or after the conversion.
constexpr int64_t kUnchanged = 777;
constexpr char kDateError[] = "Error in date format of /D option \nCorrect Format: mm/dd/yy\n";

// |limit| is the timestamp the limit must show, or empty when date_limit must
// hold |raw_limit|.
struct DateCase {
  std::string text;
  int result;
  // Expected even for rejected switches, because the rule is stored before the date is looked at.
  int rule;
  std::string limit;
  int64_t raw_limit;
  bool error_lines;
};

// The checks run in the order rule character, leading digit, length, conversion, and only the last
// two print the error lines. 1/1/9 has 5 characters and fails on length, leaving the limit
// untouched; 12/31/9 has 7, passes that check and fails in conversion, leaving 1. X2/31/92 stops
// at the digit check: silent, but with the rule already set.
TEST_F(SwitchTest, DateSwitch) {
  const DateCase cases[] = {
      {"/D:=1/5/92", 0, DATE_ON, "05JAN92 12:00:00 AM", 0, false},
      {"/D:(12/31/92", 0, DATE_BEFORE, "31DEC92 12:00:00 AM", 0, false},
      {"/D:)01-01-92", 0, DATE_AFTER, "01JAN92 12:00:00 AM", 0, false},
      {"/D:=1/1/9", 1, DATE_ON, "", kUnchanged, true},
      {"/D:=12/31/199", 1, DATE_ON, "", kUnchanged, true},
      {"/D:=12/31/1992", 1, DATE_ON, "", kUnchanged, true},
      {"/D:=13/01/92", 1, DATE_ON, "", 1, true},
      {"/D:=12/31/9", 1, DATE_ON, "", 1, true},
      {"/D:X12/31/92", 1, DATE_NONE, "", kUnchanged, false},
      {"/D:=X2/31/92", 1, DATE_ON, "", kUnchanged, false},
      {"/D:", 1, DATE_NONE, "", kUnchanged, false},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.text);
    settings.date_rule = DATE_NONE;
    settings.date_limit = kUnchanged;
    CaptureStdout();
    EXPECT_EQ(parse_switch(c.text), c.result);
    EXPECT_EQ(GetCapturedStdout(), c.error_lines ? kDateError : "");
    EXPECT_EQ(settings.date_rule, c.rule);
    if (c.limit.empty()) {
      EXPECT_EQ(settings.date_limit, c.raw_limit);
    } else {
      EXPECT_EQ(format_timestamp(settings.date_limit), c.limit);
    }
  }
}

// The conversion works on date_switch_text in place, so the 6 characters typed come back as 8,
// with month and day padded to two digits.
TEST_F(SwitchTest, DateSwitchPadsItsWorkingText) {
  EXPECT_EQ(parse_switch("/D:=1/5/92"), 0);
  EXPECT_EQ(date_switch_text, "01/05/92");
}

// The rejected /Q neither prompts nor stops the loop, so /n after it still takes effect. The /F:
// lines appear all the same because parse_switch prints them itself, whichever pass is running.
TEST_F(SwitchTest, SecondPassIsSilentAndRepeatsTheSwitches) {
  first_pass_done = true;
  CaptureStdout();
  EXPECT_EQ(apply_switches({"vesk", "*.c", "/Q", "/n", "/F:X"}), 0);
  EXPECT_EQ(GetCapturedStdout(), "/F used incorrectly.  See manual.\nAbandoning print!\n");
  EXPECT_EQ(settings.style_flags, STYLE_LINE_NUMBERS);
}

TEST_F(SwitchTest, CompressedPitchIsScaledOnceOnTheSecondPass) {
  struct {
    // The scaled value is (17 * pitch - 1) / 10 in whole numbers: 12 gives 203 / 10 = 20, and 10
    // gives 169 / 10 = 16 rather than 17. For 32767 the result is capped so that it still fits the
    // 16-bit field.
    int pitch;
    int scaled;
  } const cases[] = {{10, 16}, {12, 20}, {15, 25}, {17, 28}, {20, 33}, {5, 8}, {32767, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    // The previous case ended with the flag true, and without this reset the first call below
    // would already scale.
    first_pass_done = false;
    settings.style_flags = STYLE_COMPRESSED;
    settings.pitch = static_cast<int16_t>(c.pitch);
    ASSERT_EQ(apply_switches({"vesk", "*.c"}), 0);
    EXPECT_EQ(settings.pitch, c.pitch);
    ASSERT_EQ(apply_switches({"vesk", "*.c"}), 0);
    EXPECT_EQ(settings.pitch, c.scaled);
  }
  // Without compressed print the pitch stays as the switches left it.
  settings.style_flags = 0;
  // first_pass_done is still true from the loop, so this call reaches the scaling step and only
  // the missing compressed flag holds it back.
  settings.pitch = 10;
  ASSERT_EQ(apply_switches({"vesk", "*.c"}), 0);
  EXPECT_EQ(settings.pitch, 10);
}

// The second pass parses /12 again and so sets the pitch back to 12 before scaling it to 20,
// whatever value it held between the passes.
TEST_F(SwitchTest, PitchSwitchOnBothPassesIsScaledOnlyOnce) {
  const std::vector<std::string> args = {"vesk", "*.c", "/cp", "/12"};
  ASSERT_EQ(apply_switches(args), 0);
  ASSERT_EQ(apply_switches(args), 0);
  EXPECT_EQ(settings.pitch, 20);
}

// Runs the first pass with |keys| as standard input, reports on standard error
// what it printed, the style flags and the date rule, and ends with its result. Meant for the
// child process of a death test, so that the test's own standard input stays
// as it was.
[[noreturn]] void run_first_pass_with_keys(const std::vector<std::string>& args,
                                           const std::string& keys) {
  const std::filesystem::path scratch = make_scratch_directory("vesk-keys-");
  if (scratch.empty()) std::_Exit(98);
  const std::filesystem::path path = scratch / "keys";
  // The temporary stream is closed at the end of this statement, so the keys are on disk before
  // the file is reopened. Binary mode keeps a "\r" as it is.
  std::ofstream(path, std::ios::binary) << keys;
  // Exit codes 98 and 99 mark a failed setup; they cannot be mistaken for the 0 and 2 that the
  // tests expect.
  if (std::freopen(path.string().c_str(), "r", stdin) == nullptr) std::_Exit(99);
  // The open stdin keeps the file's content readable after its name is gone, and cleaning up here
  // is needed because _Exit runs no destructors.
  remove_scratch_directory(scratch);
  CaptureStdout();
  const int result = apply_switches(args);
  const std::string out = GetCapturedStdout();
  // A death test matches only standard error, so the captured standard output is passed on there.
  std::fprintf(stderr, "[%s] style=%d rule=%d\n", out.c_str(), settings.style_flags,
               settings.date_rule);
  std::fflush(stderr);
  std::_Exit(result);
}

// N ends the pass at /q, before /N is applied, hence style=0 and exit code 2. Any other key, Enter
// included, goes on to /N and gives style=1 and 0. HasSubstr compares literally, which matters
// because the prompt holds brackets and a question mark that a regular expression would interpret.
TEST_F(SwitchTest, InvalidSwitchAsksWhetherToGoOn) {
  const std::vector<std::string> args = {"vesk", "*.c", "/q", "/N"};
  const std::string asked = "[Invalid command line switch /Q\nContinue? (Y/N) \n]";
  EXPECT_EXIT(run_first_pass_with_keys(args, "n"), ::testing::ExitedWithCode(2),
              HasSubstr(asked + " style=0 rule=0\n"));
  EXPECT_EXIT(run_first_pass_with_keys(args, "y"), ::testing::ExitedWithCode(0),
              HasSubstr(asked + " style=1 rule=0\n"));
  EXPECT_EXIT(run_first_pass_with_keys(args, "\r"), ::testing::ExitedWithCode(0),
              HasSubstr(asked + " style=1 rule=0\n"));
  // Nobody there to answer: the end of input counts as N.
  EXPECT_EXIT(run_first_pass_with_keys(args, ""), ::testing::ExitedWithCode(2),
              HasSubstr(asked + " style=0 rule=0\n"));
}

// parse_switch prints its date lines first, then apply_switches reports the switch in upper case
// and asks. Answering y undoes nothing: rule=1 is the DATE_ON stored before month 13 was rejected.
TEST_F(SwitchTest, AnsweredDateErrorKeepsTheRule) {
  const std::string asked =
      std::string("[") + kDateError +
      "Invalid command line switch /D:=13/01/92\nContinue? (Y/N) \n] style=0 rule=1\n";
  EXPECT_EXIT(run_first_pass_with_keys({"vesk", "*.c", "/d:=13/01/92"}, "y"),
              ::testing::ExitedWithCode(0), HasSubstr(asked));
}

}  // namespace
