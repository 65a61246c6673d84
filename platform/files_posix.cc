// Text files read with the original system's line ends, the destination written
// with them, and files replaced atomically, on POSIX.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checked_write_posix.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/printer_wait_posix.h"
#include "platform/signals_posix.h"

namespace {

constexpr size_t kReadAhead = 64 * 1024;
constexpr size_t kSmallestReadAhead = 4 * 1024;

// What a pipe or terminal has to give now, waiting only until something
// comes, so that a stream is printed as it arrives; 0 at its end or on an
// error. The wait ends the run on an ending signal, as every wait does. A
// descriptor left non-blocking by whoever opened it is waited on too.
size_t read_available(int descriptor, char* into, size_t room) {
  for (;;) {
    if (wait_for_input(descriptor, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    ssize_t count = read(descriptor, into, room);
    if (count >= 0) return static_cast<size_t>(count);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return 0;
  }
}

// Moves the bytes not yet delivered to the start of the buffer and reads
// behind them; read as text, it cuts at a Ctrl-Z, after which the file counts
// as ended. False when nothing more came.
bool refill(TextFile& file) {
  if (file.ended) return false;
  size_t kept = file.buffer_end - file.buffer_pos;
  if (kept > 0 && file.buffer_pos > 0) {
    std::memmove(file.buffer.data(), file.buffer.data() + file.buffer_pos, kept);
  }
  file.buffer_pos = 0;
  file.buffer_end = kept;
  size_t count =
      file.stream
          ? read_available(fileno(file.file), file.buffer.data() + kept, file.buffer.size() - kept)
          : std::fread(file.buffer.data() + kept, 1, file.buffer.size() - kept, file.file);
  if (count == 0) {
    file.ended = true;
    return false;
  }
  char* fresh = file.buffer.data() + kept;
  const void* stop = file.byte_for_byte ? nullptr : std::memchr(fresh, kCtrlZ, count);
  if (stop != nullptr) {
    count = static_cast<size_t>(static_cast<const char*>(stop) - fresh);
    file.ended = true;
  }
  file.buffer_end = kept + count;
  return count > 0;
}

unsigned current_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<unsigned>(mask);
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The name of the temporary file of the save in progress, as the signal
// handler sees it. Never destroyed, so that the handler can read it at any
// time; changed only while the ending signals are held.
std::string& temporary_name() {
  static auto* name = new std::string;
  return *name;
}

// Called with the ending signals held.
void forget_temporary_file() {
  set_temporary_file(nullptr);
  temporary_name().clear();
}

// The error of a name that stands for something other than a regular file.
int not_regular_error(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

// Opens |path| only when it is a regular file (or a link to one). The test is
// made on the opened descriptor, so a name swapped for a pipe or a device
// after a search cannot slip through; the open itself is non-blocking, so that
// a pipe without a writer or a device cannot make it wait, and the descriptor
// is made blocking again once it is known to be a file. -1 with errno set when
// the file cannot be opened or is no regular file.
int open_regular(const std::string& path, bool for_update) {
  int descriptor =
      open(path.c_str(), (for_update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat info;
  int error = 0;
  if (fstat(descriptor, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = not_regular_error(info.st_mode);
  } else {
    int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error != 0) {
    close(descriptor);
    errno = error;
    return -1;
  }
  return descriptor;
}

// Hands an open regular file to |file| with its read-ahead buffer. 0, or the
// error code when the stream cannot be set up (the descriptor is closed then).
int attach_text_file(int descriptor, const std::string& opened_path, bool for_update,
                     bool byte_for_byte, TextFile& file) {
  std::FILE* stream = fdopen(descriptor, for_update ? "r+b" : "rb");
  if (stream == nullptr) {
    int error = errno;
    close(descriptor);
    return error;
  }
  // The read-ahead buffer below does the buffering; a second one in stdio would
  // only copy every byte once more.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  file.file = stream;
  file.opened_path = opened_path;
  file.byte_for_byte = byte_for_byte;
  // A small file gets a buffer of its own size (and a byte more, to meet its
  // end), so that a short run does not set up pages it never uses.
  struct stat info;
  uint64_t size = fstat(descriptor, &info) == 0 ? static_cast<uint64_t>(info.st_size) : kReadAhead;
  file.buffer.resize(
      static_cast<size_t>(std::clamp<uint64_t>(size + 1, kSmallestReadAhead, kReadAhead)));
  return 0;
}

// The device and inode number that |info| holds when |status|, the result of
// the call that filled it, tells that it was filled.
bool identity_of(int status, const struct stat& info, uint64_t& device, uint64_t& inode) {
  if (status != 0) return false;
  device = static_cast<uint64_t>(info.st_dev);
  inode = static_cast<uint64_t>(info.st_ino);
  return true;
}

// The device and inode number of the file open on |descriptor|; false when
// there is none.
bool descriptor_identity(int descriptor, uint64_t& device, uint64_t& inode) {
  struct stat info;
  return descriptor >= 0 && identity_of(fstat(descriptor, &info), info, device, inode);
}

// True when |path| still names the file open on |descriptor|.
bool names_same_file(const std::string& path, int descriptor) {
  uint64_t named_device = 0;
  uint64_t named_inode = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  return path_identity(path, named_device, named_inode) &&
         descriptor_identity(descriptor, device, inode) && named_device == device &&
         named_inode == inode;
}

// Takes the exclusive lock on |descriptor|, waiting for it or not. A file
// system without locks lets the run go on unlocked, as if it had the lock.
bool take_lock(int descriptor, bool wait) {
  for (;;) {
    if (flock(descriptor, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
    if (errno == EINTR) continue;
    return errno != EWOULDBLOCK;
  }
}

}  // namespace

OpenResult open_text_file(const std::string& path, TextFile& file, bool for_update) {
  file = TextFile{};
  std::string resolved = resolve_name(path);
  if (resolved.empty()) return {false, ENOENT};
  int descriptor = open_regular(resolved, for_update);
  if (descriptor < 0) return {false, errno};
  int error = attach_text_file(descriptor, resolved, for_update, /*byte_for_byte=*/false, file);
  return {error == 0, error};
}

OpenResult open_standard_input(TextFile& file) {
  file = TextFile{};
  // Descriptor 0 holds /dev/null in place of a standard input that was closed.
  if (standard_input_closed()) return {false, EBADF};
  // A copy of the descriptor, so that closing the file leaves standard input
  // open (and nothing else takes its number).
  int descriptor = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (descriptor < 0) return {false, errno};
  struct stat info;
  int error = fstat(descriptor, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (error != 0) {
    close(descriptor);
    return {false, error};
  }
  std::FILE* stream = fdopen(descriptor, "rb");
  if (stream == nullptr) {
    int error = errno;
    close(descriptor);
    return {false, error};
  }
  std::setvbuf(stream, nullptr, _IONBF, 0);
  file.file = stream;
  file.stream = true;
  file.buffer.resize(kReadAhead);
  return {true, 0};
}

LockedOpenResult open_locked_file(const std::string& path, TextFile& file, bool wait) {
  file = TextFile{};
  // The run that held the lock may have renamed a new file over the name
  // meanwhile; then the lock taken is on a file nobody reads any more, and the
  // new one is opened and locked in its turn.
  for (;;) {
    std::string resolved = resolve_name(path);
    if (resolved.empty()) return {LOCKED_NOT_OPENED, ENOENT};
    int descriptor = open_regular(resolved, /*for_update=*/true);
    if (descriptor < 0) return {LOCKED_NOT_OPENED, errno};
    if (!take_lock(descriptor, wait)) {
      close(descriptor);
      return {LOCKED_BUSY, EWOULDBLOCK};
    }
    if (names_same_file(resolved, descriptor)) {
      int error = attach_text_file(descriptor, resolved, /*for_update=*/true,
                                   /*byte_for_byte=*/true, file);
      return {error == 0 ? LOCKED_OPEN : LOCKED_NOT_OPENED, error};
    }
    close(descriptor);
  }
}

bool read_line_piece(TextFile& file, LinePiece& piece) {
  if (file.file == nullptr) return false;
  for (;;) {
    const char* begin = file.buffer.data() + file.buffer_pos;
    size_t available = file.buffer_end - file.buffer_pos;
    const void* feed = std::memchr(begin, '\n', available);
    if (feed != nullptr) {
      size_t length = static_cast<size_t>(static_cast<const char*>(feed) - begin);
      file.buffer_pos += length + 1;
      file.position += length + 1;
      // Read as text, a carriage return + line feed pair is one line feed.
      if (!file.byte_for_byte && length > 0 && begin[length - 1] == '\r') --length;
      piece.bytes = std::string_view(begin, length);
      piece.ends_line = true;
      piece.line_feed = true;
      file.in_line = false;
      return true;
    }
    bool room = file.buffer_pos > 0 || file.buffer_end < file.buffer.size();
    if (!file.ended && room) {
      refill(file);
      continue;
    }
    if (file.ended) {
      // The rest is the last line, without a line feed.
      if (available == 0 && !file.in_line) return false;
      file.buffer_pos = file.buffer_end;
      file.position += available;
      piece.bytes = std::string_view(begin, available);
      piece.ends_line = true;
      piece.line_feed = false;
      file.in_line = false;
      return true;
    }
    // The buffer holds nothing but part of one line: that part goes as a
    // piece, except a last carriage return, which may pair with a line feed
    // still to come.
    size_t length = begin[available - 1] == '\r' ? available - 1 : available;
    file.buffer_pos += length;
    file.position += length;
    piece.bytes = std::string_view(begin, length);
    piece.ends_line = false;
    piece.line_feed = false;
    file.in_line = true;
    return true;
  }
}

bool read_more(TextFile& file) {
  if (file.file == nullptr || file.buffer_end - file.buffer_pos >= file.buffer.size()) return false;
  return refill(file);
}

bool read_text_line(TextFile& file, std::string& line) {
  line.clear();
  LinePiece piece;
  if (!read_line_piece(file, piece)) return false;
  line.append(piece.bytes);
  while (!piece.ends_line && read_line_piece(file, piece)) line.append(piece.bytes);
  if (piece.line_feed) line.push_back('\n');
  return true;
}

void set_read_buffer_size(TextFile& file, size_t size) {
  file.buffer.assign(size < 2 ? 2 : size, '\0');
  file.buffer_pos = 0;
  file.buffer_end = 0;
}

void close_text_file(TextFile& file) {
  if (file.file != nullptr) std::fclose(file.file);
  file = TextFile{};
}

uint64_t text_file_size(const TextFile& file) {
  struct stat info;
  if (file.file == nullptr || fstat(fileno(file.file), &info) != 0 || info.st_size < 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

bool path_identity(const std::string& path, uint64_t& device, uint64_t& inode) {
  struct stat info;
  return !path.empty() && identity_of(stat(path.c_str(), &info), info, device, inode);
}

bool is_character_device(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool text_file_identity(const TextFile& file, uint64_t& device, uint64_t& inode) {
  return file.file != nullptr && descriptor_identity(fileno(file.file), device, inode);
}

std::string error_text(int code) { return std::strerror(code); }

namespace {

// Follows the links at |path| to the file that they name (further below).
int follow_links(const std::string& path, std::string& target);

}  // namespace

// A file or device, written with write(2); every write is checked. A device
// is written without blocking, so that a printer that stops taking bytes is
// waited for in a poll. A file written whole goes to a temporary file that
// takes its place only when it is complete.
struct OutputFile {
  int descriptor = -1;
  PrinterWatch watch;
  ReplaceFile whole;  // the file written whole, while its temporary file is open
  uint64_t written = 0;
  bool failed = false;
};

void release(OutputFile* file) {
  if (file->whole.descriptor >= 0) {
    replace_abandon(file->whole);
  } else if (file->descriptor >= 0) {
    close(file->descriptor);
  }
  delete file;
}

// A file or device opened for writing, without blocking, so that a FIFO
// without a reader or a device that does not answer cannot be opened rather
// than holding the run; a device is never created. A link planted in a
// shared directory is not followed.
OutputFileHandle open_output_file(const std::string& name, const std::string& path, bool device,
                                  bool written_whole, std::string& reason) {
  OutputFileHandle file(new OutputFile);
  file->watch.name = name;
  constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int descriptor = -1;
  if (device) {
    descriptor = open(path.c_str(), kFlags);
  } else {
    std::string target;
    int error = follow_links(path, target);
    struct stat info;
    if (error == 0 && written_whole &&
        (lstat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode))) {
      // Absent or a regular file: written beside it and renamed over it when
      // whole, so that a failure or a signal leaves what was there untouched.
      error = replace_begin(path, file->whole, /*as_typed=*/true);
      descriptor = file->whole.descriptor;
    } else if (error == 0) {
      descriptor = open(path.c_str(), kFlags | (written_whole ? 0 : O_CREAT | O_TRUNC), 0666);
      if (descriptor < 0) error = errno;
    }
    if (error != 0) errno = error;
  }
  if (descriptor < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  file->descriptor = descriptor;
  return file;
}

bool output_file_write(OutputFile& file, std::string_view bytes, std::string& reason) {
  auto write_some = [&file](const char* rest, size_t left) {
    return ::write(file.descriptor, rest, left);
  };
  if (write_all_waiting(file.descriptor, bytes, write_some, file.watch, reason)) {
    file.written += bytes.size();
    return true;
  }
  file.failed = true;
  return false;
}

bool output_file_finish(OutputFile& file, std::string& reason) {
  int descriptor = file.descriptor;
  file.descriptor = -1;
  if (file.whole.descriptor >= 0) {
    // A file with nothing in it is not written: what was there stays.
    int error = 0;
    if (file.failed || file.written == 0) {
      replace_abandon(file.whole);
    } else {
      error = replace_commit(file.whole);
    }
    if (error != 0) {
      reason = std::strerror(error);
      file.failed = true;
    }
    return !file.failed;
  }
  if (close(descriptor) != 0 && errno != EINTR) {
    reason = std::strerror(errno);
    file.failed = true;
  }
  return !file.failed;
}

bool output_file_identity(const OutputFile& file, uint64_t& device, uint64_t& inode) {
  // A file written whole is, until it is complete, the file it replaces.
  if (file.whole.descriptor >= 0 && path_identity(file.whole.final_path, device, inode)) {
    return true;
  }
  return descriptor_identity(file.descriptor, device, inode);
}

namespace {

// How many symbolic links a save follows before it gives up, as the system
// does for a path.
constexpr int kMostLinks = 40;

// The temporary file's name in the target's directory: short, whatever the
// length of the target's own name, and hidden, so that no search finds it.
constexpr char kTemporaryName[] = ".veskXXXXXX";

// True when the link |link| (described by |info|) may be followed: the
// kernel's rule for links in a sticky directory that all may write (/tmp,
// say), where anyone can plant a link: only one owned by the directory's
// owner or by the user running the program is followed. The program follows
// links itself, so that rule would not apply to it otherwise.
bool may_follow_link(const std::string& link, const struct stat& info) {
  struct stat directory;
  if (stat(directory_of(link).c_str(), &directory) != 0) return true;
  bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared || info.st_uid == directory.st_uid || info.st_uid == geteuid();
}

// The file that a save replaces: |path| itself, or the file that a symbolic
// link at |path| points to, followed link by link; a dangling link gives the
// name that its last link points to, which the save creates. A relative link
// is taken from the directory of the link. A link that may not be followed
// fails with EACCES, as the kernel's own refusal does.
int follow_links(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0;; ++links) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    if (links == kMostLinks) return ELOOP;
    if (!may_follow_link(target, info)) return EACCES;
    std::string points_to(info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 256, '\0');
    ssize_t length;
    for (;;) {
      length = readlink(target.c_str(), points_to.data(), points_to.size());
      if (length < 0) return errno;
      if (static_cast<size_t>(length) < points_to.size()) break;
      points_to.resize(points_to.size() * 2);  // the link grew meanwhile
    }
    points_to.resize(static_cast<size_t>(length));
    size_t slash = target.rfind('/');
    if (points_to.empty() || points_to[0] == '/' || slash == std::string::npos) {
      target = points_to;
    } else {
      target = target.substr(0, slash + 1) + points_to;
    }
  }
}

}  // namespace

namespace {

// Whether the file that a save replaces, |final_path|, may be replaced: 0
// when it is absent (|existing| false) or a regular file that may be
// written (|existing| true, its status in |info|), else the error.
int check_replaced_file(const std::string& final_path, struct stat& info, bool& existing) {
  existing = false;
  if (lstat(final_path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  // Only a regular file is ever replaced: a device, a pipe or a directory
  // under the name stays what it is, and the save fails.
  if (!S_ISREG(info.st_mode)) return not_regular_error(info.st_mode);
  // Opened once only to learn that it may be written, so that a file that
  // cannot be changed fails here and stays whole. Non-blocking, in case the
  // name was swapped for a pipe meanwhile.
  int probe = open(final_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (probe < 0) return errno;
  int status = fstat(probe, &info);
  int error = errno;
  close(probe);
  if (status != 0) return error;
  if (!S_ISREG(info.st_mode)) return not_regular_error(info.st_mode);
  existing = true;
  return 0;
}

// Creates the temporary file beside |final_path| into |temp_path| and
// |descriptor|, and makes it known to the signal handler in the same step,
// so that an ending signal never leaves it behind. 0 or the error.
int create_temporary_file(const std::string& final_path, std::string& temp_path, int& descriptor) {
  size_t slash = final_path.rfind('/');
  temp_path = (slash == std::string::npos ? std::string() : final_path.substr(0, slash + 1)) +
              kTemporaryName;
  sigset_t previous;
  catch_ending_signals();
  hold_ending_signals(previous);
  descriptor = mkostemp(temp_path.data(), O_CLOEXEC);
  int error = errno;
  if (descriptor >= 0) {
    temporary_name() = temp_path;
    set_temporary_file(temporary_name().c_str());
  }
  release_ending_signals(previous);
  return descriptor < 0 ? error : 0;
}

// Gives the new file on |descriptor| the owner and group of the old one
// (|old|, when |existing|), so that a save by another user (root) leaves the
// log to its owner, and then |mode|; the owner comes first, because a change
// of owner clears the set-user and set-group bits. 0 or the error: when the
// system refuses, the save fails and the old file stays.
int take_owner_and_mode(int descriptor, bool existing, const struct stat& old, unsigned mode) {
  struct stat created;
  int error = fstat(descriptor, &created) != 0 ? errno : 0;
  if (error == 0 && existing && (created.st_uid != old.st_uid || created.st_gid != old.st_gid) &&
      fchown(descriptor, old.st_uid, old.st_gid) != 0) {
    error = errno;
  }
  if (error == 0 && fchmod(descriptor, static_cast<mode_t>(mode)) != 0) error = errno;
  return error;
}

}  // namespace

int replace_begin(const std::string& path, ReplaceFile& file, bool as_typed) {
  file = ReplaceFile{};
  std::string resolved = as_typed ? path : resolve_name(path);
  std::string final_path;
  int error = follow_links(resolved.empty() ? path : resolved, final_path);
  if (error != 0) return error;
  struct stat info;
  bool existing = false;
  error = check_replaced_file(final_path, info, existing);
  if (error != 0) return error;
  unsigned mode =
      existing ? static_cast<unsigned>(info.st_mode) & 07777u : 0666u & ~current_umask();
  std::string temp_path;
  int descriptor = -1;
  error = create_temporary_file(final_path, temp_path, descriptor);
  if (error != 0) return error;
  file.descriptor = descriptor;
  file.temp_path = temp_path;
  file.final_path = final_path;
  file.mode = mode;
  error = take_owner_and_mode(descriptor, existing, info, mode);
  if (error != 0) replace_abandon(file);
  return error;
}

int replace_write(ReplaceFile& file, std::string_view bytes) {
  if (file.descriptor < 0) return EBADF;
  return write_all(bytes, [&file](const char* rest, size_t left) {
    return ::write(file.descriptor, rest, left);
  });
}

int replace_commit(ReplaceFile& file) {
  if (file.descriptor < 0) return EBADF;
  int error = 0;
  if (fsync(file.descriptor) != 0) error = errno;
  if (close(file.descriptor) != 0 && error == 0) error = errno;
  file.descriptor = -1;
  if (error != 0) {
    replace_abandon(file);
    return error;
  }
  sigset_t previous;
  hold_ending_signals(previous);
  if (rename(file.temp_path.c_str(), file.final_path.c_str()) != 0) error = errno;
  if (error != 0) unlink(file.temp_path.c_str());
  forget_temporary_file();
  release_ending_signals(previous);
  file.temp_path.clear();
  if (error != 0) return error;
  // The rename is done and the new content is in place, so only a failed flush
  // counts now: a directory that cannot be opened for reading, or a file system
  // that cannot flush one (EINVAL), is no failure of the replacement.
  int directory = open(directory_of(file.final_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return 0;
  if (fsync(directory) != 0 && errno != EINVAL) error = errno;
  close(directory);
  return error;
}

void replace_abandon(ReplaceFile& file) {
  if (file.descriptor >= 0) close(file.descriptor);
  if (!file.temp_path.empty()) {
    sigset_t previous;
    hold_ending_signals(previous);
    unlink(file.temp_path.c_str());
    forget_temporary_file();
    release_ending_signals(previous);
  }
  file.descriptor = -1;
  file.temp_path.clear();
}
