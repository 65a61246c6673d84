// The print spooler as a destination: the output is confirmed as a whole when
// the job is completed.
#include <memory>
#include <string>

#include "output/confirmed_destination.h"
#include "output/destination_kinds.h"
#include "platform/spooler.h"

std::unique_ptr<Destination> open_spooler_destination(
    const std::string& name, const std::string& queue, const std::string& title,
    const std::string& options, DestinationContent content, SpoolerPaper* paper,
    std::string& reason, bool& fall_back) {
  const SpoolerDocument document =
      content == DestinationContent::kPdfDocument ? SpoolerDocument::kPdf : SpoolerDocument::kRaw;
  SpoolerJobHandle job =
      start_spooler_job(name, queue, title, options, document, paper, reason, fall_back);
  if (job == nullptr) return nullptr;
  return std::make_unique<ConfirmedDestination<SpoolerJobHandle, spooler_job_write,
                                               spooler_job_flush, spooler_job_finish>>(
      std::move(job));
}
