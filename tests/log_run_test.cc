// End-to-end: the log run and the list run print only what changed and keep
// their files up to date.
#include <iterator>
#include <string>

#include "test_support/unwritable.h"
#include "tests/e2e_support.h"

namespace {

using e2e::crlf;
using e2e::kBanner;
using e2e::printed;

// One body line a page and no printer commands keep the listings short.
const char kPage[] = " /PL:1 /TM:0 /BM:0 /PD:out.prn";

class LogRun : public e2e::PlainDefinitionTest {};

TEST_F(LogRun, PrintsChangedFilesThenSkipsThemAndLeavesTheLogAsItWas) {
  write("a.c", "aaa\n");
  write("b.c", "bb\n");
  // The log keeps times to an even second, rounding down: 13:02:03 is written as 01:02:02 PM and
  // 09:08:07 as 09:08:06 AM. Odd seconds here make sure the second run compares rounded times;
  // against the exact time, each file would look newer than its own line and print again.
  touch("a.c", "1992-01-05 13:02:03");
  touch("b.c", "2003-07-14 09:08:07");
  auto first = run(std::string("'*.c' /LF:print.log") + kPage);
  EXPECT_EQ(first.status, 0);
  // The number given to printed() is the file's size in bytes with its line end: "aaa\n" is 4,
  // "bb\n" is 3.
  EXPECT_EQ(first.out, kBanner + "print.log does not exist. print.log will be created\n" +
                           printed("a.c", 4) + printed("b.c", 3));
  const std::string log = "a.c 05JAN92 01:02:02 PM\nb.c 14JUL03 09:08:06 AM\n";
  EXPECT_EQ(read("print.log"), log);
  EXPECT_EQ(read("out.prn"), crlf("aaa\nbb\n"));

  // Removing the output first lets the last check show that a run which skips every file doesn't
  // even create its destination.
  std::filesystem::remove(dir_ / "out.prn");
  auto second = run(std::string("'*.c' /LF:print.log") + kPage);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, kBanner + "          a.c\r\rSkipped\n          b.c\r\rSkipped\n");
  EXPECT_EQ(read("print.log"), log);
  EXPECT_FALSE(exists("out.prn"));
}

TEST_F(LogRun, ChangedLinesAreReplacedInPlaceAndNewOnesAppended) {
  write("a.c", "a\n");
  write("b.c", "b\n");
  write("c.c", "c\n");
  touch("a.c", "1992-01-05 13:02:03");
  touch("b.c", "1992-01-05 13:02:03");
  touch("c.c", "1992-01-05 13:02:03");
  // b.c has only its name (1 January 1980); z.c is not found by this run; the
  // last line has no line end.
  write("PRINT.LOG",
        "z.c 01JAN92 01:00:00 AM\n"
        "b.c\n"
        "a.c 05JAN92 01:02:02 PM");
  auto result = run(std::string("'*.c' /LF:print.log") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            kBanner + "          a.c\r\rSkipped\n" + printed("b.c", 2) + printed("c.c", 2));
  // The log found under another case keeps its name.
  EXPECT_FALSE(exists("print.log"));
  // The unmatched z.c line stays, b.c is rewritten where it stood, and the a.c line gains its
  // missing line end before c.c is appended; otherwise the two would run together on one line.
  EXPECT_EQ(read("PRINT.LOG"),
            "z.c 01JAN92 01:00:00 AM\n"
            "b.c 05JAN92 01:02:02 PM\n"
            "a.c 05JAN92 01:02:02 PM\n"
            "c.c 05JAN92 01:02:02 PM\n");
}

TEST_F(LogRun, ALineBelongsToTheWholeNameOnly) {
  write("A.C", "c\n");
  write("A.CPP", "cpp\n");
  touch("A.C", "1992-01-05 13:02:03");
  touch("A.CPP", "1992-01-05 13:02:03");
  // A.C is a prefix of the logged name and both files have the same time, so a match on the prefix
  // alone would skip A.C as already printed.
  write("print.log", "A.CPP 05JAN92 01:02:02 PM\n");
  auto result = run(std::string("'A.C*' /LF:print.log") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + printed("A.C", 2) + "          A.CPP\r\rSkipped\n");
  EXPECT_EQ(read("print.log"), "A.CPP 05JAN92 01:02:02 PM\nA.C 05JAN92 01:02:02 PM\n");
}

TEST_F(LogRun, TimesRoundTripAcrossDaylightSavingChanges) {
  const char* zone = "America/New_York";
  // Both times have even seconds, so the log shows them unrounded and any difference comes from
  // the zone. At 03:00 on 7 November standard time is already back; the summer offset that the day
  // began with would give 04:00.
  write("summer.c", "s\n");
  write("winter.c", "w\n");
  touch("summer.c", "2021-07-04 12:34:56", zone);
  touch("winter.c", "2021-11-07 03:00:00", zone);  // the day the clocks go back
  auto first = run(std::string("'*.c' /LF:x.log") + kPage, "", "", zone);
  EXPECT_EQ(read("x.log"), "summer.c 04JUL21 12:34:56 PM\nwinter.c 07NOV21 03:00:00 AM\n");
  auto second = run(std::string("'*.c' /LF:x.log") + kPage, "", "", zone);
  EXPECT_EQ(second.out, kBanner + "          summer.c\r\rSkipped\n          winter.c\r\rSkipped\n");
}

