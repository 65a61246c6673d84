// End-to-end: printing through a real print spooler, a private one that the
// fixture starts for these tests (tests/private_cupsd.sh) with its own
// socket, and through a network printer played by a listener in the test.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/private_spooler.h"
#include "test_support/test_listener.h"
#include "tests/e2e_support.h"

namespace {

using private_spooler::kScript;
using private_spooler::shell;
using private_spooler::slurp;

using e2e::kBanner;
namespace fs = std::filesystem;

// A driver for the queue "drv": it converts plain text, and marks what it
// converted, as a real driver would turn text into its printer's language.
const char kDriverFilter[] =
    "#!/bin/sh\n"
    "echo 'CONVERTED BY THE TEST DRIVER'\n"
    "if [ $# -ge 6 ]; then exec cat \"$6\"; else exec cat; fi\n";
const char kDriverPpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"VESKTEST.PPD\"\n"
    "*Manufacturer: \"VESK\"\n"
    "*Product: \"(VESK test driver)\"\n"
    "*ModelName: \"VESK test driver\"\n"
    "*ShortNickName: \"VESK test driver\"\n"
    "*NickName: \"VESK test driver\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n"
    "*FileSystem: False\n"
    "*Throughput: \"1\"\n"
    "*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n"
    "*cupsFilter: \"text/plain 0 vesktestfilter\"\n"
    "*OpenUI *PageSize/Page Size: PickOne\n"
    "*DefaultPageSize: Letter\n"
    "*PageSize Letter/Letter: \"\"\n"
    "*CloseUI: *PageSize\n"
    "*DefaultImageableArea: Letter\n"
    "*ImageableArea Letter/Letter: \"0 0 612 792\"\n"
    "*DefaultPaperDimension: Letter\n"
    "*PaperDimension Letter/Letter: \"612 792\"\n";

// The names of the files that the console |out| shows as "Printed", in
// order, separated by ", ".
std::string printed_names(const std::string& out) {
  std::string names;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("          ") || !line.ends_with("Printed")) continue;
    if (!names.empty()) names += ", ";
    names += line.substr(10, line.find('\r') - 10);
  }
  return names;
}

// |text| with every |from| in it made |to|.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The driver of the queue "a4drv": the driver of "drv" with A4 for its
// Letter, as PostScript sizes (the spooler makes 20990 by 29704 hundredths
// of a millimetre of them), and a PDF passed on as it is.
std::string a4_driver_ppd() {
  std::string ppd = replaced(kDriverPpd, "text/plain 0 vesktestfilter", "application/pdf 0 -");
  return replaced(replaced(ppd, "Letter", "A4"), "612 792", "595 842");
}

// What |command| writes on standard output.
std::string shell_output(const std::string& command) {
  const std::string out = fs::temp_directory_path() / ("vesk-out-" + std::to_string(getpid()));
  shell(command + " > '" + out + "'");
  std::string text = slurp(out);
  fs::remove(out);
  return text;
}

// One private spooler for the whole suite, with the queues "raw" (no
// driver), "dflt" (no driver, the default queue), "drv" (with a driver),
// "a4" (no driver, A4 its default media) and "a4drv" (a driver whose
// default paper is A4). Each queue's test backend copies its jobs to
// out/QUEUE.prn, their titles to out/QUEUE.prn.title and their options to
// out/QUEUE.prn.options.
class Spooler : public e2e::ProgramTest {
 protected:
  static void SetUpTestSuite() {
    if (!spooler_.make("vcups.") || !spooler_.start()) return;
    const std::string& root = spooler_.root;
    fs::create_directories(root + "/lib/filter");
    std::ofstream(root + "/lib/filter/vesktestfilter") << kDriverFilter;
    fs::permissions(root + "/lib/filter/vesktestfilter", fs::perms(0755));
    std::ofstream(root + "/driver.ppd") << kDriverPpd;
    std::ofstream(root + "/a4driver.ppd") << a4_driver_ppd();
    ready_ = spooler_.add_queue("raw") && spooler_.add_queue("dflt") &&
             shell(spooler_.env() + " lpadmin -d dflt" + spooler_.log()) == 0 &&
             spooler_.add_queue("drv", root + "/driver.ppd") &&
             spooler_.add_queue("a4", "", " -o media-default=iso_a4_210x297mm") &&
             spooler_.add_queue("a4drv", root + "/a4driver.ppd");
  }

