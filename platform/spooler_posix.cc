// The print spooler's client calls: one raw job per run, streamed to the
// spooler as it is written. The spooler's client library is loaded at the
// first spooler job of a run, not at every start.
#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/printer_wait_posix.h"
#include "platform/signals_posix.h"
#include "platform/spooler.h"

namespace {

// The functions of the spooler's client library that the destination uses.
#define VESK_SPOOLER_FUNCTIONS(X) \
  X(cupsCancelJob2)               \
  X(cupsCreateJob)                \
  X(cupsDoRequest)                \
  X(cupsEncryption)               \
  X(cupsFreeDests)                \
  X(cupsFreeOptions)              \
  X(cupsGetNamedDest)             \
  X(cupsGetResponse)              \
  X(cupsLastError)                \
  X(cupsLastErrorString)          \
  X(cupsParseOptions)             \
  X(cupsServer)                   \
  X(cupsStartDocument)            \
  X(cupsUser)                     \
  X(cupsWriteRequestData)         \
  X(httpClose)                    \
  X(httpConnect2)                 \
  X(httpError)                    \
  X(httpFlushWrite)               \
  X(httpSetTimeout)               \
  X(ippAddInteger)                \
  X(ippAddString)                 \
  X(ippAddStrings)                \
  X(ippDelete)                    \
  X(ippFindAttribute)             \
  X(ippGetCollection)             \
  X(ippGetInteger)                \
  X(ippGetString)                 \
  X(ippGetStatusCode)             \
  X(ippNewRequest)                \
  X(ippPort)                      \
  X(pwgMediaForLegacy)            \
  X(pwgMediaForPPD)               \
  X(pwgMediaForPWG)               \
  X(pwgMediaForSize)

struct SpoolerLibrary {
  VESK_SPOOLER_FUNCTIONS(VESK_FUNCTION_POINTER)
};

bool bind_spooler_library(SpoolerLibrary& library, std::string& why) {
  void* handle = open_shared_library("libcups.so.2", why);
  return handle != nullptr VESK_SPOOLER_FUNCTIONS(VESK_BIND_FUNCTION);
}

// The client library, loaded once per run; null, with the reason, when it or
// one of its functions is missing.
const SpoolerLibrary* spooler_library(std::string& reason) {
  return load_library_once<SpoolerLibrary>(bind_spooler_library,
                                           "the print spooler's client library", reason);
}

using Clock = std::chrono::steady_clock;

// How long to wait for the spooler to accept the connection.
constexpr int kConnectMilliseconds = 10000;
// How long the spooler has to answer a request.
constexpr auto kAnswerTime = std::chrono::seconds(30);
constexpr char kNoAnswer[] = "the print spooler did not answer in 30 s";
// How often a wait inside the client library looks at the clock and for an
// ending signal.
constexpr double kWaitStepSeconds = 0.25;

// What a wait inside the client library looks at: since when it waits,
// whether for an answer (limited) or to hand bytes on (unlimited, told once).
struct SpoolerWait {
  std::string name;  // the destination as the user named it
  Clock::time_point since = Clock::now();
  bool answering = true;
  bool told = false;
  bool timed_out = false;
  bool wakes_on_signal = true;  // false for the cancel that a signal asks for
};

// Called by the client library each time a wait step passes without
// progress: 1 to go on waiting, 0 to give up.
int keep_waiting(http_t* /*http*/, void* data) {
  SpoolerWait& wait = *static_cast<SpoolerWait*>(data);
  if (wait.wakes_on_signal && *noted_ending_signal() != 0) return 0;
  Clock::duration waited = Clock::now() - wait.since;
  if (wait.answering) {
    if (waited < kAnswerTime) return 1;
    wait.timed_out = true;
    return 0;
  }
  if (waited >= kPrinterQuietTime && !wait.told) {
    wait.told = true;
    console_reason(wait.name, kPrinterQuietNotice);
  }
  return 1;
}

// A connection to the spooler whose waits follow |wait|; null when none.
http_t* connect_spooler(const SpoolerLibrary& cups, SpoolerWait& wait) {
  http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                   cups.cupsEncryption(), 1, kConnectMilliseconds,
                                   wait.wakes_on_signal ? noted_ending_signal() : nullptr);
  if (http != nullptr) cups.httpSetTimeout(http, kWaitStepSeconds, keep_waiting, &wait);
  return http;
}

// Starts the wait for the answer to one request.
void expect_answer(SpoolerWait& wait) {
  wait.since = Clock::now();
  wait.answering = true;
  wait.timed_out = false;
}

