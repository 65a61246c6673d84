// End-to-end: printing through a real print spooler, a private one that the
// fixture starts for these tests (tests/private_cupsd.sh) with its own
// socket, and through a network printer played by a listener in the test.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support/test_listener.h"
#include "tests/e2e_support.h"

namespace {

using e2e::kBanner;
namespace fs = std::filesystem;

const std::string kScript = std::string(VESK_SOURCE_DIR) + "/tests/private_cupsd.sh";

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

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int shell(const std::string& command) { return std::system(command.c_str()); }

// One private spooler for the whole suite, with the queues "raw" (no
// driver), "dflt" (no driver, the default queue) and "drv" (with a driver).
// Each queue's test backend copies its jobs to out/QUEUE.prn and their
// titles to out/QUEUE.prn.title.
class Spooler : public e2e::ProgramTest {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "vcups.XXXXXX").string();
    // A short directory: the spooler's socket path must fit a socket address.
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    std::ofstream(root_ + "/start.log");
    if (shell("'" + kScript + "' start '" + root_ + "' >> '" + root_ + "/start.log' 2>&1") != 0) {
      return;
    }
    fs::create_directories(root_ + "/lib/filter");
    std::ofstream(root_ + "/lib/filter/vesktestfilter") << kDriverFilter;
    fs::permissions(root_ + "/lib/filter/vesktestfilter", fs::perms(0755));
    std::ofstream(root_ + "/driver.ppd") << kDriverPpd;
    std::string admin = "CUPS_SERVER='" + server() + "' lpadmin ";
    std::string log = " >> '" + root_ + "/start.log' 2>&1";
    ready_ = shell(admin + "-p raw -E -v 'vesksink:" + root_ + "/out/raw.prn'" + log) == 0 &&
             shell(admin + "-p dflt -E -v 'vesksink:" + root_ + "/out/dflt.prn'" + log) == 0 &&
             shell(admin + "-d dflt" + log) == 0 &&
             shell(admin + "-p drv -E -v 'vesksink:" + root_ + "/out/drv.prn' -P '" + root_ +
                   "/driver.ppd'" + log) == 0;
  }

  static void TearDownTestSuite() {
    if (root_.empty()) return;
    shell("'" + kScript + "' stop '" + root_ + "'");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    root_.clear();
  }

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(ready_) << "the private spooler did not start:\n" << slurp(root_ + "/start.log");
    write("VESK.DEF", slurp(std::string(VESK_SOURCE_DIR) + "/printers/escp.def"));
    write("a.c", "int a; /* \x02one\x02 */\n\tif (a) { a = 2; }\n");
    write("b.c", "// two\n\x19slanted\x19 \x13under\x13\n\fpage two\n");
    write("notes.txt", "not matched\n");
  }

  static std::string server() { return root_ + "/cups.sock"; }
  static std::string env() { return "CUPS_SERVER='" + server() + "'"; }

  // Waits until the queue has done all its jobs; returns what the last one
  // delivered, and its title in |title|.
  static std::string delivered(const std::string& queue, std::string* title = nullptr) {
    EXPECT_EQ(shell("'" + kScript + "' wait '" + root_ + "' " + queue), 0);
    if (title != nullptr) *title = slurp(root_ + "/out/" + queue + ".prn.title");
    return slurp(root_ + "/out/" + queue + ".prn");
  }

  static void forget(const std::string& queue) {
    fs::remove(root_ + "/out/" + queue + ".prn");
    fs::remove(root_ + "/out/" + queue + ".prn.title");
  }

  // The same run into a file, for comparison.
  std::string printed_to_file(const std::string& args) {
    auto result = run(args + " /PD:file.prn", env());
    EXPECT_EQ(result.status, 0) << result.out;
    return read("file.prn");
  }

  static inline std::string root_;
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
