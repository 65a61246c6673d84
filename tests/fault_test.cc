// End-to-end: failures are never reported as success. A destination that stops
// taking bytes, the destination met again as an input, a log or list file that
// cannot be written back, a console that nobody reads, a PDF file that is not
// finished, a link planted in a shared directory and a FIFO nobody reads.
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "test_support/unwritable.h"
#include "tests/e2e_support.h"

namespace {

using e2e::crlf;
using e2e::kBanner;
using e2e::printed;
using e2e::progress;
using e2e::skipped;

// One body line a page and no printer commands keep the listings short.
const char kPage[] = " /PL:1 /TM:0 /BM:0";

class FaultRun : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Found along PATH, so that "*" in the scratch directory does not find it.
    write("bin/VESK.DEF", "* plain\n");
  }

  // Runs a shell command line in the scratch directory, with the environment
  // of run(); "VESK_PROGRAM" in it stands for the program. Returns the
  // shell's status.
  int shell(std::string script) {
    const std::string marker = "VESK_PROGRAM";
    for (size_t at = script.find(marker); at != std::string::npos; at = script.find(marker)) {
      script.replace(at, marker.size(), "'" + binary_ + "'");
    }
    write(".script", script);
    std::string command = "cd '" + dir_.string() + "' && env -i PATH='" + dir_.string() +
                          "/bin:/usr/bin:/bin' TZ=UTC sh .script";
    return std::system(command.c_str());
  }
};

const char kLogA[] = "a.c 05JAN92 01:02:02 PM\n";

TEST_F(FaultRun, DestinationThatTakesNoBytesStopsTheRunAndLogsNothing) {
  write("a.c", "aaa\n");
  write("b.c", "bb\n");
  auto result = run(std::string("'*.c' /LF:run.log /PD:/dev/full") + kPage);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kBanner + "run.log does not exist. run.log will be created\n" +
                            progress("a.c", 4) + "\nDestination /dev/full could not be written\n");
  EXPECT_EQ(result.err, "vesk: /dev/full: No space left on device\n");
  // Saved, and holding no file: neither was printed.
  EXPECT_TRUE(exists("run.log"));
  EXPECT_EQ(read("run.log"), "");
}

TEST_F(FaultRun, DestinationThatCannotBeOpenedLeavesTheLogAlone) {
  write("a.c", "aaa\n");
  auto result = run(std::string("a.c /LF:run.log /PD:no/such/dir/out.prn") + kPage);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            kBanner + "run.log does not exist. run.log will be created\n" +
                "          a.c\r\nDestination no/such/dir/out.prn could not be opened\n");
  EXPECT_FALSE(exists("run.log"));
}

// The spooler's client and the preview's drawing library are loaded when such
// a destination opens; one that cannot be loaded (here an empty file found
// first by the loader) is a destination that cannot be opened, with the
// loader's reason.
TEST_F(FaultRun, DestinationWhoseLibraryCannotBeLoadedCannotBeOpened) {
  write("a.c", "aaa\n");
  write("libs/libcups.so.2", "");
  write("libs/libcairo.so.2", "");
  const std::string libs = (dir_ / "libs").string();
  struct Case {
    std::string destination;
    std::string reason;
  } cases[] = {
      {"CUPS:raw",
       "the print spooler's client library cannot be loaded: " + libs + "/libcups.so.2: "},
      {"out.pdf", "the preview's drawing library cannot be loaded: " + libs + "/libcairo.so.2: "},
  };
  for (const Case& c : cases) {
    auto result =
        run("a.c /LF:run.log /PD:" + c.destination + kPage, "LD_LIBRARY_PATH='" + libs + "'");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kBanner + "run.log does not exist. run.log will be created\n" +
                              "          a.c\r\nDestination " + c.destination +
                              " could not be opened\n");
    EXPECT_TRUE(result.err.starts_with("vesk: " + c.destination + ": " + c.reason)) << result.err;
  }
  EXPECT_FALSE(exists("out.pdf"));
  EXPECT_FALSE(exists("run.log"));
}

