// End-to-end: odd and hostile files. Devices, pipes and links are never
// destroyed, logs lose no byte, names with control bytes are never found,
// no layout or name makes the run hang or run away.
#include <filesystem>
#include <string>

#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::crlf;
using e2e::kBanner;
using e2e::printed;

// One body line a page and no printer commands keep the listings short.
const char kPage[] = " /PL:1 /TM:0 /BM:0 /PD:out.prn";

class HostileFiles : public e2e::PlainDefinitionTest {
 protected:
  // Runs |script| with sh in the scratch directory; $VESK names the program.
  void shell(const std::string& script) {
    std::string command = "cd '" + dir_.string() + "' && env -i PATH=/usr/bin:/bin TZ=UTC VESK='" +
                          binary_ + "' sh -c '" + script + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << script;
  }

  // What `stat -c FORMAT` says of |name|, without the line end.
  std::string stat_of(const std::string& name, const std::string& format) {
    shell("stat -c \"" + format + "\" \"" + name + "\" > .stat");
    std::string text = read(".stat");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Names in |directory| (the scratch directory by default) that a save left
  // behind: its temporary files are hidden and begin with ".vesk".
  std::string leftovers(const std::string& directory = ".") {
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir_ / directory)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(".vesk")) names += name + " ";
    }
    return names;
  }

  static bool running_as_root() { return std::system("test \"$(id -u)\" = 0") == 0; }
};

TEST_F(HostileFiles, DevicesAndPipesAreNeitherReadNorReplaced) {
  write("a.c", "a\n");
  // Device nodes of this scratch directory, never the system's own.
  shell("mknod null c 1 3 && mknod zero c 1 5 && mkfifo fifo && chmod 666 null zero fifo");
  for (const std::string node : {"null", "zero", "fifo"}) {
    SCOPED_TRACE(node);
    const std::string type = stat_of(node, "%F %t:%T");
    // A definition file or a list that is no file cannot be opened.
    auto result = run("'*.c' /PF:" + node, "timeout 20");
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.out, kBanner + "\nPrinter definition file " + node + " could not be opened\n");
    EXPECT_EQ(result.err, "vesk: " + node + ": Invalid argument\n");
    result = run("/F:" + node + kPage, "timeout 20");
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.out, kBanner + node + " could not be opened\n");
    EXPECT_EQ(result.err, "vesk: " + node + ": Invalid argument\n");
    // A log that is no file is never read and never replaced.
    result = run("a.c /LF:" + node + kPage, "timeout 20");
    EXPECT_NE(result.status, 124);  // not stopped by the timeout
    EXPECT_EQ(
        result.out.substr(0, kBanner.size() + 60),
        (kBanner + node + " does not exist. " + node + " will be created\n" + printed("a.c", 2))
            .substr(0, kBanner.size() + 60));
    EXPECT_EQ(stat_of(node, "%F %t:%T"), type);
    EXPECT_EQ(read("out.prn"), crlf("a\n"));
  }
}

TEST_F(HostileFiles, NamesWithControlBytesAreNeverFoundNorLogged) {
  write("good.c", "good\n");
  write("evil\nreport.c", "evil\n");
  write("\x1b[2Jred.c", "red\n");
  write("report.c", "report\n");
  touch("good.c", "1992-01-05 13:02:03");
  touch("report.c", "1992-01-05 13:02:03");
  write("print.log", "report.c 05JAN92 01:02:02 PM\n");
  auto result = run(std::string("'*.c' /LF:print.log") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + printed("good.c", 5) + "          report.c\r\rSkipped\n");
  EXPECT_EQ(read("print.log"),
            "report.c 05JAN92 01:02:02 PM\n"
            "good.c 05JAN92 01:02:02 PM\n");
  EXPECT_EQ(read("out.prn"), crlf("good\n"));
}

