// The log run (print what changed since the time logged for each file) and
// the list run (print what changed among the files a list names), with the
// log and list file's loading and saving.
#ifndef VESK_RUN_LOG_RUN_H_
#define VESK_RUN_LOG_RUN_H_

#include <cstdint>
#include <string>

#include "run/run_state.h"

// The list run over the list file settings.log_path. The caller closes the
// destination and saves the list.
int list_run(RunState& run);

// Log run: loads settings.log_path into run.log (a missing log is announced
// and started empty).
void load_log(RunState& run);

// Log run: the time logged for |name|, 0 when it has no line. Sets |lost| when
// the table is gone.
int64_t logged_time(RunState& run, const std::string& name, bool& lost);

// Log run: records |name| as printed with its last-write |timestamp|.
void record_printed(RunState& run, const std::string& name, const std::string& timestamp);

// Log or list run: whether the file must be written back. A file that was
// read and of which no line changed is left untouched, byte for byte and with
// its time; a file that did not exist is created.
bool log_needs_saving(const RunState& run);

// Log and list run, at the very end: writes run.log back to settings.log_path
// when it needs saving.
// When that fails, the old file stays whole, and this says so (with the reason
// on standard error) and returns false.
bool save_log(RunState& run);

// The fields of a log or list line: name, date, time and AM/PM, blank
// separated, with the defaults of a line that holds fewer tokens.
struct LogLineFields {
  std::string name;
  std::string date = "01JAN80";
  std::string time = "01:00:00";
  std::string half_day = "AM";
};
LogLineFields parse_log_line(const std::string& line);

#endif  // VESK_RUN_LOG_RUN_H_