TEST_F(FaultRun, ListRunWhoseDestinationFailsLeavesTheListUnchanged) {
  write("a.c", "aaa\n");
  const std::string list = "a.c 01JAN92 01:00:00 AM\nb.c\n";
  write("w.lst", list);
  auto result = run(std::string("/F:w.lst /PD:/dev/full") + kPage);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            kBanner + progress("A.C", 4) + "\nDestination /dev/full could not be written\n");
  EXPECT_EQ(read("w.lst"), list);
}

TEST_F(FaultRun, ReaderThatStopsKeepsTheFilesPrintedWholeInTheLog) {
  write("a.c", "aaa\n");
  // Far more than a pipe holds, so that the writer meets the closed reader.
  write("b.c", std::string(300000, 'b') + "\n");
  touch("a.c", "1992-01-05 13:02:03");
  // The reader takes 100 bytes: all of a.c's listing, the start of b.c's. It
  // is in place before the program starts, since a FIFO nobody reads cannot
  // be opened.
  ASSERT_EQ(shell(std::string("mkfifo fifo\n"
                              "exec 3<> fifo\n"
                              "timeout 20 head -c 100 <&3 > got &\n"
                              "exec 3<&-\n"
                              "VESK_PROGRAM '*.c' /LF:run.log /PD:fifo") +
                  kPage + " > .stdout 2> .stderr; echo $? > .status; wait\n"),
            0);
  e2e::RunResult result;
  result.out = read(".stdout");
  result.err = read(".stderr");
  result.status = std::atoi(read(".status").c_str());
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with("\nDestination fifo could not be written\n")) << result.out;
  EXPECT_EQ(result.out.find("b.c"), result.out.rfind("b.c"));          // no result word for b.c
  EXPECT_EQ(result.out.find("Printed"), result.out.rfind("Printed"));  // only a.c's
  EXPECT_EQ(result.err, "vesk: fifo: Broken pipe\n");
  EXPECT_EQ(read("run.log"), kLogA);
  EXPECT_EQ(read("got").substr(0, 5), crlf("aaa\n"));
}

TEST_F(FaultRun, FileSizeLimitStopsTheRunWithTheReason) {
  write("a.c", "aaa\n");
  write("b.c", std::string(4000, 'b') + "\n");
  touch("a.c", "1992-01-05 13:02:03");
  // 512 bytes at most for a file the program writes; the signal that would
  // end the program at the limit is ignored, so the write fails instead.
  const std::string limited = "sh -c 'ulimit -f 1; trap \"\" XFSZ; exec \"$0\" \"$@\"'";
  auto result = run(std::string("'*.c' /LF:run.log /PD:out.prn") + kPage, limited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "vesk: out.prn: File too large\n");
  EXPECT_NE(result.out.find(printed("a.c", 4) + "          b.c\r"), std::string::npos);
  EXPECT_TRUE(result.out.ends_with("\nDestination out.prn could not be written\n")) << result.out;
  EXPECT_EQ(read("run.log"), kLogA);
  EXPECT_EQ(read("out.prn").substr(0, 5), crlf("aaa\n"));
}

