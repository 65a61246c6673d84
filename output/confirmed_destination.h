// A destination that the printer confirms as a whole when it closes (a
// spooler job, a connection to a network printer), held by the platform's
// handle |Job| and driven by three platform calls on it.
#ifndef VESK_OUTPUT_CONFIRMED_DESTINATION_H_
#define VESK_OUTPUT_CONFIRMED_DESTINATION_H_

#include <string>
#include <string_view>
#include <utility>

#include "output/destination.h"

template <typename Job, bool (*Write)(typename Job::element_type&, std::string_view, std::string&),
          bool (*Flush)(typename Job::element_type&, std::string&),
          bool (*Finish)(typename Job::element_type&, std::string&)>
class ConfirmedDestination : public Destination {
 public:
  explicit ConfirmedDestination(Job job) : job_(std::move(job)) {}

  bool write(std::string_view bytes) override { return Write(*job_, bytes, reason); }

  bool flush() override { return Flush(*job_, reason); }

  bool confirms_at_close() const override { return true; }

  bool finish() override { return Finish(*job_, reason); }

 private:
  Job job_;
};

#endif  // VESK_OUTPUT_CONFIRMED_DESTINATION_H_
