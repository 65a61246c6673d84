// The PDF preview: a destination that prints the stream on a virtual printer
// of the definition's language and sends its pages on as a PDF document.
#ifndef VESK_OUTPUT_PDF_PREVIEW_H_
#define VESK_OUTPUT_PDF_PREVIEW_H_

#include <memory>
#include <string>

#include "output/destination.h"
#include "preview/preview_layout.h"

// The stream rendered as PDF pages on a virtual printer of |layout|, and
// the PDF sent to what |name| stands for, as open_system_destination opens
// it for a PDF document; |title| names a spooler job and |options| are its
// options. The pages go on the default paper of a spooler's queue, else on
// the system's paper (paper.h). Null, with the reason, when it cannot be
// opened or the fonts are missing; the fonts are looked for first, so that
// nothing is created without them.
std::unique_ptr<Destination> open_pdf_rendering(const std::string& name, const std::string& title,
                                                const std::string& options,
                                                const PreviewLayout& layout, std::string& reason);

#endif  // VESK_OUTPUT_PDF_PREVIEW_H_
