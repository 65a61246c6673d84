/*
 * Runs a table of addresses through the splitter and compares the host, the port and the exact
 * reason for a refusal.
 */
#include "output/printer_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ports are judged by value but kept as written: 000000000009100 passes because only four digits
// follow its zeros, while 123456 has six and is refused. A missing port becomes 9100, but a colon
// with nothing after it is an error.
TEST(PrinterAddress, HostAndPortOrWhyNot) {
  struct Case {
    const char* address;
    // Null marks an address that must be refused.
    const char* host;  // with the port, when the address is taken
    const char* port;
    const char* reason;  // when it is not
  } const cases[] = {
      {"printer", "printer", "9100", ""},
      {"printer:515", "printer", "515", ""},
      {"10.0.0.7:9101/", "10.0.0.7", "9101", ""},
      {"printer?waitof=false", "printer", "9100", ""},
      {"[::1]", "::1", "9100", ""},
      {"[fe80::1]:9100/queue", "fe80::1", "9100", ""},
      {"printer:00080", "printer", "00080", ""},
      {"printer:65535", "printer", "65535", ""},
      {"", nullptr, nullptr, "not a network address (HOST or HOST:PORT): "},
      {":9100", nullptr, nullptr, "not a network address (HOST or HOST:PORT): :9100"},
      {"printer:", nullptr, nullptr, "not a network address (HOST or HOST:PORT): printer:"},
      {"[::1", nullptr, nullptr, "not a network address (HOST or HOST:PORT): [::1"},
      {"[::1]9100", nullptr, nullptr, "not a network address (HOST or HOST:PORT): [::1]9100"},
      {"printer:ipp", nullptr, nullptr, "not a port number"},
      {"printer:-1", nullptr, nullptr, "not a port number"},
      {"printer:0", nullptr, nullptr, "port out of range"},
      {"printer:65536", nullptr, nullptr, "port out of range"},
      {"printer:000000000009100", "printer", "000000000009100", ""},
      {"printer:123456", nullptr, nullptr, "port out of range"},
  };
  for (const Case& c : cases) {
    std::string host;
    std::string port;
    std::string reason;
    const bool taken = split_printer_address(c.address, host, port, reason);
    EXPECT_EQ(taken, c.host != nullptr) << c.address;
    // Checked for accepted addresses too, whose reason must be empty.
    EXPECT_EQ(reason, c.reason) << c.address;
    // The second condition keeps a wrongly accepted address from comparing a string with a null
    // pointer, which would crash instead of reporting the failure.
    if (taken && c.host != nullptr) {
      EXPECT_EQ(host, c.host) << c.address;
      EXPECT_EQ(port, c.port) << c.address;
    }
  }
}

}  // namespace