// The spooler's last answer, or the system's error text when it gave none
// (a connection that broke has no answer).
std::string spooler_reason(const SpoolerLibrary& cups, http_t* http, const SpoolerWait& wait) {
  if (wait.timed_out) return kNoAnswer;
  // An answer that tells of success is left over from an earlier request.
  const char* answer = cups.cupsLastErrorString();
  if (cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING && answer != nullptr && *answer != '\0') {
    return answer;
  }
  int error = http != nullptr ? cups.httpError(http) : errno;
  return std::strerror(error != 0 ? error : EIO);
}

// Why no connection to a spooler at a local socket |path| can be made: the
// system's own error for it.
std::string local_socket_error(const std::string& path) {
  int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return std::strerror(errno);
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    close(descriptor);
    return std::strerror(ENAMETOOLONG);
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  int error = 0;
  if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    error = errno;
  }
  close(descriptor);
  return std::strerror(error != 0 ? error : EIO);
}

// Cancels |job| on |queue| on a connection of its own, within the limits of
// every other request. A cancel that does not reach the spooler is said, with
// |name|, the destination as the user named it: the job may still print, and
// a user who tries again would print it twice.
void cancel_job(const SpoolerLibrary& cups, const std::string& name, const std::string& queue,
                int job) {
  if (job <= 0) return;
  SpoolerWait wait;
  wait.wakes_on_signal = false;
  http_t* http = connect_spooler(cups, wait);
  bool cancelled = false;
  if (http != nullptr) {
    expect_answer(wait);
    ipp_status_t status = cups.cupsCancelJob2(http, queue.c_str(), job, 0);
    // A job that has ended already (cancelled on the spooler, say), or that
    // the spooler no longer has, is left with nothing to print.
    cancelled = !wait.timed_out &&
                (status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_POSSIBLE ||
                 status == IPP_STATUS_ERROR_NOT_FOUND);
    cups.httpClose(http);
  }
  if (!cancelled) {
    console_reason(name, "the job could not be cancelled: job " + std::to_string(job) + " on " +
                             queue + " may still print");
  }
}

// A request |operation| for the attribute |wanted| of the object at |uri|,
// which the request names as |uri_name|, asked as the current user.
ipp_t* attributes_request(const SpoolerLibrary& cups, ipp_op_t operation, const char* uri_name,
                          const std::string& uri, const char* wanted) {
  ipp_t* request = cups.ippNewRequest(operation);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uri_name, nullptr, uri.c_str());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                    wanted);
  return request;
}

// The job's state as the spooler tells it now, 0 when it does not.
int job_state(const SpoolerLibrary& cups, http_t* http, SpoolerWait& wait, int job) {
  ipp_t* request = attributes_request(cups, IPP_OP_GET_JOB_ATTRIBUTES, "job-uri",
                                      "ipp://localhost/jobs/" + std::to_string(job), "job-state");
  expect_answer(wait);
  ipp_t* response = cups.cupsDoRequest(http, request, "/");
  int state = 0;
  if (response != nullptr) {
    ipp_attribute_t* found = cups.ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    if (found != nullptr) state = cups.ippGetInteger(found, 0);
    cups.ippDelete(response);
  }
  return state;
}

// Asks the spooler whether it has the queue |name|: IPP_STATUS_OK when it
// has, IPP_STATUS_ERROR_NOT_FOUND when not, another status (with the
// spooler's answer) when the question failed. The question goes on the
// connection, so that it waits no longer than every other request.
ipp_status_t ask_for_queue(const SpoolerLibrary& cups, http_t* http, SpoolerWait& wait,
                           const std::string& name) {
  ipp_t* request = attributes_request(cups, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri",
                                      "ipp://localhost/printers/" + name, "printer-name");
  expect_answer(wait);
  ipp_t* response = cups.cupsDoRequest(http, request, "/");
  if (response == nullptr) {
    ipp_status_t error = cups.cupsLastError();
    return error > IPP_STATUS_OK_CONFLICTING ? error : IPP_STATUS_ERROR_INTERNAL;
  }
  ipp_status_t status = cups.ippGetStatusCode(response);
  cups.ippDelete(response);
  return status;
}

// The whole number |name| of |collection|, 0 when it has none.
int collection_integer(const SpoolerLibrary& cups, ipp_t* collection, const char* name) {
  ipp_attribute_t* found =
      collection != nullptr ? cups.ippFindAttribute(collection, name, IPP_TAG_INTEGER) : nullptr;
  return found != nullptr ? cups.ippGetInteger(found, 0) : 0;
}

