// Runs the built program in a scratch directory with its own PATH, TZ and VESK
// variable, and reads back what it wrote.
#ifndef VESK_TESTS_E2E_SUPPORT_H_
#define VESK_TESTS_E2E_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "test_support/scratch_test.h"

namespace e2e {

namespace fs = std::filesystem;

// The two banner lines that start every run.
inline const std::string kBanner =
    "VESK.EXE ver 1.04  Source listing printer, by the VESK developers\n"
    "Copyright (c) 2026 The VESK developers.  All rights reserved.\n";

struct RunResult {
  int status = -1;
  std::string out;  // standard output: the design's messages
  std::string err;  // standard error: the reasons for failures
};

// A scratch test that runs the built program.
class ProgramTest : public ScratchTest {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("VESK_BINARY");
    binary_ = binary != nullptr ? binary : VESK_BUILT_BINARY;
    ScratchTest::SetUp();
  }

  // A copy of the program at |name| in the scratch directory (as
  // "inst/bin/vesk"), so that a test decides what its data directory,
  // ../share/vesk from there, holds. Returns the copy's absolute path.
  std::string copy_program(const std::string& name) {
    fs::path target = dir_ / name;
    fs::create_directories(target.parent_path());
    fs::copy_file(binary_, target, fs::copy_options::overwrite_existing);
    return target.string();
  }

  // Sets a file's last-write time, read as local time in the zone of the run.
  void touch(const std::string& name, const std::string& when, const std::string& tz = "UTC") {
    std::string command =
        "TZ='" + tz + "' touch -d '" + when + "' '" + (dir_ / name).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Runs `vesk <args>` in the scratch directory. |env| holds extra
  // assignments for env(1), such as "VESK='/N /HD'"; |input| is standard input.
  RunResult run(const std::string& args, const std::string& env = "", const std::string& input = "",
                const std::string& tz = "UTC") {
    write(".stdin", input);
    std::string command = "cd '" + dir_.string() + "' && env -i PATH='" + dir_.string() +
                          "/bin:/usr/bin:/bin' TZ='" + tz + "' " + env + " '" + binary_ + "' " +
                          args + " > .stdout 2> .stderr < .stdin; echo $? > .status";
    int shell = std::system(command.c_str());
    EXPECT_EQ(shell, 0) << command;
    RunResult result;
    result.out = read(".stdout");
    result.err = read(".stderr");
    result.status = std::atoi(read(".status").c_str());
    return result;
  }

  std::string binary_;
};

// A scratch directory that holds VESK.DEF, a printer definition without
// printer commands, so that the listings hold only the text.
class PlainDefinitionTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    write("VESK.DEF", "* plain\n");
  }
};

// The status line of a one-line file of |size| bytes up to where the result
// word comes.
inline std::string progress(const std::string& name, int size) {
  char count[16];
  std::snprintf(count, sizeof count, "%05d", size);
  return "          " + name + "\r\r" + count + "\r\r00000 \r\r00000 \r";
}

// The status line of a printed one-line file of |size| bytes.
inline std::string printed(const std::string& name, int size) {
  return progress(name, size) + "Printed\n";
}

// The status line of a file that the log run passed over.
inline std::string skipped(const std::string& name) {
  return "          " + name + "\r\rSkipped\n";
}

// Line feeds turned into the carriage return + line feed pairs that the
// destination receives.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The size of every page that the report of `pdfinfo -f 1 -l N` lists
// ("595.276 x 841.89 pts (A4)"), each size once.
inline std::set<std::string> pdf_page_sizes(const std::string& pdfinfo_report) {
  std::istringstream in(pdfinfo_report);
  std::string line;
  std::set<std::string> sizes;
  while (std::getline(in, line)) {
    size_t at = line.find(" size: ");
    if (line.rfind("Page ", 0) != 0 || at == std::string::npos) continue;
    sizes.insert(line.substr(line.find_first_not_of(' ', at + 7)));
  }
  return sizes;
}

}  // namespace e2e

#endif  // VESK_TESTS_E2E_SUPPORT_H_
