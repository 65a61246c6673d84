// The program's one window on the operating system: directory search, case-blind
// names, the PATH, text streams, file times, devices, the keyboard, the screen, a
// pause and the end of the process. This folder holds system calls only, and no
// file of the program outside it includes a POSIX or spooler header: the rules
// that decide what to ask of the system live above it, in portable C++. (Only
// preview/, behind its drawing seam, includes the drawing library's headers.)
#ifndef VESK_PLATFORM_PLATFORM_H_
#define VESK_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Names

// The existing file or directory that |path| names, matched without regard to
// ASCII letter case component by component: the exact name when it exists,
// otherwise the first name in byte order that differs from it only in case.
// Empty when there is none.
std::string resolve_name(const std::string& path);

// True when |path|, looked up case-blind, names an ordinary file (or a link
// to one).
bool is_ordinary_file(const std::string& path);

// Looks |name| up in the current directory, case-blind, then in each
// directory of PATH (entries separated by ':', empty entries and entries that
// do not exist as given passed over), then in the program's data directory;
// in those two only as given, upper-cased and lower-cased. Yields the full
// name of the first match, or an empty text.
std::string find_on_path(const std::string& name);

// The program's data directory, where an installed program keeps its usage
// file, its default definition and the shipped printer definitions:
// ../share/vesk from the directory that holds the running executable, taken
// at its real path (so a link to the program finds the same one). Empty when
// the executable cannot be located.
std::string data_directory();

// ---------------------------------------------------------------------------
// Directory search

// One ordinary file found by a search.
struct FoundFile {
  std::string name;    // the bare entry name, as it stands in the directory
  std::string path;    // the name to open: the file pattern's directory + name
  uint16_t date_word;  // last-write date, packed: years since 1980, month, day
  uint16_t time_word;  // last-write time, packed: hours, minutes, seconds / 2
  uint32_t size;       // size in bytes
};

// Every ordinary file (or link to one) that matches |file_spec|, sorted by name byte
// by byte. The last component may hold the wildcards '*' and '?', matched
// without regard to case; "*.*" matches every name, and a pattern that ends in
// ".*" also matches names without a dot. Hidden names (a leading '.'), names
// that hold a control byte (below 32, or 127), directories, devices, pipes and
// sockets are never found. A directory part is resolved case-blind.
std::vector<FoundFile> find_files(const std::string& file_spec);

// ---------------------------------------------------------------------------
// Files read as text: a carriage return + line feed pair arrives as one line
// feed, and the first byte 26 (Ctrl-Z) ends the file. A log or list file is
// read byte for byte instead. Only a regular file (or a link to one) is ever
// opened: a directory, device, pipe or socket counts as a file that cannot be
// opened, whenever it took the name.

constexpr char kCtrlZ = 26;

struct TextFile {
  std::FILE* file = nullptr;
  std::string opened_path;   // the name actually opened (after the case-blind lookup)
  std::vector<char> buffer;  // raw bytes read ahead
  size_t buffer_pos = 0;
  size_t buffer_end = 0;
  uint64_t position = 0;       // raw bytes of the file consumed by the lines delivered so far
  bool ended = false;          // end of file or Ctrl-Z reached
  bool in_line = false;        // a line longer than the buffer is being delivered in pieces
  bool byte_for_byte = false;  // no line-end translation, Ctrl-Z an ordinary byte
  bool stream = false;         // standard input: its size unknown, read as it comes
};

// What an open gives back: whether the file is open, and when it is not, the
// system's error code that says why (for error_text).
struct OpenResult {
  bool opened = false;
  int error = 0;
};

// Opens |path| (case-blind) for reading; with |for_update| the file must also be
// writable. A name that stands for no file fails with ENOENT, one that stands
// for a directory with EISDIR, and one that stands for a device, pipe or
// socket with EINVAL.
OpenResult open_text_file(const std::string& path, TextFile& file, bool for_update = false);

// Results of open_locked_file.
enum : int {
  LOCKED_OPEN = 0,        // open and locked
  LOCKED_BUSY = 1,        // another run holds the lock (only when not waiting)
  LOCKED_NOT_OPENED = 2,  // missing, no regular file, or not writable
};

// What open_locked_file gives back: one of the results above, and for
// LOCKED_NOT_OPENED the system's error code that says why.
struct LockedOpenResult {
  int result = LOCKED_NOT_OPENED;
  int error = 0;
};

// Opens the log or list file |path| (case-blind; it must be writable) to be
// read byte for byte, with an exclusive lock that lasts until the file is
// closed, so that two runs never work on one log at once. With |wait| it waits
// for a run that holds the lock; once it has the lock, it makes sure that the
// name still stands for the file it locked (the other run's save puts a new
// file in its place) and otherwise opens and locks the new one.
LockedOpenResult open_locked_file(const std::string& path, TextFile& file, bool wait);

