#include "preview/pcl_interpreter.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/rounding.h"
#include "preview/printer_rules.h"

namespace {

constexpr unsigned char kEsc = 27;

// The value field holds a signed decimal number; longer fields are cut here.
constexpr size_t kLongestValue = 32;

// The most data bytes one command may announce that the printer passes over.
constexpr double kLongestData = 4294967295.0;

// The text length that a page of |form_length| leaves below |top_margin| with
// the half inch the printer keeps at the bottom.
int default_text_length(int form_length, int top_margin, int line_spacing) {
  int length = form_length - top_margin - kVerticalUnits / 2;
  return length < line_spacing ? line_spacing : length;
}

void complete_page(PclPrinter& p) { p.page_ready = true; }

// Puts a page that has ink on it out: it is printed, as a reset or a new page
// length does with a page in progress.
void eject_if_inked(PclPrinter& p) {
  if (p.page.inked) complete_page(p);
}

// The modes that a reset restores, with the cursor at the top margin.
void reset_modes(PclPrinter& p) {
  p.form_length = layout_form_length(p.layout);
  p.line_spacing = kVerticalUnits / 6;
  p.top_margin = kVerticalUnits / 2;
  p.text_length = default_text_length(p.form_length, p.top_margin, p.line_spacing);
  p.perforation_skip = true;
  p.left_margin = 0;
  p.cell = 0.1;
  p.style = 0;
  p.latin1 = false;
  p.line_termination = 0;
  p.vector_graphics = false;
  p.x = kLeftEdge;
  p.y = p.top_margin;
}

void carriage_return(PclPrinter& p) { p.x = kLeftEdge + p.left_margin; }

// The line below the current one; past the text area (perforation skip on)
// or past the page, the next page begins at its top margin.
void line_feed(PclPrinter& p) {
  p.y += p.line_spacing;
  int bottom = p.perforation_skip ? p.top_margin + p.text_length : p.form_length;
  if (p.y >= bottom || p.y >= p.form_length) {
    complete_page(p);
    p.y = p.top_margin;
  }
}

void form_feed(PclPrinter& p) {
  complete_page(p);
  p.y = p.top_margin;
}

void print_cell(PclPrinter& p, char32_t glyph) {
  put_glyph(p.page, p.x, p.y, p.cell, p.style, glyph);
  p.x += p.cell;
}

void control(PclPrinter& p, unsigned char b) {
  switch (b) {
    case 8:  // BS
      p.x = back_one_cell(p.x, p.left_margin, p.cell);
      break;
    case 9:  // HT: the next stop of eight columns from the left margin
      p.x = next_tab_stop(p.x, p.left_margin, p.cell);
      break;
    case 10:  // LF
      if (p.line_termination >= 2) carriage_return(p);
      line_feed(p);
      break;
    case 12:  // FF
      if (p.line_termination >= 2) carriage_return(p);
      form_feed(p);
      break;
    case 13:  // CR
      carriage_return(p);
      if (p.line_termination == 1 || p.line_termination == 3) line_feed(p);
      break;
    default:  // SO, SI and the rest change nothing that the preview shows
      break;
  }
}

// A new logical page length: the page in progress is printed, and the
// margins go back to their defaults for the new length.
void set_page_length(PclPrinter& p, int length) {
  if (length < 1) return;
  eject_if_inked(p);
  p.form_length = length;
  // An empty page is taken out with the new length; one that is printed keeps
  // its own.
  if (!p.page_ready) p.page.length = length;
  p.top_margin = kVerticalUnits / 2;
  if (p.top_margin >= length) p.top_margin = 0;
  p.text_length = default_text_length(length, p.top_margin, p.line_spacing);
  p.y = p.top_margin;
}

// Moves the cursor to |y| vertical units from the top of the page.
void move_down(PclPrinter& p, double y) {
  p.y = static_cast<int>(round_to_whole(y < 0 ? 0 : (y > p.form_length ? p.form_length : y)));
}

// A cursor moved off the page stays at its edge.
void keep_on_page(PclPrinter& p) {
  if (p.x < kLeftEdge) p.x = kLeftEdge;
  if (p.x > kLargestSheet) p.x = kLargestSheet;
  if (p.y >= p.form_length) p.y = p.form_length - 1;
}

// Carries out one parameter of a parameterised sequence: |kind| is its
// parameterised character, |group| its group character (0 for none), and
// |letter| the parameter character in upper case.
void run_parameter(PclPrinter& p, char kind, char group, char letter, const std::string& field) {
  const double v = std::strtod(field.c_str(), nullptr);
  const bool relative = !field.empty() && (field[0] == '+' || field[0] == '-');
  const int n = static_cast<int>(round_to_whole(v > 1e6 ? 1e6 : (v < -1e6 ? -1e6 : v)));
  // Binary data follows every command that ends in W, and ESC &p#X.
  if (letter == 'W' || (kind == '&' && group == 'p' && letter == 'X')) {
    if (v > 0) p.skip = static_cast<uint32_t>(v < kLongestData ? v : kLongestData);
    return;
  }
  if (kind == '(' && group == 0) {  // the primary symbol set
    p.latin1 = field == "0" && letter == 'N';
    return;
  }
  if (kind == '(' && group == 's') {
    if (letter == 'H' && v >= 0.1) p.cell = 1.0 / v;                          // pitch
    if (letter == 'B') set_style(p, PRINT_BOLD, n > 0);                       // stroke weight
    if (letter == 'S') set_style(p, PRINT_ITALIC, n % 4 == 1 || n % 4 == 2);  // posture
    return;
  }
  if (kind == '&' && group == 'l') {
    switch (letter) {
      case 'D':  // lines per inch
        if (n > 0 && n <= 48) p.line_spacing = kVerticalUnits / n;
        break;
      case 'C':  // vertical motion index, 1/48 inch
        if (v >= 0 && v <= 48 * 200) p.line_spacing = static_cast<int>(round_to_whole(v * 7.5));
        break;
      case 'E':  // top margin, lines
        if (n >= 0 && static_cast<long>(n) * p.line_spacing < p.form_length) {
          p.top_margin = n * p.line_spacing;
          p.text_length = default_text_length(p.form_length, p.top_margin, p.line_spacing);
          if (!p.page.inked) p.y = p.top_margin;
        }
        break;
      case 'F':  // text length, lines
        if (n > 0 && static_cast<long>(n) * p.line_spacing <= 200L * kVerticalUnits)
          p.text_length = n * p.line_spacing;
        break;
      case 'L':  // perforation skip
        if (n == 0 || n == 1) p.perforation_skip = n == 1;
        break;
      case 'P':  // page length, lines
        if (n > 0 && static_cast<long>(n) * p.line_spacing <= 200L * kVerticalUnits)
          set_page_length(p, n * p.line_spacing);
        break;
      case 'A':                                                        // page size
        if (n == 1) set_page_length(p, kVerticalUnits * 21 / 2);       // executive
        if (n == 2) set_page_length(p, kVerticalUnits * 11);           // letter
        if (n == 3) set_page_length(p, kVerticalUnits * 14);           // legal
        if (n == 26) set_page_length(p, kVerticalUnits * 1169 / 100);  // A4
        if (n == 27) set_page_length(p, kVerticalUnits * 1654 / 100);  // A3
        break;
      default:  // orientation, copies, paper source: nothing to show
        break;
    }
    return;
  }
  if (kind == '&' && group == 'a') {
    switch (letter) {
      case 'L':  // left margin, columns
        if (v >= 0 && kLeftEdge + v * p.cell < kLargestSheet) {
          p.left_margin = v * p.cell;
          if (p.x < kLeftEdge + p.left_margin) p.x = kLeftEdge + p.left_margin;
        }
        break;
      case 'C':  // column
        p.x = relative ? p.x + v * p.cell : kLeftEdge + v * p.cell;
        break;
      case 'H':  // horizontal place, decipoints
        p.x = relative ? p.x + v / 720.0 : kLeftEdge + v / 720.0;
        break;
      case 'R':  // row
        move_down(p, relative ? p.y + v * p.line_spacing : p.top_margin + v * p.line_spacing);
        break;
      case 'V':  // vertical place, decipoints
        move_down(p, relative ? p.y + v / 2 : p.top_margin + v / 2);
        break;
      default:
        break;
    }
    keep_on_page(p);
    return;
  }
  if (kind == '*' && group == 'p') {  // place in dots of 1/300 inch
    if (letter == 'X') p.x = relative ? p.x + v / 300.0 : kLeftEdge + v / 300.0;
    if (letter == 'Y') move_down(p, relative ? p.y + v * 1.2 : p.top_margin + v * 1.2);
    keep_on_page(p);
    return;
  }
  if (kind == '&' && group == 'd') {  // underline: D on, @ off
    if (letter == 'D') set_style(p, PRINT_UNDERLINE, true);
    if (letter == '@') set_style(p, PRINT_UNDERLINE, false);
    return;
  }
  if (kind == '&' && group == 'k') {
    if (letter == 'G' && n >= 0 && n <= 3) p.line_termination = n;
    if (letter == 'H' && v > 0 && v <= 1200) p.cell = v / 120.0;  // horizontal motion index
    if (letter == 'S') {                                          // pitch mode
      if (n == 0) p.cell = 0.1;
      if (n == 2) p.cell = 1.0 / 16.67;
      if (n == 4) p.cell = 1.0 / 12.0;
    }
    return;
  }
  if (kind == '%' && group == 0) {  // HP-GL/2 from B until A
    if (letter == 'B') p.vector_graphics = true;
    if (letter == 'A') p.vector_graphics = false;
  }
}

// A two-character sequence: ESC and one character from 48 to 126.
void run_two_character(PclPrinter& p, unsigned char c) {
  switch (c) {
    case 'E':  // reset: a page in progress is printed
      eject_if_inked(p);
      reset_modes(p);
      break;
    case '9':  // clear the horizontal margins
      p.left_margin = 0;
      break;
    case '=':  // half line feed
      p.y += p.line_spacing / 2;
      if (p.y >= p.form_length) {
        complete_page(p);
        p.y = p.top_margin;
      }
      break;
    default:  // display functions, self-test and the rest
      break;
  }
}

// One byte of an escape sequence in progress.
void command_byte(PclPrinter& p, unsigned char b) {
  if (p.command.size() == 1) {
    p.command.clear();
    if (b >= 33 && b <= 47) {  // a parameterised sequence begins
      p.command.assign(1, static_cast<char>(kEsc));
      p.command.push_back(static_cast<char>(b));
      p.value.clear();
    } else if (b >= 48 && b <= 126) {
      run_two_character(p, b);
    } else if (b == kEsc) {
      p.command.assign(1, static_cast<char>(kEsc));  // an escape begins anew
    } else if (b < 32) {
      control(p, b);  // no sequence: the code acts
    }
    return;
  }
  // The group character comes right after the parameterised one.
  if (p.command.size() == 2 && p.value.empty() && b >= 96 && b <= 126) {
    p.command.push_back(static_cast<char>(b));
    return;
  }
  if ((b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.') {
    if (p.value.size() < kLongestValue) p.value.push_back(static_cast<char>(b));
    return;
  }
  const char kind = p.command[1];
  const char group = p.command.size() > 2 ? p.command[2] : 0;
  if (b >= 96 && b <= 126) {  // a parameter, and more follow
    run_parameter(p, kind, group, static_cast<char>(b - 32), p.value);
    p.value.clear();
    return;
  }
  p.command.clear();
  if (b >= 64 && b <= 94) run_parameter(p, kind, group, static_cast<char>(b), p.value);
  // Any other byte ends a sequence that is not well formed.
  p.value.clear();
}

void take_byte(PclPrinter& p, unsigned char b) {
  if (p.skip > 0) {
    --p.skip;
    return;
  }
  if (!p.command.empty()) {
    command_byte(p, b);
    return;
  }
  if (p.utf8.pending != 0 && b < 128) end_utf8_text(p, p.cell, p.style);
  if (b == kEsc) {
    p.command.assign(1, static_cast<char>(kEsc));
    return;
  }
  if (p.vector_graphics) return;  // its instructions are not text
  if (b >= 32 && b < 127) {
    print_cell(p, static_cast<char32_t>(b));
  } else if (b >= 128) {
    if (p.layout.utf8_text) {
      take_utf8_text(p, b, p.cell, p.style);
    } else if (!p.latin1) {
      print_cell(p, upper_half_glyph(p.layout, b));
    } else if (b >= 160) {
      print_cell(p, static_cast<char32_t>(b));
    }
  } else {
    control(p, b);
  }
}

}  // namespace

void reset_pcl_printer(PclPrinter& printer, const PreviewLayout& layout) {
  printer = PclPrinter{};
  printer.layout = layout;
  reset_modes(printer);
  start_next_page(printer);
}

size_t feed_pcl_printer(PclPrinter& printer, std::string_view bytes) {
  return feed_printer(printer, bytes, take_byte);
}
