// The conversation with the printer outside the page text: the destination
// opened once per run, the set-up strings before every printed file and the
// restore string after it.
#ifndef VESK_PRINTER_PRINTER_SETUP_H_
#define VESK_PRINTER_PRINTER_SETUP_H_

#include <string>

#include "output/destination.h"
#include "platform/platform.h"
#include "platform/transcode.h"

// True until the destination has been opened once.
extern bool printer_not_open;

// Opens settings.destination onto |stream| at the first call of the run,
// then sends the set-up strings (init, line spacing, NLQ and font, pitch,
// compressed, double strike). |title| names a spooler job: the file pattern
// or the list file's name. A chooser first reads the definition that fits
// the printer there, and opens its code page into |code_page|. Returns
// STATUS_OK; STATUS_DESTINATION_FAILED when the destination cannot be
// opened (nothing is sent then; the reason is in the stream's |reason|); or
// STATUS_FILE_NOT_OPENED when the chosen definition cannot be read (said).
int open_printer(PrinterStream& stream, const std::string& title, CodePage& code_page);

// Sends the restore string and releases the three per-file texts.
void restore_printer(PrinterStream& stream, std::string& header_template,
                     std::string& footer_template, std::string& page_map);

#endif  // VESK_PRINTER_PRINTER_SETUP_H_
