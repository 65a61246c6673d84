#include "preview/printed_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u32string text_of(const PrintedPage& page) {
  std::u32string text;
  for (const PrintedRun& run : page.runs) text += run.text;
  return text;
}

TEST(PrintedPage, OverprintingTheSameCharactersIsKeptOnce) {
  PrintedPage page;
  page.cell_budget = 64;
  // The same line printed over itself many times, then a different one over
  // it: what stays is each character at each place once.
  for (int pass = 0; pass < 100; ++pass) {
    for (int i = 0; i < 6; ++i) put_glyph(page, 0.25 + 0.1 * i, 0, 0.1, 0, U"abc de"[i]);
  }
  for (int i = 0; i < 3; ++i) put_glyph(page, 0.25 + 0.1 * i, 0, 0.1, 0, U"xbz"[i]);
  merge_overprinting(page);
  EXPECT_FALSE(page.full);
  EXPECT_EQ(page.cells, 7u);
  std::u32string text = text_of(page);
  for (char32_t c : std::u32string(U"abcdexz")) {
    EXPECT_NE(text.find(c), std::u32string::npos) << static_cast<char>(c);
  }
  EXPECT_EQ(text.size(), 7u);
  // Touching cells of one style are one run again.
  ASSERT_FALSE(page.runs.empty());
  EXPECT_EQ(page.runs[0].text.size(), 3u);
}

TEST(PrintedPage, DifferentCharactersBeyondTheBudgetFillThePage) {
  PrintedPage page;
  page.cell_budget = 64;
  int printed = 0;
  for (int line = 0; !page.full; ++line, ++printed) {
    put_glyph(page, 0.25, line * 60, 0.1, 0, U'x');
  }
  EXPECT_EQ(printed, 64);
  clear_page_content(page);
  EXPECT_FALSE(page.inked);
  EXPECT_TRUE(page.runs.empty());
}

TEST(PrintedPage, TheSheetHoldsTheWidestLineAndIsScaledPast200Inches) {
  struct Case {
    double right;  // right edge of the printed text, inches
    int bottom;    // top of the lowest line, vertical units
    double width, length, scale;
  } cases[] = {
      {8.0, 0, 8.5, 11, 1},                    // the least width
      {20.25 + 8, 0, 28.5, 11, 1},             // a margin of 20 inches
      {399.75, 0, 200, 5.5, 0.5},              // twice the widest sheet
      {1, 11 * 360, 8.5, 11 + 40.0 / 360, 1},  // a line at the form's end
      {1, 400 * 360 - 40, 8.5 / 2, 200, 0.5},  // a form 400 inches long
  };
  for (const Case& c : cases) {
    PrintedPage page;
    put_glyph(page, c.right - 0.1, c.bottom, 0.1, 0, U'x');
    if (c.bottom > page.length) page.length = c.bottom;
    SheetSize sheet = sheet_for(page, 40);
    EXPECT_NEAR(sheet.width, c.width, 1e-9) << c.right;
    EXPECT_NEAR(sheet.length, c.length, 1e-9) << c.right;
    EXPECT_NEAR(sheet.scale, c.scale, 1e-9) << c.right;
  }
}

// The page sits at the top left of the paper in the tray; what does not fit
// on it makes the sheet larger.
TEST(PrintedPage, TheSheetIsThePaperUnlessThePageNeedsMore) {
  const Paper a4{210 / 25.4, 297 / 25.4};
  const Paper a5{148 / 25.4, 210 / 25.4};
  struct Case {
    const char* what;
    SheetSize needed;  // what sheet_for made
    Paper paper;
    double width, length;
  } cases[] = {
      {"80 columns and the left edge fit on A4", {8.5, 11, 1}, a4, 210 / 25.4, 297 / 25.4},
      {"Letter on Letter", {8.5, 11, 1}, Paper{}, 8.5, 11},
      {"a short form on Letter", {8.5, 8.25, 1}, Paper{}, 8.5, 11},
      {"132 columns", {13.7, 11, 1}, a4, 13.7, 297 / 25.4},
      {"a 14-inch form", {8.5, 14, 1}, a4, 210 / 25.4, 14},
      {"a narrow layout on A5", {4.5, 6, 1}, a5, 148 / 25.4, 210 / 25.4},
      {"80 columns on A5", {8.5, 11, 1}, a5, 8.5, 11},
      {"text that ends a hair inside the paper",
       {8.5 + 1e-3, 11, 1},
       Paper{8.25 + 1e-3, 11},
       8.25 + 1e-3,
       11},
      {"text that ends a hair outside it", {8.5 + 1e-3, 11, 1}, Paper{8.25, 11}, 8.5 + 1e-3, 11},
      {"a page scaled to the largest sheet", {200, 100, 0.5}, a4, 200, 100},
      {"a sheet as wide as the blank allows at half scale",
       {8.5, 11, 0.5},
       Paper{8.375, 11},
       8.375,
       11},
      {"paper larger than a PDF page", {8.5, 11, 1}, Paper{300, 300}, 200, 200},
  };
  for (const Case& c : cases) {
    SheetSize sheet = sheet_on_paper(c.needed, c.paper);
    EXPECT_NEAR(sheet.width, c.width, 1e-9) << c.what;
    EXPECT_NEAR(sheet.length, c.length, 1e-9) << c.what;
    EXPECT_EQ(sheet.scale, c.needed.scale) << c.what;
  }
}

}  // namespace
