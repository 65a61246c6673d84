// End-to-end: the default VESK.DEF is a chooser. The printer at the
// destination says what it is, and the definition that printers.tab gives
// for it prints exactly as when it is named with /PF:. The queues are those
// of a private spooler (tests/private_cupsd.sh) whose drivers are compiled
// from the spooler's own sample drivers and the generic PDF printer's.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support/private_spooler.h"
#include "tests/e2e_support.h"

namespace {

using private_spooler::shell;
using private_spooler::slurp;

using e2e::kBanner;
namespace fs = std::filesystem;

const std::string kSource = VESK_SOURCE_DIR;
const std::string kEsc = "\x1b";

// A PDF without the moment it was made, which two runs never share.
std::string without_dates(std::string pdf) {
  for (const std::string key : {"/CreationDate (", "/ModDate ("}) {
    for (size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1)) {
      const size_t end = pdf.find(')', at);
      if (end != std::string::npos) pdf.erase(at + key.size(), end - at - key.size());
    }
  }
  return pdf;
}

// Runs without a definition of their own: the installed VESK.DEF chooses.
class AutoDefinition : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    write("a.c", "int a; /* one */\n\tif (a) { a = 2; }\n");
    write("b.c", "// caf\xc3\xa9 \xe2\x82\xac\n\fpage two\n");
  }

  // The bytes that a run with |args| writes into |file|, its status checked.
  std::string printed(const std::string& args, const std::string& file = "out.prn") {
    fs::remove(dir_ / file);
    const e2e::RunResult result = run(args);
    EXPECT_EQ(result.status, 0) << args << "\n" << result.out << result.err;
    return read(file);
  }
};

