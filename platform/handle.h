// The owner of something the platform layer opened (a file, a connection, a
// spooler job) whose record only the platform layer sees: dropping the
// handle closes it, as the platform file that defines Release<T> says.
#ifndef VESK_PLATFORM_HANDLE_H_
#define VESK_PLATFORM_HANDLE_H_

#include <memory>

template <typename T>
struct Release {
  void operator()(T* thing) const;
};

template <typename T>
using Handle = std::unique_ptr<T, Release<T>>;

#endif  // VESK_PLATFORM_HANDLE_H_
