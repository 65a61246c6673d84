#include "format/line_formatter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/page_geometry.h"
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
// runs, which keeps the common case to one copy per run. A zero byte ends the
// line's text, as the end of a C string would.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c :
       {kBold, kDoubleStrike, kFormFeed, kTab, kUnderscore, kItalic, '/', '*', '\0'}) {
    special[c] = true;
  }
  return special;
}();

bool is_special(char c) { return kSpecial[static_cast<unsigned char>(c)]; }

// Writes |text| into the line: a control string may hold any byte, a line
// feed too, which goes out as carriage return + line feed like any other.
void write_string(PrinterStream& printer, LineInProgress& line, const std::string& text) {
  write_text(printer, text);
  line.bytes += static_cast<int64_t>(text.size());
}

// The number field of |value|: right-aligned in four columns, as "%4d"
// would write it, and a bar.
void number_field(int64_t value, std::string& out) {
  bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string reversed;  // the field from its end
  reversed.push_back('|');
  do {
    reversed.push_back(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) reversed.push_back('-');
  while (reversed.size() < 5) reversed.push_back(' ');
  out.assign(reversed.rbegin(), reversed.rend());
}

// The number field of the state's line counter: one step on from the last
// line's field when the counter went up by one, else converted afresh.
const std::string& counter_field(LineFormatterState& state) {
  int32_t value = state.line_counter;
  if (value == state.field_value) return state.number_field;
  std::string& field = state.number_field;
  if (state.field_value >= 0 && state.field_value < INT32_MAX && value == state.field_value + 1) {
    size_t at = field.size() - 1;  // before the bar
    while (at > 0 && field[at - 1] == '9') field[--at] = '0';
    if (at == 0) {
      field = "1" + field;
    } else if (field[at - 1] == ' ') {
      field[at - 1] = '1';
    } else {
      ++field[at - 1];
    }
  } else {
    number_field(value, field);
  }
  state.field_value = value;
  return field;
}

// Turns a control byte's flag over and sends the string that matches its new
// state.
void toggle(bool& active, const std::string& on, const std::string& off, PrinterStream& printer,
            LineInProgress& line) {
  active = !active;
  write_string(printer, line, active ? on : off);
}

// Ends a full printed line and starts its continuation.
void wrap(const LineLayout& layout, LineInProgress& line, PrinterStream& printer) {
  write_line_end(printer);
  write_blanks(printer, layout.continuation);
  line.column = static_cast<int64_t>(layout.continuation);
  line.bytes = line.column;
  ++line.lines_used;
  line.wrap_due = false;
}

// The blanks a tab makes: at least one; then up to the next stop, counted in
// bytes of the printed line after its prefix, or to one column past the line
// length when no stop comes first.
int64_t tab_blanks(const LineLayout& layout, const LineInProgress& line) {
  int64_t most = layout.line_columns + 1 - line.column;
  if (most <= 1) return 1;
  int64_t position = line.bytes - line.prefix_length;
  int64_t first = position + 1 < 0 ? 0 : position + 1;
  if (first >= kRulerSize) return most;
  int64_t stop = layout.stop_from[static_cast<size_t>(first)];
  if (stop >= kRulerSize) return most;
  return stop - position < most ? stop - position : most;
}

// One byte of the special set other than the zero byte; |next| is the byte
// after it when |has_next|. Returns how many bytes after |c| it took as well.
size_t special_byte(const LineLayout& layout, LineInProgress& line, char c, bool has_next,
                    char next, PrinterStream& printer) {
  LineFormatterState& state = line_formatter_state;
  const PrinterDefinition& codes = printer_definition;
  size_t taken = 0;
  if (c == '/') {
    if (layout.highlighting && state.comment_state == kNoComment && has_next &&
        (next == '*' || next == '/')) {
      write_string(printer, line, codes.highlight_on);
      state.comment_state = next == '*' ? kBlockComment : kLineComment;
    }
    write_plain(printer, "/", 1);
    ++line.column;
    ++line.bytes;
  } else if (c == '*') {
    if (state.comment_state == kBlockComment && has_next && next == '/') {
      write_plain(printer, "*/", 2);
      line.column += 2;
      line.bytes += 2;
      write_string(printer, line, codes.highlight_off);
      state.comment_state = kNoComment;
      taken = 1;
    } else {
      write_plain(printer, "*", 1);
      ++line.column;
      ++line.bytes;
    }
  } else if (c == kTab) {
    int64_t blanks = tab_blanks(layout, line);
    write_blanks(printer, static_cast<size_t>(blanks));
    line.column += blanks;
    line.bytes += blanks;
  } else if (c == kFormFeed) {
    write_plain(printer, "\f", 1);
    ++line.column;
    ++line.bytes;
    line.form_feed = true;
  } else if (layout.control_codes) {
    if (c == kBold) {
      toggle(state.bold_active, codes.bold_on, codes.bold_off, printer, line);
    } else if (c == kDoubleStrike) {
      toggle(state.double_strike_active, codes.double_strike_on, codes.double_strike_off, printer,
             line);
    } else if (c == kUnderscore) {
      toggle(state.underscore_active, codes.underscore_on, codes.underscore_off, printer, line);
    } else {
      toggle(state.italic_active, codes.italic_on, codes.italic_off, printer, line);
    }
  }
  line.wrap_due = line.column >= layout.line_columns;
  return taken;
}

}  // namespace