// A file is no printer: plain.def, the bytes of the plain default, and
// nothing said; a preview draws as pdf.def.
TEST_F(AutoDefinition, FileGetsPlainTextAndPreviewDrawsAsThePdfDefinition) {
  const std::string args = "'*.c' /HD /N /HC /CP /8 ";
  const e2e::RunResult result = run(args + "/PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::string chosen = read("out.prn");
  EXPECT_EQ(chosen, printed(args + "/PF:plain.def /PD:out.prn"));
  EXPECT_EQ(chosen.find(kEsc), std::string::npos);

  // NUL and CON hold no printer, by any name.
  fs::create_symlink("/dev/null", dir_ / "null.lnk");
  for (const char* name : {"NUL", "/dev/null", "null.lnk"}) {
    const e2e::RunResult quiet = run(args + "/PD:" + name);
    EXPECT_EQ(quiet.status, 0) << name;
    EXPECT_EQ(quiet.err, "") << name;
  }

  const std::string preview = printed(args + "/PD:out.pdf", "out.pdf");
  EXPECT_TRUE(preview.starts_with("%PDF-"));
  EXPECT_EQ(without_dates(preview),
            without_dates(printed(args + "/PF:pdf.def /PD:out.pdf", "out.pdf")));
  EXPECT_NE(without_dates(preview),
            without_dates(printed(args + "/PF:plain.def /PD:out.pdf", "out.pdf")));
}

// The chosen definition is read as /PF: reads it: its strings, its code
// page (a UTF-8 file converted), its document kind, the compressed pitch.
TEST_F(AutoDefinition, ChosenDefinitionPrintsAsWhenItIsNamed) {
  struct Case {
    const char* definition;
    const char* switches;
    const char* file;
  } const cases[] = {
      {"escp-cp858.def", "/HD /N /HC /CP", "out.prn"},
      {"pcl5.def", "/HD /N /HC /CP /8 /F2", "out.prn"},
      {"proprinter.def", "/HD /N /DB", "out.prn"},
      {"pdf.def", "/HD /N /HC", "out.doc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    // A table of the user's own, in the current directory, replaces the
    // shipped one.
    write("printers.tab", std::string("* mine\nother ") + c.definition + "\n");
    const std::string args = std::string("'*.c' ") + c.switches + " /PD:" + c.file;
    const std::string chosen = printed(args, c.file);
    fs::remove(dir_ / "printers.tab");
    const std::string named = printed(args + " /PF:" + c.definition, c.file);
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(without_dates(chosen), without_dates(named));
  }
  // The euro sign of the UTF-8 file went out in code page 858.
  write("printers.tab", "other escp-cp858.def\n");
  EXPECT_NE(printed("b.c /PD:out.prn").find("caf\x82 \xd5"), std::string::npos);
}

// A definition of the user's own, local or named, wins; of a chooser only
// its Destination counts, and the chosen definition names none.
TEST_F(AutoDefinition, OwnDefinitionWinsAndOnlyTheChoosersDestinationCounts) {
  write("mine.def", "INIT 41H\nDestination elsewhere.prn\n");
  EXPECT_TRUE(printed("a.c /PF:mine.def /PD:out.prn").starts_with("A"));
  write("VESK.DEF", "INIT 42H\n");
  EXPECT_TRUE(printed("a.c /PD:out.prn").starts_with("B"));
  EXPECT_TRUE(printed("a.c /PF:pcl5.def /PD:out.prn").starts_with(kEsc + "E"));

  write("VESK.DEF", "INIT 42H\nAUTO\nDestination out.prn\nLANGUAGE NONE\n");
  write("printers.tab", "other mine.def\n");
  const e2e::RunResult result = run("a.c");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(read("out.prn").starts_with("A"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere.prn"));
  // auto.def is the same chooser under a name that a local VESK.DEF does
  // not hide.
  write("VESK.DEF", "INIT 42H\n");
  EXPECT_TRUE(printed("a.c /PF:auto.def /PD:out.prn").starts_with("A"));
}

// A chosen definition that cannot be read ends the run as a missing
// definition does; a run that prints nothing asks nothing.
TEST_F(AutoDefinition, ChosenDefinitionThatCannotBeReadEndsTheRun) {
  write("printers.tab", "other gone.def\n");
  e2e::RunResult result = run("a.c /PD:out.prn");
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.out,
            kBanner + "          a.c\r\nPrinter definition file gone.def could not be opened\n");
  EXPECT_EQ(result.err, "vesk: gone.def: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir_ / "out.prn"));

  write("printers.tab", "other bad.def\n");
  write("bad.def", "LANGUAGE PCL6\n");
  result = run("a.c /PD:out.prn");
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.out, kBanner +
                            "          a.c\r\nUnknown printer language PCL6 in printer "
                            "definition file\n");

  result = run("nothing.c /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "vesk: nothing.c: no file matches\n");
}

// A network printer says nothing of itself: plain text, and the user is
// told how to choose.
TEST_F(AutoDefinition, NetworkPrinterIsToldToBeNamed) {
  const e2e::RunResult result = run("a.c /PD:socket://127.0.0.1:1");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.starts_with(
      "vesk: socket://127.0.0.1:1: the printer does not say what it is: printing with plain.def "
      "(name a definition with /PF:)\n"))
      << result.err;
}

// The question to a spooler that takes the connection and never answers
// wakes on an ending signal, as every wait does; one that cannot be reached
// knows nothing, and the destination's own failure follows.
TEST_F(AutoDefinition, QuestionToTheSpoolerEndsOnASignal) {
  const std::string mute = (dir_ / "mute.sock").string();
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(mute.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, mute.data(), mute.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  write(".script", "'" + binary_ +
                       "' a.c /PD:CUPS:q1 > .stdout 2> .stderr & P=$!\n"
                       "sleep 1; kill -TERM $P; wait $P; echo $? > .status\n");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(shell("cd '" + dir_.string() + "' && env -i PATH=/usr/bin:/bin CUPS_SERVER='" + mute +
                  "' sh .script"),
            0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  close(listener);
  EXPECT_EQ(std::atoi(read(".status").c_str()), 128 + SIGTERM);
  EXPECT_EQ(read(".stderr"), "");

  const std::string nosuch = (dir_ / "nosuch.sock").string();
  const e2e::RunResult result = run("a.c /PD:CUPS:q1", "CUPS_SERVER='" + nosuch + "'");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "vesk: CUPS:q1: the printer does not say what it is: printing with plain.def (name a "
            "definition with /PF:)\nvesk: CUPS:q1: the print spooler at " +
                nosuch + " does not answer: No such file or directory\n");
}

// The queues: the sample drivers' Epson 24-pin and 9-pin printers (no
// device ID), the LaserJet and DeskJet (both MFG:HP, CMD:PCL), the generic
// PDF printer, a raw queue and a driverless office printer reached by ipp:.
class AutoSpooler : public e2e::ProgramTest {
 protected:
  static void SetUpTestSuite() {
    if (!spooler_.make("vauto.")) return;
    const std::string& root = spooler_.root;
    const std::string log = spooler_.log();
    // The spooler looks for its filters when it starts: the system's are
    // linked in first. The sample drivers' own raster filters come with the
    // system spooler's package, which would bring a spooler service with it:
    // stand-ins pass the raster on.
    fs::create_directories(root + "/lib/filter");
    for (const auto& filter : fs::directory_iterator("/usr/lib/cups/filter")) {
      fs::create_symlink(filter.path(), root + "/lib/filter/" + filter.path().filename().string());
    }
    for (const char* name : {"rastertoepson", "rastertohp"}) {
      const std::string path = root + "/lib/filter/" + name;
      if (fs::exists(path)) continue;
      std::ofstream(path)
          << "#!/bin/sh\nif [ $# -ge 6 ]; then exec cat \"$6\"; else exec cat; fi\n";
      fs::permissions(path, fs::perms(0755));
    }
    // The office printer: its backend keeps each job and its format.
    fs::create_directories(root + "/lib/backend");
    const std::string ipp = root + "/lib/backend/ipp";
    std::ofstream(ipp)
        << "#!/bin/sh\n"
           "[ $# -eq 0 ] && { echo 'network ipp \"Unknown\" \"office\"'; exit 0; }\n"
           "out='" +
               root +
               "/out/'\"$PRINTER\".prn\n"
               "printf '%s' \"${CONTENT_TYPE-}\" > \"$out.type\"\n"
               "if [ $# -ge 6 ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n";
    fs::permissions(ipp, fs::perms(0700));
    if (!spooler_.start()) return;
    const std::string ppd = root + "/ppd";
    if (shell("ppdc -d '" + ppd + "' /usr/share/cups/drv/sample.drv" + log) != 0) return;
    auto queue = [](const std::string& name, const std::string& driver) {
      return spooler_.add_queue(name, driver);
    };
    ready_ = queue("lq", ppd + "/epson24.ppd") && queue("fx", ppd + "/epson9.ppd") &&
             queue("laser", ppd + "/laserjet.ppd") && queue("inkjet", ppd + "/deskjet.ppd") &&
             queue("pdf", "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd") &&
             queue("raw", "") &&
             spooler_.add_queue("office", "", "", "ipp://office.invalid/ipp/print");
  }

  static void TearDownTestSuite() { spooler_.stop(); }

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(ready_) << "the private spooler did not start:\n" << spooler_.start_log();
    write("kilo.c", "int kilo; /* one */\n\tif (kilo) { kilo = 2; }\n");
  }

  static std::string server() { return spooler_.server(); }
  static std::string env() { return spooler_.env(); }

  // What the queue's last job delivered, once it has done all its jobs, and
  // the format of the document the job was sent as in |type|.
  static std::string delivered(const std::string& queue, std::string& type) {
    EXPECT_EQ(spooler_.wait(queue), 0);
    type = spooler_.out(queue, ".type");
    return spooler_.out(queue);
  }

  static void forget(const std::string& queue) { spooler_.forget(queue); }

  static inline private_spooler::PrivateSpooler spooler_;
  static inline bool ready_ = false;
};

TEST_F(AutoSpooler, EachQueueGetsItsPrintersLanguage) {
  const std::string raw = "application/vnd.cups-raw";
  struct Case {
    const char* queue;
    const char* definition;  // what the choice reads, for the /PF: run
    const char* type;        // the document format the backend was given
    const char* said;        // standard error after "vesk: CUPS:QUEUE: "
  } const cases[] = {
      {"lq", "escp.def", "application/vnd.cups-raw", "Epson 24-Pin Series: printing with escp.def"},
      {"fx", "escp9.def", "application/vnd.cups-raw",
       "Epson 9-Pin Series: printing with escp9.def"},
      {"laser", "pcl5.def", "application/vnd.cups-raw",
       "HP LaserJet Series PCL 4/5: printing with pcl5.def"},
      {"inkjet", "pdf.def", "application/pdf", "HP DeskJet Series: printing with pdf.def"},
      {"pdf", "pdf.def", "application/pdf", "Generic PDF Printer: printing with pdf.def"},
      {"office", "pdf.def", "application/pdf",
       "the printer does not say what it is: printing with pdf.def (name a definition with /PF:)"},
      {"raw", "plain.def", "application/vnd.cups-raw",
       "the printer does not say what it is: printing with plain.def (name a definition with "
       "/PF:)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    const std::string args = std::string("'*.c' /HD /N /HC /PD:CUPS:") + c.queue;
    forget(c.queue);
    e2e::RunResult result = run(args, env());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, std::string("vesk: CUPS:") + c.queue + ": " + c.said + "\n");
    std::string type;
    const std::string chosen = delivered(c.queue, type);
    EXPECT_EQ(type, c.type);
    if (type == raw) {
      // The bytes of a run that names the definition, and nothing said then.
      forget(c.queue);
      result = run(args + " /PF:" + c.definition, env());
      EXPECT_EQ(result.status, 0) << result.out << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(chosen, delivered(c.queue, type));
    }
    const std::string definition = c.definition;
    if (definition == "escp.def" || definition == "escp9.def") {
      EXPECT_TRUE(chosen.starts_with(kEsc + "@")) << chosen.substr(0, 8);
    } else if (definition == "pcl5.def") {
      EXPECT_TRUE(chosen.starts_with(kEsc + "E")) << chosen.substr(0, 8);
    } else if (definition == "plain.def") {
      EXPECT_TRUE(chosen.starts_with("\r\n")) << chosen.substr(0, 8);
      EXPECT_EQ(chosen.find(kEsc), std::string::npos);
    } else if (std::string(c.queue) != "inkjet") {
      // The PDF printer's driver may put a job-language header first; the
      // DeskJet's turns the pages into its raster.
      EXPECT_NE(chosen.find("%PDF-"), std::string::npos) << chosen.substr(0, 16);
    }
  }
}

// The default queue, with no destination and no definition named, as a
// fresh installation prints; a definition named still wins.
TEST_F(AutoSpooler, DefaultQueueChoosesAndANamedDefinitionWins) {
  ASSERT_EQ(shell(env() + " lpadmin -d lq"), 0);
  forget("lq");
  e2e::RunResult result = run("'*.c' /HD /N /HC", env());
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "vesk: PRN: Epson 24-Pin Series: printing with escp.def\n");
  std::string type;
  EXPECT_TRUE(delivered("lq", type).starts_with(kEsc + "@"));

  write("VESK.DEF", "* plain\n");
  forget("lq");
  result = run("'*.c' /HD /N /HC", env());
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(delivered("lq", type).find(kEsc), std::string::npos);

  // The queue that PRINTER names is the one asked.
  fs::remove(dir_ / "VESK.DEF");
  forget("laser");
  result = run("'*.c' /HD", env() + " PRINTER=laser");
  EXPECT_EQ(result.err, "vesk: PRN: HP LaserJet Series PCL 4/5: printing with pcl5.def\n");
  EXPECT_TRUE(delivered("laser", type).starts_with(kEsc + "E"));
}

}  // namespace
