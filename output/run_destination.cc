/*
 * Chooses between the plain destination and the PDF renderer, then gives the opened result to the
 * stream.
 */
#include "output/run_destination.h"

#include <memory>
#include <string>
#include <utility>

#include "output/destination_name.h"
#include "output/pdf_preview.h"

bool open_destination(const std::string& name, PrinterStream& stream, const std::string& title,
                      const std::string& options, DocumentType document,
                      PreviewLayout (*layout)()) {
  const std::string& job_title = title.empty() ? name : title;
  std::string reason;
  // Only the branch that is chosen is evaluated, so layout() is not called for a plain stream.
  std::unique_ptr<Destination> sink =
      destination_content(name, document) == DestinationContent::kPdfDocument
          ? open_pdf_rendering(name, job_title, options,
                               layout != nullptr ? layout() : PreviewLayout{}, reason)
          : open_system_destination(name, job_title, options, reason);
  // On failure nothing is attached; the stream receives only the reason.
  if (sink == nullptr) {
    stream.reason = reason;
    return false;
  }
  attach_destination(stream, std::move(sink));
  return true;
}