LineLayout line_layout() {
  LineLayout layout;
  layout.line_columns = whole_count(page_geometry.line_columns);
  int64_t left = whole_count(page_geometry.left_columns);
  layout.margin = left > 0 ? static_cast<size_t>(left) : 0;
  layout.continuation = left + 5 > 0 ? static_cast<size_t>(left + 5) : 0;
  layout.line_numbers = settings.style_flags & STYLE_LINE_NUMBERS;
  layout.highlighting = settings.style_flags & STYLE_HIGHLIGHT_COMMENTS;
  layout.control_codes = settings.style_flags & STYLE_CONTROL_CODES;
  int16_t next = kRulerSize;
  layout.stop_from[kRulerSize] = next;
  for (int at = kRulerSize - 1; at >= 0; --at) {
    if (page_geometry.ruler[static_cast<size_t>(at)] == '!') next = static_cast<int16_t>(at);
    layout.stop_from[static_cast<size_t>(at)] = next;
  }
  return layout;
}

void begin_line(const LineLayout& layout, LineInProgress& line, PrinterStream& printer) {
  LineFormatterState& state = line_formatter_state;
  line = LineInProgress{};
  if (layout.margin > 0) write_blanks(printer, layout.margin);
  line.bytes = static_cast<int64_t>(layout.margin);
  if (layout.line_numbers) {
    const std::string& field = counter_field(state);
    write_plain(printer, field.data(), field.size());
    line.bytes += static_cast<int64_t>(field.size());
  }
  line.column = line.bytes;
  line.prefix_length = line.bytes;
  if (state.comment_state != kNoComment)
    write_string(printer, line, printer_definition.highlight_on);
}

void format_piece(const LineLayout& layout, LineInProgress& line, std::string_view piece,
                  PrinterStream& printer) {
  if (line.cut) return;
  const char* text = piece.data();
  const size_t size = piece.size();
  size_t i = 0;
  if (line.holding) {
    if (size == 0) return;
    line.holding = false;
    if (line.wrap_due) wrap(layout, line, printer);
    i = special_byte(layout, line, line.held, true, text[0], printer);
  }
  const int64_t line_columns = layout.line_columns;
  while (i < size) {
    char c = text[i];
    if (c == '\0') {
      line.cut = true;
      return;
    }
    if (line.wrap_due) wrap(layout, line, printer);
    if (!is_special(c)) {
      // A run of plain characters, no longer than what fits before the line
      // is full; at least one character is always taken.
      size_t end = i + 1;
      int64_t room = line_columns - line.column;
      size_t limit = end;
      if (room > 1) {
        limit = static_cast<uint64_t>(room) < size - i ? i + static_cast<size_t>(room) : size;
      }
      while (end < limit && !is_special(text[end])) ++end;
      write_plain(printer, text + i, end - i);
      line.column += static_cast<int64_t>(end - i);
      line.bytes += static_cast<int64_t>(end - i);
      line.wrap_due = line.column >= line_columns;
      i = end;
      continue;
    }
    if ((c == '/' || c == '*') && i + 1 == size) {
      // Whether it opens or closes a comment depends on the next piece.
      line.held = c;
      line.holding = true;
      return;
    }
    i +=
        1 + special_byte(layout, line, c, i + 1 < size, i + 1 < size ? text[i + 1] : '\0', printer);
  }
}

LineResult end_line(const LineLayout& layout, LineInProgress& line, PrinterStream& printer) {
  LineFormatterState& state = line_formatter_state;
  if (line.holding) {
    line.holding = false;
    if (line.wrap_due) wrap(layout, line, printer);
    special_byte(layout, line, line.held, false, '\0', printer);
  }
  if (state.comment_state != kNoComment)
    write_string(printer, line, printer_definition.highlight_off);
  if (state.comment_state == kLineComment) state.comment_state = kNoComment;
  state.line_counter = static_cast<int32_t>(static_cast<uint32_t>(state.line_counter) + 1u);
  write_line_end(printer);
  return LineResult{line.lines_used, line.form_feed};
}

LineResult format_line(const LineLayout& layout, std::string_view source_line,
                       PrinterStream& printer) {
  LineInProgress line;
  begin_line(layout, line, printer);
  format_piece(layout, line, source_line, printer);
  return end_line(layout, line, printer);
}
