// The address of a network printer as the user writes it.
#ifndef VESK_OUTPUT_PRINTER_ADDRESS_H_
#define VESK_OUTPUT_PRINTER_ADDRESS_H_

#include <string>

// Splits |address|, "HOST", "HOST:PORT" or "[V6ADDR]:PORT", into its host
// and port (9100 when none is given); anything from a '/' or '?' on (as in a
// device address "socket://host:9100/") is dropped. False, with the reason,
// when it is no such address or the port is no decimal number from 1 to
// 65535.
bool split_printer_address(const std::string& address, std::string& host, std::string& port,
                           std::string& reason);

#endif  // VESK_OUTPUT_PRINTER_ADDRESS_H_
