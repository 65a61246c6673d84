// The one run-wide record of every value that shapes a run, its defaults, and
// the default switches of the VESK environment variable.
#ifndef VESK_SETTINGS_SETTINGS_H_
#define VESK_SETTINGS_SETTINGS_H_

#include <cstdint>
#include <string>

// run_flags
enum : uint8_t {
  RUN_LIST = 0x01,    // log_path names the list of files to print
  RUN_LOG = 0x02,     // log_path names the log to consult and bring up to date
  RUN_HEADER = 0x10,  // a header line on every page
  RUN_FOOTER = 0x20,  // a footer line on every page
};

// style_flags
enum : uint8_t {
  STYLE_LINE_NUMBERS = 0x01,
  STYLE_HIGHLIGHT_COMMENTS = 0x02,
  STYLE_CONTROL_CODES = 0x04,
  STYLE_COMPRESSED = 0x08,
  STYLE_DOUBLE_STRIKE = 0x10,
  STYLE_NUMBERS_PER_FILE = 0x20,  // /RN: each file's line numbers start at 1
};

// date_rule
enum : int16_t {
  DATE_NONE = 0,
  DATE_ON = 1,      // '='
  DATE_BEFORE = 2,  // '('
  DATE_AFTER = 3,   // ')'
};

struct Settings {
  std::string destination;
  std::string definition_path;
  std::string log_path;
  // Measurements: a leading number, in inches when the last character is i or I.
  std::string page_length;
  std::string top_margin;
  std::string bottom_margin;
  std::string left_margin;
  std::string line_length;
  std::string tab_width;
  int16_t lines_per_inch = 6;
  int16_t pitch = 10;
  int16_t font_number = 0;
  int16_t date_rule = DATE_NONE;
  int64_t date_limit = 0;  // a time value (seconds since 1970, UTC)
  uint8_t run_flags = 0;
  uint8_t style_flags = 0;
};

extern Settings settings;

// Puts the default texts in place, chooses the definition file (<base>.CFG when
// it is found in the current directory or along PATH, else VESK.DEF) and applies
// the switches of the VESK environment variable. Silent about rejected tokens.
void load_defaults(std::string base_name);

#endif  // VESK_SETTINGS_SETTINGS_H_
