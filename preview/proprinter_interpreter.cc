#include "preview/proprinter_interpreter.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "preview/escape_printer_rules.h"

namespace {

using namespace escape_printer;

// How many parameter bytes follow ESC |code| before the command is complete
// (before any data that they announce). Commands that the table does not
// know take none.
size_t parameter_count(unsigned char code) {
  switch (code) {
    case '%':  // italic: G on, H off
    case '-':  // underline
    case '3':  // n/216 inch line spacing
    case '5':  // automatic line feed
    case 'A':  // store n/72 inch line spacing
    case 'C':  // form length (a second byte when the first is 0)
    case 'I':  // print quality and font
    case 'J':  // advance n/216 inch
    case 'N':  // skip over perforation
    case 'P':  // proportional spacing
    case 'Q':  // deselect
    case 'S':  // superscript, subscript
    case 'U':  // unidirectional printing
    case 'W':  // double width
    case '^':  // print one character of the full table
    case '_':  // overscore
      return 1;
    case 'K':   // bit image, normal density
    case 'L':   // bit image, double density
    case 'X':   // left and right margins
    case 'Y':   // bit image, double density, double speed
    case 'Z':   // bit image, quadruple density
    case '\\':  // print characters of the full table: a count follows
    case '=':   // downloaded characters: a count follows
    case 'd':   // relative horizontal move, 1/120 inch
      return 2;
    case '[':  // extended command: its letter, then a byte count in two bytes
      return 3;
    default:
      return 0;
  }
}

// Prints any code as a character, as ESC \\ and ESC ^ do; the control codes
// leave a blank cell.
void print_any(ProprinterPrinter& p, unsigned char b) {
  if (b >= 32 && b < 127) {
    print_cell(p, static_cast<char32_t>(b));
  } else {
    print_cell(p, b >= 128 ? upper_half_glyph(p.layout, b) : U' ');
  }
}

void run_command(ProprinterPrinter& p, const std::string& c) {
  if (run_shared_command(p, c)) return;
  unsigned char code = static_cast<unsigned char>(c[0]);
  auto param = [&c](size_t i) { return static_cast<unsigned char>(c[i]); };
  switch (code) {
    case '%':
      if (param(1) == 'G') set_style(p, PRINT_ITALIC, true);
      if (param(1) == 'H') set_style(p, PRINT_ITALIC, false);
      break;
    case ':':
      p.pitch = 12;
      break;
    case '2':
      p.line_spacing = p.stored_spacing;
      break;
    case '3':
      p.line_spacing = param(1) * kVerticalUnits / 216;
      break;
    case 'A':
      p.stored_spacing = param(1) * kVerticalUnits / 72;
      break;
    case 'J':
      advance_paper(p, param(1) * kVerticalUnits / 216);
      break;
    case 'N':
      if (param(1) * p.line_spacing < p.form_length) p.perforation_skip = param(1) * p.line_spacing;
      break;
    case 'O':
      p.perforation_skip = 0;
      break;
    case '6':
      p.character_set_2 = true;
      break;
    case '7':
      p.character_set_2 = false;
      break;
    case 'X': {  // the left margin stands before column n (1 is the first)
      double margin = param(1) > 0 ? (param(1) - 1) / static_cast<double>(p.pitch) : p.left_margin;
      if (kLeftEdge + margin < kLargestSheet) p.left_margin = margin;
      break;
    }
    case 'd':
      p.x += word(c, 1) / 120.0;
      if (p.x > kLargestSheet) p.x = kLargestSheet;  // no further than the widest paper
      break;
    // Data that follows a command is passed over, or printed as characters.
    case '=':
      p.skip = word(c, 1);
      break;
    case '[':
      p.skip = word(c, 2);
      break;
    case '\\':
      p.print_left = word(c, 1);
      break;
    case '^':
      print_any(p, param(1));
      break;
    case 'B':
    case 'D':
      p.stops_left = 64;
      break;
    default:  // quality, proportional spacing, superscript and the rest
      break;
  }
}

// The control codes; DC2 also sets 10 characters per inch.
void proprinter_control(ProprinterPrinter& p, unsigned char b) {
  if (b == 18) p.pitch = 10;
  control(p, b);
}

// The glyph of a byte of text: the codes 128-159 print in character set 2
// only; in set 1 they are control codes again.
void text_byte(ProprinterPrinter& p, unsigned char b) {
  if (p.utf8.pending != 0 && b < 128) end_utf8_text(p, cell_width(p), p.style);
  if (b >= 32 && b < 127) {
    print_cell(p, static_cast<char32_t>(b));
  } else if (b >= 128 && p.layout.utf8_text) {
    take_utf8_text(p, b, cell_width(p), p.style);
  } else if (b >= 160 || (b >= 128 && p.character_set_2)) {
    print_cell(p, upper_half_glyph(p.layout, b));
  } else if (b >= 128) {
    proprinter_control(p, static_cast<unsigned char>(b - 128));
  } else {
    proprinter_control(p, b);
  }
}

void take_byte(ProprinterPrinter& p, unsigned char b) {
  if (p.skip > 0) {
    --p.skip;
    return;
  }
  if (p.print_left > 0) {  // every code is a character here
    --p.print_left;
    print_any(p, b);
    return;
  }
  if (p.stops_left > 0) {  // a list of tab stops ends with 0
    if (b == 0)
      p.stops_left = 0;
    else
      --p.stops_left;
    return;
  }
  if (!p.command.empty()) {
    command_byte(p, b, parameter_count, run_command);
    return;
  }
  text_byte(p, b);
}

}  // namespace

void reset_proprinter(ProprinterPrinter& printer, const PreviewLayout& layout) {
  printer = ProprinterPrinter{};
  printer.layout = layout;
  printer.form_length = layout_form_length(layout);
  start_next_page(printer);
}

size_t feed_proprinter(ProprinterPrinter& printer, std::string_view bytes) {
  return feed_printer(printer, bytes, take_byte);
}