  static void TearDownTestSuite() { spooler_.stop(); }

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(ready_) << "the private spooler did not start:\n" << spooler_.start_log();
    write("VESK.DEF", slurp(std::string(VESK_SOURCE_DIR) + "/printers/escp.def"));
    write("a.c", "int a; /* \x02one\x02 */\n\tif (a) { a = 2; }\n");
    write("b.c", "// two\n\x19slanted\x19 \x13under\x13\n\fpage two\n");
    write("notes.txt", "not matched\n");
  }

  static std::string server() { return spooler_.server(); }
  static std::string env() { return spooler_.env(); }

  // Waits until the queue has done all its jobs; returns what the last one
  // delivered, and its title in |title|.
  static std::string delivered(const std::string& queue, std::string* title = nullptr) {
    EXPECT_EQ(spooler_.wait(queue), 0);
    if (title != nullptr) *title = spooler_.out(queue, ".title");
    return spooler_.out(queue);
  }

  static void forget(const std::string& queue) { spooler_.forget(queue); }

  // The same run into a file, for comparison.
  std::string printed_to_file(const std::string& args) {
    auto result = run(args + " /PD:file.prn", env());
    EXPECT_EQ(result.status, 0) << result.out;
    return read("file.prn");
  }

  // Starts a list run of |files| files to CUPS:|queue| in the background,
  // with the environment |environment|; once |printed| files are printed,
  // runs |action| ("$P" in it is the program's process). Returns the run.
  e2e::RunResult list_run_with(const std::string& queue, int files, int printed,
                               const std::string& action, const std::string& environment) {
    std::string list;
    for (int i = 0; i < files; ++i) {
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) in
      // Release about a literal on the left of +.
      std::string name = "f";
      name += std::to_string(i);
      name += ".c";
      std::string text = "int f";
      text += std::to_string(i);
      text += "; ";
      text += std::string(600, 'x');
      text += "\n";
      write(name, text);
      list += name + "\n";
    }
    write("files.lst", list);
    // The list run shows each file's status before its pause. The console
    // file exists before the program starts, so that the first look at it
    // never misses it.
    write(".script", ": > .stdout\n'" + binary_ + "' /F:files.lst /PD:CUPS:" + queue +
                         " > .stdout 2> .stderr & P=$!\n"
                         "while [ \"$(grep -c Printed .stdout)\" -lt " +
                         std::to_string(printed) +
                         " ] && kill -0 $P 2> /dev/null; do sleep 0.05; done\n" + action +
                         "\nwait $P; echo $? > .status\n");
    EXPECT_EQ(shell("cd '" + dir_.string() + "' && env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin " +
                    environment + " sh .script"),
              0);
    e2e::RunResult result;
    result.out = read(".stdout");
    result.err = read(".stderr");
    result.status = std::atoi(read(".status").c_str());
    EXPECT_EQ(read("files.lst"), list);  // never rewritten by a job that did not print
    return result;
  }

  // The jobs still to be done on the spooler at |server|.
  static std::string queued(const std::string& server) {
    std::string path = spooler_.root + "/queued.txt";
    shell("CUPS_SERVER='" + server + "' lpstat -o > '" + path + "' 2>&1");
    return slurp(path);
  }

  static inline private_spooler::PrivateSpooler spooler_;
  static inline bool ready_ = false;
};

TEST_F(Spooler, RawJobOnANamedQueueHoldsTheBytesOfAFileRun) {
  const std::string expected = printed_to_file("'*.c' /HD /N /HC /WS");
  ASSERT_GT(expected.size(), 300u);
  forget("raw");
  auto result = run("'*.c' /HD /N /HC /WS /PD:CUPS:raw", env());
  EXPECT_EQ(result.status, 0) << result.out;
  std::string title;
  EXPECT_EQ(delivered("raw", &title), expected);
  EXPECT_EQ(title, "*.c");  // the file pattern, as typed
}

TEST_F(Spooler, DefaultQueueThroughPrnAndThroughTheBarePrefix) {
  const std::string expected = printed_to_file("'*.c' /N");
  for (const char* name : {"PRN", "lpt1:", "cups:"}) {
    forget("dflt");
    auto result = run(std::string("'*.c' /N /PD:") + name, env());
    EXPECT_EQ(result.status, 0) << name << "\n" << result.out;
    EXPECT_EQ(delivered("dflt"), expected) << name;
  }
  // PRN is also the destination when none is given.
  forget("dflt");
  EXPECT_EQ(run("'*.c' /N", env()).status, 0);
  EXPECT_EQ(delivered("dflt"), expected);
  // The spooler's own variables choose another default queue.
  forget("raw");
  EXPECT_EQ(run("'*.c' /N", env() + " PRINTER=raw").status, 0);
  EXPECT_EQ(delivered("raw"), expected);
}

