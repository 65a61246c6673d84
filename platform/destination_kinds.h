// The destination kinds that open_system_destination chooses among by name,
// each in a file of its own. Only the platform layer uses them.
#ifndef VESK_PLATFORM_DESTINATION_KINDS_H_
#define VESK_PLATFORM_DESTINATION_KINDS_H_

#include <memory>
#include <string>

#include "platform/destination.h"

// A raw job on the print spooler's |queue| (its default queue when |queue| is
// empty), titled |title|. The job is created and its one document started
// here; finish() completes it. Null when it cannot be opened, with the
// spooler's answer in |reason|. |reached| tells whether a spooler answered
// and knew the queue, so that a caller can fall back to a device when it
// did not.
std::unique_ptr<Destination> open_spooler_destination(const std::string& queue,
                                                      const std::string& title, std::string& reason,
                                                      bool& reached);

// A raw TCP connection to |address|, "HOST" or "HOST:PORT" ("[V6ADDR]:PORT"
// for an IPv6 literal; port 9100 when none is given), made within ten
// seconds. Null when it cannot be made, with the reason in |reason|.
std::unique_ptr<Destination> open_socket_destination(const std::string& address,
                                                     std::string& reason);

#endif  // VESK_PLATFORM_DESTINATION_KINDS_H_
