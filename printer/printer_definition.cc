// Reading the printer definition file into printer_definition.
#include "printer/printer_definition.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/exit_status.h"
#include "base/tokens.h"
#include "platform/platform.h"
#include "settings/settings.h"

PrinterDefinition printer_definition;

namespace {

// What separates the keyword, the tokens of a value and the destination name.
constexpr std::string_view kDelimiters = " \t\r\n";

bool is_ascii_letter_or_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Compares at most |count| characters ignoring ASCII case; the comparison also
// stops at the end of either text, so where |count| is longer than the keyword
// the token must end where the keyword ends.
bool keyword_matches(std::string_view token, std::string_view keyword, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const char a = i < token.size() ? upper_ascii(token[i]) : '\0';
    const char b = i < keyword.size() ? upper_ascii(keyword[i]) : '\0';
    if (a != b) return false;
    if (a == '\0') return true;
  }
  return true;
}

// One line of the keyword table: the keyword, how many of its characters are
// compared, and the control string it sets (none for "Destination"); a name
// keyword takes the first token of its value as it stands, a text keyword
// every token up to a lone *.
struct KeywordEntry {
  std::string_view keyword;
  size_t count;
  std::string* member;
  bool name = false;
  bool text = false;
};

// The first entry whose keyword matches |token|, in the order of comparison;
// nullptr when none does.
const KeywordEntry* find_keyword(std::string_view token) {
  PrinterDefinition& d = printer_definition;
  static const KeywordEntry kTable[] = {
      {"INIT", 4, &d.init},
      {"RESTORE", 4, &d.restore},
      {"DOUBLESTRIKEON", 14, &d.double_strike_on},
      {"DOUBLESTRIKEOFF", 15, &d.double_strike_off},
      {"COMPRESSEDON", 12, &d.compressed_on},
      {"COMPRESSEDOFF", 13, &d.compressed_off},
      {"10CPI", 5, &d.cpi_10},
      {"12CPI", 5, &d.cpi_12},
      {"15CPI", 5, &d.cpi_15},
      {"17CPI", 5, &d.cpi_17},
      {"20CPI", 5, &d.cpi_20},
      {"6LPI", 5, &d.lpi_6},
      {"8LPI", 5, &d.lpi_8},
      {"BOLDON", 6, &d.bold_on},
      {"BOLDOFF", 7, &d.bold_off},
      {"ITALICON", 8, &d.italic_on},
      {"ITALICOFF", 9, &d.italic_off},
      {"UNDERSCOREON", 12, &d.underscore_on},
      {"UNDERSCOREOFF", 13, &d.underscore_off},
      {"HIGHLIGHTON", 11, &d.highlight_on},
      {"HIGHLIGHTOFF", 12, &d.highlight_off},
      {"FONT1", 12, &d.font[0]},
      {"FONT2", 12, &d.font[1]},
      {"FONT3", 12, &d.font[2]},
      {"FONT4", 12, &d.font[3]},
      {"FONT5", 12, &d.font[4]},
      {"FONT6", 12, &d.font[5]},
      {"FONT7", 12, &d.font[6]},
      {"FONT8", 12, &d.font[7]},
      {"FONT9", 12, &d.font[8]},
      {"NLQ", 12, &d.nlq},
      {"DRAFT", 12, &d.draft},
      {"Destination", 12, nullptr},
      {"CODEPAGE", 12, &d.code_page, true},
      {"LANGUAGE", 12, &d.language_name, true},
      {"DOCUMENT", 12, &d.document_name, true},
      {"OPTIONS", 12, &d.options, false, true},
      {"AUTO", 12, nullptr, true},
  };
  for (const KeywordEntry& entry : kTable) {
    if (keyword_matches(token, entry.keyword, entry.count)) return &entry;
  }
  return nullptr;
}

// The tokens of |value| up to a lone * (which ends every value), with what
// stands between them, as the file has it.
std::string_view text_value(std::string_view value) {
  size_t pos = 0;
  size_t start = std::string_view::npos;
  size_t end = 0;
  for (std::string_view token = next_token(value, pos, kDelimiters); !token.empty() && token != "*";
       token = next_token(value, pos, kDelimiters)) {
    if (start == std::string_view::npos) start = pos - token.size();
    end = pos;
  }
  return start == std::string_view::npos ? std::string_view() : value.substr(start, end - start);
}

