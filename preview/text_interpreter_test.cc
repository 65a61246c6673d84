#include "preview/text_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/printed_pages.h"

namespace {

std::vector<PrintedPage> print(const std::string& bytes) {
  TextPrinter printer;
  reset_text_printer(printer, PreviewLayout{});
  return printed_pages(printer, feed_text_printer, bytes);
}

TEST(TextPrinter, PrintableBytesAndTheFiveControls) {
  // ESC and the other controls are passed over; the letters after ESC are
  // printable bytes, so they print.
  std::vector<PrintedPage> pages = print(
      "ab\bX\tc\r\n\x1b"
      "E\x01\x7f"
      "d\rZ\f"
      "e");
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<PrintedRun>& runs = pages[0].runs;
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, U"ab");
  EXPECT_EQ(runs[1].text, U"X");  // over the b, after the backspace
  EXPECT_NEAR(runs[1].x, 0.35, 1e-9);
  EXPECT_EQ(runs[2].text, U"c");
  EXPECT_NEAR(runs[2].x, 0.25 + 0.8, 1e-9);
  EXPECT_EQ(runs[3].text, U"Ed");
  EXPECT_EQ(runs[3].y, 60);
  EXPECT_EQ(runs[4].text, U"Z");  // over the E, after the carriage return
  EXPECT_NEAR(runs[4].x, 0.25, 1e-9);
  EXPECT_EQ(pages[1].runs[0].text, U"e");
  EXPECT_EQ(pages[1].runs[0].y, 0);
}

TEST(TextPrinter, SixtySixLinesFillThePage) {
  std::string lines;
  for (int i = 0; i < 66; ++i) lines += "x\r\n";
  EXPECT_EQ(print(lines).size(), 1u);
  EXPECT_EQ(print(lines + "y").size(), 2u);
}

// Under UTF-8 text each character prints in its cells: a wide one in two, a
// combining mark over the cell before it, and bytes that are not UTF-8 (one
// cut short by a control byte among them) as replacement characters.
TEST(TextPrinter, Utf8TextPrintsEachCharacterInItsCells) {
  TextPrinter printer;
  PreviewLayout layout;
  layout.utf8_text = true;
  reset_text_printer(printer, layout);
  std::vector<PrintedPage> pages = printed_pages(printer, feed_text_printer,
                                                 "a\xE6\x97\xA5"
                                                 "b"
                                                 "e\xCC\x81"
                                                 "c\xE9\tx\xE2\x82\r\n");
  ASSERT_EQ(pages.size(), 1u);
  struct Cell {
    char32_t glyph;
    double x;
    double width;
  };
  const std::vector<Cell> expected = {
      {U'a', 0.25, 0.1},   {0x65E5, 0.35, 0.2}, {U'b', 0.55, 0.1},   {U'e', 0.65, 0.1},
      {0x301, 0.65, 0.1},  {U'c', 0.75, 0.1},   {0xFFFD, 0.85, 0.1},  // the Latin-1 byte
      {U'x', 1.05, 0.1},                                              // the tab's stop at 8
      {0xFFFD, 1.15, 0.1},                                            // cut by the CR
  };
  std::vector<Cell> cells;
  for (const PrintedRun& run : pages[0].runs) {
    for (size_t at = 0; at < run.text.size(); ++at) {
      cells.push_back(Cell{run.text[at], run.x + run.cell * static_cast<double>(at), run.cell});
    }
  }
  ASSERT_EQ(cells.size(), expected.size());
  for (size_t at = 0; at < cells.size(); ++at) {
    EXPECT_EQ(cells[at].glyph, expected[at].glyph) << at;
    EXPECT_NEAR(cells[at].x, expected[at].x, 1e-9) << at;
    EXPECT_NEAR(cells[at].width, expected[at].width, 1e-9) << at;
  }
}

}  // namespace
