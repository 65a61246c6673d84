#include "format/page_printer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "format/byte_blocks.h"
#include "format/line_formatter.h"
#include "format/page_geometry.h"
#include "printer/source_coding.h"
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
  std::array<char, kNumberText> digits{};
  size_t length = write_number_4d(page_number, digits.data() + digits.size());
  std::string_view number(digits.data() + digits.size() - length, length);
  size_t start = marker >= 4 ? marker - 4 : 0;
  size_t dropped = marker >= 4 ? 0 : 4 - marker;
  if (dropped > number.size()) dropped = number.size();
  line_template.resize(start);
  line_template.append(number.substr(dropped));
}

// The progress count before each printed line: the bytes of the file still to
// read once the next source line is read. That line's end is known only once
// it is formatted; the counts wait for it and are shown then, so the console
// gets the same counts in the same order. They go to the console a batch at a
// time, and always before print_file returns.
struct CountRule {
  uint32_t file_size = 0;
  bool counts_read = false;  // a stream of unknown size: the bytes read so far are shown
};
struct Progress {
  CountRule rule;
  uint32_t left = 0;    // the count shown last
  int64_t waiting = 0;  // counts waiting for the end of the next line
  std::array<uint32_t, 64> batch{};
  size_t batched = 0;
};

// The count once |position| bytes are read.
uint32_t count_at(const CountRule& rule, uint64_t position) {
  return rule.counts_read ? static_cast<uint32_t>(position)
                          : rule.file_size - static_cast<uint32_t>(position);
}

void show_batch(Progress& progress) {
  console_progress_counts(progress.batch.data(), progress.batched);
  progress.batched = 0;
}

void show_count(Progress& progress, uint32_t value) {
  if (progress.batched == progress.batch.size()) show_batch(progress);
  progress.batch[progress.batched++] = value;
}

// Shows the waiting counts: what is left once |position| bytes are read.
void show_waiting_counts_at(Progress& progress, uint64_t position) {
  progress.left = count_at(progress.rule, position);
  for (; progress.waiting > 0; --progress.waiting) show_count(progress, progress.left);
}

// Shows the count after each line whose end is in |ends|, batch by batch:
// the rule is read into a local, which the stores of the counts cannot
// change.
void show_line_counts(Progress& progress, std::span<const uint64_t> ends) {
  if (ends.empty()) return;
  const CountRule rule = progress.rule;
  size_t at = 0;
  while (at < ends.size()) {
    if (progress.batched == progress.batch.size()) show_batch(progress);
    const size_t room = progress.batch.size() - progress.batched;
    const size_t take = ends.size() - at < room ? ends.size() - at : room;
    uint32_t* const slots = progress.batch.data() + progress.batched;
    for (size_t k = 0; k < take; ++k) slots[k] = count_at(rule, ends[at + k]);
    progress.batched += take;
    at += take;
  }
  progress.left = count_at(rule, ends.back());
}

// Shows the waiting counts, now that the next line has been read (or the
// file has ended).
void show_waiting_counts(Progress& progress, const TextFile& source) {
  show_waiting_counts_at(progress, source.position);
}

// Shows the waiting counts when printing stops before the next line is
// formatted, as far as its end can be found in what the read buffer holds;
// the counts that wait for a line longer than the buffer are not shown.
void show_counts_before_stop(Progress& progress, TextFile& source) {
  if (progress.waiting == 0) return;
  for (;;) {
    std::string_view unread = unread_bytes(source);
    const void* feed = std::memchr(unread.data(), '\n', unread.size());
    if (feed != nullptr || source.ended) {
      uint64_t line =
          feed != nullptr
              ? static_cast<uint64_t>(static_cast<const char*>(feed) - unread.data()) + 1
              : unread.size();
      show_waiting_counts_at(progress, source.position + line);
      return;
    }
    if (!read_more(source) && !source.ended) return;
  }
}

