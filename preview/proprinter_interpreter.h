// A virtual IBM Proprinter: it takes the bytes that the printer would receive
// and prints them on pages (printed_page.h). It knows the text commands
// (pitch, condensed and double width, emphasized, double strike, underline,
// italic, line spacing, form length, perforation skip, margins, character
// sets) and passes over the rest, graphics and downloaded characters with
// their data, by the length that each command gives.
#ifndef VESK_PREVIEW_PROPRINTER_INTERPRETER_H_
#define VESK_PREVIEW_PROPRINTER_INTERPRETER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "preview/preview_layout.h"
#include "preview/printed_page.h"

struct ProprinterPrinter {
  PreviewLayout layout;

  // Paper and print position.
  int form_length = 11 * kVerticalUnits;  // vertical units
  int line_spacing = kVerticalUnits / 6;
  int stored_spacing = kVerticalUnits / 6;  // ESC A n, taken into use by ESC 2
  int perforation_skip = 0;                 // vertical units left blank at the bottom
  int y = 0;
  double x = kLeftEdge;
  double left_margin = 0;  // inches from the left edge

  // Character mode.
  int pitch = 10;  // 10 or 12 characters per inch
  bool condensed = false;
  bool double_width = false;       // ESC W 1
  bool double_width_line = false;  // SO: until the end of the line
  uint8_t style = 0;
  bool character_set_2 = false;  // ESC 6: the codes 128-159 print too

  // A command not yet complete, and the data of the last one.
  std::string command;
  uint32_t skip = 0;        // data bytes still to pass over
  uint32_t print_left = 0;  // bytes still to print as characters (ESC \, ESC ^)
  int stops_left = 0;       // tab-stop lists (ESC B, ESC D)

  Utf8Reader utf8;  // under UTF-8 text: the character in progress
  PrintedPage page;
  bool page_ready = false;  // it is complete; take it and call start_next_page
};

// Puts the printer in its power-on state with |layout|'s paper, at the top of
// an empty page.
void reset_proprinter(ProprinterPrinter& printer, const PreviewLayout& layout);

// Interprets |bytes| as feed_escp_printer does.
size_t feed_proprinter(ProprinterPrinter& printer, std::string_view bytes);

#endif  // VESK_PREVIEW_PROPRINTER_INTERPRETER_H_
