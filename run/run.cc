#include "run/run.h"

#include <ctime>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/exit_status.h"
#include "format/page_geometry.h"
#include "format/page_printer.h"
#include "printer/printer_definition.h"
#include "printer/printer_setup.h"
#include "run/log_run.h"
#include "run/print_one.h"
#include "settings/dates.h"
#include "settings/settings.h"
#include "settings/switches.h"
#include "settings/usage.h"

namespace {

const char kBanner[] =
    "VESK.EXE ver 1.04  Source listing printer, by the VESK developers\n"
    "Copyright (c) 2026 The VESK developers.  All rights reserved.\n";

}  // namespace

std::string program_base_name(const std::string& program_path) {
  size_t slash = program_path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? program_path : program_path.substr(slash + 1);
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

namespace {

// The first argument: a list file after /F: (a list run), else the file
// pattern, which "-" makes standard input when no file has that name.
void read_first_argument(RunState& run, const std::string& argument) {
  std::string first = upper_ascii(argument);
  if (first.compare(0, 3, "/F:") == 0 || first.compare(0, 3, "-F:") == 0) {
    settings.log_path = argument.substr(3);
    settings.run_flags |= RUN_LIST;
    return;
  }
  run.file_spec = argument;
  run.standard_input = run.file_spec == "-" && find_files(run.file_spec).empty();
  // Standard input carries the file; an answer comes from the terminal.
  if (run.standard_input) read_keys_from_terminal();
}

// Start-up in its fixed order: the switches, the printer definition and its
// code page, then the switches again, silently, over what the definition
// set. STATUS_OK, or the status the run ends with.
int start_up(RunState& run, const std::vector<std::string>& args) {
  int status = apply_switches(args);
  if (status != STATUS_OK) return status;
  status = read_printer_definition();
  if (status != STATUS_OK) return status;
  status = open_definition_code_page(run.code_page);
  if (status != STATUS_OK) return status;
  status = apply_switches(args);
  if (status != STATUS_OK) return status;
  // Standard input is never logged: the log is neither read nor written.
  if (run.standard_input) settings.run_flags &= static_cast<uint8_t>(~RUN_LOG);

  // A page without a body line would never read the file.
  if (make_page_map().find(kMapBody) == std::string::npos) {
    console_write("\nPage layout leaves no room for text\n");
    return STATUS_NO_ROOM;
  }
  return STATUS_OK;
}

// Closes the destination, then saves the log (|log|) or the list (|list|)
// when the run's |status| allows; returns the status the run ends with.
int end_run(RunState& run, int status, bool log, bool list) {
  if (destination_is_open(run.output) && !close_destination(run.output)) {
    if (status == STATUS_OK) {
      status = report_write_failure(run);
    } else {
      report_unprinted(run);
    }
  }
  // The destination was closed, and so its output confirmed, before anything
  // is saved. The log keeps the files printed before the destination failed
  // to take bytes, when it confirms file by file; a destination that never
  // opened printed nothing, a job that was not confirmed as a whole printed
  // nothing either, and a lost table is not written over the old log. A list
  // is rewritten only by a run that went through it.
  bool save = log ? status == STATUS_OK || (status == STATUS_DESTINATION_FAILED &&
                                            !printer_not_open && !run.output.confirmed_at_close)
                  : list && status == STATUS_OK;
  if (save && !save_log(run)) {
    if (status == STATUS_OK) status = STATUS_NOT_SAVED;
  }
  return status;
}

}  // namespace

int run_program(const std::vector<std::string>& args) {
  console_write(kBanner);
  std::string base_name = program_base_name(args[0]);
  // The conventional help and version arguments, alone on the line, are no
  // file pattern anyone would mean.
  const bool alone = args.size() == 2;
  if (alone && args[1] == "--version") return STATUS_OK;
  if (args.size() == 1 || (alone && (args[1] == "--help" || args[1] == "-h" || args[1] == "/?"))) {
    show_usage(base_name);
    return STATUS_OK;
  }

  load_defaults(base_name);
  RunState run;
  run.start_time = static_cast<int64_t>(std::time(nullptr));
  read_first_argument(run, args[1]);
  int status = start_up(run, args);
  if (status != STATUS_OK) return status;

  const bool list = (settings.run_flags & RUN_LIST) != 0;
  const bool log = !list && (settings.run_flags & RUN_LOG) != 0;
  if (list) {
    status = list_run(run);
  } else {
    if (log) load_log(run);
    status = search_run(run);
  }
  return end_run(run, status, log, list);
}

int search_run(RunState& run) {
  const bool log_run = (settings.run_flags & RUN_LOG) != 0;
  std::vector<FoundFile> found;
  if (run.standard_input) {
    // Its one entry, as a search would deliver it, with the run's start as its time.
    found.push_back(FoundFile{"-", "-", 0, 0, 0});
    pack_file_time(run.start_time, found[0].date_word, found[0].time_word);
  } else {
    found = find_files(run.file_spec);
    if (found.empty()) console_reason(run.file_spec, "no file matches");
  }
  for (const FoundFile& entry : found) {
    int64_t stored_time = 0;
    if (log_run) {
      bool lost = false;
      stored_time = logged_time(run, entry.name, lost);
      if (lost) {
        console_write("\n Internal error \"Log Table lost\" \n");
        return STATUS_LOG_LOST;
      }
    }
    console_write_name(kStatusIndent, entry.name, "\r");
    FileResult result =
        print_one(run,
                  {entry.path, entry.name, file_time(entry.date_word, entry.time_word), stored_time,
                   entry.size},
                  kSearchStep);
    // A printed file is recorded even when the run ends after it.
    if (log_run && result.outcome == FileOutcome::kPrinted) {
      record_printed(run, entry.name, result.timestamp);
    }
    if (result.status != STATUS_OK) return result.status;
  }
  return STATUS_OK;
}
