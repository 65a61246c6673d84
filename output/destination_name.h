// The one rule that turns a destination's name into the kind of output it
// stands for: the device names of the original system, a spooler queue, a
// network printer, a PDF preview, or else a file.
#ifndef VESK_OUTPUT_DESTINATION_NAME_H_
#define VESK_OUTPUT_DESTINATION_NAME_H_

#include <cstdint>
#include <memory>
#include <string>

#include "output/destination.h"
#include "output/destination_kinds.h"
#include "platform/spooler.h"
#include "preview/printer_language.h"

enum class DestinationKind {
  kFile,          // an ordinary path
  kDevice,        // COM1 to COM4, NUL, CON: a device of this system
  kParallelPort,  // PRN, LPT1 to LPT3: the spooler or a printer device
  kSpooler,       // "CUPS:QUEUE" (the default queue when QUEUE is empty)
  kSocket,        // "socket://HOST:PORT"
  kPdfPreview,    // a name that ends in ".pdf", in any case
};

struct DestinationTarget {
  DestinationKind kind = DestinationKind::kFile;
  // The path of a file, device or preview; the queue of a spooler job; the
  // address of a network printer.
  std::string where;
  int port = -1;  // the parallel port: 0 for PRN and LPT1, 1 and 2 for LPT2, LPT3
};

// What |name| stands for. Device names are taken in any case, with or
// without a trailing colon; the prefixes "CUPS:" and "socket://" in any case.
DestinationTarget destination_target(const std::string& name);

// What the run sends to |name| for a printer that takes |document|: a PDF
// document to a preview's name, and to every name when the printer takes
// PDF documents; else the printer's own bytes.
DestinationContent destination_content(const std::string& name, DocumentType document);

// Opens the destination that |name| stands for, for |content|. A file is
// written whole when it gets a PDF document or has a preview's name. For a
// PDF document, a spooler queue gets a PDF job (PRN and LPT1 the spooler's
// queue, never a device) and no other device is ever written. |title| names
// a spooler job and |options| are its options in the spooler's own syntax;
// other destinations have no use for them. With |paper|, a spooler's job of
// a PDF document puts its queue's default paper there (0 by 0 when the queue
// names none, or for any other destination). Null when it cannot be opened,
// with the system's or the spooler's reason in |reason|.
std::unique_ptr<Destination> open_system_destination(
    const std::string& name, const std::string& title, const std::string& options,
    std::string& reason, DestinationContent content = DestinationContent::kPrinterStream,
    SpoolerPaper* paper = nullptr);

// The device and inode number of the file that open_system_destination would
// write for |name|, when that file exists already; false for a device name or
// a name that no file has yet.
bool destination_path_identity(const std::string& name, uint64_t& device, uint64_t& inode);

#endif  // VESK_OUTPUT_DESTINATION_NAME_H_
