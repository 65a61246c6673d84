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

}  // namespace
