#include "preview/escp_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/printed_pages.h"

namespace {

// Every page that |bytes| print, the last one included when it has ink.
// |piece| feeds the stream in pieces of that many bytes.
std::vector<PrintedPage> print(const std::string& bytes, const PreviewLayout& layout = {},
                               size_t piece = 0) {
  EscpPrinter printer;
  reset_escp_printer(printer, layout);
  return printed_pages(printer, feed_escp_printer, bytes, piece);
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The runs of a one-page stream.
std::vector<PrintedRun> runs_of(const std::string& bytes) {
  std::vector<PrintedPage> pages = print(bytes);
  EXPECT_EQ(pages.size(), 1u);
  return pages.empty() ? std::vector<PrintedRun>{} : pages[0].runs;
}

const std::string kEsc = "\x1b";

TEST(EscpPrinter, TextGoesIntoCellsFromTheQuarterInchEdgeLineByLine) {
  std::vector<PrintedRun> runs = runs_of("ab cd\r\n\r\n   x\r\n");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, U"ab cd");
  EXPECT_DOUBLE_EQ(runs[0].x, 0.25);
  EXPECT_EQ(runs[0].y, 0);
  EXPECT_DOUBLE_EQ(runs[0].cell, 0.1);
  // Leading blanks leave no ink: the run begins at the x.
  EXPECT_EQ(runs[1].text, U"x");
  EXPECT_DOUBLE_EQ(runs[1].x, 0.25 + 0.3);
  EXPECT_EQ(runs[1].y, 2 * 60);
}

TEST(EscpPrinter, PagesEndWhereTheFormEndsAndEmptyPagesCount) {
  // 66 lines at 6 per inch fill an 11-inch page exactly; 132 empty lines are
  // two blank pages, and a paper that only entered a page makes none.
  EXPECT_EQ(print(repeat("\r\n", 66)).size(), 1u);
  EXPECT_EQ(print(repeat("\r\n", 132)).size(), 2u);
  EXPECT_EQ(print(repeat("\r\n", 133)).size(), 2u);
  std::vector<PrintedPage> pages = print(repeat("\r\n", 66) + "x");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].runs[0].y, 0);
  EXPECT_EQ(pages[0].length, 11 * 360);
}

TEST(EscpPrinter, LineSpacingCommands) {
  struct Case {
    std::string command;
    int spacing;  // in 1/360 inch
  } cases[] = {
      {kEsc + "0", 45},          {kEsc + "2", 60},          {kEsc + "3" + "\x1e", 60},
      {kEsc + "A" + "\x0c", 72}, {kEsc + "+" + "\x5a", 90},
  };
  for (const Case& c : cases) {
    std::vector<PrintedRun> runs = runs_of(kEsc + "0" + c.command + "\r\n\r\nx");
    ASSERT_EQ(runs.size(), 1u) << c.command;
    EXPECT_EQ(runs[0].y, 2 * c.spacing) << c.command;
  }
  // 88 lines at 8 per inch fill the 11-inch page.
  EXPECT_EQ(print(kEsc + "0" + repeat("\r\n", 88)).size(), 1u);
  EXPECT_EQ(print(kEsc + "0" + repeat("\r\n", 87)).size(), 0u);
}

TEST(EscpPrinter, FormLengthFromTheLayoutAndFromEscC) {
  PreviewLayout layout;
  layout.page_length = 8.25;  // 66 lines at 8 per inch
  std::vector<PrintedPage> pages = print(kEsc + "0" + repeat("x\r\n", 67), layout);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].length, 8 * 360 + 90);
  // ESC C 12: twelve lines of the current spacing; ESC C 0 3: three inches.
  pages = print(kEsc + "C\x0c" + repeat("x\r\n", 13));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].length, 2 * 360);
  pages = print(kEsc + "C" + std::string(1, '\0') + "\x03" + repeat("\r\n", 17) + "x");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].length, 3 * 360);
  // The reset brings the run's page length back.
  pages = print(kEsc + "C\x0c" + kEsc + "@" + repeat("\r\n", 12) + "x");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].length, 11 * 360);
}

