// Turns one line of a file into one or more printed lines: left margin, line
// number, tabs, wrapping, control bytes and comment highlighting.
#ifndef VESK_FORMAT_LINE_FORMATTER_H_
#define VESK_FORMAT_LINE_FORMATTER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/destination.h"
#include "platform/platform.h"

// Run-wide: kept from line to line and from file to file.
struct LineFormatterState {
  int32_t line_counter = 1;   // number of the next line of the file
  int16_t comment_state = 0;  // 0 none, 1 line comment, 2 block comment
  bool bold_active = false;
  bool double_strike_active = false;
  bool underscore_active = false;
  bool italic_active = false;
};

constexpr int16_t kNoComment = 0;
constexpr int16_t kLineComment = 1;
constexpr int16_t kBlockComment = 2;

extern LineFormatterState line_formatter_state;

// Formats |source_line| (without its line feed). Every printed line but the
// last is written to |printer| with its line feed; the last is left in
// |output_line| (empty on entry) for the page printer to end and write.
// Moves page_line: +1 per wrap, to the end of the page at a form feed.
void format_line(std::string_view source_line, std::string& output_line, PrinterStream& printer);

#endif  // VESK_FORMAT_LINE_FORMATTER_H_
