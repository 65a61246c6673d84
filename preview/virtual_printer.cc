/*
 * Routes each call to the one interpreter that printer.language selects. reset_virtual_printer
 * sets that language from the layout, and the functions after it only look it up again, so the
 * reset has to come before the first byte is fed. A language value with no case of its own is
 * handled as ESC/P in all three switches, which have to agree.
 */
#include "preview/virtual_printer.h"

#include <algorithm>
#include <string_view>

namespace {

// Calls |act| with the printer of the language in use.
template <typename Printer, typename Act>
decltype(auto) with_printer(Printer& printer, Act act) {
  // The deduced return type keeps a reference as a reference, so printed_page hands out the
  // interpreter's own page and not a copy.
  switch (printer.language) {
    case LANGUAGE_PROPRINTER:
      return act(printer.proprinter);
    case LANGUAGE_PCL:
      return act(printer.pcl);
    case LANGUAGE_TEXT:
      return act(printer.text);
    case LANGUAGE_ESCP:
    default:
      return act(printer.escp);
  }
}

}  // namespace

void reset_virtual_printer(VirtualPrinter& printer, const PreviewLayout& layout) {
  // Starting from a fresh value also empties the interpreter of a language used before.
  printer = VirtualPrinter{};
  printer.language = layout.language;
  switch (printer.language) {
    case LANGUAGE_PROPRINTER:
      reset_proprinter(printer.proprinter, layout);
      break;
    case LANGUAGE_PCL:
      reset_pcl_printer(printer.pcl, layout);
      break;
    case LANGUAGE_TEXT:
      reset_text_printer(printer.text, layout);
      break;
    case LANGUAGE_ESCP:
    default:
      reset_escp_printer(printer.escp, layout);
      break;
  }
}

size_t feed_virtual_printer(VirtualPrinter& printer, std::string_view bytes) {
  switch (printer.language) {
    case LANGUAGE_PROPRINTER:
      return feed_proprinter(printer.proprinter, bytes);
    case LANGUAGE_PCL:
      return feed_pcl_printer(printer.pcl, bytes);
    case LANGUAGE_TEXT:
      return feed_text_printer(printer.text, bytes);
    case LANGUAGE_ESCP:
    default:
      return feed_escp_printer(printer.escp, bytes);
  }
}

PrintedPage& printed_page(VirtualPrinter& printer) {
  return with_printer(printer, [](auto& p) -> PrintedPage& { return p.page; });
}

bool page_ready(const VirtualPrinter& printer) {
  return with_printer(printer, [](auto& p) { return p.page_ready; });
}

void keep_printing_on_page(VirtualPrinter& printer) {
  with_printer(printer, [](auto& p) {
    p.page_ready = false;
    // A page already longer than its form keeps its length; a shorter one grows to the form.
    p.page.length = std::max(p.page.length, p.form_length);
  });
}

void start_next_page(VirtualPrinter& printer) {
  // The inner call gets an interpreter, not a VirtualPrinter, so it resolves to that interpreter's
  // overload and does not recurse.
  with_printer(printer, [](auto& p) { start_next_page(p); });
}

bool last_page_pending(const VirtualPrinter& printer) {
  return with_printer(printer, [](auto& p) { return last_page_pending(p); });
}