TEST_F(FaultRun, TheDestinationIsNeverReadAsInput) {
  write("c.c", "ccc\n");
  touch("c.c", "1992-01-05 13:02:03");
  const std::string c_log = "c.c 05JAN92 01:02:02 PM\n";

  // Found after the destination was opened: itself, and a hard link to it
  // found before and after the opening.
  write("out.prn", "an old listing\n");
  std::filesystem::create_hard_link(dir_ / "out.prn", dir_ / "a.lnk");
  std::filesystem::create_hard_link(dir_ / "out.prn", dir_ / "z.lnk");
  auto result = run(std::string("'*' /LF:bin/run.log /PD:out.prn") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "bin/run.log does not exist. bin/run.log will be created\n" +
                            skipped("a.lnk") + printed("c.c", 4) + skipped("out.prn") +
                            skipped("z.lnk"));
  EXPECT_EQ(read("out.prn"), crlf("ccc\n"));
  EXPECT_EQ(read("bin/run.log"), c_log);

  // Found before it is opened: the file that the destination's name names.
  std::filesystem::remove(dir_ / "a.lnk");
  std::filesystem::remove(dir_ / "z.lnk");
  std::filesystem::rename(dir_ / "out.prn", dir_ / "a.prn");
  result = run(std::string("'*' /PD:a.prn") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + skipped("a.prn") + printed("c.c", 4));
  EXPECT_EQ(read("a.prn"), crlf("ccc\n"));
}

TEST_F(FaultRun, ListEntryThatIsTheDestinationKeepsItsLine) {
  write("c.c", "ccc\n");
  touch("c.c", "1992-01-05 13:02:03");
  write("out.prn", "an old listing\n");
  write("bin/w.lst", "c.c\nout.prn 01JAN92 01:00:00 AM\n");
  auto result = run(std::string("/F:bin/w.lst /PD:out.prn") + kPage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + printed("C.C", 4) + "          OUT.PRN\rSkipped\n");
  EXPECT_EQ(read("out.prn"), crlf("ccc\n"));
  EXPECT_EQ(read("bin/w.lst"), "C.C 05JAN92 01:02:02 PM\nOUT.PRN 01JAN92 01:00:00 AM\n");
}

TEST_F(FaultRun, LogOrListThatCannotBeSavedStaysWholeAndIsReported) {
  write("a.c", "aaa\n");
  touch("a.c", "1992-01-05 13:02:03");
  std::filesystem::create_directory(dir_ / "logdir");
  write("logdir/inside", "kept");
  write("locked/w.lst", "a.c\n");
  struct Case {
    std::string args;
    std::string path;  // as typed
    std::string before;
    std::string after_printed;  // standard output after the banner
  } cases[] = {
      {"a.c /LF:nodir/run.log", "nodir/run.log", "",
       "nodir/run.log does not exist. nodir/run.log will be created\n" + printed("a.c", 4)},
      {"a.c /LF:logdir", "logdir", "",
       "logdir does not exist. logdir will be created\n" + printed("a.c", 4)},
      {"/F:locked/w.lst", "locked/w.lst", "a.c\n", printed("A.C", 4)},
  };
  UnwritableGuard locked(dir_ / "locked");
  ASSERT_TRUE(locked.ok());
  for (const Case& c : cases) {
    auto result = run(c.args + " /PD:out.prn" + kPage);
    EXPECT_EQ(result.status, 5) << c.args;
    EXPECT_EQ(result.out, kBanner + c.after_printed + "\n" + c.path + " could not be saved\n")
        << c.args;
    EXPECT_EQ(result.err.substr(0, c.path.size() + 8), "vesk: " + c.path + ": ") << c.args;
    EXPECT_EQ(read("out.prn"), crlf("aaa\n")) << c.args;
  }
  EXPECT_FALSE(exists("nodir"));
  EXPECT_EQ(read("logdir/inside"), "kept");
  EXPECT_EQ(read("locked/w.lst"), "a.c\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "locked"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(FaultRun, DestinationFailureKeepsItsStatusWhenTheLogIsNotSavedEither) {
  write("a.c", "aaa\n");
  auto result = run(std::string("a.c /LF:nodir/run.log /PD:/dev/full") + kPage);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kBanner + "nodir/run.log does not exist. nodir/run.log will be created\n" +
                            progress("a.c", 4) + "\nDestination /dev/full could not be written\n" +
                            "\nnodir/run.log could not be saved\n");
  EXPECT_EQ(result.err,
            "vesk: /dev/full: No space left on device\n"
            "vesk: nodir/run.log: No such file or directory\n");
}

