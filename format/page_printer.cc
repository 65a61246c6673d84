#include "format/page_printer.h"

#include <cstdio>
#include <string_view>

#include "format/line_formatter.h"
#include "format/page_geometry.h"
#include "settings/settings.h"

namespace {

// The page length as a whole number; never negative.
int32_t page_end() {
  int64_t lines = whole_count(page_geometry.page_lines);
  return lines > 0 ? static_cast<int32_t>(lines) : 0;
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

// The progress count before each printed line: the bytes of the file still to
// read once the next source line is read. The end of a line longer than the
// read buffer is known only when its last piece comes; the counts that wait
// for it are shown then, so the console gets the same counts in the same order.
struct Progress {
  uint32_t file_size = 0;
  uint32_t left = 0;    // the count shown last
  int64_t waiting = 0;  // counts waiting for the end of the next line
};

void show_count(Progress& progress, const TextFile& source) {
  progress.left = progress.file_size - static_cast<uint32_t>(source.position);
  console_progress_count(progress.left, true);
}

// Hands one piece of a source line to the formatter: the one place where
// the file's bytes reach it, in the printer's code page when the file is
// converted.
void format_source_piece(const LineLayout& layout, LineInProgress& line, const TextFile& source,
                         const LinePiece& piece, CodePage* code_page, PrinterStream& printer) {
  std::string_view bytes = piece.bytes;
  if (code_page != nullptr) {
    bytes = convert_source_piece(*code_page, bytes, piece.ends_line, source.position);
  }
  format_piece(layout, line, bytes, printer);
}

// Formats the source line whose first piece is |piece|, reading its further
// pieces; the counts that waited for its end are shown once it is read.
LineResult print_source_line(const LineLayout& layout, TextFile& source, LinePiece piece,
                             CodePage* code_page, PrinterStream& printer, Progress& progress) {
  LineInProgress line;
  begin_line(layout, line, printer);
  format_source_piece(layout, line, source, piece, code_page, printer);
  while (!piece.ends_line && read_line_piece(source, piece)) {
    format_source_piece(layout, line, source, piece, code_page, printer);
  }
  for (; progress.waiting > 0; --progress.waiting) show_count(progress, source);
  return end_line(layout, line, printer);
}

}  // namespace

int print_file(TextFile& source, PrinterStream& printer, std::string& header_template,
               std::string& footer_template, const std::string& page_map, uint32_t file_size,
               CodePage* code_page) {
  int32_t page_number = 1;
  size_t header_marker = std::string::npos;
  size_t footer_marker = std::string::npos;
  if (settings.run_flags & RUN_HEADER) header_marker = header_template.find('#');
  if (settings.run_flags & RUN_FOOTER) footer_marker = footer_template.find('#');

  const LineLayout layout = line_layout();
  const int32_t end = page_end();
  // A page without a body line would never read the file; such a layout is
  // refused before the run, and here it only must not loop.
  bool has_body = std::string_view(page_map).substr(0, static_cast<size_t>(end)).find(kMapBody) !=
                  std::string_view::npos;

  Progress progress;
  progress.file_size = file_size;
  progress.left = file_size - static_cast<uint32_t>(source.position);
  console_progress_count(progress.left, false);

  // The next source line is read ahead of its place on the page: the count
  // before a printed line tells what is left after it.
  LinePiece next;
  bool more_text = has_body && read_line_piece(source, next);

  while (more_text) {
    int32_t page_line = 0;
    while (page_line < end) {
      if (more_text && !next.ends_line) {
        ++progress.waiting;
      } else {
        show_count(progress, source);
      }
      char role = static_cast<size_t>(page_line) < page_map.size()
                      ? page_map[static_cast<size_t>(page_line)]
                      : kMapTop;
      if (role == kMapBody && more_text) {
        LineResult used = print_source_line(layout, source, next, code_page, printer, progress);
        more_text = read_line_piece(source, next);
        // A form feed ends the page; the wraps take the lines after this one.
        if (used.form_feed || used.lines_used - 1 >= end - page_line) {
          page_line = end;
        } else {
          page_line += static_cast<int32_t>(used.lines_used - 1);
        }
      } else {
        if (role == kMapHeader) {
          if (header_marker != std::string::npos)
            fill_page_number(header_template, header_marker, page_number);
          write_text(printer, header_template);
        } else if (role == kMapFooter) {
          if (footer_marker != std::string::npos)
            fill_page_number(footer_template, footer_marker, page_number);
          write_text(printer, footer_template);
        }
        write_line_end(printer);
      }
      // The first failure is kept by the stream; the rest of the file is not tried.
      if (printer.failed) return STATUS_DESTINATION_FAILED;
      ++page_line;
    }
    page_number = static_cast<int32_t>(static_cast<uint32_t>(page_number) + 1u);
  }

  console_progress_count(progress.left, true);
  // The file counts as printed only once the destination accepted every byte.
  if (!flush_destination(printer)) return STATUS_DESTINATION_FAILED;
  return STATUS_OK;
}