// Opens standard input to be read as text, as a stream: each read takes what
// has come so far, and nothing is read twice. Closing it leaves standard
// input open. False when it is a directory, cannot be read, or was closed
// when the process started (EBADF).
OpenResult open_standard_input(TextFile& file);

// Reads the next line, up to and including its line feed, whatever its length,
// into |line| (replacing its content). False when no byte was left.
bool read_text_line(TextFile& file, std::string& line);

// A line as it stands in the read buffer, without its line feed: the whole
// line, or, for a line longer than the buffer, one piece of it after another.
// Valid until the next read.
struct LinePiece {
  std::string_view bytes;
  bool ends_line = true;   // false: more pieces of the same line follow
  bool line_feed = false;  // the line ended with a line feed, not with the file
};

// Reads the next line, or the next piece of a line longer than the buffer,
// straight from the read buffer; only a line that straddles a refill is moved
// to the buffer's start. False when no byte was left at the start of a line.
bool read_line_piece(TextFile& file, LinePiece& piece);

// The formatter may also take a file's bytes straight from the read buffer,
// cut wherever the buffer ends: unread_bytes are the bytes read ahead and not
// yet taken, take_bytes marks the first |count| of them as taken, and
// read_more reads on behind the bytes not taken (moving them to the buffer's
// start); it is false when the file has no more to give.
inline std::string_view unread_bytes(const TextFile& file) {
  return std::string_view(file.buffer.data() + file.buffer_pos, file.buffer_end - file.buffer_pos);
}
inline void take_bytes(TextFile& file, size_t count) {
  file.buffer_pos += count;
  file.position += count;
}
bool read_more(TextFile& file);

// True when a byte is left to read, reading ahead when the buffer is empty.
inline bool bytes_left(TextFile& file) {
  return file.buffer_pos < file.buffer_end || read_more(file);
}

// Sets the size of the read buffer of a file just opened (at least 2 bytes).
void set_read_buffer_size(TextFile& file, size_t size);

void close_text_file(TextFile& file);

// The size in bytes of the open file as it stands now; 0 when unknown.
uint64_t text_file_size(const TextFile& file);

// ---------------------------------------------------------------------------
// Which file is which: the device and inode number of a file, so that two
// names (or a name and an open file) can be told to be the same file. False
// when there is no such file.

bool path_identity(const std::string& path, uint64_t& device, uint64_t& inode);

// Whether |path| names a character device (a printer port, a terminal),
// through links.
bool is_character_device(const std::string& path);
bool text_file_identity(const TextFile& file, uint64_t& device, uint64_t& inode);

// The system's text for an error code that a call of this layer returned.
std::string error_text(int code);

// A file or device written as a printer: platform/output_file.h; a network
// printer: platform/printer_socket.h; a spooler job: platform/spooler.h.

// ---------------------------------------------------------------------------
// Shared libraries loaded when a run first needs them, not at every start:
// the print spooler's client and the preview's drawing library pull in
// dozens of libraries of their own, which a run that prints to a file never
// uses.

// The library |soname| (such as "libm.so.6"), loaded with every symbol it
// needs bound at once and kept until the process ends. Null, with the
// loader's reason in |reason|, when it cannot be loaded.
void* open_shared_library(const char* soname, std::string& reason);

// The address of |name| in |library|; null, with the loader's reason in
// |reason|, when the library has no such symbol.
void* shared_library_symbol(void* library, const char* name, std::string& reason);

// Sets the function pointer |function| to the function |name| of |library|.
// False, with the reason, when the library has none.
template <typename Function>
bool bind_shared_function(void* library, const char* name, Function& function,
                          std::string& reason) {
  void* symbol = shared_library_symbol(library, name, reason);
  function = reinterpret_cast<Function>(symbol);
  return symbol != nullptr;
}

// A record of function pointers is declared from a list of names
// (#define LIST(X) X(first) X(second) ...) with one VESK_FUNCTION_POINTER per
// name, and bound with VESK_BIND_FUNCTION in an expression such as
// `ok LIST(VESK_BIND_FUNCTION)`, which needs |handle|, |library| and |why| at
// hand.
#define VESK_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
#define VESK_BIND_FUNCTION(name) &&bind_shared_function(handle, #name, library.name, why)

// The functions of |Library|, bound by |bind| at the first call in a process
// and the same at every later one. Null, with |what| and the loader's reason
// in |reason|, when |bind| failed.
template <typename Library>
const Library* load_library_once(bool (*bind)(Library& library, std::string& why), const char* what,
                                 std::string& reason) {
  static Library library;
  static std::string failure;
  static const bool loaded = [&] {
    std::string why;
    if (bind(library, why)) return true;
    failure = std::string(what) + " cannot be loaded: " + why;
    return false;
  }();
  if (!loaded) reason = failure;
  return loaded ? &library : nullptr;
}

