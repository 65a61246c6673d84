#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "output/destination.h"
#include "output/destination_name.h"
#include "test_support/test_listener.h"

namespace {

std::string address(int port) { return "socket://127.0.0.1:" + std::to_string(port); }

// Some megabytes, more than the socket buffers of both sides can hold, so
// that a listener that stops reading is noticed while writing.
std::string big_listing() {
  std::string bytes;
  for (int line = 0; bytes.size() < 8 * 1024 * 1024; ++line) {
    bytes += "line " + std::to_string(line) +
             " \x1b"
             "E bold \x1b"
             "F\r\n";
  }
  return bytes;
}

TEST(SocketDestination, DeliversEveryByteAndEndsCleanly) {
  TestListener printer;
  ASSERT_NE(printer.port(), 0);
  std::string reason;
  std::unique_ptr<Destination> sink =
      open_system_destination(address(printer.port()), "t", "", reason);
  ASSERT_NE(sink, nullptr) << reason;
  const std::string bytes = big_listing();
  for (size_t at = 0; at < bytes.size(); at += 256 * 1024) {
    ASSERT_TRUE(sink->write(std::string_view(bytes).substr(at, 256 * 1024))) << sink->reason;
  }
  EXPECT_TRUE(sink->flush());
  EXPECT_TRUE(sink->finish()) << sink->reason;
  EXPECT_EQ(printer.received(), bytes);
}

TEST(SocketDestination, SchemeInAnyCaseAndATrailingSlash) {
  TestListener printer;
  std::string reason;
  std::unique_ptr<Destination> sink = open_system_destination(
      "SOCKET://127.0.0.1:" + std::to_string(printer.port()) + "/", "t", "", reason);
  ASSERT_NE(sink, nullptr) << reason;
  EXPECT_TRUE(sink->write("\x1b@abc\r\n"));
  EXPECT_TRUE(sink->finish()) << sink->reason;
  EXPECT_EQ(printer.received(), "\x1b@abc\r\n");
}

// A printer that closes the connection early: the failure is reported (with
// the system's reason) by a write or, when everything fitted into the
// buffers, by finish(); the program is not killed by SIGPIPE.
TEST(SocketDestination, ListenerThatClosesEarlyIsAWriteFailure) {
  TestListener printer(/*close_after=*/1000);
  std::string reason;
  std::unique_ptr<Destination> sink =
      open_system_destination(address(printer.port()), "t", "", reason);
  ASSERT_NE(sink, nullptr) << reason;
  const std::string bytes = big_listing();
  bool written = true;
  for (size_t at = 0; at < bytes.size() && written; at += 256 * 1024) {
    written = sink->write(std::string_view(bytes).substr(at, 256 * 1024));
  }
  bool finished = sink->finish();
  EXPECT_FALSE(written && finished);
  EXPECT_TRUE(sink->reason == "Broken pipe" || sink->reason == "the printer reset the connection")
      << sink->reason;
  EXPECT_EQ(printer.received().size(), 1000u);
}

TEST(SocketDestination, AddressesThatCannotBeReached) {
  // A port on which nothing listens: a listener made and closed again.
  int closed_port = 0;
  {
    TestListener gone;
    closed_port = gone.port();
    // Connect once so that the listener's thread ends.
    std::string reason;
    std::unique_ptr<Destination> sink =
        open_system_destination(address(gone.port()), "t", "", reason);
    ASSERT_NE(sink, nullptr);
    sink->finish();
  }
  struct {
    std::string name;
    std::string reason;
  } const cases[] = {
      {address(closed_port), "127.0.0.1:" + std::to_string(closed_port) + ": Connection refused"},
      {"socket://", "not a network address (HOST or HOST:PORT): "},
      {"socket://127.0.0.1:", "not a network address (HOST or HOST:PORT): 127.0.0.1:"},
      {"socket://[::1", "not a network address (HOST or HOST:PORT): [::1"},
      {"socket://127.0.0.1:nosuchservice", "not a port number"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_EQ(open_system_destination(c.name, "t", "", reason), nullptr) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

TEST(SocketDestination, Ipv6LiteralWithPort) {
  std::string reason;
  // Nothing listens on port 1 of the loopback address; what matters is that
  // the address was understood and tried.
  EXPECT_EQ(open_system_destination("socket://[::1]:1", "t", "", reason), nullptr);
  EXPECT_TRUE(reason.rfind("::1:1: ", 0) == 0) << reason;
}

}  // namespace
