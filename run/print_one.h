// The step below the search loop and the list run: one file through the time
// test and onto the destination, and its outcome on the status line. What
// differs between the two runs is data (FileStepRules); each records a
// printed file's time in its own table.
#ifndef VESK_RUN_PRINT_ONE_H_
#define VESK_RUN_PRINT_ONE_H_

#include <cstdint>
#include <string>

#include "base/exit_status.h"
#include "platform/platform.h"
#include "run/run_state.h"

// The status line of a file begins with these ten blanks and its name.
constexpr char kStatusIndent[] = "          ";

// The time test: a file is printed only when its time is later than the
// stored one, both taken as unsigned numbers.
bool later_than(int64_t file_time, int64_t stored_time);

// One file that a search found.
struct FileToPrint {
  std::string open_name;    // the name it is opened by
  std::string shown_name;   // the name in the header or footer
  int64_t time = 0;         // its last-write time
  int64_t stored_time = 0;  // the time the log or list holds for it, 0 for none
  uint32_t size = 0;        // its size as the search found it, for the progress count
};

// What became of one file.
enum class FileOutcome {
  kPrinted,     // the destination took the whole file
  kSkipped,     // not later than its stored time, outside the date filter, or
                // the destination itself (which is never read as input)
  kUnreadable,  // it could not be opened
  kFailed,      // the destination could not be opened or written, or the
                // definition chosen for it could not be read; said so, with
                // the reason
};

struct FileResult {
  FileOutcome outcome = FileOutcome::kSkipped;
  std::string timestamp;  // kPrinted: the file's time as the log and list write it
  int error = 0;          // kUnreadable: the system's error code (shown)
  // STATUS_OK while the run goes on; else the status it ends with: after a
  // failed file, or after a printed one whose restore string failed.
  int status = STATUS_OK;
};

// What tells the search loop's step for one file from the list run's; the
// rest of the step is the same in both.
struct FileStepRules {
  // Written before "Skipped" and "Unreadable": the search loop starts its
  // status line again, the list run writes on after the name.
  const char* outcome_start;
  // After a printed file, the search loop sends the definition's restore
  // string; the list run sends none and only lets go of the per-file texts.
  bool restore;
};
inline constexpr FileStepRules kSearchStep{"\r", true};
inline constexpr FileStepRules kListStep{"", false};

// Takes |file| through the time test and the date filter, prints it and
// shows the outcome on its status line, whose name the caller has written.
// A printed file is noted as shown; the caller records its time.
FileResult print_one(RunState& run, const FileToPrint& file, const FileStepRules& rules);

// True when the open file |source| is the destination: the file the opened
// destination writes, or before it is opened, the file its name stands for.
bool is_the_destination(const RunState& run, const TextFile& source);

// Names on standard error the files shown as "Printed" that a destination
// which failed to confirm them did not print after all, once.
void report_unprinted(RunState& run);

// Says that the destination could not be written, with the reason on standard
// error and the files it did not print after all; returns
// STATUS_DESTINATION_FAILED.
int report_write_failure(RunState& run);

#endif  // VESK_RUN_PRINT_ONE_H_
