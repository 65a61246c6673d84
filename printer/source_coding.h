// UTF-8 sources on a printer that takes one byte per character in a code page
// (437, 858, ISO 8859-15, ...): each line is converted to the printer's
// character set before it is formatted, so that the formatter counts one
// column per character. A file that is not valid UTF-8 as a whole is taken as
// already written in the printer's character set and passes unchanged.
// On a printer that takes UTF-8 the text stays UTF-8, and a file that is not
// valid UTF-8 is read as ISO-8859-1, every byte of it one character.
#ifndef VESK_PRINTER_SOURCE_CODING_H_
#define VESK_PRINTER_SOURCE_CODING_H_

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/transcode.h"

// A file name for a header or footer line: in the code page when one is open
// and the name is valid UTF-8, whatever the file holds; else as it is. For a
// printer that takes UTF-8: as it is when it is valid UTF-8, else read as
// ISO-8859-1.
std::string convert_file_name(CodePage& code_page, const std::string& name);

// Called for every file before its first line.
void begin_code_page_file(CodePage& code_page);

// Called instead for a stream, which cannot be read twice to check it whole:
// it is taken as UTF-8, and its bytes that are not valid UTF-8 pass
// unchanged (for a printer that takes UTF-8: each read as ISO-8859-1).
void begin_code_page_stream(CodePage& code_page);

// The bytes of |piece|, the next piece of a line of |source|, as the
// formatter is to see them: in the code page when one is open and the file
// is valid UTF-8 as a whole, else |piece| itself. For a printer that takes
// UTF-8: as it is in a file that is valid UTF-8, read as ISO-8859-1 in one
// that is not, and in a stream each byte that begins no valid character
// read as ISO-8859-1. A line may come in several pieces (|ends_line| on its
// last one), cut anywhere, also inside a character: a cut character is held
// back and converted with the next piece, so that every piece handed back
// holds whole characters. |source| is the file the piece was just read from,
// whose rest follows it.
//
// A piece without a byte of 128 or more is handed back as it is without
// calling the converter; at the first one with such a byte, that piece and
// the rest of the file (up to its first Ctrl-Z, as the text reader sees it)
// are checked, once, through the file's own descriptor. A byte-order mark at
// the start of the file is dropped. The view handed back lasts until the
// next call.
std::string_view convert_source_piece(CodePage& code_page, const TextFile& source,
                                      std::string_view piece, bool ends_line);

#endif  // VESK_PRINTER_SOURCE_CODING_H_
