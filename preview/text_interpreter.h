// A virtual printer that knows no commands: it prints the printable bytes
// and acts on carriage return, line feed, form feed, backspace and tab, at
// 10 characters per inch and 6 lines per inch. Every other byte is passed
// over, so that a command of any language never prints as text.
#ifndef VESK_PREVIEW_TEXT_INTERPRETER_H_
#define VESK_PREVIEW_TEXT_INTERPRETER_H_

#include <string_view>

#include "preview/preview_layout.h"
#include "preview/printed_page.h"

struct TextPrinter {
  PreviewLayout layout;
  int form_length = 11 * kVerticalUnits;  // vertical units
  int y = 0;                              // top of the current line
  double x = kLeftEdge;                   // inches
  Utf8Reader utf8;                        // under UTF-8 text: the character in progress
  PrintedPage page;
  bool page_ready = false;  // it is complete; take it and call start_next_page
};

// Puts the printer at the top of an empty page of |layout|'s paper.
void reset_text_printer(TextPrinter& printer, const PreviewLayout& layout);

// Interprets |bytes| as feed_escp_printer does.
size_t feed_text_printer(TextPrinter& printer, std::string_view bytes);

#endif  // VESK_PREVIEW_TEXT_INTERPRETER_H_
