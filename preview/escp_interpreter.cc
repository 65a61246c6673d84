#include "preview/escp_interpreter.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "preview/escape_printer_rules.h"

namespace {

using namespace escape_printer;

// How many parameter bytes follow ESC |code| before the command is complete
// (before any data block that its parameters announce). Commands that the
// table does not know take none, as a printer ignores them.
size_t parameter_count(unsigned char code) {
  switch (code) {
    case ' ':  // intercharacter space
    case '!':  // master select
    case '%':  // user-defined character set
    case '+':  // n/360 inch line spacing
    case '-':  // underline
    case '/':  // vertical tab channel
    case '3':  // n/180 inch line spacing
    case 'A':  // n/60 inch line spacing
    case 'C':  // form length (a second byte when the first is 0)
    case 'I':  // printing of control codes
    case 'J':  // advance n/180 inch
    case 'N':  // skip over perforation
    case 'Q':  // right margin
    case 'R':  // international character set
    case 'S':  // superscript, subscript
    case 'U':  // unidirectional printing
    case 'W':  // double width
    case 'a':  // justification
    case 'b':  // vertical tab stops of a channel (a list follows)
    case 'h':  // enlarged print
    case 'i':  // immediate print
    case 'j':  // reverse feed
    case 'k':  // typeface
    case 'l':  // left margin
    case 'm':  // graphics characters
    case 'p':  // proportional print
    case 'q':  // character style
    case 'r':  // colour
    case 's':  // half speed
    case 't':  // character table
    case 'w':  // double height
    case 'x':  // quality
    case 25:   // cut-sheet feeder
      return 1;
    case '$':   // absolute horizontal position
    case '?':   // reassign bit-image mode
    case '\\':  // relative horizontal position
    case 'c':   // horizontal motion index
    case 'e':   // fixed tab increment
    case 'f':   // horizontal or vertical skip
    case 'K':   // bit image, 60 dots per inch
    case 'L':   // bit image, 120 dots per inch
    case 'Y':   // bit image, 120 dots per inch, high speed
    case 'Z':   // bit image, 240 dots per inch
      return 2;
    case '(':  // extended command: its letter, then a byte count in two bytes
    case '*':  // bit image: mode and column count
    case '^':  // nine-pin bit image: mode and column count
    case '&':  // user-defined characters: 0, first and last code
    case ':':  // copy the character set into RAM
    case 'X':  // pitch and point
      return 3;
    case '.':  // raster graphics
      return 6;
    default:
      return 0;
  }
}

// Bytes per column of ESC * in |mode|: 8-dot modes take one, 24-dot modes
// three, 48-dot modes six.
uint32_t bytes_per_column(unsigned char mode) {
  if (mode >= 71) return 6;
  if (mode >= 32) return 3;
  return 1;
}

// The modes that the reset command and power-on restore; paper position and
// page content stay.
void reset_modes(EscpPrinter& p) {
  p.line_spacing = kVerticalUnits / 6;
  p.left_margin = 0;
  p.pitch = 10;
  p.condensed = false;
  p.double_width = false;
  p.double_width_line = false;
  p.style = 0;
  p.italic_table = false;
  p.upper_controls = false;
}

// Carries out a complete command: |c| holds the byte after ESC, then its
// parameters.
void run_command(EscpPrinter& p, const std::string& c) {
  if (run_shared_command(p, c)) return;
  unsigned char code = static_cast<unsigned char>(c[0]);
  auto param = [&c](size_t i) { return static_cast<unsigned char>(c[i]); };
  switch (code) {
    case '@': {
      reset_modes(p);
      int length = layout_form_length(p.layout);
      if (length != p.form_length) set_form_length(p, length);
      break;
    }
    case '4':
      set_style(p, PRINT_ITALIC, true);
      break;
    case '5':
      set_style(p, PRINT_ITALIC, false);
      break;
    case '!': {
      unsigned char n = param(1);
      p.pitch = (n & 0x01) ? 12 : 10;
      p.condensed = (n & 0x04) != 0;
      set_style(p, PRINT_BOLD, (n & 0x08) != 0);
      set_style(p, PRINT_DOUBLE_STRIKE, (n & 0x10) != 0);
      p.double_width = (n & 0x20) != 0;
      set_style(p, PRINT_ITALIC, (n & 0x40) != 0);
      set_style(p, PRINT_UNDERLINE, (n & 0x80) != 0);
      break;
    }
    case 15:  // ESC SI
      p.condensed = true;
      break;
    case 14:  // ESC SO
      p.double_width_line = true;
      break;
    case 'P':
      p.pitch = 10;
      break;
    case 'M':
      p.pitch = 12;
      break;
    case 'g':
      p.pitch = 15;
      break;
    case '2':
      p.line_spacing = kVerticalUnits / 6;
      break;
    case '3':
      p.line_spacing = 2 * param(1);
      break;
    case '+':
      p.line_spacing = param(1);
      break;
    case 'A':
      p.line_spacing = 6 * param(1);
      break;
    case 'J':
      advance_paper(p, 2 * param(1));
      break;
    case 't':
      p.italic_table = param(1) == 0 || param(1) == '0';
      break;
    case '6':
      p.upper_controls = true;
      break;
    case '7':
      p.upper_controls = false;
      break;
    case 'l': {
      // A margin beyond the widest paper is ignored, as one beyond the
      // carriage is.
      double margin = param(1) / static_cast<double>(p.pitch);
      if (kLeftEdge + margin < kLargestSheet) p.left_margin = margin;
      break;
    }
    case '$':
      p.x = kLeftEdge + p.left_margin + word(c, 1) / 60.0;
      break;
    case '\\':
      p.x += static_cast<int16_t>(word(c, 1)) / 180.0;
      if (p.x < kLeftEdge + p.left_margin) p.x = kLeftEdge + p.left_margin;
      break;
    // The data that follows some commands is passed over.
    case '*':
      p.skip = word(c, 2) * bytes_per_column(param(1));
      break;
    case '^':
      p.skip = word(c, 2) * 2;
      break;
    case '(':
      p.skip = word(c, 2);
      break;
    case '.': {
      uint32_t bytes = param(4) * ((word(c, 5) + 7) / 8);
      if (param(1) == 0) p.skip = bytes;
      if (param(1) == 1) p.rle_left = bytes;
      break;
    }
    case '&':
      if (param(3) >= param(2)) p.define_left = param(3) - param(2) + 1u;
      break;
    case 'B':
      p.stops_left = 16;
      p.last_stop = 0;
      break;
    case 'b':
      p.stops_left = 16;
      p.last_stop = 0;
      break;
    case 'D':
      p.stops_left = 32;
      p.last_stop = 0;
      break;
    // x (quality), k (typeface) and the rest change nothing that the preview
    // shows: it has one typeface.
    default:
      break;
  }
}

// Passes over data bytes that a command announced. True when |b| was one.
bool skipped(EscpPrinter& p, unsigned char b) {
  if (p.skip > 0) {
    --p.skip;
    return true;
  }
  if (p.rle_left > 0) {  // a count byte: literal bytes, or one repeated byte
    uint32_t bytes = b < 128 ? b + 1u : 257u - b;
    p.skip = b < 128 ? b + 1u : 1u;
    p.rle_left = bytes >= p.rle_left ? 0 : p.rle_left - bytes;
    return true;
  }
  if (p.stops_left > 0) {  // a list ends with 0 or with a value not above the last
    if (b == 0 || b <= p.last_stop) {
      p.stops_left = 0;
    } else {
      p.last_stop = b;
      --p.stops_left;
    }
    return true;
  }
  if (p.define_left > 0) {  // each character: three attribute bytes, then its columns
    p.command.push_back(static_cast<char>(b));
    if (p.command.size() == 3) {
      p.skip = 3u * static_cast<unsigned char>(p.command[1]);
      p.command.clear();
      --p.define_left;
    }
    return true;
  }
  return false;
}

void take_byte(EscpPrinter& p, unsigned char b) {
  if (skipped(p, b)) return;
  if (!p.command.empty()) {
    command_byte(p, b, parameter_count, run_command);
    return;
  }
  if (p.utf8.pending != 0 && b < 128) end_utf8_text(p, cell_width(p), p.style);
  if (b >= 32 && b < 127) {
    print_cell(p, static_cast<char32_t>(b), 0);
  } else if (b >= 128) {
    if (p.layout.utf8_text) {
      take_utf8_text(p, b, cell_width(p), p.style);
    } else if (!p.italic_table) {
      print_cell(p, upper_half_glyph(p.layout, b), 0);
    } else if (b >= 160 && b < 255) {
      print_cell(p, static_cast<char32_t>(b - 128), PRINT_ITALIC);
    } else if (b < 160 && p.upper_controls) {
      // The italic table has no glyphs here; the printer leaves a blank cell.
      print_cell(p, U' ', 0);
    } else if (b < 160) {
      control(p, static_cast<unsigned char>(b - 128));
    }
  } else {
    control(p, b);
  }
}

}  // namespace

void reset_escp_printer(EscpPrinter& printer, const PreviewLayout& layout) {
  printer = EscpPrinter{};
  printer.layout = layout;
  reset_modes(printer);
  printer.form_length = layout_form_length(layout);
  printer.x = kLeftEdge;
  printer.y = 0;
  start_next_page(printer);
}

size_t feed_escp_printer(EscpPrinter& printer, std::string_view bytes) {
  return feed_printer(printer, bytes, take_byte);
}