TEST_F(FaultRun, AConsoleThatNobodyReadsNeverStopsARun) {
  // Enough lines that the progress count overflows any pipe's buffer.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "x\n";
  write("a.c", text);
  touch("a.c", "1992-01-05 13:02:03");
  const std::string listing = crlf(text);
  const std::string args = std::string(" a.c /LF:run.log /PD:out.prn") + kPage;

  // Standard output a pipe whose reader stops after ten bytes.
  ASSERT_EQ(
      shell("{ VESK_PROGRAM" + args + " 2>.stderr; echo $? >.status; } | head -c 10 >/dev/null"),
      0);
  EXPECT_EQ(read(".status"), "0\n");
  EXPECT_EQ(read(".stderr"), "");
  EXPECT_TRUE(read("out.prn") == listing);  // not compared by EXPECT_EQ: too long to show
  EXPECT_EQ(read("run.log"), kLogA);

  // Standard output and input closed: no file that the program opens takes
  // their place, so the console text goes nowhere.
  std::filesystem::remove(dir_ / "out.prn");
  std::filesystem::remove(dir_ / "run.log");
  ASSERT_EQ(shell("VESK_PROGRAM" + args + " <&- >&- 2>.stderr; echo $? >.status"), 0);
  EXPECT_EQ(read(".status"), "0\n");
  EXPECT_EQ(read(".stderr"), "");
  EXPECT_TRUE(read("out.prn") == listing);
  EXPECT_EQ(read("run.log"), kLogA);
  EXPECT_TRUE(read("a.c") == text);
}

}  // namespace

namespace {

// The run's own log or list is never its destination: nothing is printed
// and the file is left as it was.
TEST_F(FaultRun, TheRunsOwnLogOrListIsNeverTheDestination) {
  write("a.c", "aaa\n");
  const std::string list = "a.c\n";
  struct Case {
    std::string args;
    std::string file;
    std::string before;  // the file's bytes, empty when it does not exist
    std::string reason;
  } cases[] = {
      {"/F:files.lst /PD:files.lst", "files.lst", list, "the list file of this run"},
      {"/F:files.lst /PD:./files.lst", "files.lst", list, "the list file of this run"},
      {"a.c /LF:run.log /PD:run.log", "run.log", "", "the log file of this run"},
      {"a.c /LF:run.log /PD:run.log", "run.log", kLogA, "the log file of this run"},
      {"a.c /LF:run.log /PD:./run.log", "run.log", kLogA, "the log file of this run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " with " + (c.before.empty() ? "none" : c.before));
    std::error_code ignored;
    std::filesystem::remove(dir_ / c.file, ignored);
    if (!c.before.empty()) write(c.file, c.before);
    auto result = run(c.args + kPage);
    EXPECT_EQ(result.status, 1);
    std::string destination = c.args.substr(c.args.find("/PD:") + 4);
    EXPECT_TRUE(result.out.ends_with("\nDestination " + destination + " could not be opened\n"))
        << result.out;
    EXPECT_EQ(result.err, "vesk: " + destination + ": " + c.reason + "\n");
    EXPECT_EQ(exists(c.file), !c.before.empty());
    if (!c.before.empty()) {
      EXPECT_EQ(read(c.file), c.before);
    }
  }
}

// A source of |lines| numbered lines.
std::string numbered_source(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text +=
        "int v" + std::to_string(i) + " = " + std::to_string(i) + "; /* a line of a source */\n";
  }
  return text;
}

// The hidden temporary files that a PDF file is written to before it is whole.
int temporary_files(const std::filesystem::path& directory) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with(".vesk")) ++count;
  }
  return count;
}

