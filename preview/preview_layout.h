// The paper and character set of a run, as every virtual printer and the
// preview take them, whatever the command language.
#ifndef VESK_PREVIEW_PREVIEW_LAYOUT_H_
#define VESK_PREVIEW_PREVIEW_LAYOUT_H_

#include <string>

#include "preview/printer_language.h"

// The left edge of the printable area, as on a tractor-fed printer; the paper
// keeps as much blank beside the widest line on the right.
constexpr double kLeftEdge = 0.25;  // inches

// The paper and character set that the run implies.
struct PreviewLayout {
  double page_width = 8.5;    // inches: what the lines of the layout need
  double page_length = 11.0;  // inches; the form length after a reset
  // The glyphs of the bytes 128 to 255 in the graphics character table, as 128
  // Unicode code points; empty means code page 437.
  std::u32string upper_half;
  // The text's bytes of 128 and more are UTF-8, whatever the command
  // language: each character prints in its cells, a wide one in two.
  bool utf8_text = false;
  // The command language that the stream is read in.
  PrinterLanguage language = LANGUAGE_ESCP;
};

// The code point that a byte from 128 to 255 shows in the graphics table.
char32_t upper_half_glyph(const PreviewLayout& layout, unsigned char byte);

#endif  // VESK_PREVIEW_PREVIEW_LAYOUT_H_