// The collection |name| of |collection|, null when it has none.
ipp_t* member_collection(const SpoolerLibrary& cups, ipp_t* collection, const char* name) {
  ipp_attribute_t* found = collection != nullptr
                               ? cups.ippFindAttribute(collection, name, IPP_TAG_BEGIN_COLLECTION)
                               : nullptr;
  return found != nullptr ? cups.ippGetCollection(found, 0) : nullptr;
}

// The paper that |queue| prints on by default: the size of its
// media-col-default, else the media its media-default names, each looked up
// in the spooler's own table of media (so that a driver's 20990 by 29704 is
// A4, and "A4" or "iso_a4_210x297mm" its size). None when the queue names
// neither, as a raw queue does. The question goes on the connection, so that
// it waits no longer than every other request.
SpoolerPaper queue_paper(const SpoolerLibrary& cups, http_t* http, SpoolerWait& wait,
                         const std::string& queue) {
  ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  const std::string uri = "ipp://localhost/printers/" + queue;
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  static const char* const kWanted[] = {"media-col-default", "media-default"};
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                     nullptr, kWanted);
  expect_answer(wait);
  ipp_t* response = cups.cupsDoRequest(http, request, "/");
  SpoolerPaper paper;
  if (response == nullptr) return paper;
  pwg_media_t* media = nullptr;
  ipp_attribute_t* col =
      cups.ippFindAttribute(response, "media-col-default", IPP_TAG_BEGIN_COLLECTION);
  ipp_t* size = member_collection(cups, col != nullptr ? cups.ippGetCollection(col, 0) : nullptr,
                                  "media-size");
  int width = collection_integer(cups, size, "x-dimension");
  int length = collection_integer(cups, size, "y-dimension");
  if (width > 0 && length > 0) media = cups.pwgMediaForSize(width, length);
  ipp_attribute_t* named =
      media == nullptr ? cups.ippFindAttribute(response, "media-default", IPP_TAG_ZERO) : nullptr;
  const char* name = named != nullptr ? cups.ippGetString(named, 0, nullptr) : nullptr;
  if (name != nullptr) {
    media = cups.pwgMediaForPWG(name);
    if (media == nullptr) media = cups.pwgMediaForLegacy(name);
    if (media == nullptr) media = cups.pwgMediaForPPD(name);
  }
  if (media != nullptr && media->width > 0 && media->length > 0) {
    paper.width = media->width;
    paper.length = media->length;
  }
  cups.ippDelete(response);
  return paper;
}

// The job a signal cancels: the one being opened or written.
struct OpenJob {
  const SpoolerLibrary* cups = nullptr;
  std::string name;
  std::string queue;
  int job = 0;
};

OpenJob& open_job() {
  static OpenJob job;
  return job;
}

void cancel_open_job(void* /*data*/) {
  OpenJob& job = open_job();
  if (job.cups != nullptr) cancel_job(*job.cups, job.name, job.queue, job.job);
  job.job = 0;
}

// Watches for ending signals while a job is opened and written.
void watch_job(const SpoolerLibrary& cups, const std::string& name, const std::string& queue,
               int job) {
  OpenJob& open = open_job();
  open.cups = &cups;
  open.name = name;
  open.queue = queue;
  open.job = job;
  defer_ending_signals(cancel_open_job, nullptr);
}

// Ends the watch: the job is cancelled or complete.
void unwatch_job() {
  open_job().job = 0;
  defer_ending_signals(nullptr, nullptr);
}

}  // namespace

// One job whose single document is open for writing on the connection.
struct SpoolerJob {
  const SpoolerLibrary* cups = nullptr;
  http_t* http = nullptr;
  std::unique_ptr<SpoolerWait> wait;  // where the connection's waits look
  std::string queue;
  int job = 0;
  uint64_t written = 0;
  bool failed = false;
};

