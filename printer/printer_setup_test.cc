/*
 * Captures what open_printer and restore_printer send by printing to a scratch file and reading it
 * back. The fixture gives the definition's strings short, distinct markers, so the bytes received
 * spell out which strings went out and in what order. settings, printer_definition and
 * printer_not_open are globals, and SetUp resets them so that one test cannot colour the next.
 * received() closes the destination before it reads, so a test that prints again afterwards must
 * first set printer_not_open back to true.
 */
#include "printer/printer_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "printer/printer_definition.h"
#include "settings/settings.h"
#include "test_support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// A definition whose strings tell apart which one was sent, and a destination
// file in a scratch directory.
class PrinterSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_scratch_directory("vesk-setup-");
    ASSERT_FALSE(root_.empty());
    settings = Settings{};
    settings.destination = (root_ / "out.prn").string();
    printer_not_open = true;
    PrinterDefinition& d = printer_definition;
    d = PrinterDefinition{};
    // Each text is moved in from a string of its own: copied from a literal,
    // GCC 12 warns of an overlap that cannot occur (-Wrestrict).
    using namespace std::string_literals;
    d.init = "I"s;
    d.restore = "R"s;
    d.lpi_6 = "6"s;
    d.lpi_8 = "8"s;
    d.nlq = "N"s;
    for (size_t i = 0; i < d.font.size(); ++i) d.font[i] = std::to_string(i + 1).insert(0, 1, 'F');
    d.cpi_10 = "a"s;
    d.cpi_12 = "b"s;
    d.cpi_15 = "c"s;
    d.cpi_17 = "d"s;
    d.cpi_20 = "e"s;
    d.compressed_on = "C"s;
    d.double_strike_on = "D"s;
    // None of the sequences expected in SendsTheSetUpInOrder holds x, y or z, so sending an off or
    // draft string would show as an extra letter.
    d.compressed_off = "x"s;
    d.draft = "y"s;
    d.double_strike_off = "z"s;
  }
  void TearDown() override {
    close_destination(printer_);
    remove_scratch_directory(root_);
  }
  // Everything the destination received, once it is closed.
  std::string received() {
    close_destination(printer_);
    std::ifstream in(root_ / "out.prn", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path root_;
  PrinterStream printer_;
  CodePage code_page_;
};

TEST_F(PrinterSetupTest, SendsTheSetUpInOrder) {
  // The font number governs the NLQ string too: 0 and 10 drop both N and F. The row {6, 9, 20,
  // STYLE_DOUBLE_STRIKE} gives I, 6, N, F9, e for 20 cpi, then D.
  struct {
    int lines_per_inch;
    int font_number;
    int pitch;
    uint8_t style_flags;
    std::string sent;
  } const cases[] = {
      {6, 3, 12, 0, "I6NF3b"},
      {8, 0, 10, 0, "I8a"},
      {6, 9, 20, STYLE_DOUBLE_STRIKE, "I6NF9eD"},
      {6, 1, 15, STYLE_COMPRESSED | STYLE_DOUBLE_STRIKE, "I6NF1cCD"},
      {8, 0, 17, 0, "I8d"},
      // Values without a string of their own send nothing for their step.
      {6, 0, 16, STYLE_COMPRESSED, "I6C"},
      {7, 10, 28, STYLE_COMPRESSED, "IC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    printer_not_open = true;
    settings.lines_per_inch = static_cast<int16_t>(c.lines_per_inch);
    settings.font_number = static_cast<int16_t>(c.font_number);
    settings.pitch = static_cast<int16_t>(c.pitch);
    settings.style_flags = c.style_flags;
    ASSERT_EQ(open_printer(printer_, "", code_page_), 0);
    EXPECT_FALSE(printer_not_open);
    EXPECT_EQ(received(), c.sent);
  }
}

TEST_F(PrinterSetupTest, OpensOnceAndSendsTheSetUpBeforeEveryFile) {
  std::string header = "header";
  std::string footer = "footer";
  std::string page_map(5000, '.');
  for (int file = 0; file < 3; ++file) {
    ASSERT_EQ(open_printer(printer_, "", code_page_), 0);
    write_text(printer_, "text");
    restore_printer(printer_, header, footer, page_map);
  }
  EXPECT_EQ(received(), "I6atextRI6atextRI6atextR");
  EXPECT_TRUE(header.empty());
  EXPECT_TRUE(footer.empty());
  EXPECT_TRUE(page_map.empty());
  // An empty string may keep its buffer, so the capacity is what shows that restore_printer
  // released the 5000 bytes.
  EXPECT_LT(page_map.capacity(), 5000u);
}

TEST_F(PrinterSetupTest, EmptyDefinitionStillOpensTheDestination) {
  printer_definition = PrinterDefinition{};
  ASSERT_EQ(open_printer(printer_, "", code_page_), 0);
  std::string header, footer, page_map;
  restore_printer(printer_, header, footer, page_map);
  // received() also returns an empty string when the file is missing, so its existence is checked
  // on its own.
  EXPECT_TRUE(fs::exists(root_ / "out.prn"));
  EXPECT_EQ(received(), "");
}

TEST_F(PrinterSetupTest, LineFeedGoesOutAsCarriageReturnLineFeed) {
  printer_definition.init = "\x1b\n";
  ASSERT_EQ(open_printer(printer_, "", code_page_), 0);
  EXPECT_EQ(received(),
            "\x1b\r\n"
            "6a");
}

TEST_F(PrinterSetupTest, DestinationThatCannotBeOpenedSendsNothing) {
  settings.destination = (root_ / "missing" / "out.prn").string();
  EXPECT_EQ(open_printer(printer_, "", code_page_), 1);
  // The flag stays true after a failure, so the destination still counts as unopened.
  EXPECT_TRUE(printer_not_open);
  EXPECT_FALSE(destination_is_open(printer_));
}

}  // namespace
