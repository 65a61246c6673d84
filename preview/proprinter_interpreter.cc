#include "preview/proprinter_interpreter.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr unsigned char kEsc = 27;

// Places closer than this count as the same place on the line.
constexpr double kSamePlace = 1e-6;  // inches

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

uint32_t word(const std::string& command, size_t at) {
  return static_cast<unsigned char>(command[at]) +
         256u * static_cast<unsigned char>(command[at + 1]);
}

double cell_width(const ProprinterPrinter& p) {
  double cell = 1.0 / p.pitch;
  if (p.condensed) cell = p.pitch == 12 ? 1.0 / 20.0 : 7.0 / 120.0;
  if (p.double_width || p.double_width_line) cell *= 2;
  return cell;
}

int layout_form_length(const PreviewLayout& layout) {
  long length = std::lround(layout.page_length * kVerticalUnits);
  return length < 1 ? 1 : static_cast<int>(length);
}

void complete_page(ProprinterPrinter& p) { p.page_ready = true; }

// A new form length: the page being printed ends at the current line, and a
// page of the new length begins there.
void set_form_length(ProprinterPrinter& p, int length) {
  p.form_length = length;
  p.perforation_skip = 0;
  if (!p.page.inked) {
    p.page.length = length;
    p.y = 0;
    return;
  }
  p.page.length = p.y + (line_inked(p.page, p.y) ? p.line_spacing : 0);
  if (p.page.length < 1) p.page.length = 1;
  complete_page(p);
  p.y = 0;
}

void advance_paper(ProprinterPrinter& p, int units) {
  p.y += units;
  if (p.y >= p.form_length - p.perforation_skip) {
    complete_page(p);
    p.y = p.y >= p.form_length ? p.y % p.form_length : 0;
  }
}

void carriage_return(ProprinterPrinter& p) { p.x = kLeftEdge + p.left_margin; }

void line_feed(ProprinterPrinter& p) {
  carriage_return(p);
  p.double_width_line = false;
  advance_paper(p, p.line_spacing);
}

void form_feed(ProprinterPrinter& p) {
  carriage_return(p);
  p.double_width_line = false;
  complete_page(p);
  p.y = 0;
}

void set_style(ProprinterPrinter& p, uint8_t bit, bool on) {
  p.style = static_cast<uint8_t>(on ? (p.style | bit) : (p.style & ~bit));
}

bool switched_on(unsigned char n) { return (n & 1) != 0; }

void print_cell(ProprinterPrinter& p, char32_t glyph) {
  double cell = cell_width(p);
  put_glyph(p.page, p.x, p.y, cell, p.style, glyph);
  p.x += cell;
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
  unsigned char code = static_cast<unsigned char>(c[0]);
  auto param = [&c](size_t i) { return static_cast<unsigned char>(c[i]); };
  switch (code) {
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
    case '%':
      if (param(1) == 'G') set_style(p, PRINT_ITALIC, true);
      if (param(1) == 'H') set_style(p, PRINT_ITALIC, false);
      break;
    case '-':
      set_style(p, PRINT_UNDERLINE, switched_on(param(1)));
      break;
    case 'W':
      p.double_width = switched_on(param(1));
      if (!p.double_width) p.double_width_line = false;
      break;
    case ':':
      p.pitch = 12;
      break;
    case '0':
      p.line_spacing = kVerticalUnits / 8;
      break;
    case '1':
      p.line_spacing = kVerticalUnits * 7 / 72;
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
    case 'C': {
      int length = param(1) != 0 ? param(1) * p.line_spacing : param(2) * kVerticalUnits;
      if (length > 0) set_form_length(p, length);
      break;
    }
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
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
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

void control(ProprinterPrinter& p, unsigned char b) {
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
    case 18:  // DC2: 10 characters per inch, condensed off
      p.condensed = false;
      p.pitch = 10;
      break;
    case 20:  // DC4
      p.double_width_line = false;
      break;
    case kEsc:
      p.command.assign(1, static_cast<char>(kEsc));
      break;
    default:
      break;
  }
}

void command_byte(ProprinterPrinter& p, unsigned char b) {
  p.command.push_back(static_cast<char>(b));
  const std::string& c = p.command;
  unsigned char code = static_cast<unsigned char>(c[1]);
  size_t wanted = 2 + parameter_count(code);
  if (code == 'C' && c.size() >= 3 && c[2] == 0) wanted = 4;
  if (c.size() < wanted) return;
  std::string done = p.command.substr(1);
  p.command.clear();
  run_command(p, done);
}

// The glyph of a byte of text: the codes 128-159 print in character set 2
// only; in set 1 they are control codes again.
void text_byte(ProprinterPrinter& p, unsigned char b) {
  if (b >= 32 && b < 127) {
    print_cell(p, static_cast<char32_t>(b));
  } else if (b >= 160 || (b >= 128 && p.character_set_2)) {
    print_cell(p, upper_half_glyph(p.layout, b));
  } else if (b >= 128) {
    control(p, static_cast<unsigned char>(b - 128));
  } else {
    control(p, b);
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
    command_byte(p, b);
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
  for (size_t i = 0; i < bytes.size(); ++i) {
    take_byte(printer, static_cast<unsigned char>(bytes[i]));
    if (printer.page_ready || printer.page.full) return i + 1;
  }
  return bytes.size();
}

void start_next_page(ProprinterPrinter& printer) {
  printer.page.width = printer.layout.page_width;
  printer.page.length = printer.form_length;
  clear_page_content(printer.page);
  printer.page_ready = false;
}

bool last_page_pending(const ProprinterPrinter& printer) { return printer.page.inked; }