// The low 8 bits of the integer that |digits| spells in |base|: an optional
// sign, for base 16 an optional 0x prefix, then digits up to the first other
// character; no digits give 0, and |has_digits| tells which it was (the 0 of
// a 0x prefix is a digit). Kept modulo 256 as it is read, so a token of any
// length gives the low 8 bits of its whole value.
uint8_t low_byte_of_number(std::string_view digits, int base, bool& has_digits) {
  size_t i = 0;
  bool negative = false;
  has_digits = false;
  if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) {
    negative = digits[i] == '-';
    ++i;
  }
  if (base == 16 && i + 1 < digits.size() && digits[i] == '0' &&
      (digits[i + 1] == 'x' || digits[i + 1] == 'X')) {
    i += 2;
    has_digits = true;
  }
  unsigned value = 0;
  for (; i < digits.size(); ++i) {
    const char c = digits[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && upper_ascii(c) >= 'A' && upper_ascii(c) <= 'F') {
      digit = upper_ascii(c) - 'A' + 10;
    } else {
      break;
    }
    value = (value * base + digit) & 0xFF;
    has_digits = true;
  }
  return static_cast<uint8_t>(negative ? (0x100 - value) & 0xFF : value);
}

// Whether |name| is |known|, ignoring ASCII case, as keywords are read.
bool names(std::string_view name, std::string_view known) {
  return name.size() == known.size() && keyword_matches(name, known, known.size());
}

// Sets printer_definition.language and .document from the names the file
// gave. Returns 0, or 4 after saying which name is unknown.
int resolve_language_and_document() {
  PrinterDefinition& d = printer_definition;
  struct Language {
    std::string_view name;
    PrinterLanguage language;
  };
  static constexpr Language kLanguages[] = {{"ESCP", LANGUAGE_ESCP},
                                            {"PROPRINTER", LANGUAGE_PROPRINTER},
                                            {"PCL", LANGUAGE_PCL},
                                            {"TEXT", LANGUAGE_TEXT}};
  d.language = LANGUAGE_ESCP;
  if (!d.language_name.empty()) {
    const Language* found = nullptr;
    for (const Language& language : kLanguages) {
      if (names(d.language_name, language.name)) found = &language;
    }
    if (found == nullptr) {
      console_write_name("\nUnknown printer language ", d.language_name,
                         " in printer definition file\n");
      console_reason(d.language_name, "the languages are ESCP, PROPRINTER, PCL and TEXT");
      return STATUS_FILE_NOT_OPENED;
    }
    d.language = found->language;
  }
  d.document = DOCUMENT_STREAM;
  if (!d.document_name.empty()) {
    if (!names(d.document_name, "PDF")) {
      console_write_name("\nUnknown document type ", d.document_name,
                         " in printer definition file\n");
      console_reason(d.document_name, "the one document type is PDF");
      return STATUS_FILE_NOT_OPENED;
    }
    d.document = DOCUMENT_PDF;
  }
  return STATUS_OK;
}

}  // namespace

int parse_control_string(std::string& target, std::string_view value) {
  std::string bytes;
  size_t pos = 0;
  for (std::string_view token = next_token(value, pos, kDelimiters); !token.empty();
       token = next_token(value, pos, kDelimiters)) {
    if (token == "*") break;
    uint8_t byte;
    // Whether a zero byte was written on purpose: a number spelled with
    // digits, or the caret pair for 0. Printer commands such as ESC k 0 need
    // one.
    bool explicit_value = false;
    const char last = token.back();
    if (token.size() == 1) {
      byte = static_cast<uint8_t>(token[0]);
    } else if (token.size() == 2 && token[0] == '^') {
      byte = static_cast<uint8_t>(static_cast<uint8_t>(token[1]) - 64);
      explicit_value = true;
    } else if (last == 'D' || last == 'd') {
      byte = low_byte_of_number(token.substr(0, token.size() - 1), 10, explicit_value);
    } else if (last == 'H' || last == 'h') {
      byte = low_byte_of_number(token.substr(0, token.size() - 1), 16, explicit_value);
    } else {
      continue;
    }
    // A zero that comes from no digits at all (a word such as 'bold' in an
    // unmarked comment) ends the value, as it always did, so that existing
    // definition files send what they sent before.
    if (byte == 0 && !explicit_value) break;
    bytes.push_back(static_cast<char>(byte));
  }
  target = bytes;
  return static_cast<int>(bytes.size());
}

