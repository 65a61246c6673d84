// A virtual PCL 5 printer for text: it takes the bytes that a laser printer
// would receive and prints them on pages (printed_page.h). It knows the
// commands that text printing uses (reset, symbol set, pitch and spacing,
// lines per inch, page length, margins, stroke weight, style, underline,
// perforation skip, line termination, cursor position); every other escape
// sequence is passed over whole, by the language's own syntax.
#ifndef VESK_PREVIEW_PCL_INTERPRETER_H_
#define VESK_PREVIEW_PCL_INTERPRETER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "preview/preview_layout.h"
#include "preview/printed_page.h"

struct PclPrinter {
  PreviewLayout layout;

  // Paper and print position, in vertical units and inches.
  int form_length = 11 * kVerticalUnits;  // the logical page
  int line_spacing = kVerticalUnits / 6;  // the vertical motion index
  int top_margin = kVerticalUnits / 2;
  int text_length = 10 * kVerticalUnits;  // from the top margin
  bool perforation_skip = true;
  int y = 0;  // top of the current line on the current page
  double x = kLeftEdge;
  double left_margin = 0;  // inches from the left edge

  // Character mode.
  double cell = 0.1;  // inches: the horizontal motion index
  uint8_t style = 0;
  bool latin1 = false;       // the symbol set is ISO 8859-1, not a PC one
  int line_termination = 0;  // ESC &k#G: 1 CR adds LF, 2 LF and FF add CR

  // An escape sequence not yet complete, and data bytes still to pass over.
  std::string command;  // ESC, the parameterised character, the group character
  std::string value;    // the value field being read
  uint32_t skip = 0;
  bool vector_graphics = false;  // in HP-GL/2 (ESC %#B) until ESC %#A

  Utf8Reader utf8;  // under UTF-8 text: the character in progress
  PrintedPage page;
  bool page_ready = false;  // it is complete; take it and call start_next_page
};

// Puts the printer in its reset state with |layout|'s paper, at the top of an
// empty page.
void reset_pcl_printer(PclPrinter& printer, const PreviewLayout& layout);

// Interprets |bytes| as feed_escp_printer does.
size_t feed_pcl_printer(PclPrinter& printer, std::string_view bytes);

#endif  // VESK_PREVIEW_PCL_INTERPRETER_H_
