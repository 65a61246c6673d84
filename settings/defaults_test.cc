/*
 * Checks what load_defaults leaves in the global settings and in date_switch_text, with the file
 * system and the environment under the test's control. The fixture resets settings, unsets VESK
 * and enters a scratch area before each test, so a configuration file or switch is found only
 * where a test has put one. Tests then plant a file or set VESK, call load_defaults and compare
 * the fields.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support/scratch_directory.h"
#include "settings/settings.h"
#include "settings/switches.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory holding an empty current directory and a PATH directory;
// VESK, PATH and the working directory are put back afterwards.
class DefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = Settings{};
    unsetenv("VESK");
    // A failure here skips the test body, but TearDown still runs and leaves the area.
    ASSERT_TRUE(enter_scratch_work_area(area_, "vesk-defaults-"));
  }
  void TearDown() override {
    unsetenv("VESK");
    leave_scratch_work_area(area_);
  }
  // Only the file's presence matters, since load_defaults never reads the content. The temporary
  // stream closes at the end of the statement, so the file is complete on return.
  void touch(const fs::path& path) { std::ofstream(path) << "INIT 1BH\n"; }

  ScratchWorkArea area_;
};

TEST_F(DefaultsTest, PutsTheTextDefaultsAndLeavesNumbersAlone) {
  // Values unlike the initial ones show which fields load_defaults overwrites or clears and which
  // it leaves alone.
  settings.pitch = 12;
  settings.style_flags = STYLE_COMPRESSED;
  settings.log_path = "old.log";
  date_switch_text = "01/05/92";
  load_defaults("VESK");
  EXPECT_EQ(settings.tab_width, "8");
  EXPECT_EQ(settings.top_margin, ".333i");
  EXPECT_EQ(settings.bottom_margin, ".5i");
  EXPECT_EQ(settings.left_margin, "0");
  EXPECT_EQ(settings.line_length, "8i");
  EXPECT_EQ(settings.page_length, "11i");
  EXPECT_EQ(settings.destination, "PRN");
  EXPECT_EQ(settings.log_path, "");
  EXPECT_EQ(date_switch_text, "");
  EXPECT_EQ(settings.definition_path, "VESK.DEF");
  EXPECT_EQ(settings.pitch, 12);
  EXPECT_EQ(settings.style_flags, STYLE_COMPRESSED);
}

TEST_F(DefaultsTest, ConfigurationFileIsNamedAfterTheProgram) {
  // The name is cut at its first dot, so LASER.CFG is looked for; with none there, the choice
  // falls back to VESK.DEF.
  load_defaults("LASER.EXE");
  EXPECT_EQ(settings.definition_path, "VESK.DEF");

  touch(area_.root / "bin" / "LASER.CFG");
  load_defaults("LASER.EXE");
  // The bare name, not where it was found: the definition reader searches again.
  EXPECT_EQ(settings.definition_path, "LASER.CFG");
  // LASER.CFG still exists, but this base name asks for VESK.CFG.
  load_defaults("VESK");
  EXPECT_EQ(settings.definition_path, "VESK.DEF");

  touch(area_.root / "work" / "VESK.CFG");
  load_defaults("VESK");
  EXPECT_EQ(settings.definition_path, "VESK.CFG");
}

struct EnvironmentCase {
  std::string value;
  uint8_t style_flags;
  uint8_t run_flags;
  std::string destination;
};

TEST_F(DefaultsTest, EnvironmentSwitches) {
  const EnvironmentCase cases[] = {
      {"/n /hd", STYLE_LINE_NUMBERS, RUN_HEADER, "PRN"},
      {"  /N   /HC  ", STYLE_LINE_NUMBERS | STYLE_HIGHLIGHT_COMMENTS, 0, "PRN"},
      // A later one-character token ends the processing.
      {"/N X /HC", STYLE_LINE_NUMBERS, 0, "PRN"},
      // The first token is handed over whatever its length, and a rejected one
      // is passed over.
      {"X /N", STYLE_LINE_NUMBERS, 0, "PRN"},
      {"/Q /N", STYLE_LINE_NUMBERS, 0, "PRN"},
      // A tab does not separate.
      {"/N\t/HC", STYLE_LINE_NUMBERS, 0, "PRN"},
      {"/PD:Lpt\t2 /N", STYLE_LINE_NUMBERS, 0, "Lpt\t2"},
      {"/pd:lpt2", 0, 0, "lpt2"},
      {"", 0, 0, "PRN"},
      {"   ", 0, 0, "PRN"},
  };
  for (const EnvironmentCase& c : cases) {
    SCOPED_TRACE(c.value);
    // load_defaults does not clear the flags, so those of the previous case would otherwise carry
    // over.
    settings = Settings{};
    setenv("VESK", c.value.c_str(), 1);
    load_defaults("VESK");
    EXPECT_EQ(settings.style_flags, c.style_flags);
    EXPECT_EQ(settings.run_flags, c.run_flags);
    EXPECT_EQ(settings.destination, c.destination);
  }
}

TEST_F(DefaultsTest, EnvironmentSwitchesPrintOnlyTheirOwnLines) {
  // The complaint about /F does not stop the loop, which ignores parse_switch's result: /Q is
  // passed over silently and /N still takes effect.
  setenv("VESK", "/F:LIST /Q /N", 1);
  ::testing::internal::CaptureStdout();
  load_defaults("VESK");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "/F used incorrectly.  See manual.\nAbandoning print!\n");
  EXPECT_EQ(settings.style_flags, STYLE_LINE_NUMBERS);
}

}  // namespace
