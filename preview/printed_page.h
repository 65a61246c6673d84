// The page that a virtual printer prints on: runs of characters at their
// places, whatever the printer language that put them there. The interpreters
// draw onto it; pdf_render.h puts it on paper.
#ifndef VESK_PREVIEW_PRINTED_PAGE_H_
#define VESK_PREVIEW_PRINTED_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "preview/preview_layout.h"

// Vertical places are counted in steps of 1/360 inch.
constexpr int kVerticalUnits = 360;

// Places closer than this count as the same place on the line.
constexpr double kSamePlace = 1e-6;  // inches

// A page holds this many characters at most (some 20 MB with what drawing
// them takes); a page of text holds some five thousand.
constexpr size_t kPageCellBudget = size_t{1} << 17;

// style of a run
enum : uint8_t {
  PRINT_BOLD = 0x01,
  PRINT_ITALIC = 0x02,
  PRINT_DOUBLE_STRIKE = 0x04,
  PRINT_UNDERLINE = 0x08,
};

// Characters printed side by side in one style: one code point per cell.
struct PrintedRun {
  double x = 0;       // left edge of the first cell, inches from the paper's left edge
  int y = 0;          // top of the line, in vertical units from the top of the page
  double cell = 0.1;  // width of one cell, inches
  uint8_t style = 0;
  std::u32string text;
};

struct PrintedPage {
  double width = 8.5;                // inches: the least width of its sheet
  int length = 11 * kVerticalUnits;  // vertical units: the form length
  std::vector<PrintedRun> runs;

  bool inked = false;  // something was printed on it
  double right = 0;    // right edge of the rightmost cell printed, inches
  int bottom = 0;      // top of the lowest line printed, vertical units
  size_t cells = 0;    // characters held in runs
  // Characters the page may hold before its overprinting is merged; once
  // merged it holds more than half of them, it is full.
  size_t cell_budget = kPageCellBudget;
  // More characters than a page may hold are printed on it: take what it has
  // as a sheet of its own, then clear_page_content and go on printing.
  bool full = false;
};

// Prints |glyph| in the cell of |width| inches at |x|, on the line whose top is
// |y|. A blank that is not underlined leaves no ink. Identical overprinting at
// one place is kept once.
void put_glyph(PrintedPage& page, double x, int y, double width, uint8_t style, char32_t glyph);

// Prints the character |c| of UTF-8 text at |x| on the line whose top is
// |y|, in cells of |cell| inches: a character takes as many cells as its
// display width, and one of no width goes over the cell before |x|, with
// the character that it belongs to. Returns how far the place moves on.
double put_character(PrintedPage& page, double x, int y, double cell, uint8_t style, char32_t c);

// True when anything was printed on the line whose top is |y|.
bool line_inked(const PrintedPage& page, int y);

// Empties the page, keeping its length and least width.
void clear_page_content(PrintedPage& page);

// Keeps each character at each place once; runs are joined again where they
// touch. put_glyph does this by itself when the page grows large.
void merge_overprinting(PrintedPage& page);

// How the page goes on paper: a sheet as wide as its widest line needs beside
// the edges (at least the page's width) and as long as its form, drawn scaled
// down to fit when it needs more than a sheet may measure.
struct SheetSize {
  double width = 8.5;  // inches, as the sheet measures
  double length = 11;  // inches, as the sheet measures
  double scale = 1;    // what the page is drawn at
};

// The largest sheet of a PDF, each way.
constexpr double kLargestSheet = 200;  // inches

// |type_depth| is how far the type of a line reaches below its top, in
// vertical units: the sheet is long enough for the lowest line's type.
SheetSize sheet_for(const PrintedPage& page, int type_depth);

// The paper in the printer's tray, inches as it measures (Letter unless
// told otherwise).
struct Paper {
  double width = 8.5;
  double length = 11;
};

// |sheet|, which sheet_for made, on |paper|: the page sits at the paper's top
// left. The sheet is the paper wherever the page fits on it; a page longer
// than the paper makes the sheet as long, and text that reaches past the
// paper's right edge makes it as wide as sheet_for has it.
SheetSize sheet_on_paper(const SheetSize& sheet, const Paper& paper);

// What every virtual printer does with its page. |P| is a printer record
// with a |page|, its |layout|, a |form_length| and a |page_ready| flag.

// Feeds |bytes| to |take| in order; stops after the byte that completes or
// fills a page, and returns the number of bytes taken.
template <typename P>
size_t feed_printer(P& p, std::string_view bytes, void (*take)(P&, unsigned char)) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    take(p, static_cast<unsigned char>(bytes[i]));
    if (p.page_ready || p.page.full) return i + 1;
  }
  return bytes.size();
}

// Under UTF-8 text: takes |b|, a byte of 128 or more of the text, into the
// character in progress, |p.utf8|, and prints each character that it ends in
// cells of |cell| inches, or a replacement character for bytes that are not
// UTF-8. The printer's place is |p.x| on the line |p.y|.
template <typename P>
void take_utf8_text(P& p, unsigned char b, double cell, uint8_t style) {
  const Utf8Read read = read_utf8_byte(p.utf8, b);
  for (int k = 0; k < read.count; ++k) {
    p.x += put_character(p.page, p.x, p.y, cell, style, read.characters[static_cast<size_t>(k)]);
  }
}

// Before a byte below 128: a character that it cuts short prints as a
// replacement character.
template <typename P>
void end_utf8_text(P& p, double cell, uint8_t style) {
  if (break_utf8_reader(p.utf8)) {
    p.x += put_character(p.page, p.x, p.y, cell, style, kReplacementCharacter);
  }
}

// Begins the next, empty page of the printer's form length after a completed
// one.
template <typename P>
void start_next_page(P& p) {
  p.page.width = p.layout.page_width;
  p.page.length = p.form_length;
  clear_page_content(p.page);
  p.page_ready = false;
}

// At the end of the stream: true when the page in progress has anything on it,
// so that it still becomes a page. A page that the paper only entered is not.
template <typename P>
bool last_page_pending(const P& p) {
  return p.page.inked;
}

#endif  // VESK_PREVIEW_PRINTED_PAGE_H_