// Formats the next source line of a file converted to the printer's code
// page: piece by piece, each piece converted before it is formatted.
void format_converted_line(const LineLayout& layout, LineInProgress& line, TextFile& source,
                           CodePage& code_page, PrinterStream& printer) {
  LinePiece piece;
  while (read_line_piece(source, piece)) {
    std::string_view bytes = convert_source_piece(code_page, source, piece.bytes, piece.ends_line);
    format_piece(layout, line, bytes, printer);
    if (piece.ends_line) return;
  }
}

// Whether the file's lines are formatted as they stand in the read buffer:
// not converted (no code page, or one found not to be UTF-8). For a printer
// that takes UTF-8 they never are: every line with a byte of 128 or more is
// formatted piece by piece, whole characters at a time.
bool formatted_as_read(const CodePage* code_page) {
  return code_page == nullptr || (code_page->coding == FileCoding::kUnchanged && !code_page->utf8);
}

// How far the bytes read are known to be ASCII. With a code page, a line of
// ASCII bytes converts to itself: such lines are formatted as they stand in
// the read buffer as well.
struct AsciiScan {
  uint64_t until = 0;       // file position up to which every byte read is below 128
  bool high_found = false;  // the byte at |until| has been read: 128 or more
};

// The end, as an index of the read buffer, of the ASCII bytes that the
// unread ones begin with; each byte is looked at once.
size_t ascii_end(AsciiScan& scan, const TextFile& source) {
  const uint64_t start = source.position;  // of the first unread byte
  if (scan.until < start) {
    scan.until = start;
    scan.high_found = false;
  }
  const uint64_t read_end = start + (source.buffer_end - source.buffer_pos);
  if (!scan.high_found && scan.until < read_end) {
    const size_t from = source.buffer_pos + static_cast<size_t>(scan.until - start);
    const size_t length = ascii_length(source.buffer.data() + from, source.buffer_end - from);
    scan.until += length;
    scan.high_found = from + length < source.buffer_end;
  }
  return source.buffer_pos + static_cast<size_t>(scan.until - start);
}

// Formats the next source line; the counts that waited for its end are shown
// once it is read.
LineResult print_source_line(const LineLayout& layout, TextFile& source, CodePage* code_page,
                             PrinterStream& printer, Progress& progress) {
  if (formatted_as_read(code_page)) {
    LineResult result = format_source_line(layout, source, printer);
    show_waiting_counts(progress, source);
    return result;
  }
  LineInProgress line;
  begin_line(layout, line, printer);
  format_converted_line(layout, line, source, *code_page, printer);
  show_waiting_counts(progress, source);
  return end_line(layout, line, printer);
}

// The progress of |source|, of |file_size| bytes as the search found it, with
// its first count shown.
Progress start_progress(const TextFile& source, uint32_t file_size) {
  Progress progress;
  progress.rule = CountRule{file_size, source.stream};
  progress.left = count_at(progress.rule, source.position);
  console_progress_count(progress.left, false);
  return progress;
}

// For each line of the page, how many body lines follow from it on, itself
// included: as many source lines may be formatted in one go.
std::vector<int32_t> body_runs(const std::string& page_map, int32_t end) {
  std::vector<int32_t> body_run(static_cast<size_t>(end) + 1, 0);
  for (int32_t at = end - 1; at >= 0; --at) {
    size_t line = static_cast<size_t>(at);
    if (line < page_map.size() && page_map[line] == kMapBody)
      body_run[line] = body_run[line + 1] + 1;
  }
  return body_run;
}

// The header and footer of a file, each with the place of its page number
// ('#'), npos when it has none or is not printed.
struct MarginTexts {
  std::string& header;
  std::string& footer;
  size_t header_marker = std::string::npos;
  size_t footer_marker = std::string::npos;
};

// Prints the page line of |role| that holds no text: the header, the footer
// with its page number, or a blank line.
void print_margin_line(PrinterStream& printer, char role, MarginTexts& margins,
                       int32_t page_number) {
  if (role == kMapHeader) {
    if (margins.header_marker != std::string::npos)
      fill_page_number(margins.header, margins.header_marker, page_number);
    write_text(printer, margins.header);
  } else if (role == kMapFooter) {
    if (margins.footer_marker != std::string::npos)
      fill_page_number(margins.footer, margins.footer_marker, page_number);
    write_text(printer, margins.footer);
  }
  write_line_end(printer);
}

}  // namespace

