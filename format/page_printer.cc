#include "format/page_printer.h"

#include <cstdio>
#include <string_view>

#include "format/line_formatter.h"
#include "format/page_geometry.h"
#include "settings/settings.h"

int32_t page_line = 0;
uint32_t current_file_size = 0;

namespace {

// The page length as a whole number; never negative.
int32_t page_end() {
  int64_t lines = whole_count(page_geometry.page_lines);
  return lines > 0 ? static_cast<int32_t>(lines) : 0;
}

// The bytes still to read, shown in the console status line.
uint32_t bytes_left(const TextFile& source) {
  return current_file_size - static_cast<uint32_t>(source.position);
}

// Shows |value| as "\r%05lu\r", or as "\r%05lu \r" when |later|: the extra
// space blanks a sixth digit left by an earlier, larger value. Written by hand
// because it runs before every printed line.
void show_progress(std::string& text, uint32_t value, bool later) {
  size_t digits = 1;
  for (uint32_t rest = value; rest >= 10; rest /= 10) ++digits;
  size_t width = digits < 5 ? 5 : digits;
  text.assign(width + (later ? 3 : 2), '0');
  text[0] = '\r';
  for (size_t at = width; value != 0; --at) {
    text[at] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  if (later) text[width + 1] = ' ';
  text.back() = '\r';
  console_progress(text);
}

// Writes |page_number| as "%4d" into |line_template| from four columns before
// the marker at |marker|, ending the template after it; characters that would
// land before column 0 are dropped.
void fill_page_number(std::string& line_template, size_t marker, int32_t page_number) {
  std::string number(16, '\0');
  int length = std::snprintf(number.data(), number.size(), "%4d", page_number);
  number.resize(static_cast<size_t>(length));
  size_t start = marker >= 4 ? marker - 4 : 0;
  size_t dropped = marker >= 4 ? 0 : 4 - marker;
  if (dropped > number.size()) dropped = number.size();
  line_template.resize(start);
  line_template.append(number, dropped);
}

// The next line of |source| as the formatter is to see it: in the printer's
// code page when the file is converted.
bool read_source_line(TextFile& source, std::string& line, CodePage* code_page) {
  if (!read_text_line(source, line)) return false;
  if (code_page == nullptr) return true;
  const std::string_view converted = convert_source_piece(*code_page, line, true, source.position);
  if (converted.data() != line.data() || converted.size() != line.size())
    line = std::string(converted);
  return true;
}

}  // namespace

int print_file(TextFile& source, PrinterStream& printer, std::string& header_template,
               std::string& footer_template, const std::string& page_map, CodePage* code_page) {
  int32_t page_number = 1;
  size_t header_marker = std::string::npos;
  size_t footer_marker = std::string::npos;
  if (settings.run_flags & RUN_HEADER) header_marker = header_template.find('#');
  if (settings.run_flags & RUN_FOOTER) footer_marker = footer_template.find('#');

  int32_t end = page_end();
  // A page without a body line would never read the file; such a layout is
  // refused before the run, and here it only must not loop.
  bool has_body = std::string_view(page_map).substr(0, static_cast<size_t>(end)).find(kMapBody) !=
                  std::string_view::npos;

  std::string progress;
  progress.reserve(16);
  uint32_t left = bytes_left(source);
  show_progress(progress, left, false);

  std::string source_line;
  std::string output_line;
  output_line.reserve(256);
  bool more_text = has_body && read_source_line(source, source_line, code_page);

  while (more_text) {
    page_line = 0;
    while (page_line < end) {
      left = bytes_left(source);
      show_progress(progress, left, true);
      output_line.clear();
      char role = static_cast<size_t>(page_line) < page_map.size()
                      ? page_map[static_cast<size_t>(page_line)]
                      : kMapTop;
      if (role == kMapBody) {
        if (more_text) {
          std::string_view line(source_line);
          line = line.substr(0, line.find('\n'));
          format_line(line, output_line, printer);
          more_text = read_source_line(source, source_line, code_page);
        }
      } else if (role == kMapHeader) {
        if (header_marker != std::string::npos)
          fill_page_number(header_template, header_marker, page_number);
        output_line = header_template;
      } else if (role == kMapFooter) {
        if (footer_marker != std::string::npos)
          fill_page_number(footer_template, footer_marker, page_number);
        output_line = footer_template;
      }
      output_line.push_back('\n');
      write_text(printer, output_line);
      ++page_line;
    }
    page_number = static_cast<int32_t>(static_cast<uint32_t>(page_number) + 1u);
  }

  show_progress(progress, left, true);
  flush_destination(printer);
  return 0;
}
