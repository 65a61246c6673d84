// Prints one file page by page along its page map, with the progress count of
// the bytes still to read on the console.
#ifndef VESK_FORMAT_PAGE_PRINTER_H_
#define VESK_FORMAT_PAGE_PRINTER_H_

#include <cstdint>
#include <string>

#include "base/exit_status.h"
#include "output/destination.h"
#include "platform/platform.h"
#include "platform/transcode.h"

// Reads |source| to its end and prints it on |printer|; writes page numbers
// into the templates. |file_size| is the size the search found, from which
// the progress count of the bytes still to read is taken; a stream of
// unknown size (standard input) counts the bytes read so far. With |code_page|
// each piece of a line goes through convert_source_piece before it is
// formatted. Returns STATUS_OK when the destination accepted the whole file,
// or STATUS_DESTINATION_FAILED at once when it failed to take a printed line
// (the stream keeps the reason).
int print_file(TextFile& source, PrinterStream& printer, std::string& header_template,
               std::string& footer_template, const std::string& page_map, uint32_t file_size,
               CodePage* code_page = nullptr);

#endif  // VESK_FORMAT_PAGE_PRINTER_H_
