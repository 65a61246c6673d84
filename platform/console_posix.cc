// The console, the keyboard without echo, the screen queries, the pause and the
// end of the process, on POSIX.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/keys.h"
#include "base/progress_count.h"
#include "platform/checked_write_posix.h"
#include "platform/platform.h"
#include "platform/signals_posix.h"

namespace {

constexpr size_t kConsoleBuffer = 64 * 1024;
constexpr int64_t kProgressInterval = 100'000'000;  // nanoseconds between progress flushes
// On a terminal the clock is read once per this many progress counts.
constexpr int kCountsPerClockRead = 256;
constexpr int kEscapeTimeoutMs = 50;
constexpr int kCursorReportTimeoutMs = 200;

struct ConsoleState {
  bool ready = false;
  bool terminal = false;        // standard output is a terminal
  bool error_terminal = false;  // standard error is a terminal
  int64_t last_flush = 0;       // monotonic nanoseconds
  // On a terminal, the latest progress count not yet shown. Every count
  // begins with a carriage return and overwrites the one before it, so only
  // the latest needs to reach the screen; it goes out before any other output.
  std::string pending_progress;
  // The same for a progress count given as a number: formatted only when shown.
  bool count_pending = false;
  uint32_t pending_count = 0;
  bool pending_later = false;
  int counts_since_clock = 0;
  // Off a terminal, the counts not yet handed to stdout: the first |held_used|
  // bytes of the kConsoleBuffer bytes of |held_counts|. Not zeroed: a run
  // over one small file touches only its first page.
  std::unique_ptr<char[]> held_counts = std::make_unique_for_overwrite<char[]>(kConsoleBuffer);
  size_t held_used = 0;
  CountPrefix count_prefix;
};

// Set up on first use, which is meant to come before any other output (after
// it, the C library flushes once more before the new buffer takes over). Off a
// terminal stdout gets a large buffer, which must outlive every static object
// because the C library flushes stdout at exit after they are gone; so it is
// created once and never destroyed.
ConsoleState g_console;

[[gnu::noinline]] void set_up_console(ConsoleState& state) {
  state.ready = true;
  state.terminal = isatty(STDOUT_FILENO) == 1;
  state.error_terminal = isatty(STDERR_FILENO) == 1;
  if (!state.terminal) {
    // Not zeroed: only the pages that output reaches are ever set up.
    static char* const bytes = std::make_unique_for_overwrite<char[]>(kConsoleBuffer).release();
    std::setvbuf(stdout, bytes, _IOFBF, kConsoleBuffer);
  }
}

inline ConsoleState& console() {
  if (!g_console.ready) set_up_console(g_console);
  return g_console;
}

int64_t monotonic_now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The terminal settings that raw mode put aside.
termios g_saved_terminal;

// The second code of an extended key, delivered at the next read_key.
int g_pending_key = -1;

// Where keys are read: standard input, or the terminal when standard input
// carries a file to print; -1 when there is no terminal to ask.
volatile sig_atomic_t g_key_input = STDIN_FILENO;

// Non-canonical, no-echo input for one read; signals still arrive, and then the
// handler puts the terminal back before the process ends.
bool enter_raw_mode() {
  if (tcgetattr(g_key_input, &g_saved_terminal) != 0) return false;
  termios raw = g_saved_terminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  catch_ending_signals();
  restore_terminal_on_signal(g_key_input, &g_saved_terminal);
  tcsetattr(g_key_input, TCSANOW, &raw);
  return true;
}

void leave_raw_mode() {
  tcsetattr(g_key_input, TCSANOW, &g_saved_terminal);
  restore_terminal_on_signal(-1, nullptr);
}

// One byte of the key input, or -1 at its end or when nothing came within
// |timeout_ms| (a negative timeout waits for ever). An ending signal ends the
// wait and the run.
int read_byte(int timeout_ms) {
  unsigned char byte = 0;
  for (;;) {
    int ready = wait_for_input(g_key_input, timeout_ms);
    if (ready == 0 || (ready < 0 && errno != EINTR)) return -1;
    if (ready < 0) continue;
    ssize_t count = read(g_key_input, &byte, 1);
    if (count == 1) return byte;
    if (count == 0 || (errno != EINTR && errno != EAGAIN)) return -1;
  }
}

// Reads the rest of a sequence that began with ESC; a second code is left
// for the next call.
int read_escape_sequence() {
  const KeyCodes codes = decode_escape_sequence([] { return read_byte(kEscapeTimeoutMs); });
  g_pending_key = codes.second;
  return codes.first;
}

// Writes the counts gathered off a terminal.
void write_held_counts(ConsoleState& state) {
  if (state.held_used == 0) return;
  std::fwrite(state.held_counts.get(), 1, state.held_used, stdout);
  state.held_used = 0;
}

// Off a terminal: |count| counts more for stdout, the held counts handed on
// whenever the next counts would not fit behind them.
[[gnu::always_inline]] inline void hold_counts(ConsoleState& state, const uint32_t* values,
                                               size_t count, bool later) {
  while (count > 0) {
    size_t room = (kConsoleBuffer - state.held_used) / kCountText;
    if (room == 0) {
      write_held_counts(state);
      continue;
    }
    size_t take = count < room ? count : room;
    char* at = state.held_counts.get() + state.held_used;
    for (size_t i = 0; i < take; ++i) at += format_count(at, values[i], later, state.count_prefix);
    state.held_used = static_cast<size_t>(at - state.held_counts.get());
    values += take;
    count -= take;
  }
}

// Writes the progress count held back on a terminal.
void write_pending_progress(ConsoleState& state) {
  write_held_counts(state);
  if (state.count_pending) {
    std::array<char, kCountText> text;
    size_t length =
        format_count(text.data(), state.pending_count, state.pending_later, state.count_prefix);
    std::fwrite(text.data(), 1, length, stdout);
    state.count_pending = false;
  }
  if (state.pending_progress.empty()) return;
  std::fwrite(state.pending_progress.data(), 1, state.pending_progress.size(), stdout);
  state.pending_progress.clear();
}

}  // namespace

