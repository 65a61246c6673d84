#include "preview/proprinter_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/printed_pages.h"

namespace {

std::vector<PrintedPage> print(const std::string& bytes) {
  ProprinterPrinter printer;
  reset_proprinter(printer, PreviewLayout{});
  return printed_pages(printer, feed_proprinter, bytes);
}

std::u32string text_of(const PrintedPage& page) {
  std::u32string text;
  for (const PrintedRun& run : page.runs) text += run.text;
  return text;
}

std::string lines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

const std::string kEsc = "\x1b";
// What the shipped proprinter.def sends first, with 6LPI after it.
const std::string kInit = "\x12" + kEsc + "F" + kEsc + "H" + kEsc + "-0" + kEsc + "%H" + kEsc +
                          "6" + kEsc + "A\x0c" + kEsc + "2";

TEST(Proprinter, TheShippedSetUpGivesSixtySixLines) {
  EXPECT_EQ(print(kInit + lines(66)).size(), 1u);
  std::vector<PrintedPage> pages = print(kInit + lines(67));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].runs[0].text, U"line 67");
  // 8 lines per inch: 88 lines.
  EXPECT_EQ(print(kInit + kEsc + "0" + lines(88)).size(), 1u);
}

TEST(Proprinter, StylesAndPitch) {
  std::vector<PrintedPage> pages =
      print(kInit + "a" + kEsc + "E" + "b" + kEsc + "%G" + "c" + kEsc + "F" + kEsc + "%H" + kEsc +
            "-1" + "d" + kEsc + "-0" + kEsc + "G" + "e" + kEsc + "H" + kEsc + ":" + "f" + "\x0f" +
            "g" + "\x12" + "h");
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<PrintedRun>& runs = pages[0].runs;
  ASSERT_EQ(run_styles(pages[0]),
            (std::vector<int>{0, PRINT_BOLD, PRINT_BOLD | PRINT_ITALIC, PRINT_UNDERLINE,
                              PRINT_DOUBLE_STRIKE, 0, 0, 0}));
  EXPECT_NEAR(runs[5].cell, 1 / 12.0, 1e-9);
  EXPECT_NEAR(runs[6].cell, 1 / 20.0, 1e-9);
  EXPECT_NEAR(runs[7].cell, 0.1, 1e-9);
}

TEST(Proprinter, CommandsAndTheirDataAreSkippedWhole) {
  // Graphics with their data, an extended command with its count, a tab
  // list, quality and proportional spacing: nothing of them prints.
  std::string bytes = kInit + kEsc + "K\x03" + std::string(1, '\0') + "abc" + kEsc + "[@\x04" +
                      std::string(1, '\0') + "wxyz" + kEsc + "B\x08\x10" + std::string(1, '\0') +
                      kEsc + "I\x02" + kEsc + "P\x01" + kEsc + "X\x01\x50" + "ok";
  std::vector<PrintedPage> pages = print(bytes);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(text_of(pages[0]), U"ok");
  // ESC \ prints its bytes as characters, a control code as a blank.
  pages = print(kEsc + "\\\x03" + std::string(1, '\0') + "A\x0c" + "B" + "C");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(text_of(pages[0]), U"A BC");
}

TEST(Proprinter, FormLengthAndPerforationSkip) {
  // ESC N 6 leaves six lines blank at the bottom: 60 lines to the page.
  std::vector<PrintedPage> pages = print(kInit + kEsc + "N\x06" + lines(61));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].runs.size(), 60u);
  // ESC C 0 n: n inches; ESC C n: n lines.
  pages = print(kInit + kEsc + "C" + std::string(1, '\0') + "\x02" + lines(13));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].length, 2 * 360);
  pages = print(kInit + kEsc + "C\x0a" + lines(11));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].length, 600);
}

TEST(Proprinter, CharacterSets) {
  // Set 1: 128-159 are control codes again (0x8A is a line feed); set 2
  // prints them.
  std::vector<PrintedPage> pages = print(kEsc + "7" + "a\x8A" + "b" + kEsc + "6" + "\x80");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].runs.back().text, U"b\u00C7");
  EXPECT_EQ(pages[0].runs.back().y, 60);
}

}  // namespace
