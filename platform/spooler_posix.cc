// The print spooler as a destination: one raw job per run, streamed to the
// spooler as it is written.
#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/destination_kinds.h"

namespace {

// How long to wait for the spooler to accept the connection.
constexpr int kConnectMilliseconds = 10000;

// The spooler's last answer, or the system's error text when it gave none
// (a connection that broke has no answer).
std::string spooler_reason(http_t* http) {
  const char* answer = cupsLastErrorString();
  if (answer != nullptr && *answer != '\0') return answer;
  int error = http != nullptr ? httpError(http) : errno;
  return std::strerror(error != 0 ? error : EIO);
}

// One job whose single document is open for writing on the connection.
class SpoolerDestination : public Destination {
 public:
  SpoolerDestination(http_t* http, std::string queue, int job)
      : http_(http), queue_(std::move(queue)), job_(job) {}

  ~SpoolerDestination() override {
    // A job that was never completed must not print half a listing.
    if (http_ != nullptr) abandon();
  }

  bool write(std::string_view bytes) override {
    if (http_ == nullptr) return fail("the print job was already ended");
    if (cupsWriteRequestData(http_, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
      return fail(spooler_reason(http_));
    }
    return true;
  }

  bool flush() override {
    if (http_ == nullptr) return false;
    if (httpFlushWrite(http_) < 0) return fail(spooler_reason(http_));
    return true;
  }

  bool finish() override {
    if (http_ == nullptr) return false;
    if (failed_) {
      abandon();
      return false;
    }
    ipp_status_t status = cupsFinishDocument(http_, queue_.c_str());
    httpClose(http_);
    http_ = nullptr;
    if (status > IPP_STATUS_OK_CONFLICTING) {
      reason = spooler_reason(nullptr);
      return false;
    }
    return true;
  }

 private:
  bool fail(const std::string& why) {
    if (!failed_) reason = why;
    failed_ = true;
    return false;
  }

  // Drops the connection, which leaves the job without its document, and
  // cancels the job on a connection of its own.
  void abandon() {
    httpClose(http_);
    http_ = nullptr;
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), job_, 0);
  }

  http_t* http_;
  std::string queue_;
  int job_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<Destination> open_spooler_destination(const std::string& queue,
                                                      const std::string& title, std::string& reason,
                                                      bool& reached) {
  reached = false;
  // cupsServer() follows CUPS_SERVER and the client configuration.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              kConnectMilliseconds, nullptr);
  if (http == nullptr) {
    reason = std::string("the print spooler at ") + cupsServer() +
             " does not answer: " + spooler_reason(nullptr);
    return nullptr;
  }
  // A null name asks for the default queue, which honours PRINTER, LPDEST
  // and the user's own default as well as the spooler's.
  cups_dest_t* dest = cupsGetNamedDest(http, queue.empty() ? nullptr : queue.c_str(), nullptr);
  if (dest == nullptr) {
    const char* answer = cupsLastErrorString();
    if (queue.empty()) {
      reason = "the print spooler has no default queue";
    } else if (answer != nullptr && *answer != '\0' &&
               cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
      reason = answer;
    } else {
      reason = "no print queue named " + queue;
    }
    httpClose(http);
    return nullptr;
  }
  reached = true;
  std::string name = dest->name;
  cupsFreeDests(1, dest);

  int job = cupsCreateJob(http, name.c_str(), title.c_str(), 0, nullptr);
  if (job <= 0) {
    reason = spooler_reason(http);
    httpClose(http);
    return nullptr;
  }
  // Marked raw, so that no filter on the spooler changes a byte.
  if (cupsStartDocument(http, name.c_str(), job, title.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    reason = spooler_reason(http);
    httpClose(http);
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), job, 0);
    return nullptr;
  }
  return std::make_unique<SpoolerDestination>(http, name, job);
}
