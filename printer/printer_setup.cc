// Opening the destination, the set-up strings before every printed file and the
// restore string after it.
#include "printer/printer_setup.h"

#include <array>
#include <string>

#include "base/exit_status.h"
#include "base/measurement.h"
#include "output/destination_name.h"
#include "output/run_destination.h"
#include "platform/platform.h"
#include "platform/transcode.h"
#include "printer/printer_choice.h"
#include "printer/printer_definition.h"
#include "settings/settings.h"

bool printer_not_open = true;

namespace {

// An empty control string sends nothing.
void send(PrinterStream& stream, const std::string& control) {
  if (!control.empty()) write_text(stream, control);
}

// The control string that selects |pitch|; none for a pitch the printer
// definition has no string for (compressed print can leave 16 or 28).
const std::string* pitch_string(int pitch) {
  switch (pitch) {
    case 10:
      return &printer_definition.cpi_10;
    case 12:
      return &printer_definition.cpi_12;
    case 15:
      return &printer_definition.cpi_15;
    case 17:
      return &printer_definition.cpi_17;
    case 20:
      return &printer_definition.cpi_20;
    default:
      return nullptr;
  }
}

// Gives the memory of |text| back, not just its length.
void release(std::string& text) { std::string().swap(text); }

// The page of a preview: the run's page length, and a width that holds the
// left margin and the line length beside the quarter-inch edges, each in
// inches as the printed page holds it. A PDF page
// is at most 200 inches long or wide. The paper it goes on (the sheet) is
// the destination's to choose.
PreviewLayout preview_layout() {
  PreviewLayout layout;
  layout.language = printer_definition.language;
  double length = measurement_inches(settings.page_length, settings.lines_per_inch);
  if (length > 0) layout.page_length = length < 200 ? length : 200;
  double width = 2 * kLeftEdge + measurement_inches(settings.left_margin, settings.pitch) +
                 measurement_inches(settings.line_length, settings.pitch);
  if (width > 0) layout.page_width = width < 200 ? width : 200;
  // The bytes 128 to 255 show in the definition's code page; a byte that it
  // leaves without a printable character shows as a blank cell. A printer
  // that takes UTF-8 reads them as UTF-8.
  std::array<char32_t, 128> glyphs;
  if (names_utf8(printer_definition.code_page)) {
    layout.utf8_text = true;
  } else if (!printer_definition.code_page.empty() &&
             code_page_upper_half(printer_definition.code_page, glyphs)) {
    for (char32_t glyph : glyphs) layout.upper_half.push_back(glyph < 0xA0 ? U' ' : glyph);
  }
  return layout;
}

// The reason why the destination is the run's own log or list file (the
// same path, or the same file), empty when it is not.
std::string own_file_reason() {
  if ((settings.run_flags & (RUN_LIST | RUN_LOG)) == 0) return "";
  const char* reason = (settings.run_flags & RUN_LIST) != 0 ? "the list file of this run"
                                                            : "the log file of this run";
  if (settings.destination == settings.log_path) return reason;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t log_device = 0;
  uint64_t log_inode = 0;
  bool same = destination_path_identity(settings.destination, device, inode) &&
              path_identity(settings.log_path, log_device, log_inode) && device == log_device &&
              inode == log_inode;
  return same ? reason : "";
}

// Opens settings.destination onto |stream|: STATUS_OK, or
// STATUS_DESTINATION_FAILED with the reason in the stream.
int open_run_destination(PrinterStream& stream, const std::string& title) {
  // Printing into the run's own log or list would lose both.
  std::string own = own_file_reason();
  if (!own.empty()) {
    stream.reason = own;
    return STATUS_DESTINATION_FAILED;
  }
  if (!open_destination(settings.destination, stream, title, printer_definition.options,
                        printer_definition.document, preview_layout)) {
    return STATUS_DESTINATION_FAILED;
  }
  return STATUS_OK;
}

}  // namespace

int open_printer(PrinterStream& stream, const std::string& title, CodePage& code_page) {
  if (printer_not_open && printer_definition.chooser) {
    const int status = choose_printer_definition(code_page);
    if (status != STATUS_OK) return status;
  }
  if (printer_not_open) {
    const int status = open_run_destination(stream, title);
    if (status != STATUS_OK) return status;
  }
  printer_not_open = false;

  const PrinterDefinition& d = printer_definition;
  send(stream, d.init);
  if (settings.lines_per_inch == 6) send(stream, d.lpi_6);
  if (settings.lines_per_inch == 8) send(stream, d.lpi_8);
  if (settings.font_number >= 1 && settings.font_number <= 9) {
    send(stream, d.nlq);
    send(stream, d.font[settings.font_number - 1]);
  }
  if (const std::string* pitch = pitch_string(settings.pitch)) send(stream, *pitch);
  if (settings.style_flags & STYLE_COMPRESSED) send(stream, d.compressed_on);
  if (settings.style_flags & STYLE_DOUBLE_STRIKE) send(stream, d.double_strike_on);
  return STATUS_OK;
}

void restore_printer(PrinterStream& stream, std::string& header_template,
                     std::string& footer_template, std::string& page_map) {
  send(stream, printer_definition.restore);
  release(header_template);
  release(footer_template);
  release(page_map);
}
