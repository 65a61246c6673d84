// A log file of any bytes loaded as a log run loads it, searched and updated
// by any keys, and saved on a scratch directory; every answer and the saved
// file are checked against a plain list of lines kept beside the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "logtable/log_table.h"
#include "platform/platform.h"
#include "run/log_run.h"
#include "run/run.h"
#include "settings/dates.h"
#include "settings/settings.h"

namespace {

bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The lines as the table should hold them.
using Lines = std::vector<std::string>;

// The first line that begins with the compared part of the key, or -1.
int find_prefix(const Lines& lines, const std::string& key, size_t key_length) {
  if (key_length > key.size()) return -1;
  std::string_view compared(key.data(), key_length);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (std::string_view(lines[i]).starts_with(compared)) return static_cast<int>(i);
  }
  return -1;
}

// The first line that begins with the key as a whole name, or -1.
int find_name(const Lines& lines, const std::string& key, size_t key_length) {
  if (key_length > key.size()) return -1;
  std::string_view compared(key.data(), key_length);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view text = lines[i];
    if (text.starts_with(compared) &&
        (text.size() == compared.size() || ends_name(text[compared.size()]))) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The new line of an update: line_size bytes, ended early by a zero byte.
std::string new_text(const std::string& line, size_t line_size) {
  std::string text = line.substr(0, line_size);
  return text.substr(0, text.find('\0'));
}

// The fields of a line as the log run reads them: up to four runs of bytes
// between blanks, tabs and line ends, with the defaults of those it lacks.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields = {"", "01JAN80", "01:00:00", "AM"};
  const char* separators = " \t\n\r\v\f";
  size_t at = 0;
  for (std::string& field : fields) {
    at = line.find_first_not_of(separators, at);
    if (at == std::string::npos) break;
    size_t end = std::min(line.find_first_of(separators, at), line.size());
    field = line.substr(at, end - at);
    at = end;
  }
  return fields;
}

std::string joined(const Lines& lines) {
  std::string all;
  for (const std::string& line : lines) all += line;
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input = fuzz::input_of(data, size);
  size_t content_size = fuzz::take_byte(input);
  content_size = content_size << 8 | fuzz::take_byte(input);
  std::string content(input.bytes.substr(input.at, content_size));
  input.at += content.size();

  static const std::string path = fuzz::scratch_file("fuzz.log");
  fuzz::write_file(path, content);

  // Loaded as the log run loads it: byte for byte, every line kept.
  settings = Settings{};
  settings.log_path = path;
  RunState run;
  load_log(run);
  fuzz::check(run.log_loaded);
  Lines lines;
  for (size_t start = 0; start < content.size();) {
    size_t end = content.find('\n', start);
    end = end == std::string::npos ? content.size() : end + 1;
    lines.push_back(content.substr(start, end - start));
    start = end;
  }
  if (!lines.empty() && lines.back().back() != '\n') lines.back() += run.log_line_end;
  fuzz::check(joined(lines).starts_with(content));

  while (input.at < input.bytes.size()) {
    uint8_t kind = fuzz::take_byte(input) % 6;
    LogQuery query;
    query.key = fuzz::take_text(input, 16);
    query.key_length = fuzz::take_byte(input) % (query.key.size() + 2);
    query.line = fuzz::take_text(input, 40);
    query.line_size = fuzz::take_byte(input);
    switch (kind) {
      case 0: {
        int at = find_prefix(lines, query.key, query.key_length);
        int result = log_find(run.log, query);
        fuzz::check(result == (at < 0 ? LOG_NOT_FOUND : LOG_OK));
        if (at >= 0) fuzz::check(query.line == lines[at].substr(0, query.line_size));
        break;
      }
      case 1: {
        int at = find_prefix(lines, query.key, query.key_length);
        std::string text = new_text(query.line, query.line_size);
        fuzz::check(log_update(run.log, query) == LOG_OK);
        if (at < 0) {
          lines.push_back(text);
        } else {
          lines[at] = text;
        }
        break;
      }
      case 2: {
        int at = find_name(lines, query.key, query.key_length);
        int result = log_find_name(run.log, query);
        fuzz::check(result == (at < 0 ? LOG_NOT_FOUND : LOG_OK));
        if (at >= 0) fuzz::check(query.line == lines[at]);
        break;
      }
      case 3: {
        int at = find_name(lines, query.key, query.key_length);
        std::string text = new_text(query.line, query.line_size);
        fuzz::check(log_update_name(run.log, query) == LOG_OK);
        if (at < 0) {
          lines.push_back(text);
        } else {
          lines[at] = text;
        }
        break;
      }
      case 4: {
        // A line's fields: none of them holds a separator.
        LogLineFields fields = parse_log_line(query.line);
        fuzz::check(std::vector<std::string>{fields.name, fields.date, fields.time,
                                             fields.half_day} == fields_of(query.line));
        break;
      }
      default: {
        // A printed file as the log run records it.
        const std::string& name = query.key;
        bool lost = false;
        int64_t logged = logged_time(run, name, lost);
        fuzz::check(!lost);
        std::string line = name + " " + query.line.substr(0, 19) + run.log_line_end;
        int at = find_name(lines, name, name.size());
        if (at < 0) {
          fuzz::check(logged == 0);
        } else {
          std::vector<std::string> fields = fields_of(lines[at]);
          fuzz::check(logged == log_time(fields[1], fields[2], fields[3]));
        }
        bool changes = at < 0 || lines[at] != new_text(line, line.size());
        record_printed(run, name, query.line.substr(0, 19));
        if (at < 0) {
          lines.push_back(new_text(line, line.size()));
        } else {
          lines[at] = new_text(line, line.size());
        }
        if (changes) fuzz::check(run.log_changed);
        break;
      }
    }
  }

  // Saved byte for byte over the file, with nothing left beside it.
  fuzz::check(log_save(run.log, path) == LOG_OK);
  close_text_file(run.log_file);
  fuzz::check(fuzz::read_file(path) == joined(lines));
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::scratch_directory())) {
    (void)entry;
    ++entries;
  }
  fuzz::check(entries == 1);
  return 0;
}
