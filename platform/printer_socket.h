// A connection to a network printer: made within ten seconds, written without
// blocking (the user is told once when the printer takes nothing for a
// while), and closed only once the printer holds every byte.
#ifndef VESK_PLATFORM_PRINTER_SOCKET_H_
#define VESK_PLATFORM_PRINTER_SOCKET_H_

#include <string>
#include <string_view>

#include "platform/handle.h"

// Connects to |port| of |host| (a name or an address); |name| is the
// destination as the user gave it, for notices. Null when it cannot be made,
// with the reason.
PrinterSocketHandle connect_printer_socket(const std::string& name, const std::string& host,
                                           const std::string& port, std::string& reason);

// Sends all of |bytes|, waiting for as long as the printer takes nothing.
// False on failure, and for every write after one.
bool printer_socket_write(PrinterSocket& socket, std::string_view bytes, std::string& reason);

// Every write hands its bytes on before it returns, so nothing is left to
// send: false when a write failed, whose reason |reason| then holds.
bool printer_socket_flush(PrinterSocket& socket, std::string& reason);

// Shuts our sending side, waits while the printer takes the bytes still on
// their way (for as long as it takes), then up to 30 s for its close, and
// closes the connection. False when the printer did not take everything.
bool printer_socket_finish(PrinterSocket& socket, std::string& reason);

#endif  // VESK_PLATFORM_PRINTER_SOCKET_H_
