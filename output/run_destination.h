// Opening the run's destination by its name: the name rule, what the printer
// takes and the PDF renderer put together in one place.
#ifndef VESK_OUTPUT_RUN_DESTINATION_H_
#define VESK_OUTPUT_RUN_DESTINATION_H_

#include <string>

#include "output/destination.h"
#include "preview/preview_layout.h"
#include "preview/printer_language.h"

// Opens what |name| stands for and attaches it to |stream|, for a printer
// that takes |document|. The stream goes as it is, or, when
// destination_content says a PDF document, rendered as PDF pages on a
// virtual printer of the layout that |layout| gives (called only then; the
// default layout without it). |title| names a spooler job, the name itself
// when empty; |options| are its options in the spooler's own syntax. False
// when it cannot be opened, with the reason in the stream's |reason|.
bool open_destination(const std::string& name, PrinterStream& stream, const std::string& title = "",
                      const std::string& options = "", DocumentType document = DOCUMENT_STREAM,
                      PreviewLayout (*layout)() = nullptr);

#endif  // VESK_OUTPUT_RUN_DESTINATION_H_
