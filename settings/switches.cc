// One switch understood by parse_switch, and the command line's switches
// applied twice per run by apply_switches.
#include "settings/switches.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/exit_status.h"
#include "platform/platform.h"
#include "settings/dates.h"
#include "settings/settings.h"

bool first_pass_done = false;
std::string date_switch_text;

namespace {

// A pitch never exceeds what the 16-bit field holds.
constexpr int kPitchLimit = 32767;

// The date of /D: is 6 to 8 characters: M/D/YY up to MM/DD/YY.
constexpr size_t kShortestDate = 6;
constexpr size_t kLongestDate = 8;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The character at |index|, or 0 past the end, so a short switch reads as if
// it were followed by nothing.
char char_at(const std::string& text, size_t index) {
  return index < text.size() ? text[index] : '\0';
}

// The text a switch carries: everything from the fifth character on, as typed.
std::string carried_text(const std::string& typed) {
  return typed.size() > 4 ? typed.substr(4) : std::string();
}

void print_date_error() {
  console_write("Error in date format of /D option \n");
  console_write("Correct Format: mm/dd/yy\n");
}

// The decimal digits from the second character on, saturated at kPitchLimit.
int16_t pitch_value(const std::string& upper) {
  int value = 0;
  for (size_t i = 1; i < upper.size() && is_digit(upper[i]); ++i) {
    value = std::min(kPitchLimit, value * 10 + (upper[i] - '0'));
  }
  return static_cast<int16_t>(value);
}

// /D: followed by the rule character and the date. The rule stays in force
// even when the date that follows it is rejected.
int parse_date_switch(const std::string& typed, const std::string& upper) {
  switch (char_at(upper, 3)) {
    case '=':
      settings.date_rule = DATE_ON;
      break;
    case '(':
      settings.date_rule = DATE_BEFORE;
      break;
    case ')':
      settings.date_rule = DATE_AFTER;
      break;
    default:
      return 1;
  }
  if (!is_digit(char_at(upper, 4))) return 1;
  std::string date = carried_text(typed);
  if (date.size() < kShortestDate || date.size() > kLongestDate) {
    print_date_error();
    return 1;
  }
  date_switch_text = date;
  settings.date_limit = date_switch_time(date_switch_text);
  if (settings.date_limit == 1) {
    print_date_error();
    return 1;
  }
  return 0;
}

// A switch whose fourth character must be a colon before its text is taken.
// The text is kept whole: a measurement cut short would be another length
// (11.69i cut to 11.69 would be lines, not inches), a name another file.
int set_text_after_colon(const std::string& typed, const std::string& upper, std::string& field) {
  if (char_at(upper, 3) != ':') return 1;
  field = carried_text(typed);
  return 0;
}

}  // namespace

int parse_switch(const std::string& text) {
  const std::string upper = upper_ascii(text);
  const char second = char_at(upper, 1);
  const char third = char_at(upper, 2);
  if (second >= '1' && second <= '9') {
    settings.pitch = pitch_value(upper);
    return 0;
  }
  switch (second) {
    case 'B':
      if (third != 'M' || upper.size() <= 3) return 1;
      settings.bottom_margin = carried_text(text);
      return 0;
    case 'C':
      if (third != 'P') return 1;
      settings.style_flags |= STYLE_COMPRESSED;
      return 0;
    case 'D':
      if (third == ':') return parse_date_switch(text, upper);
      if (third != 'B') return 1;
      settings.style_flags |= STYLE_DOUBLE_STRIKE;
      return 0;
    case 'F':
      if (third == 'T') {
        settings.run_flags |= RUN_FOOTER;
      } else if (third >= '1' && third <= '9') {
        settings.font_number = static_cast<int16_t>(third - '0');
      } else if (third == ':') {
        console_write("/F used incorrectly.  See manual.\n");
        console_write("Abandoning print!\n");
        return 1;
      }
      return 0;
    case 'H':
      if (third == 'C') {
        settings.style_flags |= STYLE_HIGHLIGHT_COMMENTS;
      } else if (third == 'D') {
        settings.run_flags |= RUN_HEADER;
      } else {
        return 1;
      }
      return 0;
    case 'L':
      if (third == 'F') {
        if (char_at(upper, 3) != ':') return 1;
        settings.log_path = carried_text(text);
        settings.run_flags |= RUN_LOG;
        return 0;
      }
      if (third == 'L') return set_text_after_colon(text, upper, settings.line_length);
      if (third == 'M') return set_text_after_colon(text, upper, settings.left_margin);
      return 1;
    case 'N':
      settings.style_flags |= STYLE_LINE_NUMBERS;
      return 0;
    case 'R':
      if (third != 'N') return 1;
      settings.style_flags |= STYLE_NUMBERS_PER_FILE;
      return 0;
    case 'P':
      if (third == 'A') return 0;
      if (third == 'D') return set_text_after_colon(text, upper, settings.destination);
      if (third == 'F') return set_text_after_colon(text, upper, settings.definition_path);
      if (third == 'L') return set_text_after_colon(text, upper, settings.page_length);
      return 1;
    case 'S':
      if (third == '6' || third == '8') {
        settings.lines_per_inch = static_cast<int16_t>(third - '0');
        return 0;
      }
      return third == 'O' ? 0 : 1;
    case 'T':
      if (third == 'L') return set_text_after_colon(text, upper, settings.tab_width);
      if (third == 'M') return set_text_after_colon(text, upper, settings.top_margin);
      return third == 'R' ? 0 : 1;
    case 'W':
      if (third != 'S') return 1;
      settings.style_flags |= STYLE_CONTROL_CODES;
      return 0;
    default:
      return 1;
  }
}

int apply_switches(const std::vector<std::string>& args) {
  for (size_t i = 2; i < args.size(); ++i) {
    if (parse_switch(args[i]) == 0 || first_pass_done) continue;
    console_write_name("Invalid command line switch ", upper_ascii(args[i]), "\n");
    // Most often the shell made file names of a pattern left unquoted.
    if (is_ordinary_file(args[i])) {
      console_reason(args[i],
                     "a file name where a switch was expected; quote the file specification so "
                     "that the shell does not expand it");
    }
    console_write("Continue? (Y/N) ");
    int key = read_key();
    // The end of input answers N: nobody is there to say yes.
    if (key < 0) key = 'N';
    if (key >= 0 && key <= 127) key = upper_ascii(static_cast<char>(key));
    console_write("\n");
    if (key == 'N') return STATUS_DECLINED;
  }
  if (first_pass_done && (settings.style_flags & STYLE_COMPRESSED) && settings.pitch > 0) {
    // p * 1.7 with the fraction dropped, an exact multiple of 10 landing one lower.
    int scaled = (17 * settings.pitch - 1) / 10;
    settings.pitch = static_cast<int16_t>(std::min(kPitchLimit, scaled));
  }
  first_pass_done = true;
  return STATUS_OK;
}
