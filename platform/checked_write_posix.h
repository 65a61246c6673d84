// The one checked write loop of the program: every write(2) and send(2) of
// the platform layer goes through it (the file and device, the printer
// socket, the atomic replace, the terminal's cursor query); the console's
// text goes through the C library's streams.
#ifndef VESK_PLATFORM_CHECKED_WRITE_POSIX_H_
#define VESK_PLATFORM_CHECKED_WRITE_POSIX_H_

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Hands all of |bytes| to |write_some|, a call shaped like write(2): it takes
// a pointer and a count, and gives the count it took or -1 with errno set.
// An interrupted call is made again and a short one goes on with the rest.
// 0, or the error code of the failure; a call that takes nothing is an
// input/output error, since trying again would never end.
template <typename WriteSome>
int write_all(std::string_view bytes, WriteSome write_some) {
  const char* rest = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = write_some(rest, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    rest += written;
    left -= static_cast<size_t>(written);
  }
  return 0;
}

// The same, false on failure with the system's reason in |reason|.
template <typename WriteSome>
bool write_all(std::string_view bytes, WriteSome write_some, std::string& reason) {
  const int error = write_all(bytes, write_some);
  if (error != 0) reason = std::strerror(error);
  return error == 0;
}

#endif  // VESK_PLATFORM_CHECKED_WRITE_POSIX_H_
