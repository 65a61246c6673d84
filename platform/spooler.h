// A raw job on the print spooler, through its client library (loaded when the
// first job of a run is started). Every wait for the spooler tells the user
// once when it takes nothing for 10 s; an answer is waited for up to 30 s. An
// ending signal cancels the job being started or written.
#ifndef VESK_PLATFORM_SPOOLER_H_
#define VESK_PLATFORM_SPOOLER_H_

#include <string>
#include <string_view>

#include "platform/handle.h"

// What the one document of a job holds.
enum class SpoolerDocument {
  kRaw,  // the printer's own bytes, marked raw so that no filter changes one
  kPdf,  // a PDF document, which the spooler converts for the printer
};

// The paper that a queue prints on when a job asks for none, in hundredths of
// a millimetre as the spooler measures media; 0 by 0 when the queue names
// none (a raw queue).
struct SpoolerPaper {
  int width = 0;
  int length = 0;
};

// Creates a job on |queue| (when |queue| is empty, the queue that PRINTER or
// LPDEST names, else the spooler's default queue), titled |title|, with the
// job options |options| in the spooler's own syntax ("number-up=2
// sides=two-sided-long-edge"), which only the spooler checks, and starts
// its one document of kind |document|; |name| is the destination as the user
// gave it, for notices. With |paper|, the queue's default paper is asked and
// put there. Null when it cannot, with the spooler's answer in |reason|.
// |fall_back| tells that no spooler answered, or that it has no default
// queue and none was named, so that a caller may try a device instead.
SpoolerJobHandle start_spooler_job(const std::string& name, const std::string& queue,
                                   const std::string& title, const std::string& options,
                                   SpoolerDocument document, SpoolerPaper* paper,
                                   std::string& reason, bool& fall_back);

// Hands |bytes| on to the job. Each call leaves the reason of the job's first
// failure in |reason|; after a failure every call fails.
bool spooler_job_write(SpoolerJob& job, std::string_view bytes, std::string& reason);

// Sends what the connection still holds.
bool spooler_job_flush(SpoolerJob& job, std::string& reason);

// Ends the document and confirms the job with the spooler; a failed job, or
// one that the spooler cancelled or aborted, is cancelled. A job that got no
// bytes is cancelled, and that counts as done.
bool spooler_job_finish(SpoolerJob& job, std::string& reason);

// What a spooler queue says about the printer behind it.
struct SpoolerPrinter {
  std::string make_and_model;  // empty for a raw queue ("Local Raw Printer")
  std::string device_uri;
  std::string device_id;    // the IEEE 1284 device ID, empty when none
  bool has_driver = false;  // false for a raw queue
};

// What became of the question to the spooler.
enum class SpoolerAnswer {
  kAnswered,   // |printer| holds the answer
  kNoSpooler,  // no spooler answered, or none has a default queue and none was named
  kUnknown,    // the question failed or was not answered in time
};

// Asks the spooler about |queue| ("QUEUE" or "QUEUE/INSTANCE"; when empty, the
// queue that start_spooler_job would take), within the limits of a job's
// requests. |name| is the destination as the user gave it, for notices.
SpoolerAnswer ask_spooler_printer(const std::string& name, const std::string& queue,
                                  SpoolerPrinter& printer);

#endif  // VESK_PLATFORM_SPOOLER_H_
