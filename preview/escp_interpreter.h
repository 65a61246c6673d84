// A small virtual ESC/P printer: it takes the bytes that a printer would
// receive and prints them on pages (printed_page.h). It never wraps a line:
// the paper is as wide as the widest line needs.
#ifndef VESK_PREVIEW_ESCP_INTERPRETER_H_
#define VESK_PREVIEW_ESCP_INTERPRETER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "preview/preview_layout.h"
#include "preview/printed_page.h"

// What the printer holds between two bytes. Reset by reset_escp_printer.
struct EscpPrinter {
  PreviewLayout layout;

  // Paper and print position.
  int form_length = 11 * kVerticalUnits;  // vertical units
  int line_spacing = kVerticalUnits / 6;
  int y = 0;               // top of the current line on the current page
  double x = kLeftEdge;    // inches
  double left_margin = 0;  // inches from the left edge

  // Character mode.
  int pitch = 10;  // 10, 12 or 15 characters per inch
  bool condensed = false;
  bool double_width = false;       // ESC W 1
  bool double_width_line = false;  // SO: until the end of the line
  uint8_t style = 0;
  bool italic_table = false;    // ESC t 0: 128-255 are italic ASCII
  bool upper_controls = false;  // ESC 6: 128-159 print in the italic table

  // A command not yet complete: its bytes so far, and how to skip its data.
  std::string command;
  uint32_t skip = 0;   // data bytes still to pass over
  int stops_left = 0;  // tab-stop lists (ESC B, ESC D, ESC b): values still allowed
  int last_stop = -1;
  uint32_t rle_left = 0;     // run-length raster data: decompressed bytes still to come
  uint32_t define_left = 0;  // user-defined characters still to pass over

  Utf8Reader utf8;          // under UTF-8 text: the character in progress
  PrintedPage page;         // the page being printed on
  bool page_ready = false;  // it is complete; take it and call start_next_page
};

// Puts the printer in its power-on state with |layout|'s paper, at the top of
// an empty page.
void reset_escp_printer(EscpPrinter& printer, const PreviewLayout& layout);

// Interprets |bytes| in order. Stops after the byte that completes a page, or
// that fills it (printer.page.full), and returns the number of bytes taken.
// The caller takes printer.page, calls start_next_page (or, for a full page,
// clear_page_content) and feeds the rest.
size_t feed_escp_printer(EscpPrinter& printer, std::string_view bytes);

#endif  // VESK_PREVIEW_ESCP_INTERPRETER_H_
