// Turns one line of a file into one or more printed lines: left margin, line
// number, tabs, wrapping, control bytes and comment highlighting. A line comes
// whole or in pieces (a line longer than the read buffer); either way the
// printed bytes are the same.
#ifndef VESK_FORMAT_LINE_FORMATTER_H_
#define VESK_FORMAT_LINE_FORMATTER_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "format/page_geometry.h"
#include "output/destination.h"
#include "platform/platform.h"

// Run-wide: kept from line to line and from file to file.
struct LineFormatterState {
  int32_t line_counter = 1;   // number of the next line of the file
  int16_t comment_state = 0;  // 0 none, 1 line comment, 2 block comment
  // The control bytes' states that are on: bit k for the k-th of bold,
  // double strike, underscore and italic, in the order of kControlBytes.
  uint8_t controls_on = 0;
  // The number field "%4d|" of |field_value|, kept so that the next line's
  // field is one step of text, not a conversion. It stands right-aligned in
  // |number_field|, in its last |number_length| bytes; the longest, of
  // INT32_MIN, is twelve.
  int32_t field_value = -1;
  std::array<char, 16> number_field{};
  size_t number_length = 0;
};

constexpr int16_t kNoComment = 0;
constexpr int16_t kLineComment = 1;
constexpr int16_t kBlockComment = 2;

// The control bytes that switch a style on and off: bold, double strike,
// underscore and italic.
constexpr std::array<char, 4> kControlBytes = {2, 4, 19, 25};

extern LineFormatterState line_formatter_state;

// What every line of a file shares, computed once per file from the page
// geometry, the settings and the printer definition.
struct LineLayout {
  int64_t line_columns = 0;
  size_t margin = 0;
  size_t continuation = 0;  // indent of a wrapped line's continuation
  bool line_numbers = false;
  bool highlighting = false;
  bool control_codes = false;
  // Under UTF-8 a character of more than one byte takes its display width.
  ColumnRule columns = ColumnRule::kBytes;
  // A comment's highlight strings of the printer definition, as the printer
  // is to receive them: a line feed in them already a line end.
  std::string highlight_on;
  std::string highlight_off;
  // The control bytes' strings, as the printer is to receive them: for the
  // k-th of kControlBytes, the string that switches it on at 2k and off at
  // 2k + 1.
  std::array<std::string, 2 * kControlBytes.size()> control_strings;
  // For each position of the ruler, the first tab stop at or after it;
  // kRulerSize where none follows.
  std::array<int16_t, kRulerSize + 1> stop_from{};
  // The tabs that begin a line, taken in one step: lead_blanks[k] is the
  // blanks of its first k tabs where no line length cuts them short; -1 where
  // the ruler runs out first. A comment's highlight string before them takes
  // no column, so they are the same for every line.
  static constexpr size_t kLeadTabs = 8;
  std::array<int16_t, kLeadTabs + 1> lead_blanks{};
};

LineLayout line_layout(ColumnRule columns = ColumnRule::kBytes);

// Writes |value| as "%4d" would, right-aligned so that it ends just before
// |end|, which has kNumberText bytes of room before it; returns the length.
constexpr size_t kNumberText = 11;  // "-2147483648"
size_t write_number_4d(int32_t value, char* end);

// One line being formatted, from begin_line to end_line.
struct LineInProgress {
  // Printed columns of the current printed line; control strings take none.
  int64_t column = 0;
  int64_t prefix_length = 0;  // margin and line number of the first printed line
  int64_t lines_used = 1;
  bool form_feed = false;
  bool wrap_due = false;  // the line is full: it wraps before any further byte
  bool cut = false;       // a zero byte ended the line's text
  bool holding = false;   // |held| waits for the byte after it
  char held = 0;
};

// What a formatted line took of the page.
struct LineResult {
  int64_t lines_used = 1;  // printed lines: one, and one more per wrap
  bool form_feed = false;  // a form feed in the line ends the page
};

// Writes the margin, the line number and the comment state's highlight.
void begin_line(const LineLayout& layout, LineInProgress& line, PrinterStream& printer);

// Formats the next piece of the line's text (without its line feed). Under
// UTF-8 a piece holds whole characters.
void format_piece(const LineLayout& layout, LineInProgress& line, std::string_view piece,
                  PrinterStream& printer);

// What format_scan did with the bytes it was given.
struct ScanResult {
  size_t taken = 0;         // bytes taken, the line end included
  bool line_ended = false;  // a line feed ended the line
};

// Formats the bytes of |text| up to the first line feed, which ends the line;
// with |text_mode| a carriage return just before it belongs to the line end.
// Without a line feed it takes every byte, except, when |more_follows| and
// |text_mode|, a last carriage return, which may pair with a line feed still
// to come; the line then goes on with the next call. However the bytes of a
// line are cut between calls, the printed bytes are the same.
ScanResult format_scan(const LineLayout& layout, LineInProgress& line, std::string_view text,
                       bool text_mode, bool more_follows, PrinterStream& printer);

// Ends the line: the comment state's closing string and the line end.
LineResult end_line(const LineLayout& layout, LineInProgress& line, PrinterStream& printer);

// Formats and writes the next line of |source| straight from its read
// buffer, reading on while the line's end is not in the buffer.
LineResult format_source_line(const LineLayout& layout, TextFile& source, PrinterStream& printer);

// What format_simple_lines took.
struct SimpleLines {
  size_t lines = 0;     // source lines formatted
  int64_t printed = 0;  // printed lines they took, wraps included
};

// Formats and writes lines of |source| that need nothing but plain bytes,
// tabs, wrapping, comment highlighting, the control bytes that switch a style
// and carriage returns of their own, and stand whole in the read buffer with
// their line end, as format_source_line would: the common lines of a
// listing, taken without a call per line. It takes at most |line_ends|.size()
// lines, and no more than fit in |page_lines| printed lines; |line_ends| gets
// the file position after each line. Only the read buffer's bytes before
// |text_end| (at most its end) are looked at: a line that goes on past it
// counts as one that needs more. It stops before the first line that needs
// more, with nothing of it written or taken; it never reads, and never hands
// the printer stream's buffer on.
SimpleLines format_simple_lines(const LineLayout& layout, TextFile& source, PrinterStream& printer,
                                int64_t page_lines, std::span<uint64_t> line_ends, size_t text_end);

// Formats and writes |source_line| (without its line feed) whole: every
// printed line it makes, each with its line end.
LineResult format_line(const LineLayout& layout, std::string_view source_line,
                       PrinterStream& printer);

#endif  // VESK_FORMAT_LINE_FORMATTER_H_
