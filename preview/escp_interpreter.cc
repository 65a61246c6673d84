#include "preview/escp_interpreter.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr unsigned char kEsc = 27;

// Code page 437, the PC character set, for the bytes 128 to 255.
constexpr char32_t kCodePage437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Positions closer than this count as the same place on the line.
constexpr double kSamePlace = 1e-6;  // inches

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

// A 16-bit number sent low byte first.
uint32_t word(const std::string& command, size_t at) {
  return static_cast<unsigned char>(command[at]) +
         256u * static_cast<unsigned char>(command[at + 1]);
}

// Bytes per column of ESC * in |mode|: 8-dot modes take one, 24-dot modes
// three, 48-dot modes six.
uint32_t bytes_per_column(unsigned char mode) {
  if (mode >= 71) return 6;
  if (mode >= 32) return 3;
  return 1;
}

// The width of one character cell in the current mode, inches.
double cell_width(const EscpPrinter& p) {
  double cell = 1.0 / p.pitch;
  if (p.condensed) {
    if (p.pitch == 10) cell = 7.0 / 120.0;  // 17.1 characters per inch
    if (p.pitch == 12) cell = 1.0 / 20.0;
  }
  if (p.double_width || p.double_width_line) cell *= 2;
  return cell;
}

// The form length of the run's paper.
int layout_form_length(const PreviewLayout& layout) {
  int length = static_cast<int>(std::lround(layout.page_length * kVerticalUnits));
  return length < 1 ? 1 : length;
}

void complete_page(EscpPrinter& p) { p.page_ready = true; }

