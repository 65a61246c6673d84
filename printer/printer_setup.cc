// Opening the destination, the set-up strings before every printed file and the
// restore string after it.
#include "printer/printer_setup.h"

#include <string>

#include "platform/platform.h"
#include "printer/printer_definition.h"
#include "settings/settings.h"

bool printer_not_open = true;

namespace {

// An empty control string sends nothing.
void send(PrinterStream& printer, const std::string& control) {
  if (!control.empty()) write_text(printer, control);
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

}  // namespace

int open_printer(PrinterStream& printer) {
  if (printer_not_open && !open_destination(settings.destination, printer)) return 1;
  printer_not_open = false;

  const PrinterDefinition& d = printer_definition;
  send(printer, d.init);
  if (settings.lines_per_inch == 6) send(printer, d.lpi_6);
  if (settings.lines_per_inch == 8) send(printer, d.lpi_8);
  if (settings.font_number >= 1 && settings.font_number <= 9) {
    send(printer, d.nlq);
    send(printer, d.font[settings.font_number - 1]);
  }
  if (const std::string* pitch = pitch_string(settings.pitch)) send(printer, *pitch);
  if (settings.style_flags & STYLE_COMPRESSED) send(printer, d.compressed_on);
  if (settings.style_flags & STYLE_DOUBLE_STRIKE) send(printer, d.double_strike_on);
  return 0;
}

void restore_printer(PrinterStream& printer, std::string& header_template,
                     std::string& footer_template, std::string& page_map) {
  send(printer, printer_definition.restore);
  release(header_template);
  release(footer_template);
  release(page_map);
}
