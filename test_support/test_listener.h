// A printer on the network for tests: a TCP listener on the loopback address
// that takes one connection on a thread of its own and either keeps every
// byte until the other side closes, closes early after a few bytes, never
// reads at all (a printer out of paper), or reads every byte and then keeps
// the connection open.
#ifndef VESK_TEST_SUPPORT_TEST_LISTENER_H_
#define VESK_TEST_SUPPORT_TEST_LISTENER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>
#include <thread>

class TestListener {
 public:
  // With |close_after| >= 0 the listener closes the connection once it has
  // read that many bytes, leaving the rest unread (the peer then sees the
  // connection reset); with kNeverRead it reads nothing and holds the
  // connection until it is destroyed; with kKeepOpen it reads until the peer
  // shuts its sending side and then holds the connection the same way;
  // otherwise it reads until the peer closes.
  static constexpr long kNeverRead = -2;
  static constexpr long kKeepOpen = -3;
  explicit TestListener(long close_after = -1) : close_after_(close_after) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~TestListener() {
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }

  int port() const { return port_; }  // 0 when the listener could not be set up

  // Everything received, once the connection has ended.
  const std::string& received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  void serve() {
    int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    if (close_after_ == kNeverRead) {
      hold(connection);
      return;
    }
    std::array<char, 65536> buffer;
    for (;;) {
      size_t want = buffer.size();
      if (close_after_ >= 0) {
        long left = close_after_ - static_cast<long>(received_.size());
        if (left <= 0) break;
        if (static_cast<size_t>(left) < want) want = static_cast<size_t>(left);
      }
      ssize_t got = read(connection, buffer.data(), want);
      if (got <= 0) break;
      received_.append(buffer.data(), static_cast<size_t>(got));
    }
    if (close_after_ == kKeepOpen) {
      hold(connection);
      return;
    }
    close(connection);
  }

  // Holds |connection| open until the destructor shuts the listener, which
  // ends the wait.
  void hold(int connection) {
    pollfd wait = {listener_, POLLIN, 0};
    while (poll(&wait, 1, -1) < 0) {
    }
    close(connection);
  }

  long close_after_;
  int listener_ = -1;
  int port_ = 0;
  std::string received_;
  std::thread thread_;
};

#endif  // VESK_TEST_SUPPORT_TEST_LISTENER_H_
