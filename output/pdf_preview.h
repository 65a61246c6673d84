// The PDF preview: a destination that prints the printer stream on a virtual
// printer of the definition's language and writes its pages into a PDF file.
#ifndef VESK_OUTPUT_PDF_PREVIEW_H_
#define VESK_OUTPUT_PDF_PREVIEW_H_

#include <memory>
#include <string>

#include "output/destination.h"
#include "preview/preview_layout.h"

// True for a destination name that ends in ".pdf", in any case, other than a
// spooler queue ("CUPS:...") or a network printer ("socket://...").
bool names_pdf_preview(const std::string& name);

// Creates the file |path| (through the system's file destination, so that it
// gets the name as typed and its writes are checked) and returns the preview
// that writes into it, on the system's paper (paper.h). Null, with the
// reason, when the file cannot be created or the fonts are missing.
std::unique_ptr<Destination> open_pdf_preview(const std::string& path, const PreviewLayout& layout,
                                              std::string& reason);

// For a printer that takes PDF documents: the stream is rendered as the
// preview renders it, and the PDF goes to what |name| stands for (see
// open_document_destination); |title| names a spooler job and |options| are
// its options. The pages go on the default paper of a spooler's queue, else
// on the system's paper. Null, with the reason, when it cannot be opened or
// the fonts are missing.
std::unique_ptr<Destination> open_pdf_document(const std::string& name, const std::string& title,
                                               const std::string& options,
                                               const PreviewLayout& layout, std::string& reason);

#endif  // VESK_OUTPUT_PDF_PREVIEW_H_
