// The printer stream: line feeds translated while copying into a buffer of
// our own, handed to the destination when full and at every flush.
#include "output/destination.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The buffer starts small and doubles up to its full size as the output
// grows, so that a short run does not set up (and zero) pages it never uses.
constexpr size_t kStreamBuffer = 256 * 1024;
constexpr size_t kFirstStreamBuffer = 16 * 1024;

// Hands the buffer on; marks the stream failed when the destination refuses.
bool drain(PrinterStream& stream) {
  if (stream.failed || stream.sink == nullptr) return false;
  if (stream.used > 0) {
    bool ok = stream.sink->write(std::string_view(stream.buffer.data(), stream.used));
    stream.used = 0;
    if (!ok) {
      stream.failed = true;
      stream.room = 0;
      stream.reason = stream.sink->reason;
      return false;
    }
  }
  return true;
}

// Doubles the buffer, up to its full size; false when it has that size.
bool grow(PrinterStream& stream) {
  if (stream.buffer.size() >= kStreamBuffer) return false;
  stream.buffer.resize(std::clamp(stream.buffer.size() * 2, kFirstStreamBuffer, kStreamBuffer));
  stream.room = stream.buffer.size();
  return true;
}

// The room left in the buffer, made when there is none: the buffer grows
// while it is below its full size and is drained once it is full. 0 when the
// destination refused the bytes.
size_t make_room(PrinterStream& stream) {
  size_t room = stream.buffer.size() - stream.used;
  if (room > 0) return room;
  if (!grow(stream) && !drain(stream)) return 0;
  return stream.buffer.size() - stream.used;
}

// Copies |size| bytes without line feeds into the buffer, draining it when full.
void put(PrinterStream& stream, const char* bytes, size_t size) {
  while (size > 0 && !stream.failed) {
    size_t room = make_room(stream);
    if (room == 0) return;
    size_t take = size < room ? size : room;
    std::memcpy(stream.buffer.data() + stream.used, bytes, take);
    stream.used += take;
    bytes += take;
    size -= take;
  }
}

}  // namespace

void attach_destination(PrinterStream& stream, std::unique_ptr<Destination> sink) {
  stream.sink = std::move(sink);
  stream.buffer.assign(kFirstStreamBuffer, '\0');
  stream.used = 0;
  stream.room = stream.buffer.size();
  stream.failed = false;
  stream.confirmed_at_close = stream.sink->confirms_at_close();
  stream.reason.clear();
}

bool destination_is_open(const PrinterStream& stream) { return stream.sink != nullptr; }

void write_text(PrinterStream& stream, std::string_view bytes) {
  if (stream.sink == nullptr || stream.failed) return;
  const char* rest = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const void* feed = std::memchr(rest, '\n', left);
    if (feed == nullptr) {
      put(stream, rest, left);
      return;
    }
    size_t run = static_cast<size_t>(static_cast<const char*>(feed) - rest);
    put(stream, rest, run);
    put(stream, kLineEnd.data(), kLineEnd.size());
    rest += run + 1;
    left -= run + 1;
  }
}

void write_plain_slow(PrinterStream& stream, const char* bytes, size_t size) {
  if (stream.sink == nullptr || stream.failed) return;
  put(stream, bytes, size);
}

char* reserve_slow(PrinterStream& stream, size_t count) {
  if (stream.sink == nullptr || stream.failed) return nullptr;
  while (count > stream.room - stream.used && grow(stream)) continue;
  if (count > stream.room - stream.used) return nullptr;
  return stream.buffer.data() + stream.used;
}

void write_blanks_slow(PrinterStream& stream, size_t count) {
  if (stream.sink == nullptr || stream.failed) return;
  while (count > 0 && !stream.failed) {
    size_t room = make_room(stream);
    if (room == 0) return;
    size_t take = count < room ? count : room;
    std::memset(stream.buffer.data() + stream.used, ' ', take);
    stream.used += take;
    count -= take;
  }
}

bool flush_destination(PrinterStream& stream) {
  if (!drain(stream)) return false;
  if (!stream.sink->flush()) {
    stream.failed = true;
    stream.room = stream.used;
    stream.reason = stream.sink->reason;
    return false;
  }
  return true;
}

bool close_destination(PrinterStream& stream) {
  if (stream.sink == nullptr) return !stream.failed;
  bool ok = flush_destination(stream);
  if (!stream.sink->finish() && ok) {
    ok = false;
    stream.failed = true;
    stream.room = stream.used;
    stream.reason = stream.sink->reason;
  }
  stream.sink.reset();
  stream.buffer.clear();
  stream.buffer.shrink_to_fit();
  stream.used = 0;
  stream.room = 0;
  return ok;
}

std::string destination_reason(const PrinterStream& stream) { return stream.reason; }
