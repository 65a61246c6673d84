#include "preview/text_interpreter.h"

#include <string_view>

#include "preview/printer_rules.h"

namespace {

constexpr double kCell = 0.1;                     // inches: 10 characters per inch
constexpr int kLineSpacing = kVerticalUnits / 6;  // 6 lines per inch

void take_byte(TextPrinter& p, unsigned char b) {
  if (p.utf8.pending != 0 && b < 128) end_utf8_text(p, kCell, 0);
  if (b >= 128 && p.layout.utf8_text) {
    take_utf8_text(p, b, kCell, 0);
    return;
  }
  if ((b >= 32 && b < 127) || b >= 128) {
    char32_t glyph = b < 128 ? static_cast<char32_t>(b) : upper_half_glyph(p.layout, b);
    put_glyph(p.page, p.x, p.y, kCell, 0, glyph);
    p.x += kCell;
    return;
  }
  switch (b) {
    case 8:  // BS
      p.x = back_one_cell(p.x, 0, kCell);
      break;
    case 9:  // HT: the next stop of eight columns
      p.x = next_tab_stop(p.x, 0, kCell);
      break;
    case 10:  // LF: the next line, at its start
      p.x = kLeftEdge;
      p.y += kLineSpacing;
      if (p.y >= p.form_length) {
        p.page_ready = true;
        p.y %= p.form_length;
      }
      break;
    case 12:  // FF
      p.x = kLeftEdge;
      p.y = 0;
      p.page_ready = true;
      break;
    case 13:  // CR
      p.x = kLeftEdge;
      break;
    default:  // every other control code, ESC and DEL among them
      break;
  }
}

}  // namespace

void reset_text_printer(TextPrinter& printer, const PreviewLayout& layout) {
  printer = TextPrinter{};
  printer.layout = layout;
  printer.form_length = layout_form_length(layout);
  start_next_page(printer);
}

size_t feed_text_printer(TextPrinter& printer, std::string_view bytes) {
  return feed_printer(printer, bytes, take_byte);
}
