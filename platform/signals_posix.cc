// The signals that end the program, and every wait that must wake on them,
// on POSIX.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/signals_posix.h"

namespace {

// The terminal to put back, also from a signal handler, and its settings;
// -1 while no terminal is in raw mode.
termios g_saved_terminal;
volatile sig_atomic_t g_raw_terminal = -1;

// The temporary file of a save in progress, removed by the signal handler.
const char* volatile g_temporary_file = nullptr;

// While set, the handler only notes the signal in g_noted_signal (an int, so
// that the spooler's connect can watch it), and end_if_signalled ends the run.
volatile sig_atomic_t g_deferring = 0;
int g_noted_signal = 0;
void (*g_cancel_job)(void*) = nullptr;
void* g_cancel_data = nullptr;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// Puts the terminal back, removes the temporary file and lets the signal take
// its default course: the signal raised again arrives as soon as the
// handler returns, or at once outside it. Async-signal-safe calls only.
void end_by_signal(int signal_number) {
  if (const int terminal = g_raw_terminal; terminal >= 0) {
    tcsetattr(terminal, TCSANOW, &g_saved_terminal);
  }
  if (const char* temporary = g_temporary_file) unlink(temporary);
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
}

// While a job is open, the signal is only noted; the waits wake on it (no
// call is restarted) and end the run outside the handler.
extern "C" void end_on_signal(int signal_number) {
  int saved_errno = errno;
  if (g_deferring) {
    if (g_noted_signal == 0) g_noted_signal = signal_number;
  } else {
    end_by_signal(signal_number);
  }
  errno = saved_errno;
}

}  // namespace

void catch_ending_signals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = end_on_signal;
  sigemptyset(&action.sa_mask);
  // While one ending signal is handled, the others wait: the first one ends
  // the program.
  for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = 0;
  for (int signal_number : kEndingSignals) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    // A signal ignored from the start (a run in the background under nohup,
    // say) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

void hold_ending_signals(sigset_t& previous) {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : kEndingSignals) sigaddset(&held, signal_number);
  sigprocmask(SIG_BLOCK, &held, &previous);
}

void release_ending_signals(const sigset_t& previous) {
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void set_temporary_file(const char* path) { g_temporary_file = path; }

void defer_ending_signals(void (*cancel)(void*), void* data) {
  catch_ending_signals();
  g_cancel_job = cancel;
  g_cancel_data = data;
  g_deferring = cancel != nullptr ? 1 : 0;
  if (cancel == nullptr) end_if_signalled();
}

int* noted_ending_signal() { return &g_noted_signal; }

void end_if_signalled() {
  int signal_number = g_noted_signal;
  if (signal_number == 0) return;
  if (g_cancel_job != nullptr) {
    // Further signals stay noted while the job is cancelled.
    void (*cancel)(void*) = g_cancel_job;
    g_cancel_job = nullptr;
    cancel(g_cancel_data);
  }
  g_deferring = 0;
  end_by_signal(signal_number);
  // A signal that is held arrives when it is released.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, signal_number);
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
  std::_Exit(128 + signal_number);
}

int wait_for_input(int descriptor, int timeout_ms) {
  // The signals are held from the look at the noted one until the poll
  // lets them in, so that none slips in between and the poll sleeps on.
  sigset_t previous;
  hold_ending_signals(previous);
  end_if_signalled();
  pollfd input{descriptor, POLLIN, 0};
  timespec timeout{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1'000'000};
  int ready = ppoll(&input, 1, timeout_ms < 0 ? nullptr : &timeout, &previous);
  int error = errno;
  release_ending_signals(previous);
  end_if_signalled();
  errno = error;
  return ready;
}

void restore_terminal_on_signal(int descriptor, const termios* saved) {
  if (saved != nullptr) g_saved_terminal = *saved;
  g_raw_terminal = descriptor;
}
