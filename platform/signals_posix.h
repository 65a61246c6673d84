// The signals that end the program (SIGINT, SIGTERM, SIGQUIT, SIGHUP), shared
// inside the platform layer by the keyboard, which puts the terminal in raw
// mode, the atomic replace, which leaves a temporary file until it commits,
// and every wait of the program.
// On such a signal the terminal is put back, the temporary file is removed and
// the program ends by the same signal. A signal that was ignored when it was
// first caught stays ignored.
#ifndef VESK_PLATFORM_SIGNALS_POSIX_H_
#define VESK_PLATFORM_SIGNALS_POSIX_H_

#include <signal.h>
#include <termios.h>

// Installs the handler for the ending signals; only the first call does.
void catch_ending_signals();

// Holds the ending signals back until release_ending_signals, so that a
// temporary file is created and made known, or renamed and forgotten, in one
// step as the handler sees it.
void hold_ending_signals(sigset_t& previous);
void release_ending_signals(const sigset_t& previous);

// The temporary file that the handler removes, or none (nullptr). The text
// must stay in place until it is replaced; change it only while the signals
// are held.
void set_temporary_file(const char* path);

// While a job that must not be left behind is open (a spooler job), an ending
// signal is only noted by the handler: every wait of the program wakes on it,
// calls end_if_signalled, which runs |cancel| with |data| outside the handler
// and then ends the program by the signal as the handler would have.
// A null |cancel| ends the deferral; a signal noted meanwhile ends the program.
void defer_ending_signals(void (*cancel)(void*), void* data);

// The signal noted while deferred, 0 when none; watched by waits that cannot
// call back (the spooler's connect), as an int that turns nonzero.
int* noted_ending_signal();

// When an ending signal was noted: cancels the job and ends by the signal.
void end_if_signalled();

// The terminal |descriptor| that the handler puts back to |saved| (copied),
// while it is in raw mode; -1 (and null) when none is.
void restore_terminal_on_signal(int descriptor, const termios* saved);

// Waits up to |timeout_ms| (for ever when negative) for input on
// |descriptor|, as every wait does: an ending signal, also one that comes
// just before the wait, ends the run (see end_if_signalled). The poll's
// result: above 0 when there is input (or its end) to read.
int wait_for_input(int descriptor, int timeout_ms);

#endif  // VESK_PLATFORM_SIGNALS_POSIX_H_
