// One switch understood by parse_switch, and the command line's switches
// applied twice per run by apply_switches.
#include "settings/switches.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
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

// What a switch stores once its letters have matched.
enum Store {
  kNothing,  // accepted as typed, nothing kept
  kBit,      // |bit| set in |flags|
  kText,     // the text from the fifth character on into |text|, and |bit| (if any) in |flags|
  kDigit,    // the third character's digit into |number|
  kPitch,    // the digits from the second character on into |number|, saturated
  kDate,     // the date rule and date of /D:
  kRefused,  // |message| printed, and the switch rejected
};

// When a switch whose letters matched is rejected all the same.
enum Reject {
  kNever,
  kNoColon,   // its fourth character is not a colon
  kTooShort,  // it has no fourth character
};

// One switch: its second and third characters ('#' stands for a digit 1 to 9,
// '*' for any character or none), what it stores where, and when it is
// rejected. The first row whose characters match decides; a switch that
// matches none is rejected.
struct SwitchRow {
  std::string_view letters;
  Store store;
  uint8_t Settings::*flags = nullptr;
  uint8_t bit = 0;
  std::string Settings::*text = nullptr;
  Reject reject = kNever;
  int16_t Settings::*number = nullptr;
  std::string_view message = {};
};

using S = Settings;

constexpr std::string_view kFontMessage = "/F used incorrectly.  See manual.\nAbandoning print!\n";

// clang-format off
constexpr SwitchRow kSwitches[] = {
    // letters store     flags            bit                       text                 reject    number
    {"#*",    kPitch,   nullptr,         0,                        nullptr,             kNever,   &S::pitch},
    {"BM",    kText,    nullptr,         0,                        &S::bottom_margin,   kTooShort},
    {"CP",    kBit,     &S::style_flags, STYLE_COMPRESSED},
    {"D:",    kDate},
    {"DB",    kBit,     &S::style_flags, STYLE_DOUBLE_STRIKE},
    {"FT",    kBit,     &S::run_flags,   RUN_FOOTER},
    {"F#",    kDigit,   nullptr,         0,                        nullptr,             kNever,   &S::font_number},
    {"F:",    kRefused, nullptr,         0,                        nullptr,             kNever,   nullptr, kFontMessage},
    {"F*",    kNothing},
    {"HC",    kBit,     &S::style_flags, STYLE_HIGHLIGHT_COMMENTS},
    {"HD",    kBit,     &S::run_flags,   RUN_HEADER},
    {"LF",    kText,    &S::run_flags,   RUN_LOG,                  &S::log_path,        kNoColon},
    {"LL",    kText,    nullptr,         0,                        &S::line_length,     kNoColon},
    {"LM",    kText,    nullptr,         0,                        &S::left_margin,     kNoColon},
    {"N*",    kBit,     &S::style_flags, STYLE_LINE_NUMBERS},
    {"PA",    kNothing},
    {"PD",    kText,    nullptr,         0,                        &S::destination,     kNoColon},
    {"PF",    kText,    nullptr,         0,                        &S::definition_path, kNoColon},
    {"PL",    kText,    nullptr,         0,                        &S::page_length,     kNoColon},
    {"RN",    kBit,     &S::style_flags, STYLE_NUMBERS_PER_FILE},
    {"S6",    kDigit,   nullptr,         0,                        nullptr,             kNever,   &S::lines_per_inch},
    {"S8",    kDigit,   nullptr,         0,                        nullptr,             kNever,   &S::lines_per_inch},
    {"SO",    kNothing},
    {"TL",    kText,    nullptr,         0,                        &S::tab_width,       kNoColon},
    {"TM",    kText,    nullptr,         0,                        &S::top_margin,      kNoColon},
    {"TR",    kNothing},
    {"WS",    kBit,     &S::style_flags, STYLE_CONTROL_CODES},
};
// clang-format on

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

// True when the typed character |c| stands where the table has |pattern|.
bool matches(char pattern, char c) {
  if (pattern == '*') return true;
  if (pattern == '#') return c >= '1' && c <= '9';
  return c == pattern;
}

// Records the switch of |row| that |typed| matched; 0 when accepted, 1 when
// rejected.
int store_switch(const SwitchRow& row, const std::string& typed, const std::string& upper) {
  if (row.reject == kNoColon && char_at(upper, 3) != ':') return 1;
  if (row.reject == kTooShort && upper.size() <= 3) return 1;
  switch (row.store) {
    case kNothing:
      return 0;
    case kBit:
      settings.*row.flags |= row.bit;
      return 0;
    case kText:
      // The text is kept whole: a measurement cut short would be another
      // length (11.69i cut to 11.69 would be lines, not inches), a name
      // another file.
      settings.*row.text = carried_text(typed);
      if (row.flags != nullptr) settings.*row.flags |= row.bit;
      return 0;
    case kDigit:
      settings.*row.number = static_cast<int16_t>(char_at(upper, 2) - '0');
      return 0;
    case kPitch:
      settings.*row.number = pitch_value(upper);
      return 0;
    case kDate:
      return parse_date_switch(typed, upper);
    case kRefused:
      console_write(row.message);
      return 1;
  }
  return 1;
}

}  // namespace

int parse_switch(const std::string& text) {
  const std::string upper = upper_ascii(text);
  const char second = char_at(upper, 1);
  const char third = char_at(upper, 2);
  for (const SwitchRow& row : kSwitches) {
    if (matches(row.letters[0], second) && matches(row.letters[1], third)) {
      return store_switch(row, text, upper);
    }
  }
  return 1;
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