bool open_definition_file(const std::string& name, TextFile& file) {
  OpenResult opened = open_text_file(name, file);
  if (opened.opened) return true;
  // The file found on the path, when there is one, gives the reason; else
  // the name as given does.
  const std::string found = find_on_path(name);
  if (!found.empty()) opened = open_text_file(found, file);
  if (opened.opened) return true;
  console_write_name("\nPrinter definition file ", name, " could not be opened\n");
  console_reason(name, error_text(opened.error));
  return false;
}

namespace {

// Reads the definition file |name| into printer_definition. A chosen
// definition never names the destination and is never a chooser itself.
int read_definition(const std::string& name, bool chosen) {
  TextFile file;
  if (!open_definition_file(name, file)) return STATUS_FILE_NOT_OPENED;
  bool chooser = false;
  std::string line;
  while (read_text_line(file, line)) {
    // Comments, empty lines and lines that begin with a blank are skipped.
    if (line.empty() || !is_ascii_letter_or_digit(line[0])) continue;
    const std::string_view text(line);
    size_t end = text.find_first_of(kDelimiters);
    if (end == std::string_view::npos) end = text.size();
    const KeywordEntry* entry = find_keyword(text.substr(0, end));
    if (entry == nullptr) continue;
    // The value starts after the one delimiter that ends the keyword.
    const std::string_view rest = end < text.size() ? text.substr(end + 1) : std::string_view();
    if (entry->name && entry->member == nullptr) {
      chooser = !chosen;
    } else if (entry->name) {
      size_t pos = 0;
      *entry->member = std::string(next_token(rest, pos, kDelimiters));
    } else if (entry->text) {
      *entry->member = std::string(text_value(rest));
    } else if (entry->member != nullptr) {
      parse_control_string(*entry->member, rest);
    } else if (!chosen) {
      size_t pos = 0;
      const std::string_view name = next_token(rest, pos, kDelimiters);
      // Kept whole: a cut name could name another, existing file.
      if (!name.empty()) settings.destination = std::string(name);
    }
  }
  close_text_file(file);
  if (chooser) {
    // Whatever else the chooser holds is the chosen definition's to say.
    printer_definition = PrinterDefinition{};
    printer_definition.chooser = true;
    return STATUS_OK;
  }
  return resolve_language_and_document();
}

}  // namespace

int read_printer_definition() { return read_definition(settings.definition_path, false); }

int read_chosen_definition(const std::string& name) {
  printer_definition = PrinterDefinition{};
  return read_definition(name, true);
}

int open_definition_code_page(CodePage& code_page) {
  code_page = CodePage{};
  const std::string& name = printer_definition.code_page;
  if (name.empty()) return STATUS_OK;
  // A printer of a command language takes one byte a character; only one
  // that takes documents, or plain text, can take a character of several.
  if (names_utf8(name) && printer_definition.document != DOCUMENT_PDF &&
      printer_definition.language != LANGUAGE_TEXT) {
    console_write("\nUnknown code page " + name + " in printer definition file\n");
    console_reason(name, "only a printer that takes documents or plain text can print UTF-8");
    return STATUS_FILE_NOT_OPENED;
  }
  const CodePageResult result = open_code_page(name, code_page);
  if (result != CodePageResult::kOpen) {
    console_write_name("\nUnknown code page ", name, " in printer definition file\n");
    if (result == CodePageResult::kNotSingleByte)
      console_reason(name, "not a single-byte code page that keeps ASCII");
    else
      console_reason(name, "the system knows no character set of that name");
    return STATUS_FILE_NOT_OPENED;
  }
  return STATUS_OK;
}