// From its first byte to its close a PDF file (a preview, a PDF document to
// a file) is a temporary file: each ending signal removes it and ends the
// program by that signal, and a file of that name stays as it was.
TEST_F(FaultRun, AnEndingSignalLeavesNoPdfFileBehind) {
  write("big.c", numbered_source(150000));
  struct Case {
    std::string input;  // what comes before the program on its command line
    std::string args;
    std::string file;   // the PDF file
    std::string watch;  // a file whose first bytes tell that the PDF has begun
    const char* signal;
    int number;
  } cases[] = {
      {"", "big.c /PF:escp.def /PD:p.pdf", "p.pdf", "p.pdf", "TERM", SIGTERM},
      {"", "big.c /PF:escp.def /PD:p.pdf", "p.pdf", "p.pdf", "INT", SIGINT},
      {"", "big.c /PF:escp.def /PD:p.pdf", "p.pdf", "p.pdf", "HUP", SIGHUP},
      {"", "big.c /PF:escp.def /PD:p.pdf", "p.pdf", "p.pdf", "QUIT", SIGQUIT},
      {"", "big.c /PF:pdf.def /PD:doc.prn", "doc.prn", "doc.prn", "TERM", SIGTERM},
      {"", "big.c /PF:pdf.def /PD:old.pdf", "old.pdf", "", "INT", SIGINT},
      // Standard input that stalls after its first part.
      {"(head -c 2000000 big.c; sleep 3) | ", "- /PF:escp.def /PD:p.pdf", "p.pdf", "p.pdf", "TERM",
       SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " SIG" + c.signal);
    write("old.pdf", "an old preview\n");
    if (c.file != "old.pdf") std::filesystem::remove(dir_ / c.file);
    // With job control, a program started in the background still takes
    // SIGINT and SIGQUIT.
    std::string script = "set -m\n" + c.input + "'" + binary_ + "' " + c.args +
                         " > .stdout 2> .stderr & P=$!\n"
                         "n=0\n"
                         "while [ $n -lt 400 ] && [ -z \"$(find . -maxdepth 1 -size +0 \\( -name "
                         "'.vesk*' -o -name '" +
                         (c.watch.empty() ? std::string(".none") : c.watch) +
                         "' \\))\" ]; do sleep 0.05; n=$((n + 1)); done\n"
                         "kill -" +
                         c.signal + " $P; wait $P; echo $? > .status; wait\n";
    write(".script", script);
    std::string command = "cd '" + dir_.string() + "' && env -i PATH='" + dir_.string() +
                          "/bin:/usr/bin:/bin' TZ=UTC bash .script 2> /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(std::atoi(read(".status").c_str()), 128 + c.number) << read(".stderr");
    if (c.file == "old.pdf") {
      EXPECT_EQ(read("old.pdf"), "an old preview\n");
    } else {
      EXPECT_FALSE(exists(c.file));
    }
    EXPECT_EQ(temporary_files(dir_), 0);
  }
}

// Unmounts a file system mounted for a test when the test ends.
struct Unmount {
  std::string path;
  ~Unmount() { std::system(("umount '" + path + "'").c_str()); }
};

// A preview through a link to a file, on a file system that fills up: the
// run fails, and the link and the file it names stay as they were.
TEST_F(FaultRun, APdfFileThatCannotBeWrittenWholeLeavesLinkAndFileUntouched) {
  make_dir("small");
  const std::string small = (dir_ / "small").string();
  if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + small + "' 2> /dev/null").c_str()) != 0) {
    GTEST_SKIP() << "a small file system cannot be mounted here";
  }
  Unmount unmount{small};
  const std::string valuable = "int valuable(void) { return 42; }\n";
  write("small/valuable.c", valuable);
  std::filesystem::create_symlink("valuable.c", dir_ / "small/link.pdf");
  write("small/filler", std::string(40000, 'f'));
  write("big.c", numbered_source(10000));
  auto result = run("big.c /PF:escp.def /PD:small/link.pdf");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with("\nDestination small/link.pdf could not be written\n"))
      << result.out;
  EXPECT_EQ(result.err, "vesk: small/link.pdf: No space left on device\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "small/link.pdf"));
  EXPECT_EQ(std::filesystem::read_symlink(dir_ / "small/link.pdf"), "valuable.c");
  EXPECT_EQ(read("small/valuable.c"), valuable);
  EXPECT_EQ(temporary_files(dir_ / "small"), 0);
}

