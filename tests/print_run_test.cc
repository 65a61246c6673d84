// End-to-end: the plain run, start-up and its exit statuses.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e_support.h"

namespace {

using e2e::crlf;
using e2e::kBanner;

// Reset, 6 lines per inch, 10 characters per inch, and a restore string.
const char kDefinition[] =
    "* test printer\n"
    "INIT 1BH 40H\n"
    "6LPI 1BH 32H\n"
    "10CPI 1BH 50H\n"
    "RESTORE 1BH 52H\n";
const std::string kSetUp =
    "\x1b@\x1b"
    "2\x1bP";
const std::string kRestore = "\x1bR";

class PrintRun : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    write("VESK.DEF", kDefinition);
  }
};

// A ten-line page with a header and numbered lines; seven lines of text make
// two pages, the second completed to the end of the map.
TEST_F(PrintRun, PrintsPagesWithHeaderAndLineNumbers) {
  write("a.c", "l1\nl2\nl3\nl4\nl5\nl6\nl7\n");
  touch("a.c", "1992-01-05 13:02:03");
  auto result = run("a.c /PL:10 /TM:1 /BM:1 /LL:40 /HD /N /PD:out.prn");
  EXPECT_EQ(result.status, 0);

  // Date from column 0, the name from column 23, the page number in 34 to 37.
  const std::string header =
      "05JAN92 01:02:02 PM" + std::string(4, ' ') + "A.C" + std::string(8, ' ');
  std::string page1 =
      "\n" + header + "   1\n\n" + "   1|l1\n   2|l2\n   3|l3\n   4|l4\n   5|l5\n   6|l6\n" + "\n";
  std::string page2 = "\n" + header + "   2\n\n" + "   7|l7\n\n\n\n\n\n" + "\n";
  EXPECT_EQ(read("out.prn"), kSetUp + crlf(page1 + page2) + kRestore);

  // The progress count shows the bytes still to read before every printed line.
  std::string progress = "\r00021\r";
  const char* before_each_line[] = {"18", "18", "18", "18", "15", "12", "09", "06", "03", "00"};
  for (const char* left : before_each_line) progress += std::string("\r000") + left + " \r";
  for (int line = 0; line < 10; ++line) progress += "\r00000 \r";
  progress += "\r00000 \r";
  EXPECT_EQ(result.out, kBanner + "          a.c\r" + progress + "Printed\n");
}

TEST_F(PrintRun, EveryFileGetsTheSetUpAndTheRestoreOnOneDestination) {
  write("b.txt", "two\n");
  write("a.txt", "one\n");
  write("c.dat", "not matched\n");
  write(".hidden.txt", "never found\n");
  std::filesystem::create_directory(dir_ / "d.txt");
  auto result = run("'*.txt' /PL:3 /TM:0 /BM:0 /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("out.prn"),
            kSetUp + crlf("one\n\n\n") + kRestore + kSetUp + crlf("two\n\n\n") + kRestore);
  EXPECT_NE(result.out.find("          a.txt\r"), std::string::npos);
  EXPECT_LT(result.out.find("a.txt"), result.out.find("b.txt"));
  EXPECT_EQ(result.out.find("hidden"), std::string::npos);
}