namespace {

bool fail(SpoolerJob& job, const std::string& why, std::string& reason) {
  if (!job.failed) reason = why;
  job.failed = true;
  return false;
}

// Why sending failed: the answer the spooler sent before it stopped
// reading (a request too large, say) when there is one, else the error of
// the connection.
std::string answer_after_failure(SpoolerJob& job) {
  const SpoolerLibrary& cups = *job.cups;
  std::string why = spooler_reason(cups, job.http, *job.wait);
  if (cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING && why != std::strerror(EPIPE) &&
      why != std::strerror(ECONNRESET)) {
    return why;
  }
  expect_answer(*job.wait);
  std::string resource = "/printers/" + job.queue;
  ipp_t* response = cups.cupsGetResponse(job.http, resource.c_str());
  end_if_signalled();
  if (response != nullptr) cups.ippDelete(response);
  const char* answer = cups.cupsLastErrorString();
  if (!job.wait->timed_out && cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING &&
      answer != nullptr && *answer != '\0' && std::string(answer) != std::strerror(EPIPE)) {
    return answer;
  }
  return why;
}

// Ends the document and reads the spooler's answer, then asks for the
// job's state: a job that the spooler cancelled or aborted meanwhile will
// never print.
bool confirm(SpoolerJob& job, std::string& reason) {
  const SpoolerLibrary& cups = *job.cups;
  job.wait->since = Clock::now();
  job.wait->answering = false;
  if (cups.httpFlushWrite(job.http) < 0) return fail(job, answer_after_failure(job), reason);
  expect_answer(*job.wait);
  std::string resource = "/printers/" + job.queue;
  ipp_t* response = cups.cupsGetResponse(job.http, resource.c_str());
  if (response == nullptr) {
    if (job.wait->timed_out) return fail(job, kNoAnswer, reason);
    const char* answer = cups.cupsLastErrorString();
    if (cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING && answer != nullptr && *answer != '\0') {
      return fail(job, answer, reason);
    }
    int error = cups.httpError(job.http);
    return fail(job,
                std::string("the print spooler did not take the job: ") +
                    std::strerror(error != 0 ? error : EIO),
                reason);
  }
  ipp_status_t status = cups.ippGetStatusCode(response);
  cups.ippDelete(response);
  if (status > IPP_STATUS_OK_CONFLICTING) {
    return fail(job, spooler_reason(cups, job.http, *job.wait), reason);
  }
  int state = job_state(cups, job.http, *job.wait, job.job);
  if (state == IPP_JSTATE_CANCELED) {
    return fail(job, "the job was cancelled on the print spooler", reason);
  }
  if (state == IPP_JSTATE_ABORTED) return fail(job, "the print spooler aborted the job", reason);
  if (state == 0) return fail(job, spooler_reason(cups, job.http, *job.wait), reason);
  return true;
}

// Drops the connection, which leaves the job without its document, and
// cancels the job on a connection of its own.
void abandon(SpoolerJob& job) {
  job.cups->httpClose(job.http);
  job.http = nullptr;
  cancel_job(*job.cups, job.wait->name, job.queue, job.job);
  unwatch_job();
}

// The queue of |name|, "QUEUE" or "QUEUE/INSTANCE", as the spooler's own
// commands take it: an instance prints on its queue.
std::string queue_of(const std::string& name) { return name.substr(0, name.find('/')); }

// The queue that PRINTER or LPDEST names; empty when neither names one.
std::string queue_from_environment() {
  for (const char* variable : {"LPDEST", "PRINTER"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr) continue;
    std::string name = queue_of(value);
    if (!name.empty()) return name;
    // An empty variable counts as unset, also for the client library.
    unsetenv(variable);
  }
  return "";
}

// The queue that a job for |queue| goes to, into |found|. A queue named by
// the user or by PRINTER or LPDEST must be there; only without one does the
// spooler's own default count (the user's own default queue, else the
// spooler's). A name with no queue before its '/' is asked for as it stands,
// and is not found. False, with the reason, when there is no such queue;
// |fall_back| when the spooler has no default queue and none was named.
bool find_job_queue(const SpoolerLibrary& cups, http_t* http, SpoolerWait& wait,
                    const std::string& queue, std::string& found, std::string& reason,
                    bool& fall_back) {
  std::string wanted = queue.empty() ? queue_from_environment() : queue_of(queue);
  if (wanted.empty()) wanted = queue;
  if (!wanted.empty()) {
    ipp_status_t status = ask_for_queue(cups, http, wait, wanted);
    if (wait.timed_out) {
      reason = kNoAnswer;
    } else if (status == IPP_STATUS_ERROR_NOT_FOUND) {
      reason = "no print queue named " + wanted;
    } else if (status > IPP_STATUS_OK_CONFLICTING) {
      reason = spooler_reason(cups, http, wait);
    } else {
      found = wanted;
      return true;
    }
    return false;
  }
  expect_answer(wait);
  cups_dest_t* dest = cups.cupsGetNamedDest(http, nullptr, nullptr);
  if (dest == nullptr) {
    const char* answer = cups.cupsLastErrorString();
    ipp_status_t error = cups.cupsLastError();
    bool none = error == IPP_STATUS_ERROR_NOT_FOUND || error <= IPP_STATUS_OK_CONFLICTING;
    if (wait.timed_out) {
      reason = kNoAnswer;
    } else if (!none && answer != nullptr && *answer != '\0') {
      reason = answer;
    } else {
      fall_back = true;
      reason = "the print spooler has no default queue";
    }
    return false;
  }
  found = dest->name;
  cups.cupsFreeDests(1, dest);
  return true;
}

// Creates the job titled |title| on |queue|, with the options as the
// spooler's own commands send them: an option it refuses is a job it
// refuses. The job's number; 0 or less when it was refused.
int create_job(const SpoolerLibrary& cups, http_t* http, SpoolerWait& wait,
               const std::string& queue, const std::string& title, const std::string& options) {
  cups_option_t* parsed = nullptr;
  int option_count = cups.cupsParseOptions(options.c_str(), 0, &parsed);
  expect_answer(wait);
  int job = cups.cupsCreateJob(http, queue.c_str(), title.c_str(), option_count, parsed);
  cups.cupsFreeOptions(option_count, parsed);
  return job;
}

}  // namespace