// ---------------------------------------------------------------------------
// Replacing a file atomically, byte for byte: the content goes to a temporary
// file in the same directory, is flushed to disk and renamed over the old file
// (keeping its owner, group and permission bits); then the directory is
// flushed. The file replaced is the one that the case-blind lookup finds; a
// new file gets the name as typed. A symbolic link is followed and the file it
// points to is replaced (a dangling link's file is created). Only a regular
// file is replaced. The temporary file is removed when the save fails or an
// ending signal comes. Each call returns 0 on success, else a nonzero error
// code.

struct ReplaceFile {
  int descriptor = -1;
  std::string temp_path;
  std::string final_path;
  unsigned mode = 0;
};

// Fails (nonzero) when the directory cannot take the temporary file, an
// existing file cannot be opened for writing, is no regular file, or its owner
// cannot be given to the new one; nothing is changed then. A link that stands
// in a sticky directory writable by all and is owned neither by the
// directory's owner nor by the user running the program is not followed
// (EACCES), as the kernel refuses such links. |as_typed| takes the name as
// typed, without the case-blind lookup (a file that the program creates).
int replace_begin(const std::string& path, ReplaceFile& file, bool as_typed = false);
int replace_write(ReplaceFile& file, std::string_view bytes);
// Flushes, renames over the old file, flushes the directory.
int replace_commit(ReplaceFile& file);
// Removes the temporary file; the old file stays whole.
void replace_abandon(ReplaceFile& file);

// ---------------------------------------------------------------------------
// Console: everything goes to standard output.

void console_write(std::string_view text);
// Writes |before|, then |name|, a name or text that came from outside the
// program (a file, the environment, the command line), then |after|. On a
// terminal each control byte of |name| (0 to 31 and 127) is shown as '?', so
// that no such text can steer the terminal; elsewhere it is written as it is.
void console_write_name(std::string_view before, std::string_view name, std::string_view after);
// For the progress count, whose every text begins with a carriage return and
// overwrites the one before: on a terminal at most about ten a second are
// shown (the latest one always reaches the screen before any other output),
// so that it never slows printing; elsewhere every text is written.
void console_progress(std::string_view text);
// The progress count of the bytes still to read: "\r%05u\r", or "\r%05u \r"
// when |later| (the blank clears a digit left by a larger count). Off a
// terminal every count is written; on a terminal the count is only stored,
// and the latest one is shown at most about ten times a second (and always
// before any other output).
void console_progress_count(uint32_t value, bool later);
// The same for |count| later counts in a row.
void console_progress_counts(const uint32_t* values, size_t count);
void console_flush();

// The reason for a failure, as one line on standard error: "vesk: NAME: REASON".
// On a terminal each control byte of the line is shown as '?', as for
// console_write_name. Best effort: a failed write is dropped.
void console_reason(std::string_view name, std::string_view reason);

bool stdout_is_terminal();

// One key press without echo. A cursor or function key arrives as 0 followed
// by one further code at the next call. When standard input is not a
// terminal, the next byte of standard input. -1 at the end of input.
int read_key();

// From now on keys are read from the terminal (/dev/tty), because standard
// input carries a file to print; without a terminal every read_key gives -1.
void read_keys_from_terminal();

// Rows and columns of the terminal on standard output; false when standard
// output is not a terminal.
bool screen_size(int& rows, int& columns);

// Row of the cursor (0 = top row), asked of the terminal; |rows| - 1 when the
// terminal gives no answer in time.
int cursor_row(int rows);

// ---------------------------------------------------------------------------
// Time and process

// The local time of |seconds_since_epoch| packed as the original system's
// date and time words (base/dos_time.h). Exposed for tests.
void pack_file_time(int64_t seconds_since_epoch, uint16_t& date_word, uint16_t& time_word);

// The local date and time of |seconds_since_epoch| and the offset of local
// time from UTC in seconds then. The zone is read once per run, not per call.
// False when the time cannot be converted.
bool local_time_of(int64_t seconds_since_epoch, std::tm& parts, int64_t& utc_offset);

void sleep_ms(int milliseconds);

// Called first thing in the process. Standard input, output and error that
// are closed are opened on /dev/null, so that no file the program opens can
// take the console's place; a closed standard input is still read as closed
// (open_standard_input fails). SIGPIPE is ignored: a destination or console
// whose reader went away fails a write with EPIPE like any other failure.
void start_process();

// True when standard input was closed when the process started.
bool standard_input_closed();

// Flushes and closes the open streams and ends the process with |status|
// (seen by the caller modulo 256).
[[noreturn]] void exit_process(int status);

#endif  // VESK_PLATFORM_PLATFORM_H_
