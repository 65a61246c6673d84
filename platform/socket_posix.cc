// A connection to a network printer or print server: the listing goes out
// raw over one TCP connection.
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer_socket.h"
#include "platform/printer_wait_posix.h"

namespace {

// The connection must be made within this time.
constexpr int kTimeoutMilliseconds = 10000;
// Once the printer holds every byte, it has this long to close its side; a
// printer that stays silent has taken the output all the same.
constexpr auto kCloseTime = std::chrono::seconds(30);
constexpr char kReset[] = "the printer reset the connection";

using Clock = std::chrono::steady_clock;

int milliseconds_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The system's text for |error|; a reset names what it means here.
std::string socket_reason(int error) { return error == ECONNRESET ? kReset : std::strerror(error); }

// Connects |descriptor| (non-blocking) to |address| before |deadline|; 0 or
// the error number.
int connect_before(int descriptor, const addrinfo& address, Clock::time_point deadline) {
  if (connect(descriptor, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  for (;;) {
    pollfd wait = {descriptor, POLLOUT, 0};
    int ready = poll(&wait, 1, milliseconds_left(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

// The bytes sent that the printer has not yet acknowledged.
int unsent(int descriptor) {
  int count = 0;
  if (ioctl(descriptor, SIOCOUTQ, &count) != 0) return 0;
  return count;
}

}  // namespace

// A connection to a network printer, non-blocking: writes wait in a poll.
struct PrinterSocket {
  int descriptor = -1;
  PrinterWatch watch;
  bool failed = false;
};

void release(PrinterSocket* socket) {
  if (socket->descriptor >= 0) close(socket->descriptor);
  delete socket;
}

namespace {

// Shuts our sending side, waits while the printer goes on taking the bytes
// still on their way, then for its close; what it sends back is dropped.
// A reset on the way means that the printer did not take everything.
bool settle(PrinterSocket& socket, int descriptor, std::string& reason) {
  if (shutdown(descriptor, SHUT_WR) != 0) {
    // A connection that is no longer there was reset by the printer.
    reason = errno == ENOTCONN ? kReset : socket_reason(errno);
    return false;
  }
  printer_progress(socket.watch);
  int on_the_way = unsent(descriptor);
  Clock::time_point deadline = Clock::now() + kCloseTime;
  std::array<char, 4096> back;
  for (;;) {
    int left = unsent(descriptor);
    if (left < on_the_way) printer_progress(socket.watch);
    on_the_way = left;
    // While bytes are on their way, the printer may be out of paper: that
    // wait has no end. The time for the close starts when it has them all.
    if (left > 0) {
      deadline = Clock::now() + kCloseTime;
    } else if (milliseconds_left(deadline) == 0) {
      return true;
    }
    socket.watch.all_taken = left == 0;
    short revents = 0;
    int ready = poll_printer(descriptor, POLLIN, 250, socket.watch, revents);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (ready == 0) continue;
    ssize_t got = recv(descriptor, back.data(), back.size(), 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) {
      reason = socket_reason(errno);
      return false;
    }
    if (got == 0) {
      // Closed: every byte must have reached the printer first.
      if (unsent(descriptor) == 0) return true;
      reason = kReset;
      return false;
    }
  }
}

}  // namespace

bool printer_socket_write(PrinterSocket& socket, std::string_view bytes, std::string& reason) {
  if (socket.failed) return false;
  // MSG_NOSIGNAL: a printer that went away is an ordinary failure (EPIPE),
  // not a signal that ends the program.
  auto send_some = [&socket](const char* rest, size_t left) {
    return send(socket.descriptor, rest, left, MSG_NOSIGNAL);
  };
  if (write_all_waiting(socket.descriptor, bytes, send_some, socket.watch, reason)) return true;
  if (reason == std::strerror(ECONNRESET)) reason = kReset;
  socket.failed = true;
  return false;
}

bool printer_socket_flush(PrinterSocket& socket, std::string& reason) {
  (void)reason;  // the failed write left it
  return !socket.failed;
}

bool printer_socket_finish(PrinterSocket& socket, std::string& reason) {
  int descriptor = socket.descriptor;
  socket.descriptor = -1;
  bool ok = !socket.failed && settle(socket, descriptor, reason);
  close(descriptor);
  return ok;
}

PrinterSocketHandle connect_printer_socket(const std::string& name, const std::string& host,
                                           const std::string& port, std::string& reason) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int lookup = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (lookup != 0) {
    reason = host + ":" + port + ": " + gai_strerror(lookup);
    return nullptr;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);

  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMilliseconds);
  int error = ECONNREFUSED;
  for (const addrinfo* each = found; each != nullptr; each = each->ai_next) {
    int descriptor = socket(each->ai_family, each->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            each->ai_protocol);
    if (descriptor < 0) {
      error = errno;
      continue;
    }
    error = connect_before(descriptor, *each, deadline);
    // The socket stays non-blocking: writes wait in a poll.
    if (error == 0) {
      PrinterSocketHandle socket(new PrinterSocket);
      socket->descriptor = descriptor;
      socket->watch.name = name;
      return socket;
    }
    close(descriptor);
    if (error == ETIMEDOUT) break;
  }
  reason = host + ":" + port + ": " + std::strerror(error);
  return nullptr;
}
