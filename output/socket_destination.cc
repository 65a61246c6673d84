// A network printer as a destination: the output is confirmed as a whole when
// the connection closes.
#include <memory>
#include <string>

#include "output/confirmed_destination.h"
#include "output/destination_kinds.h"
#include "output/printer_address.h"
#include "platform/printer_socket.h"

// The address is split before any connection is tried, so a malformed one is refused with its own
// reason and no network traffic. Null stands for either failure.
std::unique_ptr<Destination> open_socket_destination(const std::string& name,
                                                     const std::string& address,
                                                     std::string& reason) {
  std::string host;
  std::string port;
  if (!split_printer_address(address, host, port, reason)) return nullptr;
  PrinterSocketHandle socket = connect_printer_socket(name, host, port, reason);
  if (socket == nullptr) return nullptr;
  // The socket handle moves into the destination, which works on it through the three functions
  // given as template arguments.
  return std::make_unique<ConfirmedDestination<PrinterSocketHandle, printer_socket_write,
                                               printer_socket_flush, printer_socket_finish>>(
      std::move(socket));
}