// A printer that takes PDF documents gets the listing drawn as pages, as a
// PDF job that the spooler converts for it: the same pages as a preview,
// on a named queue and on the default one through PRN; never on a device.
TEST_F(Spooler, PdfDocumentPrinterGetsAPdfJob) {
  ASSERT_EQ(run("'*.c' /HD /N /HC /PF:pdf.def /PD:preview.pdf").status, 0);
  const std::string pages = "pdfinfo '" + (dir_ / "preview.pdf").string() + "' | grep '^Pages:'";
  const std::string preview_pages = shell_output(pages);
  ASSERT_NE(preview_pages, "");
  for (const char* queue : {"raw", "dflt"}) {
    SCOPED_TRACE(queue);
    forget(queue);
    const std::string destination = std::string(queue) == "raw" ? "CUPS:raw" : "PRN";
    auto result = run("'*.c' /HD /N /HC /PF:pdf.def /PD:" + destination, env());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::string job = delivered(queue);
    EXPECT_TRUE(job.starts_with("%PDF-")) << job.substr(0, 16);
    EXPECT_EQ(slurp(spooler_.root + "/out/" + queue + ".prn.type"), "application/pdf");
    write("job.pdf", job);
    EXPECT_EQ(shell_output("pdfinfo '" + (dir_ / "job.pdf").string() + "' | grep '^Pages:'"),
              preview_pages);
  }
  auto result = run("'*.c' /PF:pdf.def /PD:LPT2", env());
  EXPECT_EQ(result.status, 1);
  // Only the first line: a leak checker may add its report of the fonts after it.
  EXPECT_TRUE(result.err.starts_with(
      "vesk: LPT2: a printer that takes PDF documents is never written as a device\n"))
      << result.err;
}

// The size of every page of the PDF |pdf|, each once.
std::set<std::string> page_sizes(const std::string& pdf) {
  return e2e::pdf_page_sizes(shell_output("pdfinfo -f 1 -l 10000 '" + pdf + "'"));
}

// A PDF job is drawn on its queue's default paper, named by media-default
// or by the driver's media-col-default, whatever the system's paper; a
// queue without one, a network printer and a file take the system's paper.
TEST_F(Spooler, PdfIsDrawnOnTheQueuesPaperElseOnTheSystems) {
  write("a4.conf", "a4\n");
  const std::string a4 = "595.276 x 841.89 pts (A4)";
  const std::string a5 = "419.528 x 595.276 pts";
  const std::string letter = "612 x 792 pts (letter)";
  struct Case {
    std::string destination;
    std::string environment;
    std::string size;
  } cases[] = {
      {"CUPS:a4", "PAPERSIZE=letter", a4},
      {"CUPS:a4drv", "PAPERSIZE=letter", a4},
      {"PRN", "PRINTER=a4drv PAPERSIZE=letter", a4},
      {"CUPS:raw", "PAPERSIZE=letter", letter},
      {"CUPS:raw", "PAPERSIZE=a4", a4},
      {"CUPS:raw", "PAPERSIZE=nosuch PAPERCONF=a4.conf", a4},
      {"job.out", "PAPERSIZE=a4", a4},
      {"job.out", "PAPERSIZE=letter", letter},
      {"socket", "PAPERSIZE=a4", a4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination + " " + c.environment);
    std::string destination = c.destination;
    std::unique_ptr<TestListener> printer;
    if (destination == "socket") {
      printer = std::make_unique<TestListener>();
      ASSERT_NE(printer->port(), 0);
      destination = "socket://127.0.0.1:" + std::to_string(printer->port());
    }
    std::string queue = destination.starts_with("CUPS:") ? destination.substr(5) : "";
    if (destination == "PRN") queue = "a4drv";
    if (!queue.empty()) forget(queue);
    auto result = run("'*.c' /HD /N /PF:pdf.def /PD:" + destination, env() + " " + c.environment);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    std::string pdf = printer != nullptr ? printer->received()
                      : queue.empty()    ? read("job.out")
                                         : delivered(queue);
    ASSERT_TRUE(pdf.starts_with("%PDF-")) << pdf.substr(0, 16);
    write("job.pdf", pdf);
    EXPECT_EQ(page_sizes((dir_ / "job.pdf").string()), std::set<std::string>{c.size});
  }
  // Short lines on short pages fit on A5, which is then the sheet.
  write("c.c", "int c;\n");
  forget("raw");
  ASSERT_EQ(run("c.c /LL:50 /PL:48 /PF:pdf.def /PD:CUPS:raw", env() + " PAPERSIZE=a5").status, 0);
  write("job.pdf", delivered("raw"));
  EXPECT_EQ(page_sizes((dir_ / "job.pdf").string()), std::set<std::string>{a5});
}

