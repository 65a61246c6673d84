// Prints one file page by page along its page map, with the progress count of
// the bytes still to read on the console.
#ifndef VESK_FORMAT_PAGE_PRINTER_H_
#define VESK_FORMAT_PAGE_PRINTER_H_

#include <cstdint>
#include <string>

#include "platform/destination.h"
#include "platform/platform.h"
#include "platform/transcode.h"

// Index in the page map of the printed line that comes next; shared with the
// line formatter.
extern int32_t page_line;

// Size of the file being printed, set by the run driver.
extern uint32_t current_file_size;

// Reads |source| to its end and prints it on |printer|; writes page numbers
// into the templates. With |code_page| each line goes through
// convert_source_piece before it is formatted. Always returns 0.
int print_file(TextFile& source, PrinterStream& printer, std::string& header_template,
               std::string& footer_template, const std::string& page_map,
               CodePage* code_page = nullptr);

#endif  // VESK_FORMAT_PAGE_PRINTER_H_
