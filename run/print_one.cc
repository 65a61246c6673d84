#include "run/print_one.h"

#include <string>

#include "base/exit_status.h"
#include "format/page_geometry.h"
#include "format/page_printer.h"
#include "output/destination_name.h"
#include "printer/printer_setup.h"
#include "printer/source_coding.h"
#include "settings/dates.h"
#include "settings/settings.h"

bool later_than(int64_t file_time, int64_t stored_time) {
  return static_cast<uint64_t>(file_time) > static_cast<uint64_t>(stored_time);
}

void report_unprinted(RunState& run) {
  if (run.unconfirmed.empty()) return;
  std::string names;
  for (const std::string& name : run.unconfirmed) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  console_reason(settings.destination, "the job was not printed: " + names);
  run.unconfirmed.clear();
}

int report_write_failure(RunState& run) {
  console_write_name("\nDestination ", settings.destination, " could not be written\n");
  console_reason(settings.destination, destination_reason(run.output));
  report_unprinted(run);
  return STATUS_DESTINATION_FAILED;
}

bool is_the_destination(const RunState& run, const TextFile& source) {
  uint64_t source_device = 0;
  uint64_t source_inode = 0;
  if (!text_file_identity(source, source_device, source_inode)) return false;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = destination_is_open(run.output)
                   ? run.output.sink->identity(device, inode)
                   : destination_path_identity(settings.destination, device, inode);
  return known && device == source_device && inode == source_inode;
}

namespace {

// Notes that |name| was shown as "Printed"; on a destination that confirms
// the run only when it closes, it is not printed until then.
void shown_as_printed(RunState& run, const std::string& name) {
  if (run.output.confirmed_at_close) run.unconfirmed.push_back(name);
}

// A file that could not be printed, and how the run ends.
FileResult failed(int status) {
  FileResult result;
  result.outcome = FileOutcome::kFailed;
  result.status = status;
  return result;
}

// Opens the destination at the run's first printed file, with the set-up
// strings for every file. Not STATUS_OK when it cannot be opened: said so
// here, unless the definition chosen for it could not be read (said already).
int start_output(RunState& run) {
  // A spooler job is titled with what the user asked to print.
  const std::string& title = (settings.run_flags & RUN_LIST) ? settings.log_path : run.file_spec;
  const int opened = open_printer(run.output, title, run.code_page);
  if (opened == STATUS_OK || opened == STATUS_FILE_NOT_OPENED) return opened;
  console_write_name("\nDestination ", settings.destination, " could not be opened\n");
  console_reason(settings.destination, destination_reason(run.output));
  return STATUS_DESTINATION_FAILED;
}

// Prints the open file |source| and closes it.
FileResult print_source(RunState& run, TextFile& source, const FileToPrint& file,
                        FileResult result) {
  const int started = start_output(run);
  if (started != STATUS_OK) {
    close_text_file(source);
    return failed(started);
  }
  // The name stands in the header or footer as the printer shows it, and
  // takes the columns of its characters there.
  build_page_geometry(convert_file_name(run.code_page, file.shown_name), result.timestamp,
                      run.header_template, run.footer_template, run.page_map,
                      run.code_page.utf8 ? ColumnRule::kUtf8 : ColumnRule::kBytes);
  // The lines of a file that is UTF-8 as a whole go to the printer in its code page.
  if (source.stream) {
    begin_code_page_stream(run.code_page);
  } else {
    begin_code_page_file(run.code_page);
  }
  int status = print_file(source, run.output, run.header_template, run.footer_template,
                          run.page_map, file.size, &run.code_page);
  close_text_file(source);
  if (status != STATUS_OK) return failed(report_write_failure(run));
  result.outcome = FileOutcome::kPrinted;
  return result;
}

// Takes |file| through the time test and the date filter, then opens and
// prints it, unless it is the destination.
FileResult print_if_later(RunState& run, const FileToPrint& file) {
  FileResult result;
  if (!later_than(file.time, file.stored_time) || !passes_date_filter(file.time)) return result;
  // Only a file that is printed needs its timestamp text.
  result.timestamp = format_timestamp(file.time);
  TextFile source;
  OpenResult opened =
      run.standard_input ? open_standard_input(source) : open_text_file(file.open_name, source);
  if (!opened.opened) {
    result.outcome = FileOutcome::kUnreadable;
    result.error = opened.error;
    return result;
  }
  if (is_the_destination(run, source)) {
    close_text_file(source);
    return result;
  }
  return print_source(run, source, file, result);
}

// After a printed file: the restore string, or the per-file texts let go
// (|rules|). STATUS_OK, or how the run ends when the restore string failed.
int end_printed_file(RunState& run, const FileToPrint& file, const FileStepRules& rules) {
  console_write("Printed\n");
  shown_as_printed(run, file.shown_name);
  if (!rules.restore) {
    run.header_template.clear();
    run.footer_template.clear();
    run.page_map.clear();
    return STATUS_OK;
  }
  restore_printer(run.output, run.header_template, run.footer_template, run.page_map);
  // Buffered, the restore string fails at the latest with the next file's
  // flush; when it already failed, no further file is tried.
  if (run.output.failed) return report_write_failure(run);
  return STATUS_OK;
}

}  // namespace

FileResult print_one(RunState& run, const FileToPrint& file, const FileStepRules& rules) {
  FileResult result = print_if_later(run, file);
  switch (result.outcome) {
    case FileOutcome::kSkipped:
      console_write(std::string(rules.outcome_start) + "Skipped\n");
      break;
    case FileOutcome::kUnreadable:
      console_write(std::string(rules.outcome_start) + "Unreadable\n");
      console_reason(file.open_name, error_text(result.error));
      break;
    case FileOutcome::kFailed:
      break;
    case FileOutcome::kPrinted:
      result.status = end_printed_file(run, file, rules);
      break;
  }
  return result;
}
