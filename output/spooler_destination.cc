// The print spooler as a destination: the output is confirmed as a whole when
// the job is completed.
#include <memory>
#include <string>
#include <string_view>

#include "output/destination_kinds.h"
#include "platform/spooler.h"

namespace {

class SpoolerDestination : public Destination {
 public:
  explicit SpoolerDestination(SpoolerJobHandle job) : job_(std::move(job)) {}

  bool write(std::string_view bytes) override { return spooler_job_write(*job_, bytes, reason); }

  bool flush() override { return spooler_job_flush(*job_, reason); }

  bool confirms_at_close() const override { return true; }

  bool finish() override { return spooler_job_finish(*job_, reason); }

 private:
  SpoolerJobHandle job_;
};

}  // namespace

std::unique_ptr<Destination> open_spooler_destination(const std::string& name,
                                                      const std::string& queue,
                                                      const std::string& title,
                                                      SpoolerDocument document, std::string& reason,
                                                      bool& fall_back) {
  SpoolerJobHandle job = start_spooler_job(name, queue, title, document, reason, fall_back);
  if (job == nullptr) return nullptr;
  return std::make_unique<SpoolerDestination>(std::move(job));
}