// In a sticky directory that all may write, a link that another user planted
// is not followed to write a log, a list, a destination file or a preview;
// one of the user's own is.
TEST_F(FaultRun, ALinkPlantedInASharedDirectoryIsNotFollowed) {
  write("k.c", "int k;\n");
  make_dir("shared");
  make_dir("private");
  std::filesystem::permissions(dir_ / "shared", std::filesystem::perms(01777));
  write("private/run.log", kLogA);
  write("private/w.lst", "k.c\n");
  const uid_t other = 65534;
  for (const char* name : {"run.log", "w.lst", "out.prn", "out.pdf"}) {
    std::filesystem::create_symlink(dir_ / "private" / name, dir_ / "shared" / name);
    ASSERT_EQ(lchown((dir_ / "shared" / name).c_str(), other, other), 0);
  }
  struct Case {
    std::string args;
    int status;
    std::string out_end;  // how standard output ends
    std::string name;     // as standard error names it
  } cases[] = {
      {"k.c /LF:shared/run.log /PD:out.prn", 5, "\nshared/run.log could not be saved\n",
       "shared/run.log"},
      {"/F:shared/w.lst /PD:out.prn", 5, "\nshared/w.lst could not be saved\n", "shared/w.lst"},
      {"k.c /PD:shared/out.prn", 1, "\nDestination shared/out.prn could not be opened\n",
       "shared/out.prn"},
      {"k.c /PF:escp.def /PD:shared/out.pdf", 1,
       "\nDestination shared/out.pdf could not be opened\n", "shared/out.pdf"},
  };
  for (const Case& c : cases) {
    auto result = run(c.args + kPage);
    EXPECT_EQ(result.status, c.status) << c.args;
    EXPECT_TRUE(result.out.ends_with(c.out_end)) << c.args << "\n" << result.out;
    EXPECT_EQ(result.err, "vesk: " + c.name + ": Permission denied\n") << c.args;
  }
  EXPECT_EQ(read("private/run.log"), kLogA);
  EXPECT_EQ(read("private/w.lst"), "k.c\n");
  EXPECT_FALSE(exists("private/out.prn"));
  EXPECT_FALSE(exists("private/out.pdf"));
  EXPECT_EQ(temporary_files(dir_ / "private"), 0);

  // The user's own link is followed.
  ASSERT_EQ(lchown((dir_ / "shared/out.prn").c_str(), geteuid(), getegid()), 0);
  auto result = run(std::string("k.c /PD:shared/out.prn") + kPage);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("private/out.prn"), crlf("int k;\n"));
}

// A FIFO that nobody reads cannot be opened, whether its name is a file's or
// a preview's; the run does not wait for a reader.
TEST_F(FaultRun, AFifoWithoutAReaderCannotBeOpened) {
  write("k.c", "int k;\n");
  for (const std::string name : {"ff", "ff.pdf"}) {
    ASSERT_EQ(shell("mkfifo " + name + " && timeout 20 VESK_PROGRAM k.c /PF:escp.def /PD:" + name +
                    " > .stdout 2> .stderr; echo $? > .status"),
              0);
    EXPECT_EQ(std::atoi(read(".status").c_str()), 1) << name;
    EXPECT_TRUE(read(".stdout").ends_with("\nDestination " + name + " could not be opened\n"))
        << read(".stdout");
    EXPECT_EQ(read(".stderr"), "vesk: " + name + ": No such device or address\n");
  }
}

}  // namespace