// The definition's OPTIONS go with every spooler job, raw or PDF, as the
// spooler's own commands send them; an option the spooler refuses is a job
// it refuses. A file never sees them.
TEST_F(Spooler, OptionsOfTheDefinitionGoWithTheJob) {
  write("plain.def", "* plain text\n");
  write("twoup.def", "OPTIONS number-up=2 orientation-requested=4 * two pages a sheet\n");
  write("bad.def", "OPTIONS sides=one-sided number-up=3\n");
  const std::string plain = printed_to_file("'*.c' /PF:plain.def");
  EXPECT_EQ(printed_to_file("'*.c' /PF:twoup.def"), plain);
  struct Case {
    std::string args;
    std::string queue;
    std::string environment;
    std::vector<std::string> options;  // each among the job's options
    std::string type;                  // the job's document format
  } cases[] = {
      {"'*.c' /PF:twoup.def /PD:CUPS:raw",
       "raw",
       "",
       {"number-up=2", "orientation-requested=4"},
       "application/vnd.cups-raw"},
      {"'*.c' /PF:twoup.def",
       "dflt",
       "",
       {"number-up=2", "orientation-requested=4"},
       "application/vnd.cups-raw"},
      {"'*.c' /HD /N /RN /PF:pdf-2up.def /PD:CUPS:raw",
       "raw",
       "",
       {"number-up=2", "orientation-requested=4", "sides=two-sided-long-edge"},
       "application/pdf"},
      {"'*.c' /HD /N /RN /PF:pdf-2up.def /PD:PRN",
       "raw",
       "PRINTER=raw",
       {"number-up=2", "orientation-requested=4", "sides=two-sided-long-edge"},
       "application/pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    forget(c.queue);
    auto result = run(c.args, env() + " " + c.environment);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::string job = delivered(c.queue);
    if (c.type == "application/pdf") {
      EXPECT_TRUE(job.starts_with("%PDF-")) << job.substr(0, 16);
    } else {
      EXPECT_EQ(job, plain);
    }
    EXPECT_EQ(slurp(spooler_.root + "/out/" + c.queue + ".prn.type"), c.type);
    std::istringstream given(slurp(spooler_.root + "/out/" + c.queue + ".prn.options"));
    std::set<std::string> options{std::istream_iterator<std::string>(given),
                                  std::istream_iterator<std::string>()};
    for (const std::string& option : c.options) EXPECT_EQ(options.count(option), 1u) << option;
  }
  // Without OPTIONS the job asks for none of them.
  forget("raw");
  ASSERT_EQ(run("'*.c' /PF:plain.def /PD:CUPS:raw", env()).status, 0);
  EXPECT_EQ(delivered("raw"), plain);
  EXPECT_EQ(slurp(spooler_.root + "/out/raw.prn.options").find("number-up"), std::string::npos);

  for (const char* definition : {"bad.def", "pdf.def"}) {
    SCOPED_TRACE(definition);
    if (std::string(definition) == "pdf.def") {
      write("bad.def",
            slurp(std::string(VESK_SOURCE_DIR) + "/printers/pdf.def") + "OPTIONS number-up=3\n");
    }
    auto result = run("'*.c' /PF:bad.def /PD:CUPS:raw", env());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kBanner + "          a.c\r\nDestination CUPS:raw could not be opened\n");
    // Only the first line: a leak checker may add its report of the fonts after it.
    EXPECT_TRUE(result.err.starts_with("vesk: CUPS:raw: Bad number-up value 3.\n")) << result.err;
    EXPECT_EQ(queued(server()), "");
  }
}

// The PDF job of pdf.def holds every character of a UTF-8 source, as the
// preview does: the spooler gets the same text.
TEST_F(Spooler, APdfJobHoldsEveryCharacterOfAUtf8Source) {
  const std::string line =
      "// caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9C\xE2\x80\x9D \xE2\x82\xAC"
      "5 \xCE\xA9 "
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  write("u.txt", line + "\n");
  forget("raw");
  auto result = run("u.txt /PF:pdf.def /PD:CUPS:raw", env());
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  write("job.pdf", delivered("raw"));
  const std::string text = shell_output("pdftotext '" + (dir_ / "job.pdf").string() + "' -");
  EXPECT_EQ(text.substr(0, text.find('\n')), line);
}

TEST_F(Spooler, ListRunTitlesTheJobWithTheListFile) {
  write("files.lst", "a.c\nb.c\n");
  forget("raw");
  auto result = run("/F:files.lst /PD:CUPS:raw", env());
  EXPECT_EQ(result.status, 0) << result.out;
  std::string title;
  EXPECT_FALSE(delivered("raw", &title).empty());
  EXPECT_EQ(title, "files.lst");
}

// A queue with a driver converts what it takes for text; the raw job passes
// it by, so every byte arrives as the program wrote it.
TEST_F(Spooler, QueueWithADriverKeepsEveryByteOfTheRawJob) {
  write("plain.def", "* no commands: the listing is plain text\n");
  const std::string expected = printed_to_file("'*.c' /PF:plain.def");
  // The same bytes sent as an ordinary job go through the driver.
  forget("drv");
  ASSERT_EQ(shell("CUPS_SERVER='" + server() + "' lp -d drv '" + (dir_ / "file.prn").string() +
                  "' > /dev/null"),
            0);
  EXPECT_EQ(delivered("drv"), "CONVERTED BY THE TEST DRIVER\n" + expected);

  forget("drv");
  auto result = run("'*.c' /PF:plain.def /PD:CUPS:drv", env());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(delivered("drv"), expected);
}