void release(SpoolerJob* job) {
  // A job that was never completed must not print half a listing.
  if (job->http != nullptr) abandon(*job);
  delete job;
}

bool spooler_job_write(SpoolerJob& job, std::string_view bytes, std::string& reason) {
  if (job.http == nullptr || job.failed) {
    return fail(job, "the print job was already ended", reason);
  }
  // Handing bytes on may wait for ever (the printer is out of paper), but
  // the user is told once it takes nothing for a while.
  job.wait->since = Clock::now();
  job.wait->answering = false;
  http_status_t status = job.cups->cupsWriteRequestData(job.http, bytes.data(), bytes.size());
  end_if_signalled();
  if (status != HTTP_STATUS_CONTINUE) return fail(job, answer_after_failure(job), reason);
  job.written += bytes.size();
  return true;
}

bool spooler_job_flush(SpoolerJob& job, std::string& reason) {
  if (job.http == nullptr || job.failed) return false;
  job.wait->since = Clock::now();
  job.wait->answering = false;
  int flushed = job.cups->httpFlushWrite(job.http);
  end_if_signalled();
  if (flushed < 0) return fail(job, answer_after_failure(job), reason);
  return true;
}

bool spooler_job_finish(SpoolerJob& job, std::string& reason) {
  if (job.http == nullptr) return false;
  if (job.failed) {
    abandon(job);
    return false;
  }
  if (job.written == 0) {
    // Nothing to print: the job is not sent.
    abandon(job);
    return true;
  }
  bool ok = confirm(job, reason);
  end_if_signalled();
  if (!ok) {
    abandon(job);
    return false;
  }
  job.cups->httpClose(job.http);
  job.http = nullptr;
  unwatch_job();
  return true;
}

SpoolerJobHandle start_spooler_job(const std::string& name, const std::string& queue,
                                   const std::string& title, const std::string& options,
                                   SpoolerDocument document, SpoolerPaper* paper,
                                   std::string& reason, bool& fall_back) {
  fall_back = false;
  const SpoolerLibrary* library = spooler_library(reason);
  if (library == nullptr) {
    fall_back = true;
    return nullptr;
  }
  const SpoolerLibrary& cups = *library;
  auto wait = std::make_unique<SpoolerWait>();
  wait->name = name;
  watch_job(cups, name, "", 0);
  // cupsServer() follows CUPS_SERVER and the client configuration.
  http_t* http = connect_spooler(cups, *wait);
  if (http == nullptr) {
    end_if_signalled();
    unwatch_job();
    std::string server = cups.cupsServer();
    reason = "the print spooler at " + server + " does not answer: " +
             (server.starts_with("/") ? local_socket_error(server)
                                      : spooler_reason(cups, nullptr, *wait));
    fall_back = true;
    return nullptr;
  }
  auto give_up = [&](const std::string& why) {
    cups.httpClose(http);
    end_if_signalled();
    unwatch_job();
    reason = why;
    return nullptr;
  };
  std::string found;
  std::string why;
  if (!find_job_queue(cups, http, *wait, queue, found, why, fall_back)) return give_up(why);

  if (paper != nullptr) {
    *paper = queue_paper(cups, http, *wait, found);
    if (wait->timed_out) return give_up(kNoAnswer);
  }

  int job = create_job(cups, http, *wait, found, title, options);
  if (job <= 0) return give_up(spooler_reason(cups, http, *wait));
  watch_job(cups, name, found, job);
  // Printer bytes are marked raw, so that no filter on the spooler changes
  // one; a PDF document is the spooler's to convert for the printer.
  const char* format = document == SpoolerDocument::kPdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW;
  expect_answer(*wait);
  if (cups.cupsStartDocument(http, found.c_str(), job, title.c_str(), format, 1) !=
      HTTP_STATUS_CONTINUE) {
    reason = spooler_reason(cups, http, *wait);
    cups.httpClose(http);
    end_if_signalled();
    cancel_job(cups, name, found, job);
    unwatch_job();
    return nullptr;
  }
  SpoolerJobHandle open(new SpoolerJob);
  open->cups = &cups;
  open->http = http;
  open->wait = std::move(wait);
  open->queue = found;
  open->job = job;
  return open;
}

