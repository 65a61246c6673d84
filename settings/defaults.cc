// The text defaults, the choice of the printer definition file and the default
// switches of the VESK environment variable.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "settings/settings.h"
#include "settings/switches.h"

namespace {

// The blank-separated tokens of |value|; only the space separates, so a tab
// stays inside its token, and a run of blanks separates like one.
std::vector<std::string> split_on_blanks(const std::string& value) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  while (pos < value.size()) {
    size_t start = value.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    size_t end = value.find(' ', start);
    if (end == std::string::npos) end = value.size();
    tokens.push_back(value.substr(start, end - start));
    pos = end;
  }
  return tokens;
}

// Hands the tokens of VESK to parse_switch. A later token of one character
// ends the processing (the first token is always handed over); rejected tokens
// are passed over without a word.
void apply_environment_switches(const std::string& value) {
  std::vector<std::string> tokens = split_on_blanks(value);
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0 && tokens[i].size() == 1) break;
    parse_switch(tokens[i]);
  }
}

}  // namespace

void load_defaults(std::string base_name) {
  // Each text is moved in from a string of its own: assigned from a bare
  // literal, the copy must allow for the literal overlapping the field's
  // buffer, and GCC 12 then warns (-Wrestrict) of an overlap that cannot occur.
  using namespace std::string_literals;
  settings.tab_width = "8"s;
  settings.top_margin = ".333i"s;
  settings.bottom_margin = ".5i"s;
  settings.left_margin = "0"s;
  settings.line_length = "8i"s;
  settings.page_length = "11i"s;
  date_switch_text.clear();
  settings.log_path.clear();
  settings.destination = "PRN"s;

  size_t dot = base_name.find('.');
  if (dot != std::string::npos) base_name.erase(dot);
  // The configuration file is named, not located: the definition reader looks
  // it up along PATH again when it is not in the current directory.
  std::string configuration_name = base_name + ".CFG";
  settings.definition_path =
      find_on_path(configuration_name).empty() ? std::string("VESK.DEF") : configuration_name;

  if (const char* value = std::getenv("VESK")) apply_environment_switches(value);
}