TEST_F(Spooler, MissingQueueCannotBeOpened) {
  auto result = run("'*.c' /PD:CUPS:nosuch", env());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ((result.out + result.err),
            kBanner + "          a.c\r\nDestination CUPS:nosuch could not be opened\n" +
                "vesk: CUPS:nosuch: no print queue named nosuch\n");
}

// A spooler that has been stopped: the named queue cannot be opened, and PRN
// falls back to the printer devices.
TEST_F(Spooler, StoppedSpoolerCannotBeOpened) {
  std::string other = (dir_ / "other").string();
  fs::create_directories(other);
  ASSERT_EQ(shell("'" + kScript + "' start '" + other + "' > /dev/null 2>&1"), 0);
  ASSERT_EQ(shell("'" + kScript + "' stop '" + other + "'"), 0);
  const std::string stopped = "CUPS_SERVER='" + other + "/cups.sock'";

  auto result = run("'*.c' /PD:CUPS:raw", stopped);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ((result.out + result.err)
                .rfind(kBanner + "          a.c\r\nDestination CUPS:raw could not be opened\n" +
                           "vesk: CUPS:raw: the print spooler at " + other +
                           "/cups.sock does not answer: ",
                       0),
            0u)
      << (result.out + result.err);

  if (fs::exists("/dev/lp0") || fs::exists("/dev/usb/lp0")) return;  // a real printer port
  result = run("'*.c' /PD:PRN", stopped);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE((result.out + result.err)
                .find("Destination PRN could not be opened\nvesk: PRN: the print spooler at "),
            std::string::npos)
      << (result.out + result.err);
  EXPECT_NE((result.out + result.err)
                .find("; /dev/lp0: No such file or directory; /dev/usb/lp0: No such file "
                      "or directory\n"),
            std::string::npos)
      << (result.out + result.err);
}

// A spooler that answers but has no default queue: PRN falls back to the
// printer devices rather than failing on the spooler.
TEST_F(Spooler, NoDefaultQueueFallsBackToTheDevices) {
  if (fs::exists("/dev/lp0") || fs::exists("/dev/usb/lp0")) return;  // a real printer port
  std::string other = (dir_ / "empty").string();
  fs::create_directories(other);
  ASSERT_EQ(shell("'" + kScript + "' start '" + other + "' > /dev/null 2>&1"), 0);
  auto result = run("'*.c' /PD:PRN", "CUPS_SERVER='" + other + "/cups.sock'");
  shell("'" + kScript + "' stop '" + other + "'");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE((result.out + result.err)
                .find("vesk: PRN: the print spooler has no default queue; /dev/lp0: "),
            std::string::npos)
      << (result.out + result.err);
}

