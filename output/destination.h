// Where the printer stream goes. The formatter writes text into a
// PrinterStream; the stream turns every line feed into carriage return + line
// feed, gathers the bytes in a buffer of its own and hands them on to one
// Destination. A Destination is one of several kinds (a file or device, a
// spooler job, a network socket, a PDF preview); nothing above this interface
// knows which kind it writes to.
#ifndef VESK_OUTPUT_DESTINATION_H_
#define VESK_OUTPUT_DESTINATION_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One kind of destination. Each call reports failure as false and leaves the
// reason (the system's error text, the spooler's answer) in |reason|.
class Destination {
 public:
  virtual ~Destination() = default;

  // Takes |bytes| exactly as the printer is to receive them, all or nothing:
  // a short write that cannot be completed is a failure.
  virtual bool write(std::string_view bytes) = 0;

  // Called at the end of every printed file, after the stream's buffer was
  // handed on: whatever the kind still holds must now be accepted.
  virtual bool flush() = 0;

  // Completes the output (closes the file, finishes the spooler job, writes
  // the PDF). Called once; false when the output could not be completed.
  virtual bool finish() = 0;

  // Whether the output is confirmed as a whole when the destination closes
  // (a spooler job, a network connection, a preview), rather than file by
  // file at each flush: then no file counts as printed before finish().
  virtual bool confirms_at_close() const { return false; }

  // The device and inode number of the file written, for a destination that
  // is a file or device on this system, so that it is never read as input.
  virtual bool identity(uint64_t& device, uint64_t& inode) const {
    (void)device;
    (void)inode;
    return false;
  }

  std::string reason;
};

// The printer stream of a run. Opened at the first printed file; the first
// failure is kept, every later write is dropped, and the owner stops the run.
struct PrinterStream {
  std::unique_ptr<Destination> sink;  // null until opened
  std::vector<char> buffer;           // translated bytes not yet handed on
  size_t used = 0;
  // How far the inline writers may fill the buffer: its size, or no further
  // than |used| once the stream failed, so that one comparison sends every
  // write that needs a look to the slow path.
  size_t room = 0;
  bool failed = false;
  // The destination confirms the run as a whole when it closes; kept after
  // the close, so that the run knows whether any file was confirmed.
  bool confirmed_at_close = false;
  std::string reason;  // the destination's reason for the first failure
};

// Makes |sink| the destination of |stream|, with an empty buffer.
void attach_destination(PrinterStream& stream, std::unique_ptr<Destination> sink);

bool destination_is_open(const PrinterStream& stream);

// How a printed line ends, and how every line feed written as text goes out.
inline constexpr std::string_view kLineEnd = "\r\n";

// Writes |bytes| as text: every line feed goes out as carriage return + line
// feed; nothing else is translated. After a failure nothing more is written.
void write_text(PrinterStream& stream, std::string_view bytes);

// Writes |size| bytes that hold no line feed as they are: the formatter's
// path for the text of a line, copied straight into the buffer.
void write_plain_slow(PrinterStream& stream, const char* bytes, size_t size);

// Copies |size| bytes to |to|. Most runs of a line are short: they are copied
// in two overlapping moves of fixed size rather than by a call.
inline void copy_bytes(char* to, const char* bytes, size_t size) {
  if (size >= 8 && size <= 16) {
    std::memcpy(to, bytes, 8);
    std::memcpy(to + size - 8, bytes + size - 8, 8);
  } else if (size >= 4 && size < 8) {
    std::memcpy(to, bytes, 4);
    std::memcpy(to + size - 4, bytes + size - 4, 4);
  } else if (size > 0 && size < 4) {
    to[0] = bytes[0];
    to[size / 2] = bytes[size / 2];
    to[size - 1] = bytes[size - 1];
  } else {
    std::memcpy(to, bytes, size);
  }
}

inline void write_plain(PrinterStream& stream, const char* bytes, size_t size) {
  if (size <= stream.room - stream.used) {
    copy_bytes(stream.buffer.data() + stream.used, bytes, size);
    stream.used += size;
    return;
  }
  write_plain_slow(stream, bytes, size);
}

// Stores |count| blanks at |to|, where |room| bytes may be written; false,
// storing nothing, when they do not fit. The blanks of a tab, up to 16, are
// two fixed stores where 16 bytes fit: the bytes stored past |count| are not
// output, and what follows writes over them.
inline bool store_blanks(char* to, size_t count, size_t room) {
  if (count > room) return false;
  if (count <= 16 && room >= 16) {
    constexpr uint64_t kBlanks = 0x2020202020202020u;
    std::memcpy(to, &kBlanks, 8);
    std::memcpy(to + 8, &kBlanks, 8);
  } else {
    std::memset(to, ' ', count);
  }
  return true;
}

// Writes |count| blanks.
void write_blanks_slow(PrinterStream& stream, size_t count);
inline void write_blanks(PrinterStream& stream, size_t count) {
  if (store_blanks(stream.buffer.data() + stream.used, count, stream.room - stream.used)) {
    stream.used += count;
    return;
  }
  write_blanks_slow(stream, count);
}

// Ends a printed line.
inline void write_line_end(PrinterStream& stream) {
  write_plain(stream, kLineEnd.data(), kLineEnd.size());
}

// A window onto the stream's buffer, for a writer that stores its bytes
// itself: reserve gives where the next byte goes when |count| bytes fit (the
// buffer grows for them while it is below its full size), null when they do
// not; the window reaches up to window_end. commit takes the bytes stored up
// to |end| as written. The buffer is never handed on early for a window, so
// the destination gets the same pieces whichever way the bytes were written;
// after a failure nothing fits.
char* reserve_slow(PrinterStream& stream, size_t count);
inline char* reserve(PrinterStream& stream, size_t count) {
  if (count <= stream.room - stream.used) return stream.buffer.data() + stream.used;
  return reserve_slow(stream, count);
}
inline char* window_end(PrinterStream& stream) { return stream.buffer.data() + stream.room; }
inline void commit(PrinterStream& stream, const char* end) {
  stream.used = static_cast<size_t>(end - stream.buffer.data());
}

// Hands every byte written so far on and asks the destination to accept them.
// False when this or any earlier write failed.
bool flush_destination(PrinterStream& stream);

// Flushes, completes the destination and detaches it. False when anything
// failed since the destination was opened.
bool close_destination(PrinterStream& stream);

// The reason of the stream's first failure, empty when none.
std::string destination_reason(const PrinterStream& stream);

#endif  // VESK_OUTPUT_DESTINATION_H_
