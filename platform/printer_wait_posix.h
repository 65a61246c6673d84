// Writing to a printer that may stop taking bytes for a long time (out of
// paper, say): the descriptor is non-blocking and the wait is a poll, so that
// the program can say that it waits and still ends on a signal. Shared by the
// output file, the printer socket and the spooler job; only the platform
// layer uses it.
#ifndef VESK_PLATFORM_PRINTER_WAIT_POSIX_H_
#define VESK_PLATFORM_PRINTER_WAIT_POSIX_H_

#include <poll.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/checked_write_posix.h"
#include "platform/platform.h"
#include "platform/signals_posix.h"

// How long a printer may take nothing before the user is told, once.
constexpr auto kPrinterQuietTime = std::chrono::seconds(10);
constexpr char kPrinterQuietNotice[] = "waiting: the printer has taken nothing for 10 s";
// Once it holds every byte, the wait is for it to end the connection.
constexpr char kPrinterClosingNotice[] = "waiting for the printer to end the connection";

// The last progress of one destination and whether the user was told.
struct PrinterWatch {
  std::string name;  // the destination as the user named it
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
  bool told = false;
  // Every byte was taken: a quiet printer is now one slow to end the
  // connection, said once in its own words.
  bool all_taken = false;
  bool told_closing = false;
};

// Notes that the printer took bytes.
inline void printer_progress(PrinterWatch& watch) {
  watch.since = std::chrono::steady_clock::now();
}

// Waits up to |milliseconds| for |descriptor| to show |events|; tells the user
// once when the printer has taken nothing for a while. The poll's result.
inline int poll_printer(int descriptor, short events, int milliseconds, PrinterWatch& watch,
                        short& revents) {
  pollfd wait = {descriptor, events, 0};
  int ready = poll(&wait, 1, milliseconds);
  end_if_signalled();
  revents = wait.revents;
  bool& told = watch.all_taken ? watch.told_closing : watch.told;
  if (ready == 0 && !told && std::chrono::steady_clock::now() - watch.since >= kPrinterQuietTime) {
    told = true;
    console_reason(watch.name, watch.all_taken ? kPrinterClosingNotice : kPrinterQuietNotice);
  }
  return ready;
}

// Hands all of |bytes| to |write_some| (shaped like write(2)) on the
// non-blocking |descriptor| through the checked write loop, waiting while it
// takes nothing, for as long as it takes. False on failure, with the
// system's reason.
template <typename WriteSome>
bool write_all_waiting(int descriptor, std::string_view bytes, WriteSome write_some,
                       PrinterWatch& watch, std::string& reason) {
  constexpr int kStepMilliseconds = 1000;
  // A wait, and a signal that ends no run, count as an interrupted call:
  // the loop makes it again.
  auto write_or_wait = [&](const char* rest, size_t left) -> ssize_t {
    ssize_t written = write_some(rest, left);
    if (written > 0) printer_progress(watch);
    if (written >= 0) return written;
    if (errno == EINTR) {
      end_if_signalled();
      errno = EINTR;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      short revents = 0;
      if (poll_printer(descriptor, POLLOUT, kStepMilliseconds, watch, revents) < 0 &&
          errno != EINTR) {
        return -1;
      }
      errno = EINTR;
    }
    return -1;
  };
  return write_all(bytes, write_or_wait, reason);
}

#endif  // VESK_PLATFORM_PRINTER_WAIT_POSIX_H_