TEST_F(LogRun, ListRunPrintsWhatChangedAndRewritesEveryLine) {
  const std::string long_name(70, 'q');
  write("foo.c", "foo\n");
  write(long_name + ".c", "long\n");
  write("old.c", "old\n");
  touch("foo.c", "1992-01-05 13:02:03");
  touch(long_name + ".c", "1992-01-05 13:02:03");
  // The file is a day older than its line in the list, 1 March against 2 March. It is skipped and
  // the line keeps the later time, so a file prints only when it is newer than its line, not
  // whenever the two differ.
  touch("old.c", "1991-03-01 10:00:00");
  write("files.lst",
        "foo.c\n"
        "\n"
        "missing.c 01JAN92 01:00:00 AM\n"
        "old.c 02MAR91 10:00:00 AM\n" +
            long_name + ".c\n");
  auto result = run(std::string("/f:files.lst") + kPage);
  EXPECT_EQ(result.status, 0);
  const std::string long_upper(70, 'Q');
  // The empty line counts as an entry with an empty name: it is reported missing and written back
  // with the default time of 1 January 1980. Names come out in upper case although the files on
  // disk are in lower case.
  EXPECT_EQ(result.out, kBanner + printed("FOO.C", 4) + "          \rMissing\n" +
                            "          MISSING.C\rMissing\n" + "          OLD.C\rSkipped\n" +
                            printed(long_upper + ".C", 5));
  EXPECT_EQ(read("files.lst"),
            "FOO.C 05JAN92 01:02:02 PM\n"
            " 01JAN80 01:00:00 AM\n"
            "MISSING.C 01JAN92 01:00:00 AM\n"
            "OLD.C 02MAR91 10:00:00 AM\n" +
                long_upper + ".C 05JAN92 01:02:02 PM\n");
  // No restore string follows a file of a list run.
  EXPECT_EQ(read("out.prn"), crlf("foo\nlong\n"));
}

TEST_F(LogRun, ListRunOverTheLogSwitchAndItsFailures) {
  write("a.c", "a\n");
  touch("a.c", "1992-01-05 13:02:03");
  write("b.log", "a.c\n");
  // With both switches given, the list is the file that /LF names; a.lst is neither needed nor
  // created.
  auto result = run(std::string("/F:a.lst /LF:b.log") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("b.log"), "A.C 05JAN92 01:02:02 PM\n");
  EXPECT_FALSE(exists("a.lst"));

  // Unlike a missing log, which is created, a missing list ends the run with status 4.
  result = run(std::string("-f:nothere.lst") + kPage);
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.out, kBanner + "nothere.lst could not be opened\n");
  EXPECT_EQ(result.err, "vesk: nothere.lst: No such file or directory\n");
}

TEST_F(LogRun, ListEntryFoundButNotOpenableKeepsItsLine) {
  write("a.c", "a\n");
  // The entry is found through its wildcard, as a.c fits a.?, but opening the literal name A.?
  // fails. That gives Unreadable instead of Missing, and the run still ends with 0. The old time
  // stays, so the entry isn't recorded as printed.
  write("w.lst", "a.? 01JAN92 01:00:00 AM\n");
  auto result = run(std::string("/F:w.lst") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "          A.?\rUnreadable\n");
  EXPECT_EQ(result.err, "vesk: A.?: No such file or directory\n");
  EXPECT_EQ(read("w.lst"), "A.? 01JAN92 01:00:00 AM\n");
}

TEST_F(LogRun, AFailedSaveLeavesTheOldLogWhole) {
  write("a.c", "a\n");
  write("logs/print.log", "a.c 01JAN92 01:00:00 AM\n");
  // A directory that takes no new file.
  UnwritableGuard locked(dir_ / "logs");
  // Without the lock the save could succeed and the checks below would mean nothing, so the test
  // stops here if the directory could not be locked.
  ASSERT_TRUE(locked.ok());
  auto result = run(std::string("a.c /LF:logs/print.log") + kPage);
  EXPECT_EQ(result.status, 5);
  EXPECT_TRUE(result.out.ends_with("Printed\n\nlogs/print.log could not be saved\n")) << result.out;
  // The listing is complete although the run ends with status 5: only the save failed, after the
  // printing.
  EXPECT_EQ(read("out.prn"), crlf("a\n"));
  EXPECT_EQ(read("logs/print.log"), "a.c 01JAN92 01:00:00 AM\n");
  // One entry, the old log itself, means that the failed save left no partial or temporary file
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "logs"),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
