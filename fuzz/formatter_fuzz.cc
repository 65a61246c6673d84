// The page printer and the line formatter on any bytes under any layout:
// measurements, switches and control strings come from the front of the
// input, the file to print is the rest. The file is printed twice, read
// through the usual buffer and through one of a few bytes, where most lines
// come in pieces: the printed bytes must be the same. A bit of the run flags
// makes the printer one that takes UTF-8.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "format/line_formatter.h"
#include "format/page_geometry.h"
#include "format/page_printer.h"
#include "fuzz/fuzz_support.h"
#include "output/destination.h"
#include "platform/platform.h"
#include "platform/transcode.h"
#include "printer/printer_definition.h"
#include "printer/source_coding.h"
#include "settings/settings.h"
#include "test_support/memory_destination.h"

namespace {

// The bytes that printing the file at |path| gives; |read_buffer| sets the
// size of the read buffer when not 0.
std::string printed(const std::string& path, size_t read_buffer, std::string header,
                    std::string footer, const std::string& map, uint32_t size,
                    CodePage* code_page) {
  line_formatter_state = LineFormatterState{};
  MemoryOutput output;
  PrinterStream printer;
  attach_destination(printer, std::make_unique<MemoryDestination>(output));
  TextFile source;
  fuzz::check(open_text_file(path, source).opened);
  if (read_buffer != 0) set_read_buffer_size(source, read_buffer);
  if (code_page != nullptr) begin_code_page_file(*code_page);
  print_file(source, printer, header, footer, map, size, code_page);
  close_text_file(source);
  fuzz::check(close_destination(printer));
  return output.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input = fuzz::input_of(data, size);
  settings = Settings{};
  settings.page_length = fuzz::take_text(input, 8);
  settings.top_margin = fuzz::take_text(input, 8);
  settings.bottom_margin = fuzz::take_text(input, 8);
  settings.left_margin = fuzz::take_text(input, 8);
  settings.line_length = fuzz::take_text(input, 8);
  settings.tab_width = fuzz::take_text(input, 8);
  settings.style_flags = fuzz::take_byte(input);
  const uint8_t run_flags = fuzz::take_byte(input);
  settings.run_flags = run_flags & (RUN_HEADER | RUN_FOOTER);
  const bool utf8 = (run_flags & 0x80) != 0;
  settings.pitch = static_cast<int16_t>(fuzz::take_byte(input) << 8 | fuzz::take_byte(input));
  settings.lines_per_inch = fuzz::take_byte(input) % 2 == 0 ? 6 : 8;

  printer_definition = PrinterDefinition{};
  PrinterDefinition& codes = printer_definition;
  for (std::string* control :
       {&codes.bold_on, &codes.bold_off, &codes.double_strike_on, &codes.double_strike_off,
        &codes.underscore_on, &codes.underscore_off, &codes.italic_on, &codes.italic_off,
        &codes.highlight_on, &codes.highlight_off}) {
    *control = fuzz::take_text(input, 6);
  }
  std::string name = fuzz::take_text(input, 12);
  std::string date = fuzz::take_text(input, 20);
  std::string text = fuzz::take_rest(input);

  static const std::string path = fuzz::scratch_file("source.c");
  fuzz::write_file(path, text);
  page_geometry = PageGeometry{};

  // A layout without a body line is refused before any file is read.
  std::string header;
  std::string footer;
  std::string map;
  CodePage code_page;
  if (utf8) {
    fuzz::check(open_code_page("UTF-8", code_page) == CodePageResult::kOpen);
    name = convert_file_name(code_page, name);
  }
  build_page_geometry(name, date, header, footer, map,
                      utf8 ? ColumnRule::kUtf8 : ColumnRule::kBytes);
  if (map.find(kMapBody) == std::string::npos) return 0;
  // Under UTF-8 a column of the header or footer holds up to a character and
  // the marks after it.
  const size_t most = utf8 ? 32767 * (4 + 4 * name.size()) : 32767;
  fuzz::check(map.size() <= 32767 && header.size() <= most && footer.size() <= most);

  uint32_t file_size = static_cast<uint32_t>(text.size());
  CodePage* pages = utf8 ? &code_page : nullptr;
  std::string whole = printed(path, 0, header, footer, map, file_size, pages);
  fuzz::check(printed(path, 3, header, footer, map, file_size, pages) == whole);
  return 0;
}
