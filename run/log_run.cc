#include "run/log_run.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/exit_status.h"
#include "logtable/log_table.h"
#include "platform/platform.h"
#include "run/print_one.h"
#include "settings/dates.h"
#include "settings/settings.h"

namespace {

// Blanks, tabs and line ends separate the fields of a line: one look-up in a
// table for each byte, as every byte of every logged line passes it.
constexpr std::array<bool, 256> kSeparators = [] {
  std::array<bool, 256> table{};
  for (char c : {' ', '\t', '\n', '\r', '\v', '\f'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();
bool is_separator(char c) { return kSeparators[static_cast<unsigned char>(c)]; }

// Time between two entries of a list run.
constexpr int kListPauseMilliseconds = 250;

}  // namespace

namespace {

// The first four blank-separated fields of |line|, where it holds them; the
// fields it lacks are left as they were.
void split_fields(std::string_view line, std::string_view (&fields)[4]) {
  const char* at = line.data();
  const char* const end = at + line.size();
  for (std::string_view& field : fields) {
    while (at != end && is_separator(*at)) ++at;
    if (at == end) break;
    const char* const start = at;
    while (at != end && !is_separator(*at)) ++at;
    field = std::string_view(start, static_cast<size_t>(at - start));
  }
}

}  // namespace

LogLineFields parse_log_line(const std::string& line) {
  LogLineFields fields;
  std::string_view parts[4] = {fields.name, fields.date, fields.time, fields.half_day};
  split_fields(line, parts);
  return LogLineFields{std::string(parts[0]), std::string(parts[1]), std::string(parts[2]),
                       std::string(parts[3])};
}

namespace {

// Opens the log or list file with its lock; when another run holds the lock,
// says so once and waits for it. 0 when open, else the system's error code.
int open_log_file(RunState& run) {
  LockedOpenResult opened = open_locked_file(settings.log_path, run.log_file, /*wait=*/false);
  if (opened.result == LOCKED_BUSY) {
    console_write_name("", settings.log_path, " is in use by another run; waiting\n");
    console_flush();
    opened = open_locked_file(settings.log_path, run.log_file, /*wait=*/true);
  }
  return opened.result == LOCKED_OPEN ? 0 : opened.error;
}

// The line end of |line|: carriage return + line feed, a line feed, or none.
std::string_view line_end_of(std::string_view line) {
  if (line.ends_with("\r\n")) return "\r\n";
  if (line.ends_with("\n")) return "\n";
  return "";
}

}  // namespace

void load_log(RunState& run) {
  if (open_log_file(run) != 0) {
    run.log = log_new();
    console_write_name("", settings.log_path, " does not exist. ");
    console_write_name("", settings.log_path, " will be created\n");
    return;
  }
  run.log_loaded = true;
  // The file is read byte for byte, so every line comes back as it was, into
  // one block sized from the file at once; it stays open, and locked, until
  // the run ends.
  // Its pieces go into the block as they are read, with no copy of each line.
  std::string block;
  block.reserve(text_file_size(run.log_file) + 1);
  bool first = true;
  LinePiece piece;
  while (read_line_piece(run.log_file, piece)) {
    block += piece.bytes;
    if (!piece.ends_line) continue;
    if (piece.line_feed) {
      block += '\n';
      // New lines end as the file's lines do.
      if (first && line_end_of(block) == "\r\n") run.log_line_end = "\r\n";
    } else {
      // A last line without its line end gets one, so that a line appended
      // later is not glued to it.
      block += run.log_line_end;
    }
    first = false;
  }
  run.log = log_from_block(std::move(block));
}

bool log_needs_saving(const RunState& run) { return !run.log_loaded || run.log_changed; }

int64_t logged_time(RunState& run, const std::string& name, bool& lost) {
  // The line is read where the table keeps it, once per file of the run.
  std::string_view line;
  int result = log_view_name(run.log, name, line);
  lost = result == LOG_NO_TABLE;
  if (result != LOG_OK) return 0;
  static const LogLineFields defaults;  // made once: a run asks for every file
  std::string_view fields[4] = {"", defaults.date, defaults.time, defaults.half_day};
  split_fields(line, fields);
  return log_time(fields[1], fields[2], fields[3]);
}

void record_printed(RunState& run, const std::string& name, const std::string& timestamp) {
  LogQuery query;
  query.key = name;
  query.key_length = name.size();
  query.line = name + " " + timestamp + run.log_line_end;
  query.line_size = query.line.size();
  LogQuery old_line = query;
  if (log_find_name(run.log, old_line) != LOG_OK || old_line.line != query.line) {
    run.log_changed = true;
  }
  log_update_name(run.log, query);
}

int list_run(RunState& run) {
  // The list stays open, and locked, until the run ends.
  if (int error = open_log_file(run); error != 0) {
    console_write_name("", settings.log_path, " could not be opened\n");
    console_reason(settings.log_path, error_text(error));
    return STATUS_FILE_NOT_OPENED;
  }
  run.log_loaded = true;
  run.log = log_new();

  std::string line;
  while (read_text_line(run.log_file, line)) {
    LogLineFields fields = parse_log_line(upper_ascii(line));
    int64_t stored_time = log_time(fields.date, fields.time, fields.half_day);
    // A rebuilt line keeps the line end it had.
    std::string line_end(line_end_of(line) == "\r\n" ? "\r\n" : "\n");
    std::string new_line =
        fields.name + " " + fields.date + " " + fields.time + " " + fields.half_day + line_end;
    console_write_name(kStatusIndent, fields.name, "\r");

    std::vector<FoundFile> found;
    if (!fields.name.empty()) found = find_files(fields.name);
    if (found.empty()) {
      console_write("Missing\n");
    } else {
      // A file that is not printed (it fails the time test, is the
      // destination, or cannot be opened under the name the list gives)
      // keeps its line's old time.
      const FoundFile& entry = found.front();
      FileResult result =
          print_one(run,
                    {fields.name, fields.name, file_time(entry.date_word, entry.time_word),
                     stored_time, entry.size},
                    kListStep);
      if (result.status != STATUS_OK) return result.status;
      if (result.outcome == FileOutcome::kPrinted) {
        new_line = fields.name + " " + result.timestamp + line_end;
      }
    }
    if (new_line != line) run.log_changed = true;
    log_append(run.log, new_line, new_line.size());
    sleep_ms(kListPauseMilliseconds);
  }
  // The list stays open, and locked, until the run ends.
  return STATUS_OK;
}

bool save_log(RunState& run) {
  if (!log_needs_saving(run)) return true;
  int error = 0;
  if (log_save(run.log, settings.log_path, &error) == LOG_OK) return true;
  console_write_name("\n", settings.log_path, " could not be saved\n");
  console_reason(settings.log_path, error != 0 ? error_text(error) : "the log table is gone");
  return false;
}
