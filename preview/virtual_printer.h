// The virtual printer of the definition's language: the one that the preview
// feeds the stream to, whichever interpreter reads it.
#ifndef VESK_PREVIEW_VIRTUAL_PRINTER_H_
#define VESK_PREVIEW_VIRTUAL_PRINTER_H_

#include <string_view>

#include "preview/escp_interpreter.h"
#include "preview/pcl_interpreter.h"
#include "preview/printed_page.h"
#include "preview/printer_language.h"
#include "preview/proprinter_interpreter.h"
#include "preview/text_interpreter.h"

// Only the printer of |language| is used; the others stay empty.
struct VirtualPrinter {
  PrinterLanguage language = LANGUAGE_ESCP;
  EscpPrinter escp;
  ProprinterPrinter proprinter;
  PclPrinter pcl;
  TextPrinter text;
};

// Puts the printer of layout.language in its power-on state at the top of an
// empty page.
void reset_virtual_printer(VirtualPrinter& printer, const PreviewLayout& layout);

// Interprets |bytes| in order. Stops after the byte that completes a page, or
// that fills it (printed_page(printer).full), and returns the number of bytes
// taken. The caller takes the page, calls start_next_page (or, for a full
// page, clear_page_content) and feeds the rest.
size_t feed_virtual_printer(VirtualPrinter& printer, std::string_view bytes);

// The page being printed on.
PrintedPage& printed_page(VirtualPrinter& printer);

// True when the page is complete.
bool page_ready(const VirtualPrinter& printer);

// Takes back a complete page so that printing goes on over it, as long as its
// form at least.
void keep_printing_on_page(VirtualPrinter& printer);

void start_next_page(VirtualPrinter& printer);

bool last_page_pending(const VirtualPrinter& printer);

#endif  // VESK_PREVIEW_VIRTUAL_PRINTER_H_
