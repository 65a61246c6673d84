// A network printer or print server as a destination: the listing goes out
// raw over one TCP connection (the protocol of port 9100).
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/checked_write_posix.h"
#include "platform/destination_kinds.h"

namespace {

constexpr char kDefaultPort[] = "9100";
// The connection must be made within this time; the printer must also close
// its side within it after ours is closed, or the output counts as delivered.
constexpr int kTimeoutMilliseconds = 10000;

using Clock = std::chrono::steady_clock;

int milliseconds_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Splits "HOST", "HOST:PORT" or "[V6ADDR]:PORT"; anything from a '/' or '?'
// on (as in a device address "socket://host:9100/") is dropped.
bool split_address(const std::string& address, std::string& host, std::string& port) {
  std::string rest = address.substr(0, address.find_first_of("/?"));
  port = kDefaultPort;
  if (!rest.empty() && rest.front() == '[') {
    size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    host = rest.substr(1, close - 1);
    rest.erase(0, close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else {
    size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    if (colon != std::string::npos) port = rest.substr(colon + 1);
  }
  return !host.empty() && !port.empty();
}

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

class SocketDestination : public Destination {
 public:
  explicit SocketDestination(int descriptor) : descriptor_(descriptor) {}
  ~SocketDestination() override {
    if (descriptor_ >= 0) close(descriptor_);
  }

  bool write(std::string_view bytes) override {
    // MSG_NOSIGNAL: a printer that went away is an ordinary failure (EPIPE),
    // not a signal that ends the program.
    auto send_some = [this](const char* rest, size_t left) {
      return send(descriptor_, rest, left, MSG_NOSIGNAL);
    };
    if (write_all(bytes, send_some, reason)) return true;
    failed_ = true;
    return false;
  }

  bool flush() override { return true; }

  // Closes our side, then reads (and drops) whatever the printer sends back
  // until it closes its own: a reset on the way means that the printer did
  // not take everything.
  bool finish() override {
    int descriptor = descriptor_;
    descriptor_ = -1;
    if (failed_) {
      // The connection is broken already; its first reason stands.
      close(descriptor);
      return false;
    }
    bool ok = true;
    if (shutdown(descriptor, SHUT_WR) != 0) {
      reason = std::strerror(errno);
      ok = false;
    }
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMilliseconds);
    std::array<char, 4096> back;
    while (ok) {
      pollfd wait = {descriptor, POLLIN, 0};
      int ready = poll(&wait, 1, milliseconds_left(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;  // no word from the printer: what was sent stays sent
      ssize_t got = read(descriptor, back.data(), back.size());
      if (got < 0 && errno == EINTR) continue;
      if (got == 0) break;
      if (got < 0) {
        reason = std::strerror(errno);
        ok = false;
      }
    }
    close(descriptor);
    return ok;
  }

 private:
  int descriptor_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<Destination> open_socket_destination(const std::string& address,
                                                     std::string& reason) {
  std::string host;
  std::string port;
  if (!split_address(address, host, port)) {
    reason = "not a network address (HOST or HOST:PORT): " + address;
    return nullptr;
  }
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
    if (error == 0) {
      // Writes wait for a printer that is slow to take the data.
      int flags = fcntl(descriptor, F_GETFL);
      if (flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        return std::make_unique<SocketDestination>(descriptor);
      }
      error = errno;
    }
    close(descriptor);
    if (error == ETIMEDOUT) break;
  }
  reason = host + ":" + port + ": " + std::strerror(error);
  return nullptr;
}
