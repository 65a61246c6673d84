// End-to-end: the shipped printer definitions, each printing the same small
// listing (bold, underline, italic, double strike, highlighted comments,
// compressed print, 8 lines per inch, a font) compared byte for byte with a
// golden file in tests/golden/. The definitions are found by name in the
// data directory of the built program, as a user's /PF:escp.def is.
//
// After a deliberate change to a definition, rewrite the golden files with
// VESK_UPDATE_GOLDEN=1 and read the difference before committing it.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e_support.h"

namespace {

// Ctrl-B bold, Ctrl-S underline, Ctrl-Y italic, Ctrl-D double strike (with
// /WS); the comments are highlighted (with /HC); a tab and a form feed.
const char kListing[] =
    "/* A listing that uses every style. */\n"
    "int main(void)\n"
    "{\n"
    "\tputs(\"\x02"
    "bold\x02 \x13under\x13 \x19italic\x19 \x04"
    "double\x04\"); // say it\n"
    "\treturn 0;\n"
    "}\n"
    "\f/* page two */\n";

std::string golden_path(const std::string& definition) {
  return std::string(VESK_SOURCE_DIR) + "/tests/golden/" + definition + ".prn";
}

std::string read_golden(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ShippedDefinition : public e2e::ProgramTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedDefinition, PrintsTheListingAsTheGoldenFileHoldsIt) {
  const std::string definition = GetParam();
  write("listing.c", kListing);
  touch("listing.c", "2024-03-05 14:15:16");
  auto result = run("listing.c /PF:" + definition +
                    ".def /WS /HC /CP /S8 /12 /F2 /HD /N /PL:12 /TM:1 /BM:1 /PD:out.prn");
  ASSERT_EQ(result.status, 0) << result.out;
  const std::string printed = read("out.prn");

  const std::string path = golden_path(definition);
  if (std::getenv("VESK_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << printed;
  }
  EXPECT_EQ(printed, read_golden(path)) << "golden file " << path;
}

INSTANTIATE_TEST_SUITE_P(Printers, ShippedDefinition,
                         ::testing::Values("escp", "escp-cp858", "escp9", "proprinter", "pcl5",
                                           "plain"));

}  // namespace
