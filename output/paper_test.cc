/*
 * Checks how a paper is found: from a name, from a spooler's media size, and from the system's
 * sources in their order of precedence. Sizes are compared in inches, so the metric papers are
 * divided by 25.4. The precedence cases hand over their sources directly and point them at files
 * in a scratch directory; the last test alone changes the process's environment.
 */
#include "output/paper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support/scratch_test.h"

namespace {

// In inches: 210 / 25.4 is about 8.268 and 297 / 25.4 about 11.693.
constexpr double kA4Width = 210 / 25.4;
constexpr double kA4Length = 297 / 25.4;

// A name must match as a whole, whatever its case: one trailing space or one extra digit makes it
// unknown. Ledger is wider than it is long, so swapped sides would show.
TEST(Paper, UsualNamesInAnyCase) {
  struct Case {
    const char* name;
    bool known;
    double width, length;
  } cases[] = {
      {"a4", true, kA4Width, kA4Length},
      {"A4", true, kA4Width, kA4Length},
      {"Letter", true, 8.5, 11},
      {"legal", true, 8.5, 14},
      {"a3", true, 297 / 25.4, 420 / 25.4},
      {"a5", true, 148 / 25.4, 210 / 25.4},
      {"executive", true, 7.25, 10.5},
      {"ledger", true, 17, 11},
      {"a4 ", false, 0, 0},
      {"a44", false, 0, 0},
      {"iso_a4_210x297mm", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // No paper measures -1, so a width still at -1 after a refused name shows that it was not
    // written.
    Paper paper{-1, -1};
    EXPECT_EQ(named_paper(c.name, paper), c.known) << c.name;
    if (!c.known) {
      EXPECT_EQ(paper.width, -1) << c.name;  // left as it was
      continue;
    }
    EXPECT_NEAR(paper.width, c.width, 1e-9) << c.name;
    EXPECT_NEAR(paper.length, c.length, 1e-9) << c.name;
  }
}

TEST(Paper, MediaSizesInHundredthsOfAMillimetre) {
  // Hundredths of a millimetre become inches by dividing by 2540: 21590 gives 8.5 and 27940 gives
  // 11.
  Paper a4 = paper_of_media(21000, 29700);
  EXPECT_NEAR(a4.width, kA4Width, 1e-9);
  EXPECT_NEAR(a4.length, kA4Length, 1e-9);
  Paper letter = paper_of_media(21590, 27940);
  EXPECT_NEAR(letter.width, 8.5, 1e-9);
  EXPECT_NEAR(letter.length, 11, 1e-9);
}

using SystemPaper = ScratchTest;

// PAPERSIZE, then the file PAPERCONF names, then the system's file; a name
// that is not a paper's, a file that is missing or names none, counts as
// unset; Letter when nothing names a paper.
TEST_F(SystemPaper, TheFirstSourceThatNamesAKnownPaper) {
  write("a4", "a4\n");
  // The comment and the blank line are passed over, the indent is skipped and A5 is taken; neither
  // the rest of that line nor the letter below it counts.
  write("a5", "# the paper of this machine\n\n   A5   # ISO\nletter\n");
  write("legal", "\tlegal");
  // The first name found decides: foolscap is no known paper, and the a4 below it is not tried, so
  // the search moves on to the next source.
  write("unknown", "foolscap\na4\n");
  write("empty", "\n# nothing but a comment\n");
  write("Upper", "a4\n");
  make_dir("directory");
  const std::string a4 = (dir_ / "a4").string();
  const std::string a5 = (dir_ / "a5").string();
  const std::string legal = (dir_ / "legal").string();
  const std::string unknown = (dir_ / "unknown").string();
  const std::string empty = (dir_ / "empty").string();
  const std::string missing = (dir_ / "missing").string();
  // Differs from the written file Upper only in case. Were the path matched in any case, its a4
  // would win over the legal expected below.
  const std::string other_case = (dir_ / "upper").string();
  const std::string directory = (dir_ / "directory").string();
  struct Case {
    PaperSources sources;
    double width, length;
  } cases[] = {
      {{"a4", a5, legal}, kA4Width, kA4Length},
      {{"LEGAL", "", a4}, 8.5, 14},
      {{"", a5, a4}, 148 / 25.4, 210 / 25.4},
      {{"", "", a4}, kA4Width, kA4Length},
      {{"", "", legal}, 8.5, 14},
      {{"foolscap", a5, a4}, 148 / 25.4, 210 / 25.4},
      {{"foolscap", "", ""}, 8.5, 11},
      {{"", unknown, legal}, 8.5, 14},
      {{"", empty, a4}, kA4Width, kA4Length},
      {{"", missing, a4}, kA4Width, kA4Length},
      {{"", other_case, legal}, 8.5, 14},
      {{"", directory, a4}, kA4Width, kA4Length},
      {{"", missing, missing}, 8.5, 11},
      {{"", "", ""}, 8.5, 11},
  };
  for (const Case& c : cases) {
    const std::string what =
        c.sources.papersize + " | " + c.sources.paperconf + " | " + c.sources.system_file;
    Paper paper = system_paper(c.sources);
    EXPECT_NEAR(paper.width, c.width, 1e-9) << what;
    EXPECT_NEAR(paper.length, c.length, 1e-9) << what;
  }
}

TEST(Paper, TheSourcesAreTheVariablesAndTheSystemsFile) {
  const char* kept_size = std::getenv("PAPERSIZE");
  const char* kept_conf = std::getenv("PAPERCONF");
  // Copied before the first setenv, since changing the environment can invalidate what getenv
  // returned; later the pointers serve only to tell set from unset.
  const std::string old_size = kept_size != nullptr ? kept_size : "";
  const std::string old_conf = kept_conf != nullptr ? kept_conf : "";
  setenv("PAPERSIZE", "a5", 1);
  setenv("PAPERCONF", "/some/file", 1);
  PaperSources sources = paper_sources();
  EXPECT_EQ(sources.papersize, "a5");
  EXPECT_EQ(sources.paperconf, "/some/file");
  EXPECT_EQ(sources.system_file, "/etc/papersize");
  unsetenv("PAPERSIZE");
  unsetenv("PAPERCONF");
  sources = paper_sources();
  EXPECT_EQ(sources.papersize, "");
  EXPECT_EQ(sources.paperconf, "");
  // A variable that was unset at the start stays unset. The checks above are EXPECT, not ASSERT,
  // so a failed one still reaches this restoring step.
  if (kept_size != nullptr) setenv("PAPERSIZE", old_size.c_str(), 1);
  if (kept_conf != nullptr) setenv("PAPERCONF", old_conf.c_str(), 1);
}

}  // namespace
