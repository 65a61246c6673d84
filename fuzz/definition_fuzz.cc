// The printer definition file and the decoder of its values, on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "printer/printer_definition.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // One value: each token makes at most one byte, and the count says how many.
  std::string target = "old";
  int count = parse_control_string(target, bytes);
  fuzz::check(count == static_cast<int>(target.size()));
  fuzz::check(target.size() <= bytes.size());

  // The same bytes as a whole definition file.
  static const std::string path = fuzz::scratch_file("VESK.DEF");
  fuzz::write_file(path, bytes);
  printer_definition = PrinterDefinition{};
  settings = Settings{};
  settings.destination = "PRN";
  settings.definition_path = path;
  // A file that is read gives 0; 4 only when it names a language or a
  // document type that the program does not know.
  const int status = read_printer_definition();
  fuzz::check(status == 0 || (status == 4 && (!printer_definition.language_name.empty() ||
                                              !printer_definition.document_name.empty())));
  fuzz::check(!settings.destination.empty());
  // OPTIONS keeps the tokens before a lone *, with what stands between them.
  const std::string& options = printer_definition.options;
  const std::string_view delimiters = " \t\r\n";
  fuzz::check(options.empty() || (delimiters.find(options.front()) == std::string_view::npos &&
                                  delimiters.find(options.back()) == std::string_view::npos));
  fuzz::check(options != "*" && !options.starts_with("* ") && !options.starts_with("*\t") &&
              options.find(" * ") == std::string::npos);
  return 0;
}