void console_write(std::string_view text) {
  ConsoleState& state = console();
  write_pending_progress(state);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (state.terminal && text.find('\n') != std::string_view::npos) {
    std::fflush(stdout);
    state.last_flush = monotonic_now();
  }
}

namespace {

// |text| with each control byte shown as '?': a name that a terminal would
// take for a command (a colour, a new window title) is shown, never obeyed.
std::string without_controls(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (is_ascii_control(c)) c = '?';
  }
  return shown;
}

}  // namespace

void console_write_name(std::string_view before, std::string_view name, std::string_view after) {
  std::string line(before);
  line += console().terminal ? without_controls(name) : std::string(name);
  line += after;
  console_write(line);
}

void console_progress(std::string_view text) {
  ConsoleState& state = console();
  if (!state.terminal) {
    write_held_counts(state);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return;
  }
  // At most about ten counts a second reach a terminal, so that showing them
  // never slows printing; the others are overwritten before they are seen.
  int64_t now = monotonic_now();
  state.count_pending = false;
  if (now - state.last_flush >= kProgressInterval) {
    state.pending_progress.clear();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    state.last_flush = now;
  } else {
    state.pending_progress.assign(text);
  }
}

void console_progress_count(uint32_t value, bool later) {
  ConsoleState& state = console();
  if (!state.terminal) {
    // One count per printed line: gathered here and handed to stdout in
    // large pieces, before any other output.
    hold_counts(state, &value, 1, later);
    return;
  }
  state.pending_progress.clear();
  state.count_pending = true;
  state.pending_count = value;
  state.pending_later = later;
  if (++state.counts_since_clock < kCountsPerClockRead) return;
  state.counts_since_clock = 0;
  int64_t now = monotonic_now();
  if (now - state.last_flush >= kProgressInterval) {
    write_pending_progress(state);
    std::fflush(stdout);
    state.last_flush = now;
  }
}

void console_progress_counts(const uint32_t* values, size_t count) {
  ConsoleState& state = console();
  if (state.terminal) {
    for (size_t i = 0; i < count; ++i) console_progress_count(values[i], true);
    return;
  }
  hold_counts(state, values, count, true);
}

void console_flush() {
  write_pending_progress(console());
  std::fflush(stdout);
}

void console_reason(std::string_view name, std::string_view reason) {
  console_flush();
  std::string line = "vesk: ";
  line.append(name);
  line.append(": ");
  line.append(reason);
  // The name, and often the reason, came from outside the program.
  if (console().error_terminal) line = without_controls(line);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

bool stdout_is_terminal() { return console().terminal; }

int read_key() {
  console_flush();
  if (g_pending_key >= 0) {
    int key = g_pending_key;
    g_pending_key = -1;
    return key;
  }
  if (g_key_input < 0) return -1;
  if (isatty(g_key_input) != 1) return read_byte(-1);
  bool raw = enter_raw_mode();
  int key = read_byte(-1);
  if (key == kKeyEscape) {
    key = read_escape_sequence();
  } else if (key >= 0) {
    key = terminal_key(key);
  }
  if (raw) leave_raw_mode();
  return key;
}

void read_keys_from_terminal() { g_key_input = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC); }

bool screen_size(int& rows, int& columns) {
  winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

int cursor_row(int rows) {
  if (g_key_input < 0 || isatty(g_key_input) != 1 || isatty(STDOUT_FILENO) != 1) return rows - 1;
  console_flush();
  if (!enter_raw_mode()) return rows - 1;
  const int error = write_all(
      "\033[6n", [](const char* rest, size_t left) { return write(STDOUT_FILENO, rest, left); });
  // The answer is "ESC [ <row> ; <column> R"; keys typed ahead may come before it.
  std::string answer;
  if (error == 0) {
    int64_t deadline = monotonic_now() + int64_t{kCursorReportTimeoutMs} * 1'000'000;
    for (;;) {
      int64_t left_ms = (deadline - monotonic_now()) / 1'000'000;
      if (left_ms <= 0) break;
      int byte = read_byte(static_cast<int>(left_ms));
      if (byte < 0) break;
      answer += static_cast<char>(byte);
      if (byte == 'R') break;
    }
  }
  leave_raw_mode();
  const int row = cursor_report_row(answer);
  return row >= 0 ? row : rows - 1;
}

void sleep_ms(int milliseconds) {
  console_flush();
  if (milliseconds <= 0) return;
  timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) end_if_signalled();
}

namespace {

// Standard input was closed at the start; descriptor 0 holds /dev/null.
bool g_standard_input_closed = false;

}  // namespace

bool standard_input_closed() { return g_standard_input_closed; }

void start_process() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    if (descriptor == STDIN_FILENO) g_standard_input_closed = true;
    // The lowest free number is the one closed, so it is taken here.
    int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
  signal(SIGPIPE, SIG_IGN);
}

void exit_process(int status) {
  console_flush();
  std::fflush(nullptr);
  std::exit(status);
}