// A job that the spooler did not take whole fails, logs nothing, leaves
// nothing queued; an ending signal cancels the job and ends the program by
// that signal.
TEST_F(Spooler, JobThatIsNotConfirmedIsAWriteFailureAndIsCancelled) {
  std::string limited = (dir_ / "lim").string();
  fs::create_directories(limited);
  ASSERT_EQ(shell("LIMIT_REQUEST_BODY=4000 '" + kScript + "' start '" + limited + "' > /dev/null"),
            0);
  const std::string limited_env = "CUPS_SERVER='" + limited + "/cups.sock'";
  ASSERT_EQ(shell(limited_env + " lpadmin -p lim -E -v 'vesksink:" + limited + "/out/lim.prn'"), 0);
  std::string admin = "CUPS_SERVER='" + server() + "' lpadmin ";
  ASSERT_EQ(shell(admin + "-p c1 -E -v 'vesksink:" + spooler_.root + "/out/c1.prn'"), 0);
  ASSERT_EQ(shell(admin + "-p c2 -E -v 'vesksink:" + spooler_.root + "/out/c2.prn'"), 0);
  ASSERT_EQ(shell(admin + "-p c3 -E -v 'vesksink:" + spooler_.root + "/out/c3.prn'"), 0);
  struct Case {
    std::string queue;
    std::string action;
    std::string server;
    int status;
    std::string reason;  // the start of standard error
  } cases[] = {
      {"c1", "CUPS_SERVER='" + server() + "' cancel -a c1", server(), 1,
       "vesk: CUPS:c1: the job was cancelled on the print spooler\n"},
      {"c2", "CUPS_SERVER='" + server() + "' lpadmin -x c2", server(), 1, "vesk: CUPS:c2: "},
      {"lim", "", limited + "/cups.sock", 1, "vesk: CUPS:lim: Request Entity Too Large\n"},
      {"c3", "kill -TERM $P", server(), 128 + SIGTERM, ""},
      {"lim", "kill -KILL $(cat '" + limited + "/cupsd.pid')", limited + "/cups.sock", 1,
       "vesk: CUPS:lim: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue + ": " + c.action);
    auto result = list_run_with(c.queue, 8, 2, c.action, "CUPS_SERVER='" + c.server + "'");
    EXPECT_EQ(result.status, c.status);
    const bool spooler_gone = c.action.find("KILL") != std::string::npos;
    // Besides the reason: the files shown as printed, which were not, and
    // the cancel that could not reach a spooler that is gone.
    size_t lines = c.reason.empty() ? 0 : 1;
    EXPECT_NE(("\n" + result.err).find("\n" + c.reason), std::string::npos) << result.err;
    if (c.status == 1) {
      const std::string shown = printed_names(result.out);
      EXPECT_TRUE(shown.starts_with("F0.C, F1.C")) << result.out;  // as the list run shows them
      EXPECT_NE(
          result.err.find("vesk: CUPS:" + c.queue + ": the job was not printed: " + shown + "\n"),
          std::string::npos)
          << result.err;
      ++lines;
    }
    if (spooler_gone) {
      EXPECT_NE(result.err.find("vesk: CUPS:lim: the job could not be cancelled: job "),
                std::string::npos)
          << result.err;
      EXPECT_NE(result.err.find(" on lim may still print\n"), std::string::npos) << result.err;
      ++lines;
    }
    EXPECT_EQ(static_cast<size_t>(std::count(result.err.begin(), result.err.end(), '\n')), lines)
        << result.err;
    if (c.status == 1) {
      EXPECT_TRUE(result.out.ends_with("\nDestination CUPS:" + c.queue + " could not be written\n"))
          << result.out;
    } else {
      EXPECT_EQ(result.out.find("could not be written"), std::string::npos) << result.out;
    }
    if (!spooler_gone) {
      EXPECT_EQ(queued(c.server), "");
    }
  }
  shell("'" + kScript + "' stop '" + limited + "'");
}

// A spooler that stops answering in the middle of a job: an interrupt still
// ends the run, and the cancel that cannot reach the spooler is said, with
// the job's number, since the spooler prints the job once it goes on.
TEST_F(Spooler, CancelThatDoesNotReachTheSpoolerIsSaid) {
  std::string frozen = (dir_ / "frz").string();
  fs::create_directories(frozen);
  ASSERT_EQ(shell("'" + kScript + "' start '" + frozen + "' > /dev/null"), 0);
  const std::string frozen_env = "CUPS_SERVER='" + frozen + "/cups.sock'";
  ASSERT_EQ(shell(frozen_env + " lpadmin -p fz -E -v 'vesksink:" + frozen + "/out/fz.prn'"), 0);
  const std::string pid = "$(cat '" + frozen + "/cupsd.pid')";
  auto started = std::chrono::steady_clock::now();
  auto result = list_run_with("fz", 8, 2, "kill -STOP " + pid + "; kill -TERM $P", frozen_env);
  // The cancel waits as long as every other request.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(45));
  shell("kill -CONT " + pid);
  EXPECT_EQ(result.status, 128 + SIGTERM);
  const std::string before = "vesk: CUPS:fz: the job could not be cancelled: job ";
  const std::string after = " on fz may still print\n";
  ASSERT_TRUE(result.err.starts_with(before) && result.err.ends_with(after)) << result.err;
  const std::string job =
      result.err.substr(before.size(), result.err.size() - before.size() - after.size());
  EXPECT_EQ(job.find_first_not_of("0123456789"), std::string::npos) << job;
  // The number is the job's own.
  std::string jobs = frozen + "/jobs.txt";
  shell(frozen_env + " lpstat -W all -o fz > '" + jobs + "' 2>&1");
  EXPECT_NE(slurp(jobs).find("fz-" + job + " "), std::string::npos) << slurp(jobs);
  shell("'" + kScript + "' stop '" + frozen + "'");
}

// PRINTER and LPDEST are followed as the spooler's own commands follow them;
// an empty one counts as unset. A queue is never a preview.
TEST_F(Spooler, QueueNamedByTheEnvironmentMustExist) {
  const std::string expected = printed_to_file("a.c /N");
  struct Case {
    std::string destination;
    std::string environment;
    std::string queue;   // where the job goes, when it prints
    std::string reason;  // standard error, when it does not
  } cases[] = {
      {"PRN", "PRINTER=nosuch", "", "vesk: PRN: no print queue named nosuch\n"},
      {"CUPS:", "LPDEST=nosuch PRINTER=raw", "", "vesk: CUPS:: no print queue named nosuch\n"},
      {"PRN", "PRINTER= LPDEST=", "dflt", ""},
      {"PRN", "LPDEST=raw PRINTER=dflt", "raw", ""},
      {"CUPS:x.pdf", "", "", "vesk: CUPS:x.pdf: no print queue named x.pdf\n"},
      // An instance prints on its queue, whichever way it is named.
      {"CUPS:raw/inst", "", "raw", ""},
      {"PRN", "PRINTER=raw/inst", "raw", ""},
      {"CUPS:nosuch/inst", "", "", "vesk: CUPS:nosuch/inst: no print queue named nosuch\n"},
      {"CUPS:/inst", "", "", "vesk: CUPS:/inst: no print queue named /inst\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination + " " + c.environment);
    if (!c.queue.empty()) forget(c.queue);
    auto result = run("a.c /N /PD:" + c.destination, env() + " " + c.environment);
    EXPECT_EQ(result.err, c.reason);
    if (c.queue.empty()) {
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(result.out.ends_with("\nDestination " + c.destination + " could not be opened\n"))
          << result.out;
    } else {
      EXPECT_EQ(result.status, 0) << result.out;
      EXPECT_EQ(delivered(c.queue), expected);
    }
  }
  EXPECT_EQ(queued(server()), "");
}

TEST_F(Spooler, JobWithNothingInItIsNotSentAndSucceeds) {
  write("plain.def", "* no commands\n");
  write("empty.c", "");
  auto result = run("empty.c /PF:plain.def /PD:CUPS:raw", env());
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(queued(server()), "");
}

// A PDF job into which nothing was printed is not sent either: no blank
// sheet comes out.
TEST_F(Spooler, PdfJobWithNothingPrintedIsNotSent) {
  write("empty.c", "");
  for (const std::string file : {"empty.c", "-"}) {
    forget("raw");
    auto result = run(file + " /PF:pdf.def /PD:CUPS:raw", env());
    EXPECT_EQ(result.status, 0) << file << result.out << result.err;
    EXPECT_EQ(result.err, "") << file;
    EXPECT_EQ(delivered("raw"), "") << file;
    EXPECT_FALSE(fs::exists(spooler_.root + "/out/raw.prn")) << file;
  }
  EXPECT_EQ(queued(server()), "");
}

// Ctrl-C typed while standard input, a terminal, is read into a job: the run
// ends at once, by the signal, and the job is cancelled.
TEST_F(Spooler, CtrlCWhileStandardInputIsReadCancelsTheJob) {
  forget("raw");
  int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string side = ptsname(terminal);
  const std::string server_variable = server();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program in a session of its own, the terminal its controlling one.
    setsid();
    int tty = open(side.c_str(), O_RDWR);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0 || chdir(dir_.c_str()) != 0) _exit(127);
    for (int descriptor = 0; descriptor <= 2; ++descriptor) dup2(tty, descriptor);
    signal(SIGINT, SIG_DFL);
    setenv("CUPS_SERVER", server_variable.c_str(), 1);
    execl(binary_.c_str(), "vesk", "-", "/PD:CUPS:raw", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Reads what the program wrote to the terminal, for up to |milliseconds|.
  std::string screen;
  auto drain = [&](int milliseconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
      pollfd wait{terminal, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      char bytes[256];
      ssize_t count = ::read(terminal, bytes, sizeof bytes);
      if (count <= 0) break;
      screen.append(bytes, static_cast<size_t>(count));
    }
  };
  ASSERT_EQ(::write(terminal, "int x;\n", 7), 7);
  // The line is read into the open job.
  drain(1500);
  ASSERT_EQ(::write(terminal, "\x03", 1), 1);
  auto interrupted = std::chrono::steady_clock::now();
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - interrupted < std::chrono::seconds(10)) {
    drain(20);
  }
  auto took = std::chrono::steady_clock::now() - interrupted;
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "still running 10 s after Ctrl-C";
  }
  close(terminal);
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << screen;
  EXPECT_EQ(screen.find("Printed"), std::string::npos) << screen;
  EXPECT_EQ(queued(server()), "");
  EXPECT_EQ(delivered("raw"), "");
}