TEST(EscpPrinter, EscCAndAResetThatChangesTheFormEndThePageAtTheCurrentLine) {
  // Three lines, then ESC C 2: the page ends below them and pages of two
  // lines begin at the current line; what is printed on it stays.
  std::vector<PrintedPage> pages = print(repeat("x\r\n", 3) + "y" + kEsc + "C\x02z\r\nw\r\nv");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].length, 4 * 60);
  EXPECT_EQ(pages[0].runs.back().text, U"y");
  EXPECT_EQ(pages[0].runs.back().y, 3 * 60);
  EXPECT_EQ(pages[1].length, 2 * 60);
  EXPECT_EQ(pages[1].runs[0].text, U"z");
  EXPECT_EQ(pages[1].runs[0].y, 0);
  EXPECT_DOUBLE_EQ(pages[1].runs[0].x, 0.35);
  EXPECT_EQ(pages[2].runs[0].text, U"v");
  // A reset after ESC C 255 brings the 11-inch form back below the last line.
  std::string stream = kEsc + "C\xff" + repeat("x\r\n", 600) + kEsc + "@" + repeat("x\r\n", 66);
  pages = print(stream);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[2].length, 90 * 60);
  EXPECT_EQ(pages[2].runs.size(), 90u);
  EXPECT_EQ(pages[3].length, 11 * 360);
  EXPECT_EQ(pages[3].runs.size(), 66u);
}

TEST(EscpPrinter, LinesNeverWrapAndTheOverprintedLinesOfSpacingZeroStayOnePage) {
  std::vector<PrintedPage> pages = print(kEsc + "$\xff\xff" + "far");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_DOUBLE_EQ(pages[0].right, 0.25 + 65535 / 60.0 + 0.3);
  // 20000 different lines printed over one another stay within the page.
  std::string stream = kEsc + "3" + std::string(1, '\0');
  for (int i = 0; i < 20000; ++i) stream += "int line" + std::to_string(i) + " = 0;\r\n";
  pages = print(stream);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_FALSE(pages[0].full);
  EXPECT_LT(pages[0].cells, kPageCellBudget);
  merge_overprinting(pages[0]);
  EXPECT_LT(pages[0].cells, 200u);
}

TEST(EscpPrinter, FormFeedEndsThePageAndTheRestOfTheLineGoesOnTheNext) {
  std::vector<PrintedPage> pages = print("abc\fdef\r\n");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].runs[0].text, U"abc");
  EXPECT_EQ(pages[1].runs[0].text, U"def");
  EXPECT_DOUBLE_EQ(pages[1].runs[0].x, 0.25);
  EXPECT_EQ(pages[1].runs[0].y, 0);
}

TEST(EscpPrinter, StylesSplitRuns) {
  std::vector<PrintedRun> runs =
      runs_of("a" + kEsc + "Eb" + kEsc + "Fc" + kEsc + "4d" + kEsc + "5" + kEsc + "-1e " + kEsc +
              "-0" + kEsc + "Gf" + kEsc + "H" + kEsc + "-\x01g" + kEsc + std::string("-\0h", 3));
  ASSERT_EQ(runs.size(), 8u);
  uint8_t expected[] = {
      0, PRINT_BOLD, 0, PRINT_ITALIC, PRINT_UNDERLINE, PRINT_DOUBLE_STRIKE, PRINT_UNDERLINE, 0};
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].style, expected[i]) << i;
  EXPECT_EQ(runs[4].text, U"e ");  // an underlined blank is printed
  EXPECT_DOUBLE_EQ(runs[7].x, 0.25 + 0.8);
}

TEST(EscpPrinter, PitchCondensedAndDoubleWidthSetTheCell) {
  struct Case {
    std::string bytes;
    double cell;
  } cases[] = {
      {"x", 1.0 / 10},
      {kEsc + "Mx", 1.0 / 12},
      {kEsc + "gx", 1.0 / 15},
      {"\x0fx", 7.0 / 120},
      {kEsc + "\x0fx", 7.0 / 120},
      {kEsc + "M\x0fx", 1.0 / 20},
      {"\x0f\x12x", 1.0 / 10},
      {"\x0ex", 2.0 / 10},
      {"\x0e\x14x", 1.0 / 10},
      {kEsc + "W1x", 2.0 / 10},
      {kEsc + "W\x01" + kEsc + "W0x", 1.0 / 10},
      {kEsc + "M" + kEsc + "Px", 1.0 / 10},
      {kEsc + "!\x05x", 1.0 / 20},
  };
  for (const Case& c : cases) {
    std::vector<PrintedRun> runs = runs_of(c.bytes);
    ASSERT_EQ(runs.size(), 1u) << c.bytes;
    EXPECT_DOUBLE_EQ(runs[0].cell, c.cell) << c.bytes;
  }
  // Double width of SO lasts to the end of the line.
  std::vector<PrintedRun> runs = runs_of("\x0ex\r\ny");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_DOUBLE_EQ(runs[1].cell, 0.1);
}

