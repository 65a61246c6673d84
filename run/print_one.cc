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

void shown_as_printed(RunState& run, const std::string& name) {
  if (run.printer.confirmed_at_close) run.unconfirmed.push_back(name);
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
  console_reason(settings.destination, destination_reason(run.printer));
  report_unprinted(run);
  return STATUS_DESTINATION_FAILED;
}

bool is_the_destination(const RunState& run, const TextFile& source) {
  uint64_t source_device = 0;
  uint64_t source_inode = 0;
  if (!text_file_identity(source, source_device, source_inode)) return false;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = destination_is_open(run.printer)
                   ? run.printer.sink->identity(device, inode)
                   : destination_path_identity(settings.destination, device, inode);
  return known && device == source_device && inode == source_inode;
}

FileResult print_one(RunState& run, const FileToPrint& file) {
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
  result.outcome = FileOutcome::kFailed;
  // A spooler job is titled with what the user asked to print.
  const std::string& title = (settings.run_flags & RUN_LIST) ? settings.log_path : run.file_spec;
  const int opened_status = open_printer(run.printer, title, run.code_page);
  if (opened_status == STATUS_FILE_NOT_OPENED) {
    // The definition chosen for the printer could not be read; said so.
    close_text_file(source);
    result.status = opened_status;
    return result;
  }
  if (opened_status != STATUS_OK) {
    close_text_file(source);
    console_write_name("\nDestination ", settings.destination, " could not be opened\n");
    console_reason(settings.destination, destination_reason(run.printer));
    return result;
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
  int status = print_file(source, run.printer, run.header_template, run.footer_template,
                          run.page_map, file.size, &run.code_page);
  close_text_file(source);
  if (status != STATUS_OK) {
    report_write_failure(run);
    return result;
  }
  result.outcome = FileOutcome::kPrinted;
  return result;
}