// The reason for a spooler that cannot be reached is the system's own; one
// that takes the connection and never answers is waited for no longer than
// a signal comes.
TEST_F(Spooler, SpoolerThatCannotBeReachedGivesTheSystemsReason) {
  write("regular", "");
  struct Case {
    std::string server;
    std::string reason;
  } cases[] = {
      {(dir_ / "nosuch.sock").string(), "No such file or directory"},
      {(dir_ / "regular").string(), "Connection refused"},
  };
  for (const Case& c : cases) {
    auto result = run("a.c /PD:CUPS:q1", "CUPS_SERVER='" + c.server + "'");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "vesk: CUPS:q1: the print spooler at " + c.server +
                              " does not answer: " + c.reason + "\n");
  }
  // A socket that is listened on but never accepted from: the connection is
  // made, and no answer ever comes.
  const std::string mute = (dir_ / "mute.sock").string();
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(mute.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, mute.data(), mute.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  write(".script", "'" + binary_ +
                       "' a.c /PD:PRN > .stdout 2> .stderr & P=$!\n"
                       "sleep 1; kill -TERM $P; wait $P; echo $? > .status\n");
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(shell("cd '" + dir_.string() + "' && env -i PATH=/usr/bin:/bin CUPS_SERVER='" + mute +
                  "' PRINTER=q1 sh .script"),
            0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  close(listener);
  EXPECT_EQ(std::atoi(read(".status").c_str()), 128 + SIGTERM);
  EXPECT_EQ(read(".stderr"), "");
}

class NetworkPrinter : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    write("VESK.DEF", "INIT 1BH @\nBOLDON 1BH E\nBOLDOFF 1BH F\n");
    write("a.c", "int a; /* \x02one\x02 */\n");
  }
};

