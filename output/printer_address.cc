#include "output/printer_address.h"

#include <string>

namespace {

constexpr char kDefaultPort[] = "9100";

// Splits the address into host and port, the port's number not yet checked.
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

// Why |port| is no TCP port, or empty when it is one: a decimal number from
// 1 to 65535.
std::string port_fault(const std::string& port) {
  for (char c : port) {
    if (c < '0' || c > '9') return "not a port number";
  }
  size_t digits = port.find_first_not_of('0');
  if (digits == std::string::npos || port.size() - digits > 5 || std::stol(port) > 65535) {
    return "port out of range";
  }
  return "";
}

}  // namespace

bool split_printer_address(const std::string& address, std::string& host, std::string& port,
                           std::string& reason) {
  if (!split_address(address, host, port)) {
    reason = "not a network address (HOST or HOST:PORT): " + address;
    return false;
  }
  reason = port_fault(port);  // the name of the destination says which port
  return reason.empty();
}
