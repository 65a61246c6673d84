// The run driver: start-up in its fixed order, the choice of run mode, the
// search loop over the matching files, and the log and list runs that print
// only what changed.
#ifndef VESK_RUN_RUN_H_
#define VESK_RUN_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "logtable/log_table.h"
#include "platform/destination.h"
#include "platform/platform.h"
#include "platform/transcode.h"

// What main holds for one run.
struct RunState {
  std::string file_spec;  // the first argument, as typed
  // The file specification "-", with no file of that name here: standard
  // input is the one file to print, dated |start_time|.
  bool standard_input = false;
  int64_t start_time = 0;
  PrinterStream printer;  // opened at the first printed file
  LogTable log;           // log or list run only
  // Log or list run: the file, open and locked from loading until the run
  // ends, so that no other run works on it meanwhile.
  TextFile log_file;
  bool log_loaded = false;          // the file existed and was read into the table
  bool log_changed = false;         // a line of the table differs from the file's
  std::string log_line_end = "\n";  // what ends a new line: the file's own ending
  // The per-file texts of the file being printed, from build_page_geometry
  // until they are released after printing.
  std::string header_template;
  std::string footer_template;
  std::string page_map;
  // The definition's CODEPAGE, opened at start-up; closed without one.
  CodePage code_page;
};

// The status line of a file begins with these ten blanks and its name.
constexpr char kStatusIndent[] = "          ";

// ASCII letters a to z turned into capitals.
std::string upper_case(std::string text);

// The time test: a file is printed only when its time is later than the
// stored one, both taken as unsigned numbers.
bool later_than(int64_t file_time, int64_t stored_time);

// The program's base name: after the last '/' or '\' of its path, up to the
// first '.'.
std::string program_base_name(const std::string& program_path);

// The whole program; returns the exit status.
int run_program(const std::vector<std::string>& args);

// The search loop over the file pattern, as a plain or a log run. The
// caller closes the destination and saves the log.
int search_run(RunState& run);

// The list run over the list file settings.log_path. The caller closes the
// destination and saves the list.
int list_run(RunState& run);

// Prints one file that passed the time test and the date filter: |open_name|
// is opened for reading, |shown_name| goes into the header or footer, |size|
// is the size the search found (for the progress count). In a run on "-",
// standard input is read instead of |open_name|. The per-file texts
// stay in |run| for the caller to release. Returns STATUS_OK when printed;
// kNotReadable when the file could not be opened and kIsDestination when it
// is the destination itself (nothing was sent then); or
// STATUS_DESTINATION_FAILED, after saying so, when the destination cannot be
// opened or did not take the whole file.
constexpr int kNotReadable = -1;
constexpr int kIsDestination = -2;
int print_one_file(RunState& run, const std::string& open_name, const std::string& shown_name,
                   const std::string& timestamp, uint32_t size);

// True when the open file |source| is the destination: the file the opened
// destination writes, or before it is opened, the file its name stands for.
// The destination is never read as input.
bool is_the_destination(const RunState& run, const TextFile& source);

// Says that the destination could not be written, with the reason on standard
// error; returns STATUS_DESTINATION_FAILED.
int report_write_failure(RunState& run);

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

#endif  // VESK_RUN_RUN_H_