int print_file(TextFile& source, PrinterStream& printer, std::string& header_template,
               std::string& footer_template, const std::string& page_map, uint32_t file_size,
               CodePage* code_page) {
  int32_t page_number = 1;
  // With /RN the numbers match a compiler's for every file, not only the first.
  if (settings.style_flags & STYLE_NUMBERS_PER_FILE) line_formatter_state.line_counter = 1;
  MarginTexts margins{header_template, footer_template};
  if (settings.run_flags & RUN_HEADER) margins.header_marker = header_template.find('#');
  if (settings.run_flags & RUN_FOOTER) margins.footer_marker = footer_template.find('#');

  // Lines are converted only with a code page.
  if (code_page != nullptr && !code_page_is_open(*code_page)) code_page = nullptr;
  const LineLayout layout =
      line_layout(code_page != nullptr && code_page->utf8 ? ColumnRule::kUtf8 : ColumnRule::kBytes);
  const int32_t end = page_end();
  // A page without a body line would never read the file; such a layout is
  // refused before the run, and here it only must not loop.
  bool has_body = std::string_view(page_map).substr(0, static_cast<size_t>(end)).find(kMapBody) !=
                  std::string_view::npos;
  const std::vector<int32_t> body_run = body_runs(page_map, end);
  std::array<uint64_t, 64> line_ends{};

  AsciiScan ascii;
  Progress progress = start_progress(source, file_size);

  bool more_text = has_body && bytes_left(source);

  while (more_text) {
    int32_t page_line = 0;
    while (page_line < end) {
      // The count before this printed line waits for the end of the next
      // source line; after the last one there is nothing to wait for.
      ++progress.waiting;
      if (!more_text) show_waiting_counts(progress, source);
      char role = static_cast<size_t>(page_line) < page_map.size()
                      ? page_map[static_cast<size_t>(page_line)]
                      : kMapTop;
      SimpleLines simple;
      if (role == kMapBody && more_text) {
        const bool as_read = formatted_as_read(code_page);
        simple =
            format_simple_lines(layout, source, printer, body_run[static_cast<size_t>(page_line)],
                                line_ends, as_read ? source.buffer_end : ascii_end(ascii, source));
        // Those lines passed by the conversion: the next piece it sees is
        // not the file's first.
        if (!as_read && simple.lines > 0) code_page->file_start = false;
      }
      if (simple.lines > 0) {
        // Their printed lines all fell on body lines of the page; each
        // count waited for its line's end.
        show_waiting_counts_at(progress, line_ends[0]);
        show_line_counts(progress, std::span(line_ends).subspan(1, simple.lines - 1));
        page_line += static_cast<int32_t>(simple.printed - 1);
        more_text = bytes_left(source);
      } else if (role == kMapBody && more_text) {
        LineResult used = print_source_line(layout, source, code_page, printer, progress);
        more_text = bytes_left(source);
        // A form feed ends the page; the wraps take the lines after this one.
        if (used.form_feed || used.lines_used - 1 >= end - page_line) {
          page_line = end;
        } else {
          page_line += static_cast<int32_t>(used.lines_used - 1);
        }
      } else {
        print_margin_line(printer, role, margins, page_number);
      }
      // The first failure is kept by the stream; the rest of the file is not tried.
      if (printer.failed) {
        show_counts_before_stop(progress, source);
        show_batch(progress);
        return STATUS_DESTINATION_FAILED;
      }
      ++page_line;
    }
    page_number = static_cast<int32_t>(static_cast<uint32_t>(page_number) + 1u);
  }

  show_count(progress, progress.left);
  show_batch(progress);
  // The file counts as printed only once the destination accepted every byte.
  if (!flush_destination(printer)) return STATUS_DESTINATION_FAILED;
  return STATUS_OK;
}