TEST_F(HostileFiles, CtrlZAndCarriageReturnsInALogAreKeptByteForByte) {
  write("a.c", "a\n");
  write("b.c", "b\n");
  touch("a.c", "1992-01-05 13:02:03");
  touch("b.c", "1992-01-05 13:02:03");
  const std::string ctrl_z_log =
      "a.c 05JAN92 01:02:02 PM\n"
      "\x1a junk after a Ctrl-Z\n"
      "z.c 01JAN92 01:00:00 AM\n";
  const std::string crlf_log =
      "a.c 05JAN92 01:02:02 PM\r\n"
      "z.c 01JAN92 01:00:00 AM\r\n";
  write("ctrlz.log", ctrl_z_log);
  write("crlf.log", crlf_log);
  touch("ctrlz.log", "2001-02-03 04:05:06");
  touch("crlf.log", "2001-02-03 04:05:06");

  // Nothing printed, no line changed: both files stay as they are, time and all.
  for (const char* log : {"ctrlz.log", "crlf.log"}) {
    auto result = run(std::string("a.c /LF:") + log + kPage);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kBanner + "          a.c\r\rSkipped\n");
    EXPECT_EQ(stat_of(log, "%y"), "2001-02-03 04:05:06.000000000 +0000") << log;
  }
  EXPECT_EQ(read("ctrlz.log"), ctrl_z_log);
  EXPECT_EQ(read("crlf.log"), crlf_log);

  // A printed file adds its line; every other byte stays, and the lines of a
  // CRLF log end as its lines do.
  auto result = run(std::string("'*.c' /LF:ctrlz.log") + kPage);
  EXPECT_EQ(result.out, kBanner + "          a.c\r\rSkipped\n" + printed("b.c", 2));
  EXPECT_EQ(read("ctrlz.log"), ctrl_z_log + "b.c 05JAN92 01:02:02 PM\n");
  touch("a.c", "1993-01-05 13:02:03");
  result = run(std::string("'*.c' /LF:crlf.log") + kPage);
  EXPECT_EQ(result.out, kBanner + printed("a.c", 2) + printed("b.c", 2));
  EXPECT_EQ(read("crlf.log"),
            "a.c 05JAN93 01:02:02 PM\r\n"
            "z.c 01JAN92 01:00:00 AM\r\n"
            "b.c 05JAN92 01:02:02 PM\r\n");

  // A list whose lines are already as the run would write them stays
  // untouched too, CRLF and all.
  const std::string list = "MISSING.C 01JAN92 01:00:00 AM\r\nA.C 05JAN93 01:02:02 PM\r\n";
  write("files.lst", list);
  touch("files.lst", "2001-02-03 04:05:06");
  result = run(std::string("/F:files.lst") + kPage);
  EXPECT_EQ(result.out, kBanner + "          MISSING.C\rMissing\n          A.C\rSkipped\n");
  EXPECT_EQ(read("files.lst"), list);
  EXPECT_EQ(stat_of("files.lst", "%y"), "2001-02-03 04:05:06.000000000 +0000");
}

TEST_F(HostileFiles, ABinaryFileNamedAsLogLosesNoByte) {
  std::string binary;
  for (long i = 0; i < 300000; ++i) binary.push_back(static_cast<char>((i * 7919) % 251));
  binary += "tail without a line end";
  write("data.bin", binary);
  write("a.c", "a\n");
  touch("a.c", "1992-01-05 13:02:03");
  auto result = run(std::string("a.c /LF:data.bin") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("data.bin"), binary + "\na.c 05JAN92 01:02:02 PM\n");
}

TEST_F(HostileFiles, ALogNameOfTwoHundredAndFiftyBytesIsSaved) {
  const std::string log(250, 'L');
  write("a.c", "a\n");
  touch("a.c", "1992-01-05 13:02:03");
  auto result = run("a.c /LF:" + log + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read(log), "a.c 05JAN92 01:02:02 PM\n");
  touch("a.c", "1993-01-05 13:02:03");
  result = run("a.c /LF:" + log + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read(log), "a.c 05JAN93 01:02:02 PM\n");
  EXPECT_EQ(leftovers(), "");
}

TEST_F(HostileFiles, ALogKeepsItsOwnerAndARefusedOwnerKeepsTheOldLog) {
  if (!running_as_root()) GTEST_SKIP() << "needs files of two users, made by root";
  write("a.c", "a\n");
  touch("a.c", "1992-01-05 13:02:03");
  write("theirs.log", "z.c 01JAN92 01:00:00 AM\n");
  shell("chown 65534:65534 theirs.log && chmod 640 theirs.log");
  auto result = run(std::string("a.c /LF:theirs.log") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("theirs.log"), "z.c 01JAN92 01:00:00 AM\na.c 05JAN92 01:02:02 PM\n");
  EXPECT_EQ(stat_of("theirs.log", "%u:%g %a"), "65534:65534 640");

  // Another user may write root's log here, but cannot give the new file to
  // root: the save fails and the old log stays.
  write("roots.log", "z.c 01JAN92 01:00:00 AM\n");
  shell("chmod 777 . && chmod 666 roots.log && chmod 644 a.c VESK.DEF && rm -f out.prn");
  result = run(std::string("a.c /LF:roots.log") + kPage,
               "setpriv --reuid=65534 --regid=65534 --clear-groups");
  EXPECT_EQ(read("out.prn"), crlf("a\n"));
  EXPECT_EQ(read("roots.log"), "z.c 01JAN92 01:00:00 AM\n");
  EXPECT_EQ(stat_of("roots.log", "%u:%g"), "0:0");
  EXPECT_EQ(leftovers(), "");
}