namespace {

// The text of the attribute |wanted| in |response|; empty when it has none.
std::string attribute_text(const SpoolerLibrary& cups, ipp_t* response, const char* wanted) {
  ipp_attribute_t* found = cups.ippFindAttribute(response, wanted, IPP_TAG_ZERO);
  const char* text = found != nullptr ? cups.ippGetString(found, 0, nullptr) : nullptr;
  return text != nullptr ? text : "";
}

// Asks for the printer of |queue| on |http|: its make and model, device
// address and device ID.
SpoolerAnswer ask_queue_printer(const SpoolerLibrary& cups, http_t* http, SpoolerWait& wait,
                                const std::string& queue, SpoolerPrinter& printer) {
  static const char* const kWanted[] = {"printer-make-and-model", "device-uri",
                                        "printer-device-id"};
  ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  const std::string uri = "ipp://localhost/printers/" + queue;
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                     sizeof kWanted / sizeof kWanted[0], nullptr, kWanted);
  expect_answer(wait);
  ipp_t* response = cups.cupsDoRequest(http, request, "/");
  if (response == nullptr) return SpoolerAnswer::kUnknown;
  const bool found = cups.ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
  if (found) {
    printer.make_and_model = attribute_text(cups, response, "printer-make-and-model");
    printer.device_uri = attribute_text(cups, response, "device-uri");
    printer.device_id = attribute_text(cups, response, "printer-device-id");
  }
  cups.ippDelete(response);
  if (!found) return SpoolerAnswer::kUnknown;
  // A raw queue has no driver, and its make and model tell nothing of the
  // printer.
  printer.has_driver =
      !printer.make_and_model.empty() && printer.make_and_model != "Local Raw Printer";
  if (!printer.has_driver) printer.make_and_model.clear();
  return SpoolerAnswer::kAnswered;
}

}  // namespace

SpoolerAnswer ask_spooler_printer(const std::string& name, const std::string& queue,
                                  SpoolerPrinter& printer) {
  printer = SpoolerPrinter{};
  std::string reason;
  const SpoolerLibrary* library = spooler_library(reason);
  if (library == nullptr) return SpoolerAnswer::kNoSpooler;
  const SpoolerLibrary& cups = *library;
  SpoolerWait wait;
  wait.name = name;
  // An ending signal wakes every wait below; there is no job to cancel yet.
  watch_job(cups, name, "", 0);
  http_t* http = connect_spooler(cups, wait);
  if (http == nullptr) {
    end_if_signalled();
    unwatch_job();
    return SpoolerAnswer::kNoSpooler;
  }
  SpoolerAnswer answer = SpoolerAnswer::kUnknown;
  std::string wanted = queue.substr(0, queue.find('/'));
  if (wanted.empty()) wanted = queue_from_environment();
  if (wanted.empty()) {
    expect_answer(wait);
    cups_dest_t* dest = cups.cupsGetNamedDest(http, nullptr, nullptr);
    if (dest != nullptr) {
      wanted = dest->name;
      cups.cupsFreeDests(1, dest);
    } else if (!wait.timed_out && *noted_ending_signal() == 0) {
      const ipp_status_t error = cups.cupsLastError();
      if (error == IPP_STATUS_ERROR_NOT_FOUND || error <= IPP_STATUS_OK_CONFLICTING) {
        answer = SpoolerAnswer::kNoSpooler;
      }
    }
  }
  if (!wanted.empty()) answer = ask_queue_printer(cups, http, wait, wanted, printer);
  cups.httpClose(http);
  end_if_signalled();
  unwatch_job();
  return answer;
}
