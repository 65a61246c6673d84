// The printer definition file: one keyword per line followed by the bytes to
// send, written as short tokens. Every printer command the program sends
// beyond plain text and line ends comes from here.
#ifndef VESK_PRINTER_PRINTER_DEFINITION_H_
#define VESK_PRINTER_PRINTER_DEFINITION_H_

#include <array>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/transcode.h"
#include "preview/printer_language.h"

// One control string per keyword; an empty string sends nothing. A control
// string is a byte string with its length: it may hold zero bytes.
struct PrinterDefinition {
  std::string init;
  std::string restore;
  std::string double_strike_on;
  std::string double_strike_off;
  std::string compressed_on;
  std::string compressed_off;  // stored, never sent
  std::string cpi_10;
  std::string cpi_12;
  std::string cpi_15;
  std::string cpi_17;
  std::string cpi_20;
  std::string lpi_6;
  std::string lpi_8;
  std::string bold_on;
  std::string bold_off;
  std::string italic_on;
  std::string italic_off;
  std::string underscore_on;
  std::string underscore_off;
  std::string highlight_on;
  std::string highlight_off;
  std::array<std::string, 9> font;  // FONT1 .. FONT9 at 0 .. 8
  std::string nlq;
  std::string draft;  // stored, never sent
  // CODEPAGE: the printer's character set as the system's converter names it
  // ("CP437", "CP858", "ISO-8859-15"); UTF-8 files are converted to it. Or
  // UTF-8, for a printer that takes documents or plain text. Not a control
  // string. Empty: every byte passes as it is.
  std::string code_page;
  // LANGUAGE and DOCUMENT as the file names them, and what they name; without
  // the line, ESC/P and a byte stream.
  std::string language_name;
  std::string document_name;
  PrinterLanguage language = LANGUAGE_ESCP;
  DocumentType document = DOCUMENT_STREAM;
  // OPTIONS: the options of every spooler job, in the spooler's own syntax
  // ("number-up=2 sides=two-sided-long-edge"), as the file has them up to a
  // lone *. Not a control string; other destinations have no use for it.
  std::string options;
  // AUTO: the file is a chooser, whose strings are all empty; the definition
  // that fits the printer is read when the destination is first opened.
  bool chooser = false;
};

extern PrinterDefinition printer_definition;

// Reads settings.definition_path (or the same name found along PATH) into
// printer_definition; a "Destination" line sets settings.destination. Of a
// chooser (a file with the line AUTO) only that line counts. Returns
// STATUS_OK, or STATUS_FILE_NOT_OPENED after printing "\nPrinter definition
// file %s could not be opened\n".
int read_printer_definition();

// Reads the definition |name| that a chooser chose, found as
// read_printer_definition finds its file, into printer_definition. Its
// "Destination" line and an AUTO line are passed over. Returns STATUS_OK or
// STATUS_FILE_NOT_OPENED, with the messages of read_printer_definition.
int read_chosen_definition(const std::string& name);

// Opens |name| as a definition file is found: as given, else along PATH and
// in the data directory. False, after printing "\nPrinter definition file %s
// could not be opened\n" and the reason, when it cannot be opened.
bool open_definition_file(const std::string& name, TextFile& file);

// Opens the conversion to printer_definition.code_page into |code_page|;
// without a CODEPAGE line |code_page| stays closed. Returns STATUS_OK, or
// STATUS_FILE_NOT_OPENED after printing "\nUnknown code page %s in printer definition file\n" when the
// system knows no character set of that name, or one that is not a
// single-byte code page keeping ASCII, or UTF-8 for a printer that takes
// neither documents nor plain text (its reason then on standard error).
int open_definition_code_page(CodePage& code_page);

// Builds a control string from the tokens of |value| and puts it into
// |target|. Returns the number of tokens that produced a byte.
int parse_control_string(std::string& target, std::string_view value);

#endif  // VESK_PRINTER_PRINTER_DEFINITION_H_