TEST_F(HostileFiles, LinksAreFollowedAndDanglingLinksCreateTheirFile) {
  write("a.c", "a\n");
  touch("a.c", "1992-01-05 13:02:03");
  write("logs/real.log", "z.c 01JAN92 01:00:00 AM\n");
  shell("ln -s logs/real.log link.log && ln -s logs/new.log dangling.log");
  auto result = run(std::string("a.c /LF:link.log") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("logs/real.log"), "z.c 01JAN92 01:00:00 AM\na.c 05JAN92 01:02:02 PM\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.log"));

  result = run(std::string("a.c /LF:dangling.log") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("logs/new.log"), "a.c 05JAN92 01:02:02 PM\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.log"));
  EXPECT_EQ(leftovers("logs"), "");
}

TEST_F(HostileFiles, TwoRunsOnOneLogKeepBothRecords) {
  write("a.c", "a\n");
  write("b.c", "b\n");
  touch("a.c", "1992-01-05 13:02:03");
  touch("b.c", "1992-01-05 13:02:03");
  std::string log;
  for (int i = 0; i < 100000; ++i) {
    log += 'f';
    log += std::to_string(i);
    log += ".c 01JAN92 01:00:00 AM\n";
  }
  write("big.log", log);
  // The first run holds the log while its destination, a pipe that a reader
  // holds open and filled to the brim beforehand, takes nothing; the second
  // run starts meanwhile and must wait for the first. Once the second waits,
  // the reader passes over the filling and takes the listing.
  const std::string page = " /PL:1 /TM:0 /BM:0";
  shell(
      "mkfifo pipe.prn\n"
      "(i=0; while [ ! -f go ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
      " head -c 65536 > /dev/null; cat > a.prn) < pipe.prn &\n"
      "timeout 10 head -c 65536 /dev/zero > pipe.prn\n"
      "timeout 60 \"$VESK\" a.c /LF:big.log" +
      page +
      " /PD:pipe.prn > a.out 2>&1 &\n"
      "a=$!\n"
      // Waits until the first run holds its lock, looking at the system's table
      // of locks: trying the lock would disturb the first run's own try.
      "ino=$(stat -c %i big.log)\n"
      "i=0; while ! grep -q \"FLOCK.*:$ino \" /proc/locks && [ $i -lt 400 ]; do\n"
      "  sleep 0.05; i=$((i+1)); done\n"
      "timeout 60 \"$VESK\" b.c /LF:big.log" +
      page +
      " /PD:b.prn > b.out 2>&1 &\n"
      "b=$!\n"
      "i=0; while ! grep -q waiting b.out && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
      "touch go\n"
      "wait $a; echo $? > a.status\n"
      "wait $b; echo $? > b.status\n"
      "wait\n");
  EXPECT_EQ(read("a.status"), "0\n");
  EXPECT_EQ(read("b.status"), "0\n");
  EXPECT_EQ(read("a.out"), kBanner + printed("a.c", 2));
  EXPECT_EQ(read("b.out"),
            kBanner + "big.log is in use by another run; waiting\n" + printed("b.c", 2));
  EXPECT_EQ(read("a.prn"), crlf("a\n"));
  EXPECT_EQ(read("b.prn"), crlf("b\n"));
  EXPECT_EQ(read("big.log"), log + "a.c 05JAN92 01:02:02 PM\nb.c 05JAN92 01:02:02 PM\n");
}