TEST_F(PrintRun, EmptyFilePrintsNothingButItsSetUp) {
  write("empty.c", "");
  auto result = run("empty.c /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("out.prn"), kSetUp + kRestore);
  EXPECT_EQ(result.out, kBanner + "          empty.c\r\r00000\r\r00000 \rPrinted\n");
}

TEST_F(PrintRun, NothingMatchedEndsQuietlyWithoutOpeningTheDestination) {
  auto result = run("'*.none' /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner);
  EXPECT_FALSE(exists("out.prn"));
}

TEST_F(PrintRun, StartUpFailuresEndWithTheirStatus) {
  write("a.c", "x\n");
  struct Case {
    const char* args;
    const char* input;
    int status;
    std::string out;
    std::string err = "";
  } cases[] = {
      {"a.c /PF:missing.def", "", 4, "\nPrinter definition file missing.def could not be opened\n",
       "vesk: missing.def: No such file or directory\n"},
      {"a.c /X /N", "n", 2, "Invalid command line switch /X\nContinue? (Y/N) \n"},
      {"a.c /x", "", 2, "Invalid command line switch /X\nContinue? (Y/N) \n"},
      {"a.c /PL:3 /HD /FT /PD:out.prn", "", 3, "\nPage layout leaves no room for text\n"},
      {"a.c /PD:no/such/dir/out.prn", "", 1,
       "          a.c\r\nDestination no/such/dir/out.prn could not be opened\n",
       "vesk: no/such/dir/out.prn: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    auto result = run(c.args, "", c.input);
    EXPECT_EQ(result.status, c.status) << c.args;
    EXPECT_EQ(result.out, kBanner + c.out) << c.args;
    EXPECT_EQ(result.err, c.err) << c.args;
  }
  EXPECT_FALSE(exists("out.prn"));
}

// A file that the search finds and that cannot be read is passed over with
// its reason; the files after it print.
TEST_F(PrintRun, AnUnreadableFileSaysWhyAndTheRunGoesOn) {
  if (std::system("test \"$(id -u)\" = 0") == 0) GTEST_SKIP() << "root reads every file";
  write("a.c", "a\n");
  write("b.c", "b\n");
  std::filesystem::permissions(dir_ / "a.c", std::filesystem::perms::none);
  auto result = run("'*.c' /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.substr(0, kBanner.size() + 26), kBanner + "          a.c\r\rUnreadable\n");
  EXPECT_EQ(result.err, "vesk: a.c: Permission denied\n");
  EXPECT_NE(read("out.prn").find('b'), std::string::npos);
}

TEST_F(PrintRun, AnInvalidSwitchAnsweredYesGoesOn) {
  write("a.c", "x\n");
  auto result = run("a.c /Q /PL:1 /TM:0 /BM:0 /PD:out.prn", "", "y");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.substr(0, kBanner.size() + 48),
            kBanner + "Invalid command line switch /Q\nContinue? (Y/N) \n");
  EXPECT_EQ(read("out.prn"), kSetUp + crlf("x\n") + kRestore);
}

TEST_F(PrintRun, SettingsTakeDefaultsThenVeskThenDefinitionThenCommandLine) {
  write("a.c", "x\n");
  write("VESK.DEF", std::string(kDefinition) + "Destination fromdef.prn\n");
  // The definition file's destination beats the one of the VESK variable.
  auto result = run("a.c /PL:1 /TM:0 /BM:0", "VESK='/pd:fromvesk.prn /N'");
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(exists("fromvesk.prn"));
  EXPECT_EQ(read("fromdef.prn"), kSetUp + crlf("   1|x\n") + kRestore);
  // The command line beats both; a one-character token ends the variable.
  result = run("a.c /PL:1 /TM:0 /BM:0 /PD:cmd.prn", "VESK='/S8 X /N'");
  EXPECT_EQ(read("cmd.prn"), "\x1b@\x1bP" + crlf("x\n") + kRestore);
}

TEST_F(PrintRun, ConfigurationFileNamedAfterTheProgramIsFoundAlongPath) {
  write("a.c", "x\n");
  write("bin/vesk.cfg", "INIT 41H\n");
  auto result = run("a.c /PL:1 /TM:0 /BM:0 /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("out.prn"), "A" + crlf("x\n"));
}

TEST_F(PrintRun, DateFilterSkipsFilesOfOtherDays) {
  write("old.c", "old\n");
  write("new.c", "new\n");
  touch("old.c", "1992-01-04 23:59:59");
  touch("new.c", "1992-01-05 00:00:00");
  auto result = run("'*.c' /D:=1/5/92 /PL:1 /TM:0 /BM:0 /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "          new.c\r\r00004\r\r00000 \r\r00000 \rPrinted\n" +
                            "          old.c\r\rSkipped\n");
  EXPECT_EQ(read("out.prn"), kSetUp + crlf("new\n") + kRestore);
}

TEST_F(PrintRun, PatternWithADirectoryOpensThereAndShowsTheBareName) {
  write("Src/Main.C", "int main;\n");
  auto result = run("'src/*.c' /PL:4 /TM:0 /BM:0 /HD /LL:60 /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("          Main.C\r"), std::string::npos);
  std::string listing = read("out.prn");
  EXPECT_NE(listing.find("MAIN.C"), std::string::npos);
  EXPECT_NE(listing.find("int main;\r\n"), std::string::npos);
}

// Comment highlighting and control bytes with visible control strings: a tab
// after control strings lands on the stop it would without them (they take
// no column), a long line wraps with an indented continuation, a form feed
// ends the page, and a block comment left open at the end of one file goes
// on in the next, whose line numbers run on.
TEST_F(PrintRun, FormatsCommentsControlBytesTabsWrapsAndFormFeedsAcrossFiles) {
  write("VESK.DEF", "HIGHLIGHTON 3CH\nHIGHLIGHTOFF 3EH\nBOLDON 5BH\nBOLDOFF 5DH\n");
  write("a.c",
        "a\tb /* c\n\x02"
        "d\x02\tx */ y\nlong line wrapping here\n/* c\fd\n");
  write("b.c", "e */ f\n");
  auto result = run("'*.c' /HC /WS /N /PL:6 /TM:0 /BM:1 /LL:20 /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("out.prn"), crlf("   1|a       b </* c>\n"
                                  "   2|<[d]       x */> y\n"
                                  "   3|long line wrapp\n"
                                  "     ing here\n"
                                  "   4|</* c\fd>\n"
                                  "   5|<e */> f\n"
                                  "\n\n\n\n\n"));
}

// /RN starts each file's line numbers at 1, as a compiler numbers them;
// without it they run on from file to file, and without /N it changes
// nothing. It works from the VESK variable, and in log and list runs.
TEST_F(PrintRun, LineNumbersPerFileWithRN) {
  write("VESK.DEF", "* plain\n");
  write("a.c", "a1\na2\n");
  write("b.c", "b1\n");
  write("c.c", "c1\nc2\n");
  const std::string per_file = crlf("   1|a1\n   2|a2\n   1|b1\n   1|c1\n   2|c2\n");
  const std::string run_on = crlf("   1|a1\n   2|a2\n   3|b1\n   4|c1\n   5|c2\n");
  const std::string plain = crlf("a1\na2\nb1\nc1\nc2\n");
  struct Case {
    std::string args;
    std::string environment;
    std::string printed;
  } cases[] = {
      {"'*.c' /N /RN", "", per_file},
      {"'*.c' /rn -n", "", per_file},
      {"'*.c' /N", "", run_on},
      {"'*.c' /RN", "", plain},
      {"'*.c' /N", "VESK='/RN'", per_file},
      {"'*.c'", "VESK='/N /RN'", per_file},
      {"'*.c' /N /RN /LF:print.log", "", per_file},
      {"/F:files.lst /N /RN", "", per_file},
      {"/F:files.lst /N", "", run_on},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " " + c.environment);
    // Every file is new to the log and to the list at each run.
    std::filesystem::remove(dir_ / "print.log");
    write("files.lst", "a.c\nb.c\nc.c\n");
    auto result = run(c.args + " /PL:1 /TM:0 /BM:0 /PD:out.prn", c.environment);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(read("out.prn"), c.printed);
  }
  // Any other third character is an invalid switch.
  auto result = run("a.c /RX /N /PD:out.prn", "", "n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Invalid command line switch /RX\nContinue? (Y/N) \n");
}

TEST_F(PrintRun, WithoutArgumentsShowsTheUsageFileAndReadsNoSettings) {
  write("bin/VESK.USG", "first line\n\tsecond line\t\n");
  auto result = run("", "VESK='/F:x'");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner +
                            "Correct Usage:  VESK filename [options]\n"
                            "           or:  VESK /f:logfilename [options]\n"
                            "first line\n\tsecond line\n");
  // A copy of the program beside no data directory finds no usage file.
  std::filesystem::remove(dir_ / "bin/VESK.USG");
  binary_ = copy_program("lone/bin/vesk");
  result = run("");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "\nError loading VESK.USG, Usage file.\n");
}

// On a terminal only some counts are shown, but the last one always reaches
// the screen before the word that follows it.
TEST_F(PrintRun, OnATerminalTheLastCountIsShownBeforePrinted) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "x\n";
  write("a.c", text);
  // script(1) gives the program a terminal and copies what it shows into .tty,
  // every line feed as carriage return + line feed.
  std::string command = "cd '" + dir_.string() +
                        "' && env -i PATH=/usr/bin:/bin TZ=UTC script -qefc \"'" + binary_ +
                        "' a.c /PD:out.prn\" /dev/null > .tty 2>&1 < /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string shown = read(".tty");
  const std::string ending = "\r00000 \rPrinted\r\n";
  ASSERT_GE(shown.size(), ending.size()) << shown;
  EXPECT_EQ(shown.substr(shown.size() - ending.size()), ending);
  // Off a terminal every printed line gets its count: over 50,000 of them.
  size_t counts = 0;
  for (size_t at = shown.find(" \r"); at != std::string::npos; at = shown.find(" \r", at + 1)) {
    ++counts;
  }
  EXPECT_LT(counts, 1000u);
  std::string printed = read("out.prn");
  size_t lines = 0;
  for (size_t at = printed.find("x\r\n"); at != std::string::npos;
       at = printed.find("x\r\n", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 50000u);
}

}  // namespace
