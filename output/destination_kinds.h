// The destination kinds that open_system_destination chooses among by name,
// each in a file of its own, and what each is sent.
#ifndef VESK_OUTPUT_DESTINATION_KINDS_H_
#define VESK_OUTPUT_DESTINATION_KINDS_H_

#include <memory>
#include <string>

#include "output/destination.h"
#include "platform/spooler.h"

// What a destination is sent.
enum class DestinationContent {
  kPrinterStream,  // the printer's own bytes
  kPdfDocument,    // a PDF document: a preview, or the pages for a printer
                   // that takes PDF documents
};

// How a file or device is written.
enum class FileWriting {
  kInPlace,  // an ordinary file: created, or emptied, and written as the bytes come
  kDevice,   // a device of this system: never created, written without blocking
  kWhole,    // a document: a regular file is replaced only when it is complete
             // and something was written to it
};

// A file or device at |path|, written as |writing| says; |name| is the
// destination as the user gave it, for notices. Null when it cannot be
// opened, with the system's reason.
std::unique_ptr<Destination> open_file_destination(const std::string& name, const std::string& path,
                                                   FileWriting writing, std::string& reason);

// A job on the print spooler's |queue| (when |queue| is empty, the queue
// that PRINTER or LPDEST names, else the spooler's default queue), titled
// |title|, with the job options |options| in the spooler's own syntax, whose
// one document holds |content|; |name| is the destination as the user gave
// it, for notices. The job is created and its document started here;
// finish() completes it and confirms it with the spooler. Null when it
// cannot be opened, with the spooler's answer in |reason|. |fall_back| tells
// that no spooler answered, or that it has no default queue and none was
// named, so that a caller may try a device instead. With |paper|, the
// queue's default paper is put there.
std::unique_ptr<Destination> open_spooler_destination(
    const std::string& name, const std::string& queue, const std::string& title,
    const std::string& options, DestinationContent content, SpoolerPaper* paper,
    std::string& reason, bool& fall_back);

// A raw TCP connection to |address|, "HOST" or "HOST:PORT" ("[V6ADDR]:PORT"
// for an IPv6 literal; port 9100 when none is given), made within ten
// seconds; |name| is the destination as the user gave it, for notices. Null
// when it cannot be made, with the reason in |reason|.
std::unique_ptr<Destination> open_socket_destination(const std::string& name,
                                                     const std::string& address,
                                                     std::string& reason);

#endif  // VESK_OUTPUT_DESTINATION_KINDS_H_
