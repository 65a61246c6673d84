// End-to-end: standard input as the file "-", and the words on standard error
// where a user goes wrong.
#include <cctype>
#include <ctime>
#include <string>

#include "tests/e2e_support.h"

namespace {

using e2e::crlf;
using e2e::kBanner;

class InputRun : public e2e::PlainDefinitionTest {
 protected:
  // Runs `vesk <args>` with |input| coming through a pipe, in a session of
  // its own, so that no terminal is there to answer a question.
  e2e::RunResult run_piped(const std::string& args, const std::string& input,
                           const std::string& env = "") {
    write(".stdin", input);
    std::string command = "cd '" + dir_.string() + "' && cat .stdin | env -i PATH='" +
                          dir_.string() + "/bin:/usr/bin:/bin' TZ=UTC " + env + " setsid -w '" +
                          binary_ + "' " + args + " > .stdout 2> .stderr; echo $? > .status";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    e2e::RunResult result;
    result.out = read(".stdout");
    result.err = read(".stderr");
    result.status = std::atoi(read(".status").c_str());
    return result;
  }
};

// Today's date as the header shows it, in UTC.
std::string today() {
  std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%d%b%y", std::gmtime(&now));
  std::string date = text;
  for (char& c : date) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return date;
}

// The status line shows "-" and counts the bytes read so far; the header
// carries the date of the run.
TEST_F(InputRun, StandardInputFromAPipeIsPrintedAsTheFileDash) {
  auto result = run_piped("- /PL:4 /TM:0 /BM:0 /PD:out.prn", "one\r\ntwo\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("out.prn"), crlf("one\ntwo\n\n\n"));
  EXPECT_EQ(result.out, kBanner + "          -\r\r00000\r\r00005 \r\r00009 \r\r00009 \r\r00009 \r" +
                            "\r00009 \rPrinted\n");
  EXPECT_EQ(result.err, "");

  const std::string before = today();
  result = run_piped("- /HD /PL:5 /TM:0 /BM:0 /PD:header.prn", "x\n");
  EXPECT_EQ(result.status, 0);
  const std::string listing = read("header.prn");
  EXPECT_TRUE(listing.find(before) != std::string::npos ||
              listing.find(today()) != std::string::npos)
      << listing;
  EXPECT_NE(listing.find("    -"), std::string::npos) << listing;
}

TEST_F(InputRun, AFileNamedDashIsPrintedInstead) {
  write("-", "file\n");
  auto result = run_piped("- /PL:1 /TM:0 /BM:0 /PD:out.prn", "input\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("out.prn"), crlf("file\n"));
}

// A log in the VESK variable is neither created nor changed by it.
TEST_F(InputRun, StandardInputIsNeverLogged) {
  auto result = run_piped("- /PL:1 /TM:0 /BM:0 /PD:out.prn", "x\n", "VESK=/LF:print.log");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "          -\r\r00000\r\r00002 \r\r00002 \rPrinted\n");
  EXPECT_FALSE(exists("print.log"));
  EXPECT_EQ(read("out.prn"), crlf("x\n"));

  const std::string log = "A.C 05JAN92 01:02:02 PM\r\n";
  write("print.log", log);
  result = run_piped("- /LF:print.log /PL:1 /TM:0 /BM:0 /PD:out.prn", "y\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read("print.log"), log);
  EXPECT_EQ(read("out.prn"), crlf("y\n"));
}

// Under a code page standard input is taken as UTF-8 without reading it
// twice, and a byte that is not passes as it is. For a printer that takes
// UTF-8 it stays UTF-8, and each byte that begins no character is read as
// ISO-8859-1.
TEST_F(InputRun, StandardInputIsTakenAsUtf8) {
  struct Case {
    const char* definition;
    std::string input;
    std::string printed;
  } const cases[] = {
      {"CODEPAGE CP437\n",
       "caf\xC3\xA9 \xE9t\xE9\n"
       "\xE2\x94\x80\n",
       "caf\x82 \xE9t\xE9\n\xC4\n"},
      {"LANGUAGE TEXT\nCODEPAGE UTF-8\n",
       "caf\xC3\xA9 \xE9t\xE9\t|\n"
       "\xE6\x97\xA5\t|\n",
       "caf\xC3\xA9 \xC3\xA9t\xC3\xA9        |\n\xE6\x97\xA5      |\n"},
  };
  for (const Case& c : cases) {
    write("VESK.DEF", c.definition);
    auto result = run_piped("- /PL:2 /TM:0 /BM:0 /PD:out.prn", c.input);
    EXPECT_EQ(result.status, 0) << c.definition;
    EXPECT_EQ(read("out.prn"), crlf(c.printed)) << c.definition;
  }
}

// Standard input holds the file, not the answer; with no terminal the answer is N.
TEST_F(InputRun, WithoutATerminalTheQuestionIsAnsweredNo) {
  auto result = run_piped("- /X /PD:out.prn", "y\nline\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner + "Invalid command line switch /X\nContinue? (Y/N) \n");
  EXPECT_FALSE(exists("out.prn"));
}

TEST_F(InputRun, MistakesAreNamedOnStandardError) {
  write("lauxlib.h", "x\n");
  write("lua.h", "y\n");
  std::filesystem::create_directory(dir_ / "docs");
  const std::string kHint =
      ": a file name where a switch was expected; quote the file specification so that the "
      "shell does not expand it\n";
  struct Case {
    const char* args;  // through the shell, which expands l*.h
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"nosuch.c /PD:out.prn", 0, "", "vesk: nosuch.c: no file matches\n"},
      {"'src/*.c' /PD:out.prn", 0, "", "vesk: src/*.c: no file matches\n"},
      {"l*.h /PD:out.prn", 2, "Invalid command line switch LUA.H\nContinue? (Y/N) \n",
       "vesk: lua.h" + kHint},
      {"lua.h docs /PD:out.prn", 2, "Invalid command line switch DOCS\nContinue? (Y/N) \n", ""},
  };
  for (const Case& c : cases) {
    auto result = run(c.args, "", "n");
    EXPECT_EQ(result.status, c.status) << c.args;
    EXPECT_EQ(result.out, kBanner + c.out) << c.args;
    EXPECT_EQ(result.err, c.err) << c.args;
  }
  EXPECT_FALSE(exists("out.prn"));
}

// Standard input that was closed, or that is a directory, cannot be read:
// "Unreadable" with the reason, and nothing printed.
TEST_F(InputRun, StandardInputThatCannotBeReadIsUnreadable) {
  struct Case {
    const char* redirection;
    std::string reason;
  } cases[] = {
      {"<&-", "Bad file descriptor"},
      {"< .", "Is a directory"},
  };
  for (const Case& c : cases) {
    std::string command = "cd '" + dir_.string() + "' && env -i PATH=/usr/bin:/bin TZ=UTC '" +
                          binary_ + "' - /PD:out.prn > .stdout 2> .stderr " + c.redirection +
                          "; echo $? > .status";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(read(".status"), "0\n") << c.redirection;
    EXPECT_EQ(read(".stdout"), kBanner + "          -\r\rUnreadable\n") << c.redirection;
    EXPECT_EQ(read(".stderr"), "vesk: -: " + c.reason + "\n") << c.redirection;
    EXPECT_FALSE(exists("out.prn")) << c.redirection;
  }
}

}  // namespace