TEST_F(NetworkPrinter, ReceivesTheBytesOfAFileRun) {
  ASSERT_EQ(run("a.c /WS /PD:file.prn").status, 0);
  TestListener printer;
  ASSERT_NE(printer.port(), 0);
  auto result = run("a.c /WS /PD:socket://127.0.0.1:" + std::to_string(printer.port()));
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(printer.received(), read("file.prn"));
}

TEST_F(NetworkPrinter, NoListenerCannotBeOpened) {
  int port = 0;
  {
    TestListener gone;
    port = gone.port();
    ASSERT_EQ(run("a.c /PD:socket://127.0.0.1:" + std::to_string(port)).status, 0);
  }
  const std::string name = "socket://127.0.0.1:" + std::to_string(port);
  auto result = run("a.c /PD:" + name);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ((result.out + result.err), kBanner + "          a.c\r\nDestination " + name +
                                           " could not be opened\nvesk: " + name + ": 127.0.0.1:" +
                                           std::to_string(port) + ": Connection refused\n");
}

}  // namespace

namespace {

// Addresses that name no port, and a printer that resets the connection
// before it took every byte: nothing counts as printed, nothing is logged.
TEST_F(NetworkPrinter, FaultsOfTheAddressOrThePrinterAreFailures) {
  write("b.c", std::string(200, 'b') + "\n");
  TestListener resets(165);
  ASSERT_NE(resets.port(), 0);
  const std::string reset_name = "socket://127.0.0.1:" + std::to_string(resets.port());
  struct Case {
    std::string destination;
    std::string failure;  // the end of standard output
    std::string reason;   // standard error
  } cases[] = {
      {"socket://127.0.0.1:74636", "opened", "port out of range"},
      {"socket://127.0.0.1:65536", "opened", "port out of range"},
      {"socket://127.0.0.1:0", "opened", "port out of range"},
      {"socket://127.0.0.1:91x", "opened", "not a port number"},
      {reset_name, "written", "the printer reset the connection"},
  };
  for (const Case& c : cases) {
    auto result = run("'*.c' /LF:run.log /PD:" + c.destination);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.ends_with("\nDestination " + c.destination + " could not be " +
                                     c.failure + "\n"))
        << result.out;
    std::string reasons = "vesk: " + c.destination + ": " + c.reason + "\n";
    if (c.failure == "written") {
      // The files shown as printed before the reset, a.c at least, were not.
      const std::string shown = printed_names(result.out);
      EXPECT_TRUE(shown.starts_with("a.c")) << result.out;
      reasons += "vesk: " + c.destination + ": the job was not printed: " + shown + "\n";
    }
    EXPECT_EQ(result.err, reasons);
    EXPECT_FALSE(exists("run.log")) << c.destination;
  }
}

// The slow tests, 10 s each: a printer that takes nothing is waited for,
// the user is told after 10 s, and an ending signal still ends the program;
// one that took every byte but keeps the connection open is waited for and
// said to be slow to end it, never to take nothing.
TEST_F(NetworkPrinter, QuietPrinterIsWaitedForAndSaidSo) {
  std::string lines;
  for (int i = 0; i < 300000; ++i) lines += "line of a long listing that no printer takes\n";
  write("big.c", lines);
  struct Case {
    long listener;
    const char* file;
    const char* tenths;  // how long the script waits for the notice
    const char* notice;
  } const cases[] = {
      {TestListener::kNeverRead, "big.c", "300", "waiting: the printer has taken nothing for 10 s"},
      {TestListener::kKeepOpen, "a.c", "250", "waiting for the printer to end the connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    // The script waits for the notice to appear: none left from before.
    fs::remove(dir_ / ".stderr");
    TestListener printer(c.listener);
    ASSERT_NE(printer.port(), 0);
    const std::string name = "socket://127.0.0.1:" + std::to_string(printer.port());
    write(".script", "'" + binary_ + "' " + c.file + " /PD:" + name +
                         " > .stdout 2> .stderr & P=$!\n"
                         "i=0; while [ ! -s .stderr ] && [ $i -lt " +
                         c.tenths +
                         " ]; do sleep 0.1; i=$((i+1)); "
                         "done\n"
                         "kill -TERM $P; wait $P; echo $? > .status\n");
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && sh .script").c_str()), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(read(".stderr"), "vesk: " + name + ": " + c.notice + "\n");
    EXPECT_EQ(std::atoi(read(".status").c_str()), 128 + SIGTERM);
  }
}

}  // namespace
