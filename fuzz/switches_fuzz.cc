// The switches of the command line and of the VESK variable, on any bytes.
// Lines of the input are the arguments; the whole input is also the variable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/page_geometry.h"
#include "fuzz/fuzz_support.h"
#include "settings/settings.h"
#include "settings/switches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The configuration file is looked for along PATH: an empty directory
  // keeps that lookup short and the same for every input.
  static const bool path_set = [] {
    return setenv("PATH", fuzz::scratch_directory().c_str(), 1) == 0;
  }();
  fuzz::check(path_set);

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The VESK variable holds no zero byte.
  const std::string variable = bytes.substr(0, bytes.find('\0'));
  setenv("VESK", variable.c_str(), 1);
  settings = Settings{};
  first_pass_done = false;
  load_defaults("vesk");

  std::vector<std::string> args = {"vesk", "*.c"};
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    args.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 2; i < args.size(); ++i) parse_switch(args[i]);
  // The second pass is silent and asks nothing.
  first_pass_done = true;
  fuzz::check(apply_switches(args) == 0);

  // Whatever the switches held, the layout they give stays in the 16-bit
  // range (a text that reads as not-a-number stays one, and counts as 0).
  make_page_map();
  for (double value :
       {page_geometry.page_lines, page_geometry.top_lines, page_geometry.bottom_lines,
        page_geometry.line_columns, page_geometry.left_columns}) {
    fuzz::check(!(value > 32767) && !(value < -32768));
  }
  fuzz::check(page_geometry.tab_columns != 0);
  return 0;
}
