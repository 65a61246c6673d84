// The rules that every virtual printer shares, whatever its language: the
// form length that the run's paper gives, tab stops every eight columns,
// backspace, and print styles, with the page's units (kSamePlace among them)
// from printed_page.h. Each is written here once, over the printer's place
// and cell; the interpreter of a language includes this header and never
// another language's.
#ifndef VESK_PREVIEW_PRINTER_RULES_H_
#define VESK_PREVIEW_PRINTER_RULES_H_

#include <cstdint>

#include "base/rounding.h"
#include "preview/preview_layout.h"
#include "preview/printed_page.h"

// The form length of the run's paper, vertical units; at least one.
inline int layout_form_length(const PreviewLayout& layout) {
  long length = round_to_whole(layout.page_length * kVerticalUnits);
  return length < 1 ? 1 : static_cast<int>(length);
}

// The next tab stop after |x|: stops stand every eight cells of |cell| inches
// from the left margin, |margin| inches right of the left edge. A place on a
// stop, give or take kSamePlace, goes on to the next.
inline double next_tab_stop(double x, double margin, double cell) {
  double column = (x - kLeftEdge - margin) / cell;
  return kLeftEdge + margin + (round_down(column / 8 + kSamePlace) + 1) * 8 * cell;
}

// One cell of |cell| inches back from |x|, but not past the left margin.
inline double back_one_cell(double x, double margin, double cell) {
  double back = x - cell;
  return back < kLeftEdge + margin ? kLeftEdge + margin : back;
}

// Turns the style |bit| (PRINT_BOLD and its kin) on or off for what the
// printer |p| prints next.
template <typename P>
void set_style(P& p, uint8_t bit, bool on) {
  p.style = static_cast<uint8_t>(on ? (p.style | bit) : (p.style & ~bit));
}

#endif  // VESK_PREVIEW_PRINTER_RULES_H_
