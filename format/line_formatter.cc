#include "format/line_formatter.h"

#include <array>
#include <cstdint>

#include "format/page_geometry.h"
#include "format/page_printer.h"
#include "printer/printer_definition.h"
#include "settings/settings.h"

LineFormatterState line_formatter_state;

namespace {

constexpr char kBold = 2;
constexpr char kDoubleStrike = 4;
constexpr char kFormFeed = 12;
constexpr char kTab = 9;
constexpr char kUnderscore = 19;
constexpr char kItalic = 25;

// Bytes that need more than being copied: everything else is taken over in
// runs, which keeps the common case to one append per run.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : {kBold, kDoubleStrike, kFormFeed, kTab, kUnderscore, kItalic, '/', '*'})
    special[c] = true;
  return special;
}();

bool is_special(char c) { return kSpecial[static_cast<unsigned char>(c)]; }

// Appends |value| right-aligned in |width| columns, as "%*d" would.
void append_number(std::string& out, int64_t value, size_t width) {
  bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  size_t digits = 1;
  for (uint64_t rest = magnitude; rest >= 10; rest /= 10) ++digits;
  size_t length = digits + (negative ? 1 : 0);
  if (length < width) out.append(width - length, ' ');
  if (negative) out.push_back('-');
  size_t end = out.size() + digits;
  out.resize(end);
  for (size_t at = end; at-- > end - digits;) {
    out[at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
}

// One step up without overflow: a line that wraps without end cannot carry
// page_line past the int32 range, and the page printer's own step after the
// line still fits.
void step_page_line() {
  if (page_line < INT32_MAX - 1) ++page_line;
}

// Turns a control byte's flag over and sends the string that matches its new
// state.
void toggle(bool& active, const std::string& on, const std::string& off, std::string& out) {
  active = !active;
  out += active ? on : off;
}

}  // namespace

void format_line(std::string_view source_line, std::string& output_line, PrinterStream& printer) {
  LineFormatterState& state = line_formatter_state;
  const PrinterDefinition& codes = printer_definition;
  const TabRuler& ruler = page_geometry.ruler;
  bool highlighting = settings.style_flags & STYLE_HIGHLIGHT_COMMENTS;
  bool control_codes = settings.style_flags & STYLE_CONTROL_CODES;
  int64_t line_columns = whole_count(page_geometry.line_columns);
  int64_t left = whole_count(page_geometry.left_columns);
  size_t margin = left > 0 ? static_cast<size_t>(left) : 0;
  size_t continuation = left + 5 > 0 ? static_cast<size_t>(left + 5) : 0;

  // As a C string, the line ends at its first zero byte.
  std::string_view line = source_line.substr(0, source_line.find('\0'));

  output_line.append(margin, ' ');
  if (settings.style_flags & STYLE_LINE_NUMBERS) {
    append_number(output_line, state.line_counter, 4);
    output_line.push_back('|');
  }
  int64_t column = static_cast<int64_t>(output_line.size());
  int64_t prefix_length = column;
  if (state.comment_state != kNoComment) output_line += codes.highlight_on;

  size_t size = line.size();
  size_t i = 0;
  while (i < size) {
    char c = line[i];
    if (!is_special(c)) {
      // A run of plain characters, no longer than what fits before the next
      // wrap check is due; at least one character is always taken.
      size_t end = i + 1;
      int64_t room = line_columns - column;
      size_t limit = room > 1 ? i + static_cast<size_t>(room) : end;
      if (limit > size) limit = size;
      while (end < limit && !is_special(line[end])) ++end;
      output_line.append(line.data() + i, end - i);
      column += static_cast<int64_t>(end - i);
      i = end;
    } else if (c == '/') {
      if (highlighting && state.comment_state == kNoComment && i + 1 < size &&
          (line[i + 1] == '*' || line[i + 1] == '/')) {
        output_line += codes.highlight_on;
        state.comment_state = line[i + 1] == '*' ? kBlockComment : kLineComment;
      }
      output_line.push_back('/');
      ++column;
      ++i;
    } else if (c == '*') {
      if (state.comment_state == kBlockComment && i + 1 < size && line[i + 1] == '/') {
        output_line.append("*/");
        column += 2;
        output_line += codes.highlight_off;
        state.comment_state = kNoComment;
        i += 2;
      } else {
        output_line.push_back('*');
        ++column;
        ++i;
      }
    } else if (c == kTab) {
      // At least one space; then up to the next stop, or to one column past
      // the line length when no stop comes first.
      int64_t position = static_cast<int64_t>(output_line.size()) - prefix_length;
      int64_t spaces = 1;
      int64_t most = line_columns + 1 - column;
      while (spaces < most) {
        int64_t at = position + spaces;
        if (at >= 0 && at < kRulerSize && ruler[static_cast<size_t>(at)] == '!') break;
        ++spaces;
      }
      output_line.append(static_cast<size_t>(spaces), ' ');
      column += spaces;
      ++i;
    } else if (c == kFormFeed) {
      output_line.push_back(kFormFeed);
      ++column;
      page_line = static_cast<int32_t>(whole_count(page_geometry.page_lines));
      ++i;
    } else {
      if (control_codes) {
        if (c == kBold) {
          toggle(state.bold_active, codes.bold_on, codes.bold_off, output_line);
        } else if (c == kDoubleStrike) {
          toggle(state.double_strike_active, codes.double_strike_on, codes.double_strike_off,
                 output_line);
        } else if (c == kUnderscore) {
          toggle(state.underscore_active, codes.underscore_on, codes.underscore_off, output_line);
        } else {
          toggle(state.italic_active, codes.italic_on, codes.italic_off, output_line);
        }
      }
      ++i;
    }

    if (column >= line_columns && i < size) {
      output_line.push_back('\n');
      write_text(printer, output_line);
      output_line.assign(continuation, ' ');
      column = static_cast<int64_t>(continuation);
      step_page_line();
    }
  }

  if (state.comment_state != kNoComment) output_line += codes.highlight_off;
  if (state.comment_state == kLineComment) state.comment_state = kNoComment;
  state.line_counter = static_cast<int32_t>(static_cast<uint32_t>(state.line_counter) + 1u);
}