TEST(EscpPrinter, BackspaceTabAndCarriageReturnMoveThePrintPosition) {
  std::vector<PrintedRun> runs = runs_of("ab\x08_\tc\rd");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_DOUBLE_EQ(runs[1].x, 0.25 + 0.1);  // the underscore over the b
  EXPECT_DOUBLE_EQ(runs[2].x, 0.25 + 0.8);  // the next stop of eight columns
  EXPECT_DOUBLE_EQ(runs[3].x, 0.25);
}

TEST(EscpPrinter, CommandsAndTheirParametersNeverPrint) {
  // Each command, with whatever data it announces, must leave only "ok".
  std::string none(1, '\0');
  const std::string commands[] = {
      kEsc + "x\x01" + kEsc + "k1",          // quality, typeface
      kEsc + "?KA",                          // reassign bit image
      kEsc + "XAHA",                         // pitch and point
      kEsc + "K\x03" + none + "abc",         // bit image
      kEsc + "*\x27\x02" + none + "abcdef",  // 24-dot bit image
      kEsc + "(c\x04" + none + "abcd",       // extended command
      kEsc + "B\x08\x10\x18" + none,         // tab stops
      kEsc + "D\x08\x10\x05",                // ends at a smaller stop
      kEsc + ".\x01\x0a\x0a\x01\x20" + none +
          "\x01"
          "ab"
          "\xfe"
          "c",                                                      // run-length raster
      kEsc + "&" + none + "AA" + std::string("\0\1\0", 3) + "abc",  // one user-defined character
      kEsc + "R\x03" + kEsc + "SA" + kEsc + "T" + kEsc + "U1",
      kEsc + "\x7b",  // not in the table: nothing follows
  };
  for (const std::string& command : commands) {
    std::string bytes = "o" + command + "k";
    for (size_t piece : {size_t{0}, size_t{1}}) {
      std::vector<PrintedRun> runs = runs_of(bytes);
      if (piece == 1) {
        std::vector<PrintedPage> pages = print(bytes, {}, 1);
        ASSERT_EQ(pages.size(), 1u);
        runs = pages[0].runs;
      }
      std::u32string text;
      for (const PrintedRun& run : runs) text += run.text;
      EXPECT_EQ(text, U"ok") << "command " << command.substr(1) << " piece " << piece;
    }
  }
}

TEST(EscpPrinter, UpperHalfIsCodePage437UnlessTheItalicTableOrTheLayoutSaysOtherwise) {
  std::vector<PrintedRun> runs = runs_of("\xc9\xcd\xbb\xb3\x82");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, U"\u2554\u2550\u2557\u2502\u00e9");

  runs = runs_of(kEsc + "t" + std::string(1, '\0') + "\xc1\xe2" + kEsc + "t1\xc4");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, U"Ab");
  EXPECT_EQ(runs[0].style, PRINT_ITALIC);
  EXPECT_EQ(runs[1].text, U"\u2500");

  // In the italic table 128-159 are control codes: 0x8d is a carriage return.
  runs = runs_of(kEsc + "t0ab\x8d" + "c");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_DOUBLE_EQ(runs[1].x, 0.25);

  PreviewLayout layout;
  layout.upper_half.assign(128, U'?');
  layout.upper_half[0x44] = U'\u0394';
  std::vector<PrintedPage> pages = print("\xc4\x80", layout);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].runs[0].text, U"\u0394?");
}

TEST(EscpPrinter, FedInPiecesItPrintsWhatItPrintsWhole) {
  std::string stream = kEsc + "@" + kEsc + "0" + kEsc + "C\x05";
  for (int i = 0; i < 12; ++i) {
    stream +=
        kEsc + "E" + "line " + std::to_string(i) + kEsc + "F" + kEsc + "-1 u" + kEsc + "-0\r\n";
  }
  std::vector<PrintedPage> whole = print(stream);
  std::vector<PrintedPage> bytewise = print(stream, {}, 1);
  std::vector<PrintedPage> sevens = print(stream, {}, 7);
  ASSERT_EQ(whole.size(), 3u);
  for (const auto* other : {&bytewise, &sevens}) {
    ASSERT_EQ(other->size(), whole.size());
    for (size_t p = 0; p < whole.size(); ++p) {
      ASSERT_EQ((*other)[p].runs.size(), whole[p].runs.size());
      for (size_t r = 0; r < whole[p].runs.size(); ++r) {
        EXPECT_EQ((*other)[p].runs[r].text, whole[p].runs[r].text);
        EXPECT_EQ((*other)[p].runs[r].y, whole[p].runs[r].y);
        EXPECT_EQ((*other)[p].runs[r].style, whole[p].runs[r].style);
      }
    }
  }
}

}  // namespace
