// End-to-end: UTF-8 sources on a printer with a code page.
#include <string>

#include "tests/e2e_support.h"

namespace {

using e2e::kBanner;

class CodePageRun : public e2e::ScratchTest {};

TEST_F(CodePageRun, AnUnknownCodePageEndsTheRunBeforeAnythingIsPrinted) {
  write("VESK.DEF", "INIT 1BH 40H\nCODEPAGE CP9999X\n");
  write("a.c", "caf\xC3\xA9\n");
  auto result = run("a.c /PD:out.prn");
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.out, kBanner + "\nUnknown code page CP9999X in printer definition file\n");
  EXPECT_FALSE(exists("out.prn"));
}

}  // namespace