// A new form length. The page being printed ends at the current line, with
// what is printed on it, and a page of the new length begins there, the
// current line its top of form. Paper that nothing was printed on is no page.
void set_form_length(EscpPrinter& p, int length) {
  p.form_length = length;
  if (!p.page.inked) {
    p.page.length = length;
    p.y = 0;
    return;
  }
  bool line_has_ink = line_inked(p.page, p.y);
  p.page.length = p.y + (line_has_ink ? p.line_spacing : 0);
  if (p.page.length < 1) p.page.length = 1;
  complete_page(p);
  p.y = 0;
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

// Moves the paper |units| on; the page is complete when its form ends.
void advance_paper(EscpPrinter& p, int units) {
  p.y += units;
  if (p.y >= p.form_length) {
    complete_page(p);
    p.y %= p.form_length;
  }
}

void carriage_return(EscpPrinter& p) { p.x = kLeftEdge + p.left_margin; }

void line_feed(EscpPrinter& p) {
  carriage_return(p);
  p.double_width_line = false;
  advance_paper(p, p.line_spacing);
}

void form_feed(EscpPrinter& p) {
  carriage_return(p);
  p.double_width_line = false;
  complete_page(p);
  p.y = 0;
}

void set_style(EscpPrinter& p, uint8_t bit, bool on) {
  p.style = static_cast<uint8_t>(on ? (p.style | bit) : (p.style & ~bit));
}

// A parameter that means on when it is 1 or '1' (or any odd value, as the
// printer reads only its lowest bit).
bool switched_on(unsigned char n) { return (n & 1) != 0; }

// Prints |glyph| in the next cell.
void print_cell(EscpPrinter& p, char32_t glyph, uint8_t extra_style) {
  double cell = cell_width(p);
  put_glyph(p.page, p.x, p.y, cell, static_cast<uint8_t>(p.style | extra_style), glyph);
  p.x += cell;
}

// Carries out a complete command: |c| holds the byte after ESC, then its
// parameters.
void run_command(EscpPrinter& p, const std::string& c) {
  unsigned char code = static_cast<unsigned char>(c[0]);
  auto param = [&c](size_t i) { return static_cast<unsigned char>(c[i]); };
  switch (code) {
    case '@': {
      reset_modes(p);
      int length = layout_form_length(p.layout);
      if (length != p.form_length) set_form_length(p, length);
      break;
    }
    case 'E':
      set_style(p, PRINT_BOLD, true);
      break;
    case 'F':
      set_style(p, PRINT_BOLD, false);
      break;
    case 'G':
      set_style(p, PRINT_DOUBLE_STRIKE, true);
      break;
    case 'H':
      set_style(p, PRINT_DOUBLE_STRIKE, false);
      break;
    case '4':
      set_style(p, PRINT_ITALIC, true);
      break;
    case '5':
      set_style(p, PRINT_ITALIC, false);
      break;
    case '-':
      set_style(p, PRINT_UNDERLINE, switched_on(param(1)));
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
    case 'W':
      p.double_width = switched_on(param(1));
      if (!p.double_width) p.double_width_line = false;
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
    case '0':
      p.line_spacing = kVerticalUnits / 8;
      break;
    case '1':
      p.line_spacing = kVerticalUnits * 7 / 72;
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
    case 'C': {
      int length = param(1) != 0 ? param(1) * p.line_spacing : param(2) * kVerticalUnits;
      if (length > 0) set_form_length(p, length);
      break;
    }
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
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
      p.skip = word(c, 1);
      break;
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

// A control code (below 32, or DEL).
void control(EscpPrinter& p, unsigned char b) {
  switch (b) {
    case 8: {  // BS
      double back = p.x - cell_width(p);
      p.x = back < kLeftEdge + p.left_margin ? kLeftEdge + p.left_margin : back;
      break;
    }
    case 9: {  // HT: the next stop of eight columns
      double cell = 1.0 / p.pitch;
      double column = (p.x - kLeftEdge - p.left_margin) / cell;
      p.x = kLeftEdge + p.left_margin + (std::floor(column / 8 + kSamePlace) + 1) * 8 * cell;
      break;
    }
    case 10:  // LF
    case 11:  // VT, with no vertical tabs set
      line_feed(p);
      break;
    case 12:
      form_feed(p);
      break;
    case 13:
      carriage_return(p);
      break;
    case 14:  // SO
      p.double_width_line = true;
      break;
    case 15:  // SI
      p.condensed = true;
      break;
    case 18:  // DC2
      p.condensed = false;
      break;
    case 20:  // DC4
      p.double_width_line = false;
      break;
    case kEsc:
      p.command.assign(1, static_cast<char>(kEsc));
      break;
    default:  // the rest are ignored
      break;
  }
}

// Takes one byte of a command in progress; runs the command once it is complete.
void command_byte(EscpPrinter& p, unsigned char b) {
  p.command.push_back(static_cast<char>(b));
  // command[0] is ESC, command[1] the code, then the parameters.
  const std::string& c = p.command;
  unsigned char code = static_cast<unsigned char>(c[1]);
  size_t wanted = 2 + parameter_count(code);
  if (code == 'C' && c.size() >= 3 && c[2] == 0) wanted = 4;
  if (c.size() < wanted) return;
  std::string done = p.command.substr(1);
  p.command.clear();
  run_command(p, done);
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
    command_byte(p, b);
    return;
  }
  if (b >= 32 && b < 127) {
    print_cell(p, static_cast<char32_t>(b), 0);
  } else if (b >= 128) {
    if (!p.italic_table) {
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

char32_t upper_half_glyph(const PreviewLayout& layout, unsigned char byte) {
  size_t index = static_cast<size_t>(byte) - 128;
  if (layout.upper_half.size() == 128) return layout.upper_half[index];
  return kCodePage437[index];
}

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
  for (size_t i = 0; i < bytes.size(); ++i) {
    take_byte(printer, static_cast<unsigned char>(bytes[i]));
    if (printer.page_ready || printer.page.full) return i + 1;
  }
  return bytes.size();
}

void start_next_page(EscpPrinter& printer) {
  printer.page.width = printer.layout.page_width;
  printer.page.length = printer.form_length;
  clear_page_content(printer.page);
  printer.page_ready = false;
}

bool last_page_pending(const EscpPrinter& printer) { return printer.page.inked; }
