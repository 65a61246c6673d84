// End-to-end: the data directory beside the program, an installed program,
// and the conventional --help and --version arguments.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e_support.h"

namespace {

using e2e::kBanner;
namespace fs = std::filesystem;

const std::string kUsageHead =
    "Correct Usage:  VESK filename [options]\n"
    "           or:  VESK /f:logfilename [options]\n";

class Install : public e2e::ProgramTest {};

TEST_F(Install, DataDirectoryBesideTheProgramIsSearchedLast) {
  binary_ = copy_program("inst/bin/vesk");
  write("inst/share/vesk/vesk.usg", "from the data directory\n");
  write("inst/share/vesk/VESK.DEF", "INIT D\n");
  write("inst/share/vesk/laser.def", "INIT L\n");
  write("a.c", "x\n");

  auto result = run("");
  EXPECT_EQ(result.out, kBanner + kUsageHead + "from the data directory\n");
  // The default definition and one named by /PF: come from there.
  EXPECT_EQ(run("a.c /PL:1 /TM:0 /BM:0 /PD:out.prn").status, 0);
  EXPECT_EQ(read("out.prn"), "Dx\r\n");
  EXPECT_EQ(run("a.c /PL:1 /TM:0 /BM:0 /PF:LASER.DEF /PD:out.prn").status, 0);
  EXPECT_EQ(read("out.prn"), "Lx\r\n");
  // The data directory is asked for the name as given, upper- and
  // lower-cased: a name in another mix of cases is not found there.
  write("inst/share/vesk/Mixed.Def", "INIT M\n");
  result = run("a.c /PL:1 /TM:0 /BM:0 /PF:MIXED.DEF /PD:out.prn");
  EXPECT_EQ(result.status, 4);
  EXPECT_NE(result.out.find("Printer definition file MIXED.DEF could not be opened"),
            std::string::npos)
      << result.out;
  // The current directory and PATH come first.
  write("bin/VESK.DEF", "INIT P\n");
  EXPECT_EQ(run("a.c /PL:1 /TM:0 /BM:0 /PD:out.prn").status, 0);
  EXPECT_EQ(read("out.prn"), "Px\r\n");
  write("VESK.DEF", "INIT C\n");
  EXPECT_EQ(run("a.c /PL:1 /TM:0 /BM:0 /PD:out.prn").status, 0);
  EXPECT_EQ(read("out.prn"), "Cx\r\n");

  // A link to the program finds the data directory of the real file.
  fs::create_directories(dir_ / "links");
  fs::create_symlink(dir_ / "inst/bin/vesk", dir_ / "links/vesk");
  binary_ = (dir_ / "links/vesk").string();
  result = run("");
  EXPECT_EQ(result.out, kBanner + kUsageHead + "from the data directory\n");
}

TEST_F(Install, HelpAndVersionAsTheOnlyArgument) {
  write("bin/VESK.USG", "usage text\n");
  for (const char* help : {"--help", "-h", "/?"}) {
    auto result = run(std::string("'") + help + "'", "VESK='/XX'");
    EXPECT_EQ(result.status, 0) << help;
    EXPECT_EQ(result.out, kBanner + kUsageHead + "usage text\n") << help;
  }
  auto result = run("--version", "VESK='/XX'");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner);
  // With more arguments they are file patterns like any other.
  result = run("--help /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner);
}

// The spooler's client and the preview's drawing libraries, with the dozens
// of libraries they need, are loaded only when such a destination opens: the
// program names none of them, so a run that prints to a file never loads them.
TEST_F(Install, TheProgramNeedsNoSpoolerOrDrawingLibraryToStart) {
  std::string command = "readelf -d '" + binary_ + "' > needed.txt";
  ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && " + command).c_str()), 0) << command;
  std::string needed = read("needed.txt");
  ASSERT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;  // libc at least
  for (const char* library : {"libcups", "libcairo", "libfontconfig"}) {
    EXPECT_EQ(needed.find(library), std::string::npos) << needed;
  }
  // With the C++ run-time linked in (not under the sanitizers), nothing of
  // the math library is used either, and it is not loaded.
  if (needed.find("libstdc++") == std::string::npos) {
    EXPECT_EQ(needed.find("libm.so"), std::string::npos) << needed;
  }
}

// make install lays out bin/vesk, share/vesk and the manual page; the
// installed program then finds its usage file and the shipped definitions
// from any directory.
TEST_F(Install, InstalledProgramFindsItsDataFromAnyDirectory) {
  fs::path build = fs::path(binary_).parent_path().parent_path();
  ASSERT_TRUE(fs::exists(build / "cmake_install.cmake")) << build;
  std::string command = "cmake --install '" + build.string() + "' --prefix '" +
                        (dir_ / "prefix").string() + "' > '" + (dir_ / "install.log").string() +
                        "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read("install.log");
  for (const char* file :
       {"bin/vesk", "share/vesk/vesk.usg", "share/vesk/VESK.DEF", "share/vesk/escp.def",
        "share/vesk/escp9.def", "share/vesk/proprinter.def", "share/vesk/pcl5.def",
        "share/vesk/plain.def", "share/vesk/pdf.def", "share/vesk/auto.def",
        "share/vesk/printers.tab", "share/man/man1/vesk.1"}) {
    EXPECT_TRUE(exists("prefix/" + std::string(file))) << file;
  }

  binary_ = (dir_ / "prefix/bin/vesk").string();
  auto result = run("");
  EXPECT_EQ(result.out.substr(0, kBanner.size() + kUsageHead.size()), kBanner + kUsageHead);
  EXPECT_GT(result.out.size(), kBanner.size() + kUsageHead.size() + 1000);

  write("src/a.c", "x\n");
  result = run("'src/*.c' /PF:escp.def /PL:1 /TM:0 /BM:0 /PD:out.prn");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(read("out.prn"),
            "\x1b@\x1bt1\x1b"
            "6\x1b"
            "2\x1bPx\r\n\x1b@");
  // The installed default is the chooser, which gives a file plain text.
  EXPECT_EQ(read("prefix/share/vesk/VESK.DEF"), read("prefix/share/vesk/auto.def"));
  result = run("'src/*.c' /PL:1 /TM:0 /BM:0 /PD:out.prn");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(read("out.prn"), "x\r\n");
}

}  // namespace
