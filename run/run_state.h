// What one run holds from start-up to its end, shared by the search loop, the
// log and list runs and the step that prints one file.
#ifndef VESK_RUN_RUN_STATE_H_
#define VESK_RUN_RUN_STATE_H_

#include <string>
#include <vector>

#include "logtable/log_table.h"
#include "output/destination.h"
#include "platform/platform.h"
#include "platform/transcode.h"

// What main holds for one run.
struct RunState {
  std::string file_spec;  // the first argument, as typed
  // The file pattern "-", with no file of that name here: standard
  // input is the one file to print, dated |start_time|.
  bool standard_input = false;
  int64_t start_time = 0;
  PrinterStream output;  // to the destination, opened at the first printed file
  // The files shown as "Printed" on a destination that confirms them only
  // when it closes: named on standard error when it then fails.
  std::vector<std::string> unconfirmed;
  LogTable log;  // log or list run only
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

#endif  // VESK_RUN_RUN_STATE_H_
