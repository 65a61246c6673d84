// The rules that the virtual ESC/P printer and the virtual Proprinter share:
// the two command languages are close relatives, so paper movement, the
// character cell, the control codes and most text commands work alike. Each
// rule is written here once, over any printer record with the fields that it
// names (EscpPrinter, ProprinterPrinter); what differs stays in the
// interpreter of its language.
#ifndef VESK_PREVIEW_ESCAPE_PRINTER_RULES_H_
#define VESK_PREVIEW_ESCAPE_PRINTER_RULES_H_

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "preview/printed_page.h"
#include "preview/printer_rules.h"

namespace escape_printer {

constexpr unsigned char kEsc = 27;

// A 16-bit number sent low byte first.
inline uint32_t word(const std::string& command, size_t at) {
  return static_cast<unsigned char>(command[at]) +
         256u * static_cast<unsigned char>(command[at + 1]);
}

// A parameter that means on when it is 1 or '1' (or any odd value, as the
// printer reads only its lowest bit).
inline bool switched_on(unsigned char n) { return (n & 1) != 0; }

// The vertical units left blank at the bottom of the form (a Proprinter's
// perforation skip; none where the printer has no such setting).
template <typename P>
int perforation_skip(const P& p) {
  if constexpr (requires { p.perforation_skip; }) {
    return p.perforation_skip;
  } else {
    return 0;
  }
}

// The width of one character cell in the current mode, inches.
template <typename P>
double cell_width(const P& p) {
  double cell = 1.0 / p.pitch;
  if (p.condensed) {
    if (p.pitch == 10) cell = 7.0 / 120.0;  // 17.1 characters per inch
    if (p.pitch == 12) cell = 1.0 / 20.0;
  }
  if (p.double_width || p.double_width_line) cell *= 2;
  return cell;
}

template <typename P>
void complete_page(P& p) {
  p.page_ready = true;
}

// A new form length. The page being printed ends at the current line, with
// what is printed on it, and a page of the new length begins there, the
// current line its top of form. Paper that nothing was printed on is no page.
template <typename P>
void set_form_length(P& p, int length) {
  p.form_length = length;
  if constexpr (requires { p.perforation_skip; }) p.perforation_skip = 0;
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

// Moves the paper |units| on; the page is complete when its form ends, or
// where the perforation skip begins.
template <typename P>
void advance_paper(P& p, int units) {
  p.y += units;
  if (p.y >= p.form_length - perforation_skip(p)) {
    complete_page(p);
    p.y = p.y >= p.form_length ? p.y % p.form_length : 0;
  }
}

template <typename P>
void carriage_return(P& p) {
  p.x = kLeftEdge + p.left_margin;
}

template <typename P>
void line_feed(P& p) {
  carriage_return(p);
  p.double_width_line = false;
  advance_paper(p, p.line_spacing);
}

template <typename P>
void form_feed(P& p) {
  carriage_return(p);
  p.double_width_line = false;
  complete_page(p);
  p.y = 0;
}

// Prints |glyph| in the next cell.
template <typename P>
void print_cell(P& p, char32_t glyph, uint8_t extra_style = 0) {
  double cell = cell_width(p);
  put_glyph(p.page, p.x, p.y, cell, static_cast<uint8_t>(p.style | extra_style), glyph);
  p.x += cell;
}

// Carries out the commands that mean the same in both languages; |c| holds
// the byte after ESC, then its parameters. False when |c| is none of them.
template <typename P>
bool run_shared_command(P& p, const std::string& c) {
  auto param = [&c](size_t i) { return static_cast<unsigned char>(c[i]); };
  switch (static_cast<unsigned char>(c[0])) {
    case 'E':  // bold on
    case 'F':  // bold off
      set_style(p, PRINT_BOLD, c[0] == 'E');
      return true;
    case 'G':  // double strike on
    case 'H':  // double strike off
      set_style(p, PRINT_DOUBLE_STRIKE, c[0] == 'G');
      return true;
    case '-':
      set_style(p, PRINT_UNDERLINE, switched_on(param(1)));
      return true;
    case 'W':
      p.double_width = switched_on(param(1));
      if (!p.double_width) p.double_width_line = false;
      return true;
    case '0':
      p.line_spacing = kVerticalUnits / 8;
      return true;
    case '1':
      p.line_spacing = kVerticalUnits * 7 / 72;
      return true;
    case 'C': {
      int length = param(1) != 0 ? param(1) * p.line_spacing : param(2) * kVerticalUnits;
      if (length > 0) set_form_length(p, length);
      return true;
    }
    // Bit images: their data is passed over.
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
      p.skip = word(c, 1);
      return true;
    default:
      return false;
  }
}

// A control code (below 32, or DEL); those that the table does not know are
// ignored.
template <typename P>
void control(P& p, unsigned char b) {
  switch (b) {
    case 8:  // BS
      p.x = back_one_cell(p.x, p.left_margin, cell_width(p));
      break;
    case 9:  // HT: the next stop of eight columns of the pitch
      p.x = next_tab_stop(p.x, p.left_margin, 1.0 / p.pitch);
      break;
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
    case 14:  // SO: double width to the end of the line
    case 20:  // DC4: ends it
      p.double_width_line = b == 14;
      break;
    case 15:  // SI: condensed
    case 18:  // DC2: ends it
      p.condensed = b == 15;
      break;
    case kEsc:
      p.command.assign(1, static_cast<char>(kEsc));
      break;
    default:
      break;
  }
}

// Takes one byte of a command in progress; once the command is complete,
// hands |run| the byte after ESC and its parameters. |parameter_count| tells
// how many parameter bytes follow a code.
template <typename P>
void command_byte(P& p, unsigned char b, size_t (*parameter_count)(unsigned char),
                  void (*run)(P&, const std::string&)) {
  p.command.push_back(static_cast<char>(b));
  // command[0] is ESC, command[1] the code, then the parameters.
  const std::string& c = p.command;
  unsigned char code = static_cast<unsigned char>(c[1]);
  size_t wanted = 2 + parameter_count(code);
  if (code == 'C' && c.size() >= 3 && c[2] == 0) wanted = 4;
  if (c.size() < wanted) return;
  std::string done = p.command.substr(1);
  p.command.clear();
  run(p, done);
}

}  // namespace escape_printer

#endif  // VESK_PREVIEW_ESCAPE_PRINTER_RULES_H_
