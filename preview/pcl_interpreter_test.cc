#include "preview/pcl_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/printed_pages.h"

namespace {

std::vector<PrintedPage> print(const std::string& bytes, const PreviewLayout& layout = {}) {
  PclPrinter printer;
  reset_pcl_printer(printer, layout);
  return printed_pages(printer, feed_pcl_printer, bytes);
}

std::string lines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

std::u32string text_of(const PrintedPage& page) {
  std::u32string text;
  for (const PrintedRun& run : page.runs) text += run.text;
  return text;
}

const std::string kEsc = "\x1b";
// What the shipped pcl5.def sends first: reset, PC-8, 10 cpi Courier, 6 lpi,
// top margin 0, 66 lines of text, perforation skip off.
const std::string kInit = kEsc + "E" + kEsc + "(10U" + kEsc + "(s0p10h4099T" + kEsc + "&l6d0e66f0L";

TEST(PclPrinter, TheShippedSetUpGivesSixtySixLinesFromTheTop) {
  std::vector<PrintedPage> pages = print(kInit + lines(66));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].runs.front().y, 0);
  EXPECT_EQ(pages[0].runs.back().y, 65 * 60);
  EXPECT_EQ(pages[0].runs.front().text, U"line 1");
  pages = print(kInit + lines(67));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].runs.front().text, U"line 67");
  EXPECT_EQ(pages[1].runs.front().y, 0);
  // 8 lines per inch keep the 11 inches: 88 lines to the page.
  EXPECT_EQ(print(kInit + kEsc + "&l8D" + lines(88)).size(), 1u);
  EXPECT_EQ(print(kInit + kEsc + "&l8D" + lines(89)).size(), 2u);
}

TEST(PclPrinter, AResetLeavesHalfInchMarginsAndSkipsThePerforation) {
  std::vector<PrintedPage> pages = print(kEsc + "E" + lines(61));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].runs.front().y, 180);
  EXPECT_EQ(pages[0].runs.size(), 60u);
  // A reset prints the page in progress; an empty one is no page.
  EXPECT_EQ(print("x" + kEsc + "E" + kEsc + "E" + "y").size(), 2u);
}

TEST(PclPrinter, StylesPitchAndUnderline) {
  std::vector<PrintedPage> pages =
      print(kInit + "a" + kEsc + "(s3B" + "b" + kEsc + "(s1S" + "c" + kEsc + "(s0b0S" + kEsc +
            "&d0D" + "d" + kEsc + "&d@" + kEsc + "(s16.67H" + "e" + kEsc + "&k4S" + "f");
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<PrintedRun>& runs = pages[0].runs;
  ASSERT_EQ(run_styles(pages[0]),
            (std::vector<int>{0, PRINT_BOLD, PRINT_BOLD | PRINT_ITALIC, PRINT_UNDERLINE, 0, 0}));
  EXPECT_NEAR(runs[4].cell, 1 / 16.67, 1e-9);
  EXPECT_NEAR(runs[5].cell, 1 / 12.0, 1e-9);
  EXPECT_NEAR(runs[5].x, 0.25 + 0.4 + 1 / 16.67, 1e-9);
}

TEST(PclPrinter, UnknownSequencesAreSkippedWhole) {
  // Each ends at its upper-case letter, however many lower-case parameters
  // it combines; binary data announced by W is passed over.
  std::vector<PrintedPage> pages =
      print(kInit + kEsc + "*c100a50b0P" + kEsc + "&f1S" + kEsc + ")s5W" + "ABCDE" + kEsc + "*b3W" +
            "xyz" + kEsc + "&u600D" + kEsc + "z" + kEsc + "%-12345X" + kEsc + "%1B" +
            "IN;SP1;PD100,100;" + kEsc + "%0A" + kEsc + kEsc + "(s3B" + "ok");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(text_of(pages[0]), U"ok");
  // HP-GL/2 instructions and a doubled escape leave no text either; the
  // sequence after the second escape is carried out.
  EXPECT_EQ(pages[0].runs[0].style, PRINT_BOLD);
}

TEST(PclPrinter, LineTerminationModes) {
  struct {
    std::string mode;
    std::string bytes;
    double second_x;  // where the b lands
    int second_y;
  } const cases[] = {
      {"0", "a\nb", 0.35, 60},  // LF only moves down
      {"0", "a\rb", 0.25, 0},   // CR only returns
      {"1", "a\rb", 0.25, 60},  // CR adds LF
      {"2", "a\nb", 0.25, 60},  // LF adds CR
      {"3", "a\rb", 0.25, 60},
  };
  for (const auto& c : cases) {
    std::vector<PrintedPage> pages = print(kInit + kEsc + "&k" + c.mode + "G" + c.bytes);
    ASSERT_EQ(pages.size(), 1u) << c.mode;
    const PrintedRun& b = pages[0].runs.back();
    EXPECT_EQ(b.text, U"b") << c.mode << c.bytes;
    EXPECT_NEAR(b.x, c.second_x, 1e-9) << c.mode << c.bytes;
    EXPECT_EQ(b.y, c.second_y) << c.mode << c.bytes;
  }
}

TEST(PclPrinter, MarginsPageLengthAndFormFeed) {
  // Top margin 2 lines, left margin 4 columns, a 20-line page.
  std::vector<PrintedPage> pages =
      print(kEsc + "E" + kEsc + "&l20p2e0L" + kEsc + "&a4L" + lines(18) + "x\r\n" + "\f" + "y");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].length, 20 * 60);
  EXPECT_EQ(pages[0].runs.front().y, 120);
  EXPECT_NEAR(pages[0].runs.front().x, 0.25 + 0.4, 1e-9);
  EXPECT_EQ(pages[1].runs.front().text, U"x");
  EXPECT_EQ(text_of(pages[2]), U"y");
  EXPECT_EQ(pages[2].runs.front().y, 120);
}

TEST(PclPrinter, SymbolSets) {
  std::vector<PrintedPage> pages =
      print(kEsc + "(10U" + "\xC4" + kEsc + "(0N" + "\xE9" + "\x85" + kEsc + "(8U" + "\x82");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(text_of(pages[0]), U"\u2500\u00E9\u00E9");
}

}  // namespace