TEST_F(HostileFiles, AHugeLeftMarginGivesASmallOutput) {
  write("five.c", "1\n2\n3\n4\n5\n");
  for (const char* margin : {"9e99", "inf", "1e308"}) {
    SCOPED_TRACE(margin);
    // A file size limit stops a run-away listing early.
    shell("ulimit -f 20000; \"$VESK\" five.c /LM:" + std::string(margin) + kPage +
          " > .out 2>&1; echo $? > .status");
    EXPECT_EQ(read(".status"), "0\n");
    // Five lines of 32767 blanks and a digit, each on a page of one line.
    EXPECT_EQ(read("out.prn"),
              crlf(std::string(32767, ' ') + "1\n" + std::string(32767, ' ') + "2\n" +
                   std::string(32767, ' ') + "3\n" + std::string(32767, ' ') + "4\n" +
                   std::string(32767, ' ') + "5\n"));
  }
}

TEST_F(HostileFiles, ALongDestinationNameIsKeptWhole) {
  const std::string name(100, 'p');
  write(name.substr(0, 81), "precious");
  write("a.c", "a\n");
  auto result = run("a.c /PL:1 /TM:0 /BM:0 /PD:" + name);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read(name), crlf("a\n"));
  EXPECT_EQ(read(name.substr(0, 81)), "precious");
  // So is the one that a definition file names.
  write("long.def", "Destination " + name + "x\n");
  result = run("a.c /PL:1 /TM:0 /BM:0 /PF:long.def");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read(name + "x"), crlf("a\n"));
  EXPECT_EQ(read(name.substr(0, 81)), "precious");
}

TEST_F(HostileFiles, ZeroBytesWrittenOnPurposeReachThePrinter) {
  write("VESK.DEF",
        "INIT 1BH 40H 1BH 6BH 00H 1BH 43H 00H 0BH\n"
        "BOLDON 1BH 45H bold 41H\n"
        "BOLDOFF ^[ 46H ^@\n");
  write("a.c", "\x02x\x02\n");
  auto result = run(std::string("a.c /WS") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("out.prn"), std::string("\x1b\x40\x1b\x6b\0\x1b\x43\0\x0b", 9) + "\x1b\x45x" +
                                 std::string("\x1b\x46\0\r\n", 5));
}

// Names and texts from a list, a definition file and the command line reach
// a terminal with each control byte shown as '?', so that none can set its
// title or colours; into a pipe they go byte for byte, and the list keeps its
// lines as they were.
TEST_F(HostileFiles, ControlBytesReachATerminalOnlyAsQuestionMarks) {
  const std::string title = "\x1b]0;PWNED\x07\x1b[31m";
  const std::string safe = "?]0;PWNED??[31m";
  // In capitals, as the list run rewrites it.
  const std::string list_line = "\x1b]0;PWNED\x07\x1b[31MRED.C 01JAN80 01:00:00 AM\n";
  write("a.c", "a\n");
  write("odd.def", "LANGUAGE " + title + "\n");
  struct Case {
    std::string args;
    std::string raw;    // how the name stands in the output to a pipe
    std::string shown;  // and on a terminal
  } cases[] = {
      {"/F:evil.lst /PD:out.prn", "          \x1b]0;PWNED\x07\x1b[31MRED.C\rMissing",
       "          ?]0;PWNED??[31MRED.C\rMissing"},
      {"'" + title + "*.c'", "vesk: " + title + "*.c: no file matches",
       "vesk: " + safe + "*.c: no file matches"},
      {"a.c /PD:'" + title + "/x.prn'", "\nDestination " + title + "/x.prn could not be opened",
       "\r\nDestination " + safe + "/x.prn could not be opened"},
      {"a.c /PF:odd.def", "Unknown printer language " + title + " in printer definition file",
       "Unknown printer language " + safe + " in printer definition file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    write("evil.lst", list_line);
    write(".command", "'" + binary_ + "' " + c.args + "\n");
    // script(1) gives the program a terminal on standard output and error
    // and copies what it shows into .tty.
    shell(
        "script -qefc \"sh .command\" /dev/null > .tty 2>&1 < /dev/null; "
        "sh .command > .pipe 2>&1 < /dev/null; true");
    const std::string tty = read(".tty");
    EXPECT_NE(tty.find(c.shown), std::string::npos) << tty;
    EXPECT_EQ(tty.find_first_of("\x1b\x07"), std::string::npos) << tty;
    EXPECT_NE(read(".pipe").find(c.raw), std::string::npos) << read(".pipe");
    EXPECT_EQ(read("evil.lst"), list_line);
  }
}

}  // namespace
